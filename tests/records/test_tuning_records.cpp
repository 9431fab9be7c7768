#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include "records/tuning_records.h"

using namespace corvane;

namespace {

// An image of the radio `serial`, with `fill` in its values.
TuningImage radioImage(const char* serial, const char* machine, std::uint8_t fill) {
    TuningImage img;
    for (std::size_t i = 60; i < 209; ++i) img.setByte(i, fill);
    for (std::size_t i = 0; i < 5 && serial[i]; ++i) img.setByte(9 + i, std::uint8_t(serial[i]));
    for (std::size_t i = 0; i < 7 && machine[i]; ++i) img.setByte(21 + i, std::uint8_t(machine[i]));
    const char model[] = "SLDZ";
    for (std::size_t i = 0; i < 4; ++i) img.setByte(15 + i, std::uint8_t(model[i]));
    return img;
}

// A direct connection to a records file, as another program would look at it.
struct Raw {
    QString name = QStringLiteral("raw-%1").arg(QRandomGenerator::global()->generate());
    explicit Raw(const QString& path) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(path);
        db.open();
    }
    ~Raw() {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    QVariant value(const QString& sql) {
        QSqlQuery q(QSqlDatabase::database(name));
        if (!q.exec(sql) || !q.next()) return {};
        return q.value(0);
    }
    bool exec(const QString& sql) {
        QSqlQuery q(QSqlDatabase::database(name));
        return q.exec(sql);
    }
};

}  // namespace

class TestTuningRecords : public QObject {
    Q_OBJECT
private slots:
    void schemaIsMadeAndUpgraded();
    void firstReadOfARadioIsItsOriginal();
    void damagedFileIsMovedAside_data();
    void damagedFileIsMovedAside();
    void newerRecordsAreLeftAlone();
    void failedStoreIsReported_data();
    void failedStoreIsReported();
    void notesAreStoredAsTheyAre();
    void killedWhileStoringLosesNothingReported();
};

void TestTuningRecords::schemaIsMadeAndUpgraded() {
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/records.sqlite");  // the folder is made too
    {
        TuningRecords records;
        QString error, notice;
        QVERIFY2(records.open(path, error, notice), qPrintable(error));
        QVERIFY(notice.isEmpty());
    }
    {
        Raw raw(path);
        QCOMPARE(raw.value("PRAGMA user_version").toInt(), TuningRecords::kSchemaVersion);
        QCOMPARE(raw.value("PRAGMA journal_mode").toString(), QString("wal"));
        QVERIFY(raw.value("SELECT count(*) FROM radios").isValid());
    }

    // Records of the first schema: two reads of one radio and an opened file.
    const QString old = dir.filePath("old.sqlite");
    {
        Raw raw(old);
        QVERIFY(raw.exec("CREATE TABLE snapshots (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                         " taken_at TEXT NOT NULL, event TEXT NOT NULL, serial TEXT NOT NULL,"
                         " machine_id TEXT NOT NULL, image BLOB NOT NULL, sha256 TEXT NOT NULL,"
                         " note TEXT NOT NULL DEFAULT '')"));
        QVERIFY(raw.exec("CREATE INDEX snapshots_by_radio ON snapshots (serial, machine_id, id)"));
        const QString blob = "x'" + QString(418, '0') + "'";
        QVERIFY(raw.exec("INSERT INTO snapshots VALUES (NULL, '2026-01-01T10:00:00Z', 'opened',"
                         " 'A1', 'M', " + blob + ", 'aa', '/x.dat')"));
        QVERIFY(raw.exec("INSERT INTO snapshots VALUES (NULL, '2026-01-02T10:00:00Z', 'read',"
                         " 'A1', 'M', " + blob + ", 'bb', '')"));
        QVERIFY(raw.exec("INSERT INTO snapshots VALUES (NULL, '2026-01-03T10:00:00Z', 'read',"
                         " 'A1', 'M', " + blob + ", 'cc', '')"));
        QVERIFY(raw.exec("PRAGMA user_version=1"));
    }
    TuningRecords records;
    QString error, notice;
    QVERIFY2(records.open(old, error, notice), qPrintable(error));
    QVERIFY(notice.isEmpty());
    const auto radios = records.radios(error);
    QCOMPARE(radios.size(), std::size_t{1});
    QCOMPARE(radios[0].originalSnapshot, qint64{2});  // the first read, not the opened file
    QCOMPARE(radios[0].firstSeen, QString("2026-01-02T10:00:00Z"));
    const auto all = records.snapshots(0, error);
    QCOMPARE(all.size(), std::size_t{3});
    QCOMPARE(all[1].id, qint64{2});
    QVERIFY(all[1].original);
    QVERIFY(!all[0].original);
}

void TestTuningRecords::firstReadOfARadioIsItsOriginal() {
    QTemporaryDir dir;
    TuningRecords records;
    QString error, notice;
    QVERIFY(records.open(dir.filePath("r.sqlite"), error, notice));
    // A file opened first is no radio's original; each radio's first read is.
    const struct {
        SnapshotEvent event;
        const char* serial;
        const char* machine;
        bool original;
    } steps[] = {
        {SnapshotEvent::Opened, "A1", "M1", false},    {SnapshotEvent::Read, "A1", "M1", true},
        {SnapshotEvent::BeforeWrite, "A1", "M1", false}, {SnapshotEvent::AfterWrite, "A1", "M1", false},
        {SnapshotEvent::Read, "A1", "M2", true},      // same serial, another machine: another radio
        {SnapshotEvent::Saved, "B2", "M1", false},     {SnapshotEvent::BeforeWrite, "B2", "M1", true},
        {SnapshotEvent::Read, "A1", "M1", false},      {SnapshotEvent::Closed, "A1", "M1", false},
    };
    std::vector<qint64> ids;
    std::uint8_t fill = 1;
    for (const auto& s : steps) {
        const auto id = records.store(s.event, radioImage(s.serial, s.machine, fill++), {}, {}, error);
        QVERIFY2(id, qPrintable(error));
        ids.push_back(*id);
    }
    for (std::size_t k = 0; k < std::size(steps); ++k) {
        const auto snap = records.snapshot(ids[k], error);
        QVERIFY(snap);
        QCOMPARE(snap->original, steps[k].original);
        QCOMPARE(snap->event, steps[k].event);
        QCOMPARE(snap->sha256, ImageSha256(radioImage(steps[k].serial, steps[k].machine,
                                                      std::uint8_t(k + 1))));
        QVERIFY(snap->image == radioImage(steps[k].serial, steps[k].machine, std::uint8_t(k + 1)));
    }
    const auto radios = records.radios(error);
    QCOMPARE(radios.size(), std::size_t{3});
    const auto a1 = std::find_if(radios.begin(), radios.end(), [](const RadioRecord& r) {
        return r.identity.serial == "A1" && r.identity.machineId == "M1";
    });
    QVERIFY(a1 != radios.end());
    QCOMPARE(a1->identity.model, QString("SLDZ"));
    QCOMPARE(records.snapshots(a1->id, error).size(), std::size_t{6});
    QCOMPARE(records.snapshots(a1->id, error).front().id, ids.back());  // newest first

    // Nobody deletes an original, not even with plain SQL.
    Raw raw(records.path());
    QVERIFY(!raw.exec(QStringLiteral("DELETE FROM snapshots WHERE id = %1").arg(ids[1])));
    QVERIFY(records.snapshot(ids[1], error));
}

void TestTuningRecords::damagedFileIsMovedAside_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not a database") << QByteArray("this is a text file, not records\n");
    QTest::newRow("random bytes") << QByteArray(9000, '\x5A');
    QTest::newRow("a database cut short") << QByteArray("cut");  // made below
}

void TestTuningRecords::damagedFileIsMovedAside() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath("records.sqlite");
    if (content == "cut") {
        {
            TuningRecords records;
            QString error, notice;
            QVERIFY(records.open(path, error, notice));
            for (int k = 0; k < 40; ++k) {
                QVERIFY(records.store(SnapshotEvent::Read, radioImage("A1", "M", std::uint8_t(k)),
                                      QString(500, 'n'), true, error));
            }
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray all = f.readAll();
        // Keep the header, scribble over the pages behind it.
        for (qsizetype i = 4096 + 100; i < all.size(); i += 7) all[i] = char(0xFF);
        f.seek(0);
        f.write(all);
        f.close();
        content = all;
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    TuningRecords records;
    QString error, notice;
    QVERIFY2(records.open(path, error, notice), qPrintable(error));
    QVERIFY(!notice.isEmpty());
    QVERIFY(notice.startsWith(path + ".damaged-"));
    QFile aside(notice);
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), content);  // kept byte for byte
    QVERIFY(records.integrityOk(error));
    QVERIFY(records.store(SnapshotEvent::Read, radioImage("A1", "M", 1), {}, {}, error));
    QCOMPARE(records.snapshots(0, error).size(), std::size_t{1});
}

void TestTuningRecords::newerRecordsAreLeftAlone() {
    QTemporaryDir dir;
    const QString path = dir.filePath("records.sqlite");
    {
        Raw raw(path);
        QVERIFY(raw.exec("CREATE TABLE future (x)"));
        QVERIFY(raw.exec("PRAGMA user_version=99"));
    }
    TuningRecords records;
    QString error, notice;
    QVERIFY(!records.open(path, error, notice));
    QVERIFY2(error.contains("newer"), qPrintable(error));
    QVERIFY(notice.isEmpty());
    QCOMPARE(QDir(dir.path()).entryList({"*.damaged-*"}, QDir::Files).size(), 0);
    QString why;
    QVERIFY(!records.store(SnapshotEvent::Read, TuningImage{}, {}, {}, why));
    QVERIFY(!why.isEmpty());
}

void TestTuningRecords::failedStoreIsReported_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("disk full") << "full";
    QTest::newRow("read-only folder") << "read-only";
}

// A store that cannot write says why; what was stored before stays, and the
// next store works once the cause is gone.
void TestTuningRecords::failedStoreIsReported() {
    QFETCH(QString, how);
    if (how == "read-only" && geteuid() == 0) {
        QSKIP("permissions do not bind root; the disk-full row covers the failure");
    }
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("data"));
    const QString path = dir.filePath("data/records.sqlite");
    TuningRecords records;
    QString error, notice;
    QVERIFY(records.open(path, error, notice));
    QVERIFY(records.store(SnapshotEvent::Read, radioImage("A1", "M", 1), {}, {}, error));

    std::optional<qint64> failed;
    if (how == "full") {
        // Files may not grow any further, as on a full disk.
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tight = old;
        tight.rlim_cur = 1024;
        setrlimit(RLIMIT_FSIZE, &tight);
        failed = records.store(SnapshotEvent::Read, radioImage("A1", "M", 2), QString(8000, 'x'), {},
                               error);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    } else {
        QFile::setPermissions(dir.filePath("data"), QFile::ReadOwner | QFile::ExeOwner);
        QFile::setPermissions(path, QFile::ReadOwner);
        failed = records.store(SnapshotEvent::Read, radioImage("A1", "M", 2), {}, {}, error);
        QFile::setPermissions(dir.filePath("data"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    QVERIFY(!failed);
    QVERIFY(!error.isEmpty());

    QString e2;
    QVERIFY2(records.store(SnapshotEvent::Read, radioImage("A1", "M", 3), {}, {}, e2), qPrintable(e2));
    const auto all = records.snapshots(0, e2);
    QCOMPARE(all.size(), std::size_t{2});
    QVERIFY(all[0].image == radioImage("A1", "M", 3));
    QVERIFY(all[1].image == radioImage("A1", "M", 1));
    QVERIFY(records.integrityOk(e2));
}

void TestTuningRecords::notesAreStoredAsTheyAre() {
    QTemporaryDir dir;
    TuningRecords records;
    QString error, notice;
    QVERIFY(records.open(dir.filePath("r.sqlite"), error, notice));
    const QString note = QString::fromUtf8(
        "/home/tech/it's \"radio\"; DROP TABLE snapshots; -- 电台.dat");
    const auto id = records.store(SnapshotEvent::Saved, radioImage("A'1", "M;", 1), note, {}, error);
    QVERIFY2(id, qPrintable(error));
    const auto snap = records.snapshot(*id, error);
    QVERIFY(snap);
    QCOMPARE(snap->note, note);
    QCOMPARE(snap->serial, QString("A'1"));
    QCOMPARE(snap->machineId, QString("M;"));
    QVERIFY(!snap->replyChecksumOk.has_value());
    QCOMPARE(records.snapshots(0, error).size(), std::size_t{1});
}

// The program killed at any moment while storing: the records pass their
// integrity check afterwards and hold every snapshot reported as stored.
void TestTuningRecords::killedWhileStoringLosesNothingReported() {
    QTemporaryDir dir;
    const QString path = dir.filePath("records.sqlite");
    QMap<qint64, QString> reported;
    for (int round = 0; round < 12; ++round) {
        QProcess writer;
        writer.start(RECORDS_WRITER, {path, QString::number(round)});
        QVERIFY(writer.waitForStarted());
        // Until it has stored a few, then at a random moment.
        QDeadlineTimer deadline(10000);
        QByteArray out;
        while (out.count('\n') < 3 && !deadline.hasExpired()) {
            writer.waitForReadyRead(100);
            out += writer.readAllStandardOutput();
        }
        QTest::qSleep(static_cast<int>(QRandomGenerator::global()->bounded(1, 40)));
        ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
        writer.waitForFinished();
        out += writer.readAllStandardOutput();
        for (const QByteArray& line : out.split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 2) reported.insert(parts[0].toLongLong(), QString::fromLatin1(parts[1]));
        }
    }
    QVERIFY(reported.size() >= 36);
    TuningRecords records;
    QString error, notice;
    QVERIFY2(records.open(path, error, notice), qPrintable(error));
    QVERIFY(notice.isEmpty());  // nothing was taken for damage
    QVERIFY(records.integrityOk(error));
    for (auto it = reported.cbegin(); it != reported.cend(); ++it) {
        const auto snap = records.snapshot(it.key(), error);
        QVERIFY2(snap, qPrintable(QString::number(it.key()) + ": " + error));
        QCOMPARE(snap->sha256, it.value());
        QCOMPARE(ImageSha256(snap->image), it.value());
    }
}

QTEST_GUILESS_MAIN(TestTuningRecords)
#include "test_tuning_records.moc"
