// corvane-dat history: the tuning records listed, exported and compared from
// the shell, without changing them.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "records/tuning_records.h"
#include "storage/data_file.h"

using namespace corvane;

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run dat(const QStringList& args) {
    QProcess p;
    p.start(DAT_EXE, args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(30000)) qFatal("corvane-dat did not run");
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

TuningImage image(std::uint8_t fill) {
    TuningImage img;
    for (std::size_t i = 9; i < 209; ++i) img.setByte(i, fill);
    const char serial[] = "A1234";
    for (std::size_t i = 0; i < 5; ++i) img.setByte(9 + i, std::uint8_t(serial[i]));
    return img;
}

}  // namespace

class TestDatHistory : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void listsEverySnapshot();
    void exportsAndComparesASnapshot();
    void errors_data();
    void errors();

private:
    QTemporaryDir m_dir;
    QString m_db;
    qint64 m_first = 0;
    qint64 m_second = 0;
};

void TestDatHistory::initTestCase() {
    m_db = m_dir.filePath("records.sqlite");
    TuningRecords records;
    QString error, notice;
    QVERIFY(records.open(m_db, error, notice));
    m_first = *records.store(SnapshotEvent::Read, image(0x40), {}, true, error);
    m_second = *records.store(SnapshotEvent::Saved, image(0x41), "/tmp/x.dat", {}, error);
}

void TestDatHistory::listsEverySnapshot() {
    const QByteArray before = [&] {
        QFile f(m_db);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const Run r = dat({"history", "--db", m_db, "list"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    const QStringList lines = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    const QRegularExpression first(QString("^%1  \\d{4}-\\d\\d-\\d\\dT[0-9:.]+Z  read  A1234  %2  original$")
                                       .arg(m_first)
                                       .arg(ImageSha256(image(0x40)).left(12)));
    QVERIFY2(first.match(lines[0]).hasMatch(), qPrintable(lines[0]));
    QVERIFY2(lines[1].contains("  saved  A1234  "), qPrintable(lines[1]));
    // The option may also come after the command.
    QCOMPARE(dat({"history", "list", "--db", m_db}).out, r.out);
    QFile f(m_db);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);  // read only
}

void TestDatHistory::exportsAndComparesASnapshot() {
    const QString out = m_dir.filePath("exported.dat");
    QCOMPARE(dat({"history", "--db", m_db, "export", QString::number(m_first), out}).exitCode, 0);
    const LoadResult loaded = LoadTuningFile(out.toStdString(), LoadForm::Open);
    QVERIFY(loaded.ok());
    QVERIFY(loaded.image == image(0x40));

    QCOMPARE(dat({"history", "--db", m_db, "diff", QString::number(m_first), out}).exitCode, 0);
    const Run r = dat({"history", "--db", m_db, "diff", QString::number(m_second), out});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.out.contains("High Power (GGL)\n  point 1: 16705 (shows as 4095) -> 16448 (shows as 4095)"),
             r.out.constData());
}

void TestDatHistory::errors_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("says");
    QTest::newRow("no such records") << QStringList{"history", "--db", "/nonexistent/r.sqlite", "list"}
                                     << "/nonexistent/r.sqlite: no records there";
    QTest::newRow("no such snapshot") << QStringList{"history", "--db", "DB", "export", "999", "x.dat"}
                                      << "no snapshot 999";
    QTest::newRow("not a number") << QStringList{"history", "--db", "DB", "diff", "7x", "x.dat"}
                                  << "'7x' is not a snapshot number";
    QTest::newRow("no command") << QStringList{"history", "--db", "DB"} << "usage: corvane-dat history";
    QTest::newRow("--db alone") << QStringList{"history", "list", "--db"} << "--db needs";
}

void TestDatHistory::errors() {
    QFETCH(QStringList, args);
    QFETCH(QString, says);
    args.replaceInStrings("DB", m_db);
    const Run r = dat(args);
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(QString::fromUtf8(r.err).startsWith("corvane-dat: history: "), r.err.constData());
    QVERIFY2(QString::fromUtf8(r.err).contains(says), r.err.constData());
    QCOMPARE(r.err.count('\n'), 1);
}

QTEST_GUILESS_MAIN(TestDatHistory)
#include "test_dat_history.moc"
