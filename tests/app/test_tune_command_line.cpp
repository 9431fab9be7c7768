// corvane-tune --help and --version: printed on standard output with exit
// status 0 before any window, so they work with no display at all.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kDeadlineMs = 30000;

}  // namespace

class TestTuneCommandLine : public QObject {
    Q_OBJECT

  private slots:
    void answersWithoutADisplay_data();
    void answersWithoutADisplay();
    void aFailedWriteIsAnError();

  private:
    // The program with no display of any kind and settings of its own.
    static void prepare(QProcess& process, const QTemporaryDir& home, const QStringList& args);
};

void TestTuneCommandLine::prepare(QProcess& process, const QTemporaryDir& home,
                                  const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    process.setProcessEnvironment(env);
    process.setProgram(QStringLiteral(TUNE_EXE));
    process.setArguments(args);
}

void TestTuneCommandLine::answersWithoutADisplay_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");  // the whole output, or how help begins
    const QString version = QStringLiteral("corvane-tune " CORVANE_VERSION "\n");
    const QString usage = "usage: corvane-tune [--help | --version]\n";
    QTest::newRow("--version") << QStringList{"--version"} << version;
    QTest::newRow("--help") << QStringList{"--help"} << usage;
    QTest::newRow("--version after an ignored argument")
        << QStringList{"radio.dat", "--version"} << version;
    QTest::newRow("the first of the two decides") << QStringList{"--help", "--version"} << usage;
}

void TestTuneCommandLine::answersWithoutADisplay() {
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcess tool;
    prepare(tool, home, args);
    tool.start();
    QVERIFY(tool.waitForFinished(kDeadlineMs));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    const QByteArray err = tool.readAllStandardError();
    QVERIFY2(err.isEmpty(), err.constData());
    QCOMPARE(tool.exitCode(), 0);
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    if (expected.startsWith("usage:")) {
        QVERIFY2(out.startsWith(expected), qPrintable(out));
        for (const char* option : {"  --help ", "  --version "}) {
            QVERIFY2(out.contains(option), qPrintable(out));
        }
    } else {
        QCOMPARE(out, expected);
    }
    // Nothing of the window's start happened: no settings, no records.
    QVERIFY(!QFileInfo::exists(home.filePath("config")));
    QVERIFY(!QFileInfo::exists(home.filePath("data")));
}

// An answer that cannot be written (a full disk) ends with status 1 and says why.
void TestTuneCommandLine::aFailedWriteIsAnError() {
    if (!QFileInfo::exists("/dev/full")) QSKIP("no /dev/full on this system");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcess tool;
    prepare(tool, home, {"--version"});
    tool.setStandardOutputFile("/dev/full");
    tool.start();
    QVERIFY(tool.waitForFinished(kDeadlineMs));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 1);
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    QVERIFY2(err.contains("corvane-tune: cannot write to standard output"), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestTuneCommandLine)
#include "test_tune_command_line.moc"
