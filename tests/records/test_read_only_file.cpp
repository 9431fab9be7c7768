// Records opened only to read them: the choice between SQLite's mode=ro and
// immutable=1, and the file: URI that names any path.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "records/read_only_file.h"
#include "records/tuning_records.h"
#include "support/verify_ok.h"

using namespace corvane;

// Lets the enum travel through a test data column, which addColumn and QFETCH need. It has to
// stand outside any namespace.
Q_DECLARE_METATYPE(corvane::ReadOnlyAccess)

class TestReadOnlyFile : public QObject {
    Q_OBJECT
  private slots:
    void accessFollowsWhoCanWrite_data();
    void accessFollowsWhoCanWrite();
    void factsAreReadBesideTheFile();
    void anyNameOpens_data();
    void anyNameOpens();
};

void TestReadOnlyFile::accessFollowsWhoCanWrite_data() {
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<bool>("walFormat");
    QTest::addColumn<bool>("walHolds");
    QTest::addColumn<ReadOnlyAccess>("access");
    using A = ReadOnlyAccess;
    // With no pages in a -wal, the main file holds everything, so it can be read as immutable even
    // where the folder is writable.
    QTest::newRow("WAL file alone, read-only folder") << false << true << false << A::Immutable;
    QTest::newRow("WAL file alone, writable folder") << true << true << false << A::Immutable;
    QTest::newRow("rollback file, read-only folder") << false << false << false << A::Immutable;
    // A rollback-journal file shows no -wal that would tell of a writer, so in a writable folder
    // it needs mode=ro, which still takes SQLite's locks. immutable=1 skips them.
    QTest::newRow("rollback file, writable folder (writers may come)") << true << false << false << A::ReadOnly;
    // immutable=1 would ignore the -wal and miss the commits still in it, so pages there decide
    // for mode=ro whatever the folder allows.
    QTest::newRow("-wal with pages, read-only folder") << false << true << true << A::ReadOnly;
    QTest::newRow("-wal with pages, writable folder (open in the tool)") << true << true << true << A::ReadOnly;
}

void TestReadOnlyFile::accessFollowsWhoCanWrite() {
    QFETCH(bool, folderWritable);
    QFETCH(bool, walFormat);
    QFETCH(bool, walHolds);
    QFETCH(ReadOnlyAccess, access);
    // The three facts are filled by position and are all bool, so a swapped pair would compile
    // without complaint.
    QCOMPARE(ChooseReadOnlyAccess({folderWritable, walFormat, walHolds}), access);
}

// The tool's records are in WAL mode; while it has them open, their -wal holds pages.
void TestReadOnlyFile::factsAreReadBesideTheFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("records.sqlite");
    TuningRecords records;
    VERIFY_OK(records.open(path));
    QVERIFY(records.store(SnapshotEvent::Opened, TuningImage(), "x", {}));
    ReadOnlyFacts facts = ReadOnlyFactsOf(path);
    QVERIFY(facts.folderWritable);
    QVERIFY(facts.walFormat);
    QVERIFY(facts.walHolds);
    // Closing the last connection moves the pages into the main file and removes the -wal, while
    // the file's header still says WAL. Hence walFormat stays true and walHolds turns false.
    records.close();
    facts = ReadOnlyFactsOf(path);
    QVERIFY(facts.walFormat);
    QVERIFY(!facts.walHolds);
    // A missing file is no failure here, it just reads as not in WAL format.
    QVERIFY(!ReadOnlyFactsOf(dir.filePath("none.sqlite")).walFormat);
}

void TestReadOnlyFile::anyNameOpens_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("uriEnd");
    QTest::newRow("plain") << "records.sqlite" << "/records.sqlite?immutable=1";
    QTest::newRow("space") << "bench 7.sqlite" << "/bench%207.sqlite?immutable=1";
    // Left as they are, '?' would begin the URI's query and '#' its fragment, and SQLite would
    // open a file named "a" instead.
    QTest::newRow("'?' and '#'") << "a?mode=rw#b" << "/a%3Fmode%3Drw%23b?immutable=1";
    // The '%' must itself become %25, or SQLite would decode the name to "100%.sqlite".
    QTest::newRow("'%'") << "100%25.sqlite" << "/100%2525.sqlite?immutable=1";
    QTest::newRow("Chinese") << QString::fromUtf8("记录.sqlite") << "/%E8%AE%B0%E5%BD%95.sqlite?immutable=1";
}

// A file of any name is the one opened, read through the URI.
void TestReadOnlyFile::anyNameOpens() {
    QFETCH(QString, name);
    QFETCH(QString, uriEnd);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    {
        // The block ends before the facts are read, so these records are closed and the choice
        // comes out as immutable=1.
        TuningRecords records;
        VERIFY_OK(records.open(path));
        QVERIFY(records.store(SnapshotEvent::Opened, TuningImage(), name, {}));
    }
    const QString uri = ReadOnlyUri(path, ChooseReadOnlyAccess(ReadOnlyFactsOf(path)));
    QVERIFY2(uri.startsWith("file:///") && uri.endsWith(uriEnd), qPrintable(uri));
    // Both forms share the path and differ only in what follows the '?'.
    QCOMPARE(ReadOnlyUri(path, ReadOnlyAccess::ReadOnly), uri.chopped(qstrlen("immutable=1")) + "mode=ro");
    TuningRecords reader;
    VERIFY_OK(reader.openReadOnly(path));
    const auto all = *reader.snapshots(0);
    QCOMPARE(all.size(), std::size_t{1});
    // The note was stored as the file's own name, so it proves which file was read.
    QCOMPARE(all[0].note, name);
    // The reader is still open here, so this also shows that reading left no -wal, -shm or wrongly
    // named file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
}

QTEST_GUILESS_MAIN(TestReadOnlyFile)
#include "test_read_only_file.moc"
