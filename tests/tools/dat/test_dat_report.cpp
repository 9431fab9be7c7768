#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run run(const QString& program, const QStringList& args,
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(60000)) qFatal("%s did not finish", qPrintable(program));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

}  // namespace

// `corvane-dat report`: the tuning report as a PDF, without a window.
class TestDatReport : public QObject {
    Q_OBJECT
  private slots:
    void makesThePdf_data();
    void makesThePdf();
    void refusals_data();
    void refusals();
    void otherCommandsStartNoGui();
    void withoutTheReportProgram();

  private:
    QTemporaryDir m_dir;
};

void TestDatReport::makesThePdf_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("default: A4, English")
        << QStringList() << u"A4"_s
        << QStringList{u"Tuning Report"_s, u"High Power (GGL)"_s, u"the file "_s, u"Page 1 of 3"_s};
    QTest::newRow("Letter, Chinese")
        << QStringList{u"--page"_s, u"Letter"_s, u"--language"_s, u"zh"_s} << u"letter"_s
        << QStringList{u"调试报告"_s, u"高功率 (GGL)"_s, u"文件 "_s, u"第 1 页，共 3 页"_s};
}

void TestDatReport::makesThePdf() {
    QFETCH(QStringList, options);
    QFETCH(QString, paper);
    QFETCH(QStringList, texts);
    const QString pdf = m_dir.filePath(QString("%1.pdf").arg(QTest::currentDataTag()));
    // Whatever the environment says, the report needs no display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    const Run r =
        run(DAT_EXE, QStringList{"report"} + options + QStringList{DEFAULT_DAT, pdf}, env);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(r.err, QByteArray());
    const Run info = run("pdfinfo", {pdf});
    QVERIFY2(info.out.contains("Pages:           3"), info.out.constData());
    QVERIFY2(QString::fromUtf8(info.out).contains("(" + paper + ")", Qt::CaseInsensitive),
             info.out.constData());
    const QString text = QString::fromUtf8(run("pdftotext", {"-layout", pdf, "-"}).out);
    for (const QString& t : texts) QVERIFY2(text.contains(t), qPrintable(t));
}

void TestDatReport::refusals_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const QString out = m_dir.filePath("refused.pdf");
    QTest::newRow("no such file") << QStringList{"report", m_dir.filePath("none.dat"), out}
                                  << u"none.dat: cannot be read"_s;
    QFile text(m_dir.filePath("notes.dat"));
    if (!text.open(QIODevice::WriteOnly) || text.write("radio notes\n") < 0)
        qFatal("cannot write notes.dat");
    text.close();
    QTest::newRow("not a tuning file")
        << QStringList{"report", text.fileName(), out} << u"not a tuning data file"_s;
    QTest::newRow("an unknown page") << QStringList{"report", "--page", "A3", DEFAULT_DAT, out}
                                     << u"--page takes A4 or Letter, not 'A3'"_s;
    QTest::newRow("one file only")
        << QStringList{"report", DEFAULT_DAT} << u"usage: corvane-dat report"_s;
    QTest::newRow("an unwritable output")
        << QStringList{"report", DEFAULT_DAT, m_dir.filePath("no/such.pdf")}
        << u"no/such.pdf: cannot be written"_s;
}

void TestDatReport::refusals() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const Run r = run(DAT_EXE, args);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
    QVERIFY(r.out.isEmpty());
    QVERIFY(!QFile::exists(m_dir.filePath("refused.pdf")));
}

void TestDatReport::otherCommandsStartNoGui() {
    // A platform that does not exist would abort any start of Qt's GUI.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "no-such-platform");
    const Run r = run(DAT_EXE, {"show", DEFAULT_DAT}, env);
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains("High Power (GGL)"));
}

void TestDatReport::withoutTheReportProgram() {
    // Only the report program loads Qt's GUI and what it brings.
    const Run libraries = run("ldd", {DAT_EXE});
    QCOMPARE(libraries.exitCode, 0);
    QVERIFY2(!libraries.out.contains("libQt6Gui"), libraries.out.constData());
    // A corvane-dat whose program folder lacks the report program says which
    // program it could not start, and makes no file.
    QTemporaryDir alone;
    const QString copy = alone.filePath("corvane-dat");
    QVERIFY(QFile::copy(DAT_EXE, copy));
    const QString pdf = alone.filePath("out.pdf");
    const Run r = run(copy, {"report", DEFAULT_DAT, pdf});
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(QFile::encodeName(alone.filePath("corvane-dat-report")) +
                            " cannot be started: No such file or directory"),
             r.err.constData());
    QVERIFY(!QFile::exists(pdf));
}

QTEST_GUILESS_MAIN(TestDatReport)
#include "test_dat_report.moc"
