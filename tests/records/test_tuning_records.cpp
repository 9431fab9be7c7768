#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "records/tuning_records.h"
#include "storage/own_files.h"
#include "support/pg_server.h"
#include "support/verify_ok.h"

using namespace corvane;

Q_DECLARE_METATYPE(corvane::RecordsTrouble)
Q_DECLARE_METATYPE(corvane::RecordsCheck)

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

// A direct connection to records, as another program would look at them.
struct Raw {
    QString name = QStringLiteral("raw-%1").arg(QRandomGenerator::global()->generate());
    explicit Raw(const QString& path) : Raw(RecordsLocation::file(path)) {}
    explicit Raw(const RecordsLocation& where) {
        QSqlDatabase db = QSqlDatabase::addDatabase(where.isServer() ? "QPSQL" : "QSQLITE", name);
        if (where.isServer()) {
            db.setHostName(where.host);
            db.setPort(where.port);
            db.setDatabaseName(where.database);
            db.setUserName(where.user);
        } else {
            db.setDatabaseName(where.path);
        }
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

// A completed auto-tune of the radio `serial` with one high-power point.
AutoTuneRecord completedRun(const char* serial, const char* instrument) {
    AutoTuneRecord run;
    run.startedAt = run.finishedAt = "2026-03-01T09:00:00.000Z";
    run.serial = serial;
    run.instrument = instrument;
    run.outcome = "completed";
    run.rows.push_back({"GGL", 0, 400.225, "W", 2600, 2210, 4.02, 4.0, 3.8, 4.2, "pass", 3, "2600:4.4"});
    return run;
}

// Takes records back to before they kept target sets and the instrument's
// calibration, as a program of that time left them.
void takeBackTargetSets(Raw& raw) {
    // The slots came after the sets.
    QVERIFY(raw.exec("ALTER TABLE station_runs DROP COLUMN slot"));
    QVERIFY(raw.exec("ALTER TABLE station_runs DROP COLUMN port"));
    for (const char* column :
         {"targets_name", "targets_sha256", "instrument_serial", "calibration_due", "calibration_note"}) {
        QVERIFY2(raw.exec(QString("ALTER TABLE auto_tunes DROP COLUMN %1").arg(column)), column);
    }
    QVERIFY(raw.exec("ALTER TABLE station_runs DROP COLUMN targets_name"));
    QVERIFY(raw.exec("ALTER TABLE station_runs DROP COLUMN targets_sha256"));
    QVERIFY(raw.exec("DROP TABLE target_sets"));
}

// Takes records back to before they kept each point's aim and fit.
bool dropTheFits(Raw& raw) {
    return raw.exec("ALTER TABLE auto_tune_results DROP COLUMN aim") &&
           raw.exec("ALTER TABLE auto_tune_results DROP COLUMN slope") &&
           raw.exec("ALTER TABLE auto_tune_results DROP COLUMN intercept");
}

// A finished auto-tune of one radio with one GGL point whose line has `slope`.
AutoTuneRecord tunedRadio(const QString& serial, int point, double slope, const QString& verdict = "pass") {
    AutoTuneRecord run;
    run.startedAt = run.finishedAt = "2026-03-01T09:00:00.000Z";
    run.serial = serial;
    run.machineId = "M";
    run.outcome = "completed";
    AutoTuneRow row{"GGL", point, 400.225, "W", 2600, 2210, 4.02, 4.0, 3.8, 4.2, verdict, 3, ""};
    row.slope = slope;
    row.intercept = 1.0;
    run.rows.push_back(row);
    return run;
}

// What the writer program reported: snapshot number -> image hash.
QMap<qint64, QString> reportedLines(const QByteArray& out) {
    QMap<qint64, QString> reported;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2) reported.insert(parts[0].toLongLong(), QString::fromLatin1(parts[1]));
    }
    return reported;
}

}  // namespace

class TestTuningRecords : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void schemaIsMade_data();
    void schemaIsMade();
    void schemaIsUpgraded();
    void autoTunesGetTheirIdsOnUpgrade();
    void firstReadOfARadioIsItsOriginal_data();
    void firstReadOfARadioIsItsOriginal();
    void aResendIsKeptOnce_data();
    void aResendIsKeptOnce();
    void stationRunsAreKeptOnce_data();
    void stationRunsAreKeptOnce();
    void autoTunesAreStoredWithTheirPoints_data();
    void autoTunesAreStoredWithTheirPoints();
    void eachTargetSetIsKeptOnce_data();
    void eachTargetSetIsKeptOnce();
    void recordsFromBeforeTargetSetsStayReadable_data();
    void recordsFromBeforeTargetSetsStayReadable();
    void pointsStoredBeforeTheirFitReadWithout();
    void learnedSlopeIsTheMedianOfTheLastRadios_data();
    void learnedSlopeIsTheMedianOfTheLastRadios();
    void openingTroubleDecidesTheFilesFate_data();
    void openingTroubleDecidesTheFilesFate();
    void theCheckAfterOpenFollowsHowTheFileWasLeft_data();
    void theCheckAfterOpenFollowsHowTheFileWasLeft();
    void newerRecordsAreLeftAlone_data();
    void newerRecordsAreLeftAlone();
    void failedStoreIsReported_data();
    void failedStoreIsReported();
    void aQueryOfRecordsThatCannotBeReadSaysWhy_data();
    void aQueryOfRecordsThatCannotBeReadSaysWhy();
    void aFileSizeLimitFailsTheStoreNotTheProgram_data();
    void aFileSizeLimitFailsTheStoreNotTheProgram();
    void recordsAreTheirOwnersOnly();
    void notesAreStoredAsTheyAre_data();
    void notesAreStoredAsTheyAre();
    void killedWhileStoringLosesNothingReported_data();
    void killedWhileStoringLosesNothingReported();
    void twoBenchesShareOneServer();
    void pagesFollowTheListByKey_data();
    void pagesFollowTheListByKey();

private:
    // Empty records of the back-end the row names: a new file, or a new
    // database on the test's server.
    RecordsLocation fresh(const QString& backend);
    void backends();

    QTemporaryDir m_dir;
    PgServer m_pg;
    bool m_pgStarted = false;
    QString m_pgWhy;
    int m_places = 0;
};

// The cases that hold on either back-end run on both.
#define FOR_BACKEND(backend)                                                   \
    QFETCH(QString, backend);                                                  \
    if (backend == "postgresql") REQUIRE_PG_SERVER(m_pgStarted, m_pgWhy);      \
    const RecordsLocation where = fresh(backend);                              \
    QVERIFY(!where.display().isEmpty())

void TestTuningRecords::initTestCase() {
    // The file-size limits below end a store with EFBIG, as in every program.
    IgnoreFileSizeSignal();
    m_pgStarted = m_pg.start(m_pgWhy);
}

void TestTuningRecords::backends() {
    addBackendRows();
}

RecordsLocation TestTuningRecords::fresh(const QString& backend) {
    const QString name = QStringLiteral("records%1").arg(++m_places);
    if (backend == "sqlite") return RecordsLocation::file(m_dir.filePath(name + "/records.sqlite"));
    return m_pg.freshDatabase("records");
}

void TestTuningRecords::schemaIsMade_data() { backends(); }

// The first program to open empty records makes the schema and keeps its
// version in them; opening again changes nothing.
void TestTuningRecords::schemaIsMade() {
    FOR_BACKEND(backend);
    for (int round = 0; round < 2; ++round) {
        TuningRecords records;
        const RecordsOpenResult opened = records.open(where);
        VERIFY_OK(opened);
        QVERIFY(opened->aside.isEmpty());
        QVERIFY(records.store(SnapshotEvent::Read, radioImage("A1", "M", 1), {}, true));
    }
    Raw raw(where);
    if (where.isServer()) {
        QCOMPARE(raw.value("SELECT version FROM records_schema").toInt(), TuningRecords::kSchemaVersion);
        QCOMPARE(raw.value("SELECT count(*) FROM records_schema").toInt(), 1);
    } else {
        QCOMPARE(raw.value("PRAGMA user_version").toInt(), TuningRecords::kSchemaVersion);
        QCOMPARE(raw.value("PRAGMA journal_mode").toString(), QString("wal"));
    }
    QCOMPARE(raw.value("SELECT count(*) FROM snapshots").toInt(), 2);
    QCOMPARE(raw.value("SELECT count(*) FROM radios").toInt(), 1);
    QCOMPARE(raw.value("SELECT count(*) FROM outbox").toInt(), 0);
}

// Records of the first schema, as an older program left them: two reads of
// one radio, an opened file and two checks after writes.
void TestTuningRecords::schemaIsUpgraded() {
    const QString old = m_dir.filePath("old.sqlite");
    {
        Raw raw(old);
        QVERIFY(raw.exec("CREATE TABLE snapshots (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                         " taken_at TEXT NOT NULL, event TEXT NOT NULL, serial TEXT NOT NULL,"
                         " machine_id TEXT NOT NULL, image BLOB NOT NULL, sha256 TEXT NOT NULL,"
                         " note TEXT NOT NULL DEFAULT '')"));
        QVERIFY(raw.exec("CREATE INDEX snapshots_by_radio ON snapshots (serial, machine_id, id)"));
        const QString blob = "x'" + QString(418, '0') + "'";
        const char* rows[] = {
            "'2026-01-01T10:00:00Z', 'opened', 'A1', 'M', BLOB, 'aa', '/x.dat'",
            "'2026-01-02T10:00:00Z', 'read', 'A1', 'M', BLOB, 'bb', ''",
            "'2026-01-03T10:00:00Z', 'read', 'A1', 'M', BLOB, 'cc', ''",
            "'2026-01-03T10:01:00Z', 'after-write', 'A1', 'M', BLOB, 'dd', 'verified: the radio holds what was written'",
            "'2026-01-03T10:02:00Z', 'after-write', 'A1', 'M', BLOB, 'ee', 'NOT verified: the radio differs from what was written'",
        };
        for (const char* row : rows) {
            QVERIFY(raw.exec("INSERT INTO snapshots VALUES (NULL, " + QString(row).replace("BLOB", blob) + ")"));
        }
        QVERIFY(raw.exec("PRAGMA user_version=1"));
    }
    TuningRecords records;
    const RecordsOpenResult opened = records.open(old);
    VERIFY_OK(opened);
    QVERIFY(opened->aside.isEmpty());
    const auto radios = *records.radios();
    QCOMPARE(radios.size(), std::size_t{1});
    QCOMPARE(radios[0].originalSnapshot, qint64{2});  // the first read, not the opened file
    QCOMPARE(radios[0].firstSeen, QString("2026-01-02T10:00:00Z"));
    auto all = *records.snapshots(0);
    std::reverse(all.begin(), all.end());
    QCOMPARE(all.size(), std::size_t{5});
    QVERIFY(all[1].original);
    QVERIFY(!all[0].original && !all[2].original);
    // The checks' outcome, from their notes; every snapshot its own unique id.
    QCOMPARE(all[3].verified, std::optional<bool>(true));
    QCOMPARE(all[4].verified, std::optional<bool>(false));
    QVERIFY(!all[2].verified.has_value());
    QSet<QString> uids;
    for (const Snapshot& s : all) {
        QVERIFY2(QUuid::fromString(s.uid).version() == QUuid::Random, qPrintable(s.uid));
        uids.insert(s.uid);
        QCOMPARE(s.bench, QString());
    }
    QCOMPARE(uids.size(), 5);
    // New snapshots go on as before.
    QVERIFY(records.store(SnapshotEvent::Read, radioImage("A1", "M", 1), {}, true));
    // The snapshots table made again for the auto-tune's event keeps its ids
    // going, its unique ids unique, still guards the original and holds its
    // foreign keys.
    const auto next = records.store(SnapshotEvent::BeforeAutoTune, radioImage("A1", "M", 9), {}, {});
    QVERIFY2(next, qPrintable(next.error()));
    QCOMPARE(*next, qint64{7});
    QCOMPARE(records.snapshot(7)->event, SnapshotEvent::BeforeAutoTune);
    Raw raw(old);
    QVERIFY(!raw.exec("DELETE FROM snapshots WHERE id = 2"));
    QVERIFY(!raw.exec("UPDATE snapshots SET uid = (SELECT uid FROM snapshots WHERE id = 1) WHERE id = 3"));
    QVERIFY(!raw.value("PRAGMA foreign_key_check").isValid());
    QCOMPARE(raw.value("SELECT count(*) FROM snapshots").toInt(), 7);
    QCOMPARE(raw.value("SELECT count(*) FROM auto_tunes").toInt(), 0);
    QCOMPARE(raw.value("SELECT count(*) FROM station_runs").toInt(), 0);
}

// Records of schema 6, whose auto-tunes had no unique id of their own: each
// is given one, and a resend of one is still kept once.
void TestTuningRecords::autoTunesGetTheirIdsOnUpgrade() {
    const QString file = m_dir.filePath("five.sqlite");
    AutoTuneRecord run;
    run.startedAt = run.finishedAt = "2026-03-01T09:00:00.000Z";
    run.serial = "A1";
    run.outcome = "completed";
    run.rows.push_back({"GGL", 0, 400.225, "W", 2600, 2210, 4.02, 4.0, 3.8, 4.2, "pass", 3, ""});
    {
        TuningRecords records;
        VERIFY_OK(records.open(file));
        QVERIFY(records.storeAutoTune(run));
        QVERIFY(records.storeAutoTune(run));
    }
    {
        Raw raw(file);
        takeBackTargetSets(raw);
        QVERIFY(dropTheFits(raw));
        QVERIFY(raw.exec("DROP INDEX auto_tunes_by_uid"));
        QVERIFY(raw.exec("ALTER TABLE auto_tunes DROP COLUMN uid"));
        QVERIFY(raw.exec("PRAGMA user_version=6"));
    }
    TuningRecords records;
    VERIFY_OK(records.open(file));
    const auto all = *records.autoTunes({}, {});
    QCOMPARE(all.size(), std::size_t{2});
    QVERIFY(QUuid::fromString(all[0].uid).version() == QUuid::Random);
    QVERIFY(QUuid::fromString(all[1].uid).version() == QUuid::Random);
    QVERIFY(all[0].uid != all[1].uid);
    QCOMPARE(records.storeAutoTune(all[1]), all[1].id);
    QCOMPARE(records.autoTunes({}, {})->size(), std::size_t{2});
}

void TestTuningRecords::firstReadOfARadioIsItsOriginal_data() { backends(); }

void TestTuningRecords::firstReadOfARadioIsItsOriginal() {
    FOR_BACKEND(backend);
    TuningRecords records;
    VERIFY_OK(records.open(where));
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
        const auto id = records.store(s.event, radioImage(s.serial, s.machine, fill++), {}, {});
        QVERIFY2(id, qPrintable(id.error()));
        ids.push_back(*id);
    }
    for (std::size_t k = 0; k < std::size(steps); ++k) {
        const auto snap = records.snapshot(ids[k]);
        QVERIFY(snap);
        QCOMPARE(snap->original, steps[k].original);
        QCOMPARE(snap->event, steps[k].event);
        QCOMPARE(snap->sha256, ImageSha256(radioImage(steps[k].serial, steps[k].machine,
                                                      std::uint8_t(k + 1))));
        QVERIFY(snap->image == radioImage(steps[k].serial, steps[k].machine, std::uint8_t(k + 1)));
        QCOMPARE(snap->bench, DefaultBench());
        QCOMPARE(snap->operatorName, DefaultOperator());
    }
    const auto radios = *records.radios();
    QCOMPARE(radios.size(), std::size_t{3});
    const auto a1 = std::find_if(radios.begin(), radios.end(), [](const RadioRecord& r) {
        return r.identity.serial == "A1" && r.identity.machineId == "M1";
    });
    QVERIFY(a1 != radios.end());
    QCOMPARE(a1->identity.model, QString("SLDZ"));
    QCOMPARE(records.snapshots(a1->id)->size(), std::size_t{6});
    QCOMPARE(records.snapshots(a1->id)->front().id, ids.back());  // newest first

    // Nobody deletes an original, not even with plain SQL.
    Raw raw(where);
    QVERIFY(!raw.exec(QStringLiteral("DELETE FROM snapshots WHERE id = %1").arg(ids[1])));
    QVERIFY(records.snapshot(ids[1]));
    QVERIFY(raw.exec(QStringLiteral("DELETE FROM snapshots WHERE id = %1").arg(ids[0])));
}

void TestTuningRecords::aResendIsKeptOnce_data() { backends(); }

// A snapshot sent again (a bench killed between the server's commit and its
// own note of it) is kept once; one that arrives late, older than what the
// records hold of its radio, widens the radio's dates and leaves its identity.
void TestTuningRecords::aResendIsKeptOnce() {
    FOR_BACKEND(backend);
    TuningRecords records;
    VERIFY_OK(records.open(where));
    NewSnapshot s;
    s.event = SnapshotEvent::AfterWrite;
    s.image = radioImage("C3", "M", 7);
    s.verified = true;
    s.bench = "bench-3";
    s.operatorName = "Li Wei";
    s.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    s.takenAt = "2026-03-01T08:00:00.000Z";
    const auto first = records.store(s);
    QVERIFY2(first, qPrintable(first.error()));
    const auto again = records.store(s);
    QVERIFY2(again, qPrintable(again.error()));
    QCOMPARE(*again, *first);
    QCOMPARE(records.snapshots(0)->size(), std::size_t{1});
    const auto found = records.snapshotByUid(s.uid);
    VERIFY_OK(found);
    const std::optional<Snapshot> back = *found;
    QVERIFY(back);
    QCOMPARE(back->takenAt, s.takenAt);
    QCOMPARE(back->bench, QString("bench-3"));
    QCOMPARE(back->operatorName, QString("Li Wei"));
    QCOMPARE(back->verified, std::optional<bool>(true));
    QVERIFY(back->original);

    NewSnapshot late = s;
    late.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    late.takenAt = "2026-02-27T08:00:00.000Z";
    late.event = SnapshotEvent::Read;
    late.image.setByte(15, 'X');  // another model then
    QVERIFY(records.store(late));
    const auto radios = *records.radios();
    QCOMPARE(radios.size(), std::size_t{1});
    QCOMPARE(radios[0].firstSeen, late.takenAt);
    QCOMPARE(radios[0].lastSeen, s.takenAt);
    QCOMPARE(radios[0].identity.model, QString("SLDZ"));
    QCOMPARE(radios[0].originalSnapshot, *first);
}

void TestTuningRecords::stationRunsAreKeptOnce_data() { backends(); }

// A station run comes back as it was stored, a second store of it (a resend)
// keeps it once, and one the table refuses (no such outcome) leaves nothing.
void TestTuningRecords::stationRunsAreKeptOnce() {
    FOR_BACKEND(backend);
    TuningRecords records;
    VERIFY_OK(records.open(where));
    StationRun failed;
    failed.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    failed.serial = "D4";
    failed.machineId = "M7";
    failed.bench = "bench-7";
    failed.operatorName = "王芳";
    failed.startedAt = "2026-03-02T08:00:00.000Z";
    failed.endedAt = "2026-03-02T08:03:10.500Z";
    failed.outcome = StationOutcome::Failed;
    failed.failedStep = "auto-tune";
    failed.reason = "High Power point 3: 4.1 W, limits 4.3–4.7 W; 'quoted'";
    failed.slot = 3;
    failed.port = "/dev/ttyUSB2";
    const auto first = records.storeRun(failed);
    QVERIFY2(first, qPrintable(first.error()));
    QCOMPARE(records.storeRun(failed), first);
    StationRun passed;  // bench, operator, uid and times left to the records
    passed.serial = "D5";
    passed.startedAt = "2026-03-02T08:05:00.000Z";
    VERIFY_OK(records.storeRun(passed));
    const auto runs = records.runs();
    VERIFY_OK(runs);
    const auto& all = *runs;
    QCOMPARE(all.size(), std::size_t{2});
    const StationRun& back = all[0];
    QCOMPARE(back.id, *first);
    for (auto field : {&StationRun::uid, &StationRun::serial, &StationRun::machineId,
                       &StationRun::bench, &StationRun::operatorName, &StationRun::startedAt,
                       &StationRun::endedAt, &StationRun::failedStep, &StationRun::reason,
                       &StationRun::port}) {
        QCOMPARE(back.*field, failed.*field);
    }
    QCOMPARE(back.slot, 3);
    QCOMPARE(all[1].slot, 1);
    QVERIFY(all[1].port.isEmpty());
    QCOMPARE(back.outcome, StationOutcome::Failed);
    QCOMPARE(all[1].outcome, StationOutcome::Passed);
    QCOMPARE(all[1].bench, DefaultBench());
    QCOMPARE(all[1].operatorName, DefaultOperator());
    QVERIFY(QUuid::fromString(all[1].uid).version() == QUuid::Random);
    QVERIFY(!all[1].endedAt.isEmpty());
    QCOMPARE(records.runByUid(failed.uid)->value().reason, failed.reason);
    VERIFY_OK(records.runByUid("no-such-run"));
    QVERIFY(!records.runByUid("no-such-run")->has_value());

    Raw raw(where);
    QVERIFY(!raw.exec("INSERT INTO station_runs (uid, serial, started_at, ended_at, outcome)"
                      " VALUES ('x', 'D6', 'a', 'b', 'lost')"));
    QVERIFY(!raw.exec("INSERT INTO station_runs (uid, serial, started_at, ended_at, outcome, slot)"
                      " VALUES ('y', 'D6', 'a', 'b', 'passed', 0)"));
    QCOMPARE(raw.value("SELECT count(*) FROM station_runs").toInt(), 2);
}

void TestTuningRecords::autoTunesAreStoredWithTheirPoints_data() { backends(); }

// An auto-tune and its points in one transaction, read back as they were and
// written as CSV; a point the table refuses leaves no half-stored run.
void TestTuningRecords::autoTunesAreStoredWithTheirPoints() {
    FOR_BACKEND(backend);
    TuningRecords records;
    VERIFY_OK(records.open(where));
    const auto before = records.store(SnapshotEvent::BeforeAutoTune, radioImage("A1", "M1", 1), {}, {});
    QVERIFY2(before, qPrintable(before.error()));
    AutoTuneRecord run;
    run.startedAt = "2026-03-01T09:00:00.000Z";
    run.finishedAt = "2026-03-01T09:00:04.000Z";
    run.serial = "A1";
    run.machineId = "M1";
    run.instrument = QString::fromUtf8("Maker,\"Set\"; DROP TABLE auto_tunes; --,1");
    run.profile = "virtual";
    run.outcome = "stopped";
    run.message = "Auto-tune stopped";
    run.snapshotBefore = *before;
    run.rows.push_back({"GGL", 0, 400.225, "W", 2600, 2210, 4.02, 4.0, 3.8, 4.2, "pass", 3,
                        "2600:4.4 2640:4.45 2210:4.02", 0.05, 0.00125, 1.25});
    run.rows.push_back({"GGL", 1, 410.225, "W", 1500, 1500, std::nullopt, 4.0, 3.8, 4.2, "stopped", 2, ""});
    const auto id = records.storeAutoTune(run);
    QVERIFY2(id, qPrintable(id.error()));
    AutoTuneRecord other = run;
    other.serial = "B2";
    other.snapshotBefore = 0;
    VERIFY_OK(records.storeAutoTune(other));

    const auto back = records.autoTune(*id);
    QVERIFY2(back, qPrintable(back.error()));
    QCOMPARE(back->instrument, run.instrument);
    QCOMPARE(back->snapshotBefore, *before);
    QCOMPARE(back->rows.size(), std::size_t{2});
    QCOMPARE(back->rows[0].finalValue, 2210);
    QCOMPARE(*back->rows[0].reading, 4.02);
    QCOMPARE(back->rows[0].frequencyMhz, 400.225);
    QVERIFY(!back->rows[1].reading);
    QCOMPARE(back->rows[1].verdict, QString("stopped"));
    // The point's aim band and fitted line, and none where there was none.
    QCOMPARE(back->rows[0].aim, std::optional<double>(0.05));
    QCOMPARE(back->rows[0].slope, std::optional<double>(0.00125));
    QCOMPARE(back->rows[0].intercept, std::optional<double>(1.25));
    QVERIFY(!back->rows[1].aim && !back->rows[1].slope && !back->rows[1].intercept);
    QCOMPARE(records.autoTunes("A1", "M1")->size(), std::size_t{1});
    QCOMPARE(records.autoTunes({}, {})->size(), std::size_t{2});

    AutoTuneRecord bad = run;
    bad.rows[1].verdict = "maybe";
    const Result<qint64> refused = records.storeAutoTune(bad);
    QVERIFY(!refused);
    QVERIFY(!refused.error().isEmpty());
    QCOMPARE(records.autoTunes({}, {})->size(), std::size_t{2});

    // Its own unique id, and its snapshot's: sent again, it is kept once; in
    // other records it names the snapshot there by that id, or none.
    QVERIFY(!back->uid.isEmpty());
    QCOMPARE(back->snapshotBeforeUid, records.snapshot(*before)->uid);
    QCOMPARE(records.autoTuneByUid(back->uid)->value().id, *id);
    QCOMPARE(records.storeAutoTune(*back), id);
    QCOMPARE(records.autoTunes({}, {})->size(), std::size_t{2});
    for (const bool holdsTheSnapshot : {true, false}) {
        TuningRecords elsewhere;
        VERIFY_OK(elsewhere.open(
            m_dir.filePath(QString("elsewhere-%1-%2.sqlite").arg(backend).arg(holdsTheSnapshot))));
        QVERIFY(elsewhere.store(SnapshotEvent::Read, radioImage("Z9", "M9", 7), {}, true));
        if (holdsTheSnapshot) QVERIFY(elsewhere.store(NewSnapshot::copyOf(*records.snapshot(*before))));
        const auto there = elsewhere.storeAutoTune(*back);
        QVERIFY2(there, qPrintable(there.error()));
        const auto copy = elsewhere.autoTune(*there);
        QCOMPARE(copy->uid, back->uid);
        QCOMPARE(copy->snapshotBefore, holdsTheSnapshot ? qint64{2} : qint64{0});
        QCOMPARE(copy->rows.size(), std::size_t{2});
    }

    // As CSV: quoted where a text needs it, one line per point.
    const QStringList lines = AutoTuneCsv(*back).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[1], QString::fromUtf8("2026-03-01T09:00:00.000Z,A1,M1,\"Maker,\"\"Set\"\"; DROP TABLE "
                                         "auto_tunes; --,1\",GGL,1,400.225000,W,2600,2210,4.02,4,3.8,"
                                         "4.2,PASS,3,0.02,0.05,0.00125,1.25"));
    QVERIFY(lines[2].endsWith(",W,1500,1500,,4,3.8,4.2,STOPPED,2,,,,"));
    QVERIFY(lines[0].endsWith(",steps,off_target,aim,slope,intercept"));
}

// Points stored before the records kept their aim band and line read back
// without them; the points stored after the upgrade keep theirs.
void TestTuningRecords::pointsStoredBeforeTheirFitReadWithout() {
    const QString file = m_dir.filePath("seven.sqlite");
    {
        TuningRecords records;
        VERIFY_OK(records.open(file));
        QVERIFY(records.storeAutoTune(tunedRadio("A1", 0, 0.001)));
    }
    {
        Raw raw(file);
        takeBackTargetSets(raw);
        QVERIFY(dropTheFits(raw));
        QVERIFY(raw.exec("PRAGMA user_version=7"));
    }
    TuningRecords records;
    VERIFY_OK(records.open(file));
    const auto before = records.autoTune(1);
    QVERIFY2(before, qPrintable(before.error()));
    QCOMPARE(before->rows.at(0).reading, std::optional<double>(4.02));
    QVERIFY(!before->rows[0].slope && !before->rows[0].intercept && !before->rows[0].aim);
    QCOMPARE(*records.learnedSlope("GGL", 0, 10), std::optional<double>());
    const auto after = records.storeAutoTune(tunedRadio("A2", 0, 0.002));
    QVERIFY2(after, qPrintable(after.error()));
    QCOMPARE(records.autoTune(*after)->rows.at(0).slope, std::optional<double>(0.002));
    QCOMPARE(*records.learnedSlope("GGL", 0, 10), std::optional<double>(0.002));
}

void TestTuningRecords::learnedSlopeIsTheMedianOfTheLastRadios_data() { backends(); }

// The median over the latest radios of one group's point: a radio tuned
// again counts once, with its latest slope; points stopped or in error, and
// other points, do not count.
void TestTuningRecords::learnedSlopeIsTheMedianOfTheLastRadios() {
    FOR_BACKEND(backend);
    TuningRecords records;
    VERIFY_OK(records.open(where));
    QCOMPARE(*records.learnedSlope("GGL", 0, 3), std::optional<double>());
    const std::vector<AutoTuneRecord> runs{
        tunedRadio("A1", 0, 0.009),            // older than the last three radios
        tunedRadio("A2", 0, 0.001),
        tunedRadio("A3", 0, 0.100),            // tuned again below: its latest counts
        tunedRadio("A4", 0, 0.003),
        tunedRadio("A3", 0, 0.002),
        tunedRadio("A5", 0, 0.500, "stopped"),
        tunedRadio("A6", 1, 0.700),            // another point
    };
    for (const AutoTuneRecord& run : runs) VERIFY_OK(records.storeAutoTune(run));
    QCOMPARE(*records.learnedSlope("GGL", 0, 3), std::optional<double>(0.002));
    QCOMPARE(*records.learnedSlope("GGL", 0, 2), std::optional<double>(0.0025));
    QCOMPARE(*records.learnedSlope("GGL", 1, 3), std::optional<double>(0.7));
    QCOMPARE(*records.learnedSlope("DGL", 0, 3), std::optional<double>());
}

void TestTuningRecords::eachTargetSetIsKeptOnce_data() { backends(); }

// Auto-tunes and station runs name the set that judged them; its content is
// kept once however many results it judged and under whatever file name,
// comes back with each, and goes with a record sent on to other records.
void TestTuningRecords::eachTargetSetIsKeptOnce() {
    FOR_BACKEND(backend);
    TuningRecords records;
    VERIFY_OK(records.open(where));
    const TargetSet line = TargetSet::of("autotune-targets.ini", "[GGL]\nTarget = 4\n");
    const TargetSet renamed = TargetSet::of("copy of targets.ini", line.content);
    const TargetSet tight = TargetSet::of("tight.ini", "[GGL]\nLower = 3.9\n");
    QCOMPARE(renamed.sha256, line.sha256);
    QVERIFY(tight.sha256 != line.sha256);
    QCOMPARE(line.sha256.size(), 64);
    AutoTuneRecord run = completedRun("A1", "Corvane,Virtual instrument,VI-0042,1.0");
    run.instrumentSerial = "VI-0042";
    run.calibrationDue = "2026-01-31";
    run.calibrationNote = QString::fromUtf8("校准室排期到下周；readings checked against the spare meter");
    std::vector<qint64> ids;
    for (const TargetSet& set : {line, line, renamed, tight, TargetSet{}}) {
        run.targets = set;
        const auto id = records.storeAutoTune(run);
        QVERIFY2(id, qPrintable(id.error()));
        ids.push_back(*id);
    }
    StationRun station;
    station.serial = "A1";
    station.targets = renamed;
    VERIFY_OK(records.storeRun(station));
    Raw raw(where);
    QCOMPARE(raw.value("SELECT count(*) FROM target_sets").toInt(), 2);

    const auto first = records.autoTune(ids[0]);
    VERIFY_OK(first);
    QCOMPARE(first->targets.name, line.name);
    QCOMPARE(first->targets.sha256, line.sha256);
    QCOMPARE(first->targets.content, line.content);
    QCOMPARE(first->instrument, run.instrument);
    QCOMPARE(first->instrumentSerial, run.instrumentSerial);
    QCOMPARE(first->calibrationDue, run.calibrationDue);
    QCOMPARE(first->calibrationNote, run.calibrationNote);
    QCOMPARE(records.autoTune(ids[2])->targets.name, renamed.name);
    QCOMPARE(records.autoTune(ids[2])->targets.content, line.content);
    QCOMPARE(records.autoTune(ids[3])->targets.content, tight.content);
    QVERIFY(!records.autoTune(ids[4])->targets.recorded());
    const auto runs = records.runs();
    VERIFY_OK(runs);
    QCOMPARE(runs->front().targets.name, renamed.name);
    QCOMPARE(runs->front().targets.content, line.content);

    // Sent on, the record takes its set along; the set there is kept once too.
    TuningRecords elsewhere;
    VERIFY_OK(elsewhere.open(m_dir.filePath(QString("sets-elsewhere-%1.sqlite").arg(backend))));
    VERIFY_OK(elsewhere.storeAutoTune(*first));
    VERIFY_OK(elsewhere.storeAutoTune(*records.autoTune(ids[1])));
    VERIFY_OK(elsewhere.storeRun(runs->front()));
    const auto there = elsewhere.autoTunes({}, {});
    VERIFY_OK(there);
    QCOMPARE(there->size(), std::size_t{2});
    QCOMPARE(there->front().targets.content, line.content);
    QCOMPARE(there->front().calibrationNote, run.calibrationNote);
    Raw rawThere(m_dir.filePath(QString("sets-elsewhere-%1.sqlite").arg(backend)));
    QCOMPARE(rawThere.value("SELECT count(*) FROM target_sets").toInt(), 1);
}

void TestTuningRecords::recordsFromBeforeTargetSetsStayReadable_data() { backends(); }

// Records whose auto-tunes and station runs were stored before the sets and
// the calibration were kept (the schema before, taken back by hand): after
// the upgrade they read as before, naming no set, and new ones name theirs.
void TestTuningRecords::recordsFromBeforeTargetSetsStayReadable() {
    FOR_BACKEND(backend);
    AutoTuneRecord run = completedRun("A1", "Maker,Set,1,1");
    StationRun station;
    station.serial = "A1";
    station.reason = "old";
    {
        TuningRecords records;
        VERIFY_OK(records.open(where));
        VERIFY_OK(records.storeAutoTune(run));
        VERIFY_OK(records.storeRun(station));
    }
    {
        Raw raw(where);
        takeBackTargetSets(raw);
        QVERIFY(dropTheFits(raw));
        QVERIFY(raw.exec(where.isServer() ? "UPDATE records_schema SET version = 7" : "PRAGMA user_version=7"));
    }
    TuningRecords records;
    VERIFY_OK(records.open(where));
    const auto old = records.autoTunes({}, {});
    VERIFY_OK(old);
    QCOMPARE(old->size(), std::size_t{1});
    QCOMPARE(old->front().instrument, run.instrument);
    QCOMPARE(old->front().rows.size(), std::size_t{1});
    QCOMPARE(old->front().rows[0].readings, QString("2600:4.4"));
    QVERIFY(!old->front().targets.recorded());
    QVERIFY(old->front().calibrationDue.isEmpty() && old->front().calibrationNote.isEmpty());
    QCOMPARE(records.runs()->front().reason, QString("old"));
    QVERIFY(!records.runs()->front().targets.recorded());
    // Before the slots a station had one, and its port was not kept.
    QCOMPARE(records.runs()->front().slot, 1);
    QVERIFY(records.runs()->front().port.isEmpty());
    run.targets = TargetSet::of("autotune-targets.ini", "[SF]\n");
    VERIFY_OK(records.storeAutoTune(run));
    QCOMPARE(records.autoTunes({}, {})->front().targets.sha256, run.targets.sha256);
}

void TestTuningRecords::openingTroubleDecidesTheFilesFate_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<RecordsTrouble>("trouble");
    QTest::newRow("not a database") << "text" << RecordsTrouble::Damaged;
    QTest::newRow("random bytes") << "random" << RecordsTrouble::Damaged;
    QTest::newRow("a database scribbled over") << "scribbled" << RecordsTrouble::Damaged;
    QTest::newRow("a database cut short") << "truncated" << RecordsTrouble::Damaged;
    QTest::newRow("held by another program") << "locked" << RecordsTrouble::Busy;
    QTest::newRow("records on a full disk") << "full" << RecordsTrouble::Unwritable;
    QTest::newRow("new records on a full disk") << "new, full" << RecordsTrouble::Unwritable;
    QTest::newRow("a folder where the file should be") << "folder" << RecordsTrouble::Unwritable;
    QTest::newRow("another program's database") << "foreign" << RecordsTrouble::Foreign;
}

// Only a file that is no database or fails its check is moved aside (and a
// fresh one made); a lock, a full disk or another program's database leave
// the file as it was, byte for byte, and no file where there was none. Once a
// passing cause is gone, the same file opens with what it held.
void TestTuningRecords::openingTroubleDecidesTheFilesFate() {
    QFETCH(QString, how);
    QFETCH(RecordsTrouble, trouble);
    QTemporaryDir dir;
    const QString path = dir.filePath("records.sqlite");
    const auto makeRecords = [&](int count) {
        TuningRecords records;
        VERIFY_OK(records.open(path));
        for (int k = 0; k < count; ++k) {
            QVERIFY(records.store(SnapshotEvent::Read, radioImage("A1", "M", std::uint8_t(k)),
                                  QString(500, 'n'), true));
        }
    };
    const auto readAll = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto writeAll = [&](const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    QProcess holder;
    if (how == "text") {
        writeAll("this is a text file, not records\n");
    } else if (how == "random") {
        writeAll(QByteArray(9000, '\x5A'));
    } else if (how == "scribbled") {
        makeRecords(40);
        QByteArray all = readAll();
        // Keep the header, scribble over the pages behind it.
        for (qsizetype i = 4096 + 100; i < all.size(); i += 7) all[i] = char(0xFF);
        writeAll(all);
    } else if (how == "truncated") {
        makeRecords(40);
        writeAll(readAll().left(3 * 4096));
    } else if (how == "locked" || how == "full") {
        makeRecords(1);
        if (how == "locked") {
            holder.start(RECORDS_HOLDER, {path});
            QVERIFY(holder.waitForReadyRead(20000));
            QCOMPARE(holder.readLine(), QByteArray("held\n"));
        }
    } else if (how == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (how == "foreign") {
        Raw raw(path);
        QVERIFY(raw.exec("CREATE TABLE contacts (name TEXT, phone TEXT)"));
        QVERIFY(raw.exec("INSERT INTO contacts VALUES ('Li', '555-0100')"));
    }
    const QByteArray before = readAll();
    const bool existed = QFileInfo::exists(path);

    TuningRecords records;
    std::optional<RecordsOpenResult> opened;
    {
        // Files may not grow any further, as on a full disk.
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit tight = old;
        if (how.contains("full")) tight.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &tight);
        opened = records.open(path);
        setrlimit(RLIMIT_FSIZE, &old);
    }
    const QString error = opened->error().why;
    const QString notice = *opened ? (*opened)->aside : opened->error().aside;
    const QStringList aside = QDir(dir.path()).entryList({"*.damaged-*"}, QDir::Files);
    if (trouble == RecordsTrouble::Damaged) {
        VERIFY_OK(*opened);
        QCOMPARE(records.trouble(), RecordsTrouble::None);
        QVERIFY(notice.startsWith(path + ".damaged-"));
        QFile kept(notice);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), before);  // kept byte for byte
        QVERIFY(records.integrityOk());
        QVERIFY(records.store(SnapshotEvent::Read, radioImage("A1", "M", 1), {}, {}));
        QCOMPARE(records.snapshots(0)->size(), std::size_t{1});
        return;
    }
    QVERIFY(!*opened);
    QCOMPARE(opened->error().trouble, trouble);
    QCOMPARE(records.trouble(), trouble);
    QVERIFY(!error.isEmpty());
    QVERIFY(notice.isEmpty());
    QCOMPARE(aside, QStringList());
    QCOMPARE(QFileInfo::exists(path), existed);  // no empty file made
    QCOMPARE(readAll(), before);
    QVERIFY(!records.store(SnapshotEvent::Read, radioImage("A1", "M", 9), {}, {}));
    if (how == "foreign") {
        QVERIFY2(error.contains("contacts"), qPrintable(error));
        QVERIFY(!records.open(path));  // refused every time
        QCOMPARE(readAll(), before);
        Raw raw(path);
        QCOMPARE(raw.value("SELECT group_concat(name) FROM sqlite_master").toString(), QString("contacts"));
        QCOMPARE(raw.value("PRAGMA user_version").toInt(), 0);
        return;
    }
    // The cause gone, the same file opens with what it held.
    if (holder.state() == QProcess::Running) {
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(20000));
    }
    if (how == "folder") QVERIFY(QDir(path).removeRecursively());
    const RecordsOpenResult again = records.open(path);
    VERIFY_OK(again);
    QVERIFY(again->aside.isEmpty());
    QCOMPARE(records.snapshots(0)->size(), std::size_t{how == "locked" || how == "full" ? 1u : 0u});
}

void TestTuningRecords::theCheckAfterOpenFollowsHowTheFileWasLeft_data() {
    QTest::addColumn<bool>("killed");     // the last program to open the file never closed it
    QTest::addColumn<QString>("damage");  // what was done to the file afterwards
    QTest::addColumn<RecordsCheck>("due");
    QTest::addColumn<RecordsTrouble>("found");
    QTest::newRow("closed, whole: quick") << false << "" << RecordsCheck::Quick << RecordsTrouble::None;
    QTest::newRow("killed, whole: full") << true << "" << RecordsCheck::Full << RecordsTrouble::None;
    // The quick check reads every page and row but compares no index with its table.
    QTest::newRow("closed, an index out of step: quick, not seen")
        << false << "index" << RecordsCheck::Quick << RecordsTrouble::None;
    QTest::newRow("killed, an index out of step: full, found")
        << true << "index" << RecordsCheck::Full << RecordsTrouble::Damaged;
    QTest::newRow("closed, pages scribbled over: found by the quick one")
        << false << "scribbled" << RecordsCheck::Quick << RecordsTrouble::Damaged;
}

// Records opened without their check: the check that is due is the quick
// one after a clean close and the full one after a program was killed with
// them open; what either finds damaged is moved aside byte for byte, and
// the fresh file holds the snapshots stored between the open and the
// verdict.
void TestTuningRecords::theCheckAfterOpenFollowsHowTheFileWasLeft() {
    QFETCH(bool, killed);
    QFETCH(QString, damage);
    QFETCH(RecordsCheck, due);
    QFETCH(RecordsTrouble, found);
    QTemporaryDir dir;
    const QString path = dir.filePath("records.sqlite");
    {
        TuningRecords records;
        VERIFY_OK(records.open(path));
        for (int k = 0; k < 40; ++k) {
            QVERIFY(records.store(SnapshotEvent::Read, radioImage("A1", "M", std::uint8_t(k)),
                                  QString(500, 'n'), true));
        }
        QVERIFY(QFileInfo::exists(TuningRecords::openMarkerPath(path)));
    }
    QVERIFY(!QFileInfo::exists(TuningRecords::openMarkerPath(path)));
    if (killed) {
        QProcess writer;
        writer.start(RECORDS_WRITER, {path, "1"});
        QVERIFY(writer.waitForReadyRead(20000));
        ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished());
    }
    if (damage == "index") {
        Raw raw(path);
        QVERIFY(raw.exec("PRAGMA writable_schema=ON"));
        QVERIFY(raw.exec("UPDATE sqlite_master SET sql = 'CREATE INDEX snapshots_by_time ON snapshots "
                         "(note)' WHERE name = 'snapshots_by_time'"));
    } else if (damage == "scribbled") {
        // The header and the schema's pages stay; the pages behind them do not.
        QSet<qsizetype> schemaPages;
        {
            Raw raw(path);
            QSqlQuery pages(QSqlDatabase::database(raw.name));
            QVERIFY(pages.exec("SELECT pageno FROM dbstat WHERE name = 'sqlite_schema'"));
            while (pages.next()) schemaPages.insert(pages.value(0).toLongLong());
        }
        QVERIFY(schemaPages.contains(1));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray all = f.readAll();
        for (qsizetype i = 4096 + 100; i < all.size(); i += 7) {
            if (!schemaPages.contains(i / 4096 + 1)) all[i] = char(0xFF);
        }
        f.seek(0);
        f.write(all);
    }
    const qint64 before = QFileInfo(path).size();

    TuningRecords records;
    const RecordsOpenResult opened = records.openUnchecked(path);
    VERIFY_OK(opened);
    QVERIFY(opened->aside.isEmpty());
    const RecordsCheck asked = opened->due;
    QCOMPARE(asked, due);
    // A store into pages scribbled over may fail (and is reported); into a
    // file whose only fault is an index, it is kept.
    const Result<qint64> meanwhile =
        records.store(SnapshotEvent::Read, radioImage("B2", "M", 7), "meanwhile", true);
    const bool stored = meanwhile.ok();
    QVERIFY2(stored || damage == "scribbled", qPrintable(meanwhile.error()));
    const RecordsCheckResult checked = TuningRecords::checkFile(path, asked);
    QCOMPARE(checked ? RecordsTrouble::None : checked.error().trouble, found);
    if (found == RecordsTrouble::None) return;
    const QString detail = checked.error().why;
    QVERIFY(!detail.isEmpty());
    const RecordsOpenResult replaced = records.replaceDamaged(detail);
    VERIFY_OK(replaced);
    QVERIFY(replaced->aside.startsWith(path + ".damaged-"));
    // Kept with all it held (and what went into it since the open).
    QVERIFY(QFileInfo(replaced->aside).size() >= before);
    QVERIFY(records.integrityOk());
    const std::vector<Snapshot> fresh = *records.snapshots(0);
    QCOMPARE(fresh.size(), std::size_t{stored ? 1u : 0u});
    if (stored) {
        QCOMPARE(fresh[0].note, QString("meanwhile"));
        QCOMPARE(fresh[0].image, radioImage("B2", "M", 7));
        QVERIFY(fresh[0].original);
    }
}

void TestTuningRecords::newerRecordsAreLeftAlone_data() { backends(); }

void TestTuningRecords::newerRecordsAreLeftAlone() {
    FOR_BACKEND(backend);
    if (!where.isServer()) QDir().mkpath(QFileInfo(where.path).absolutePath());
    {
        Raw raw(where);
        QVERIFY(raw.exec("CREATE TABLE future (x INTEGER)"));
        if (where.isServer()) {
            QVERIFY(raw.exec("CREATE TABLE records_schema (version INTEGER NOT NULL)"));
            QVERIFY(raw.exec("INSERT INTO records_schema VALUES (99)"));
        } else {
            QVERIFY(raw.exec("PRAGMA user_version=99"));
        }
    }
    TuningRecords records;
    const RecordsOpenResult opened = records.open(where);
    QVERIFY(!opened);
    const QString error = opened.error().why;
    QVERIFY2(error.contains("newer"), qPrintable(error));
    QVERIFY(opened.error().aside.isEmpty());
    if (!where.isServer()) {
        QCOMPARE(QDir(QFileInfo(where.path).absolutePath()).entryList({"*.damaged-*"}, QDir::Files).size(), 0);
    }
    const Result<qint64> stored = records.store(SnapshotEvent::Read, TuningImage{}, {}, {});
    QVERIFY(!stored);
    QVERIFY(!stored.error().isEmpty());
    const Result<void> read = records.openReadOnly(where);
    QVERIFY(!read);
    QVERIFY2(read.error().contains("schema 99"), qPrintable(read.error()));
    Raw raw(where);
    QVERIFY(raw.value("SELECT count(*) FROM future").isValid());  // untouched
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
    VERIFY_OK(records.open(path));
    QVERIFY(records.store(SnapshotEvent::Read, radioImage("A1", "M", 1), {}, {}));

    Result<qint64> failed = Failure{};
    if (how == "full") {
        // Files may not grow any further, as on a full disk.
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tight = old;
        tight.rlim_cur = 1024;
        setrlimit(RLIMIT_FSIZE, &tight);
        failed = records.store(SnapshotEvent::Read, radioImage("A1", "M", 2), QString(8000, 'x'), {});
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    } else {
        QFile::setPermissions(dir.filePath("data"), QFile::ReadOwner | QFile::ExeOwner);
        QFile::setPermissions(path, QFile::ReadOwner);
        failed = records.store(SnapshotEvent::Read, radioImage("A1", "M", 2), {}, {});
        QFile::setPermissions(dir.filePath("data"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    QVERIFY(!failed);
    QVERIFY(!failed.error().isEmpty());

    const Result<qint64> later = records.store(SnapshotEvent::Read, radioImage("A1", "M", 3), {}, {});
    QVERIFY2(later, qPrintable(later.error()));
    const auto all = *records.snapshots(0);
    QCOMPARE(all.size(), std::size_t{2});
    QVERIFY(all[0].image == radioImage("A1", "M", 3));
    QVERIFY(all[1].image == radioImage("A1", "M", 1));
    QVERIFY(records.integrityOk());
}

namespace {

// The query a row names, run on `records`: done, or why not.
Result<void> runQuery(const TuningRecords& records, const QString& query) {
    const auto done = [](const auto& result) -> Result<void> {
        if (!result) return result.failure();
        return {};
    };
    if (query == "radios") return done(records.radios());
    if (query == "radio page") return done(records.radioPage(nullptr, 10));
    if (query == "snapshots") return done(records.snapshots(0));
    if (query == "snapshot page") return done(records.snapshotPage(0, 0, 10));
    if (query == "snapshot") return done(records.snapshot(1));
    if (query == "radio snapshots") return done(records.radioSnapshots());
    if (query == "each snapshot") return records.eachSnapshot([](const Snapshot&) { return true; });
    if (query == "auto-tunes") return done(records.autoTunes({}, {}));
    if (query == "station runs") return done(records.runs());
    if (query == "queued") return done(records.queued());
    if (query == "queued count") return done(records.queuedCount());
    return Failure{QStringLiteral("no query named ") + query};
}

}  // namespace

void TestTuningRecords::aQueryOfRecordsThatCannotBeReadSaysWhy_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("query");
    for (const char* backend : {"sqlite", "postgresql"}) {
        for (const char* state : {"closed", "tables gone"}) {
            for (const char* query :
                 {"radios", "radio page", "snapshots", "snapshot page", "snapshot", "radio snapshots",
                  "each snapshot", "auto-tunes", "station runs", "queued", "queued count"}) {
                QTest::addRow("%s, %s, %s", backend, state, query) << backend << state << query;
            }
        }
    }
}

// Records that cannot be read (closed, or their tables taken away behind
// their back) are never shown as records that hold nothing: each query that
// worked on them before now fails with the reason.
void TestTuningRecords::aQueryOfRecordsThatCannotBeReadSaysWhy() {
    FOR_BACKEND(backend);
    QFETCH(QString, state);
    QFETCH(QString, query);
    TuningRecords records;
    VERIFY_OK(records.open(where));
    VERIFY_OK(records.store(SnapshotEvent::Read, radioImage("A1", "M", 1), {}, true));
    VERIFY_OK(runQuery(records, query));
    if (state == "closed") {
        records.close();
    } else {
        Raw raw(where);
        for (const char* table : {"snapshots", "radios", "auto_tunes", "station_runs", "outbox"}) {
            QVERIFY(raw.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %1_gone").arg(table)));
        }
    }
    const Result<void> after = runQuery(records, query);
    QVERIFY(!after);
    QVERIFY2(!after.error().trimmed().isEmpty(), "the failure gives no reason");
}

void TestTuningRecords::aFileSizeLimitFailsTheStoreNotTheProgram_data() {
    QTest::addColumn<int>("limitKiB");
    QTest::addColumn<int>("exitCode");  // the writer's: 2 the open failed, 1 a store failed
    QTest::newRow("no room to make the records") << 8 << 2;
    QTest::newRow("room for a few snapshots") << 256 << 1;
}

// A program under a file-size limit (ulimit -f) is not ended by SIGXFSZ: the
// open or the store that goes beyond it fails and says so; what was stored
// before stays whole, and no unusable file is left.
void TestTuningRecords::aFileSizeLimitFailsTheStoreNotTheProgram() {
    QFETCH(int, limitKiB);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    const QString path = dir.filePath("records.sqlite");
    QProcess writer;
    writer.setChildProcessModifier([limitKiB] {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = rlim_t(limitKiB) * 1024;
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    writer.start(RECORDS_WRITER, {path, "7"});
    QVERIFY(writer.waitForFinished(60000));
    QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(writer.exitCode(), exitCode);
    QVERIFY(!writer.readAllStandardError().trimmed().isEmpty());
    const QMap<qint64, QString> reported = reportedLines(writer.readAllStandardOutput());
    if (exitCode == 2) {
        QCOMPARE(reported.size(), 0);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
        return;
    }
    QVERIFY(!reported.isEmpty());
    TuningRecords records;
    const RecordsOpenResult opened = records.open(path);
    VERIFY_OK(opened);
    QVERIFY(opened->aside.isEmpty());
    QCOMPARE(records.snapshots(0)->size(), std::size_t(reported.size()));
}

// The records, what SQLite keeps beside them and the folders made for them
// are their owner's only; a folder that was there keeps its mode.
void TestTuningRecords::recordsAreTheirOwnersOnly() {
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("share")));
    QVERIFY(QFile::setPermissions(dir.filePath("share"), QFileDevice::Permissions(0x7755)));
    const QString path = dir.filePath("share/Corvane/Corvane Tune/records.sqlite");
    TuningRecords records;
    VERIFY_OK(records.open(path));
    QVERIFY(records.store(SnapshotEvent::Read, radioImage("A1", "M", 1), {}, {}));
    const auto mode = [&](const QString& name) {
        struct stat st {};
        return ::stat(QFile::encodeName(dir.filePath(name)).constData(), &st) == 0
                   ? int(st.st_mode & 07777)
                   : -1;
    };
    QCOMPARE(mode("share"), 0755);
    QCOMPARE(mode("share/Corvane"), 0700);
    QCOMPARE(mode("share/Corvane/Corvane Tune"), 0700);
    for (const char* name : {"", "-wal", "-shm"}) {
        QCOMPARE(mode(QString("share/Corvane/Corvane Tune/records.sqlite") + name), 0600);
    }
    // A file the user made, or opened up, is left as it is.
    records.close();
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions(0x6644)));
    VERIFY_OK(records.open(path));
    QCOMPARE(mode("share/Corvane/Corvane Tune/records.sqlite"), 0644);
}

void TestTuningRecords::notesAreStoredAsTheyAre_data() { backends(); }

void TestTuningRecords::notesAreStoredAsTheyAre() {
    FOR_BACKEND(backend);
    TuningRecords records;
    VERIFY_OK(records.open(where));
    const QString note = QString::fromUtf8(
        "/home/tech/it's \"radio\"; DROP TABLE snapshots; -- 电台 $1 ? \\x00.dat");
    NewSnapshot s;
    s.event = SnapshotEvent::Saved;
    s.image = radioImage("A'1", "M;", 1);
    s.note = note;
    s.bench = "bench'; DELETE FROM radios; --";
    s.operatorName = QString::fromUtf8("王 \"Wang\" ?");
    const auto id = records.store(s);
    QVERIFY2(id, qPrintable(id.error()));
    const auto snap = records.snapshot(*id);
    QVERIFY(snap);
    QCOMPARE(snap->note, note);
    QCOMPARE(snap->serial, QString("A'1"));
    QCOMPARE(snap->machineId, QString("M;"));
    QCOMPARE(snap->bench, s.bench);
    QCOMPARE(snap->operatorName, s.operatorName);
    QVERIFY(!snap->replyChecksumOk.has_value());
    QVERIFY(!snap->verified.has_value());
    QCOMPARE(records.snapshots(0)->size(), std::size_t{1});
}

void TestTuningRecords::killedWhileStoringLosesNothingReported_data() { backends(); }

// The program killed at any moment while storing: the records pass their
// integrity check afterwards and hold every snapshot reported as stored.
void TestTuningRecords::killedWhileStoringLosesNothingReported() {
    FOR_BACKEND(backend);
    const QString target = where.isServer() ? where.display() : where.path;
    QMap<qint64, QString> reported;
    for (int round = 0; round < 12; ++round) {
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(RECORDS_WRITER, {target, QString::number(round)});
        QVERIFY(writer.waitForStarted());
        // Until it has stored a few, then at a random moment.
        QDeadlineTimer deadline(20000);
        QByteArray out;
        while (out.count('\n') < 3 && !deadline.hasExpired() && writer.state() == QProcess::Running) {
            writer.waitForReadyRead(100);
            out += writer.readAllStandardOutput();
        }
        QTest::qSleep(static_cast<int>(QRandomGenerator::global()->bounded(1, 40)));
        ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
        writer.waitForFinished();
        out += writer.readAllStandardOutput();
        reported.insert(reportedLines(out));
    }
    QVERIFY2(reported.size() >= 36, qPrintable(QString::number(reported.size())));
    TuningRecords records;
    const RecordsOpenResult opened = records.open(where);
    VERIFY_OK(opened);
    QVERIFY(opened->aside.isEmpty());  // nothing was taken for damage
    QVERIFY(records.integrityOk());
    for (auto it = reported.cbegin(); it != reported.cend(); ++it) {
        const auto snap = records.snapshot(it.key());
        QVERIFY2(snap, qPrintable(QString::number(it.key()) + ": " + snap.error()));
        QCOMPARE(snap->sha256, it.value());
        QCOMPARE(ImageSha256(snap->image), it.value());
    }
}

// Two benches start at once on a server no bench has used: one makes the
// schema while the other waits, and both then store snapshots of the same
// five radios side by side. Each radio has one row and one original.
void TestTuningRecords::twoBenchesShareOneServer() {
    REQUIRE_PG_SERVER(m_pgStarted, m_pgWhy);
    const RecordsLocation where = fresh("postgresql");
    constexpr int kEach = 60;
    QProcess benches[2];
    for (int b = 0; b < 2; ++b) {
        benches[b].setProcessChannelMode(QProcess::ForwardedErrorChannel);
        benches[b].start(RECORDS_WRITER, {where.display(), QString::number(100 + b),
                                          QString("bench-%1").arg(b + 1), QString::number(kEach)});
    }
    QMap<qint64, QString> reported;
    for (QProcess& p : benches) {
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const auto mine = reportedLines(p.readAllStandardOutput());
        QCOMPARE(mine.size(), kEach);
        reported.insert(mine);
    }
    QCOMPARE(reported.size(), 2 * kEach);  // no number given twice

    TuningRecords records;
    VERIFY_OK(records.openReadOnly(where));
    const auto all = *records.snapshots(0);
    QCOMPARE(all.size(), std::size_t(2 * kEach));
    QMap<QString, int> perBench;
    int originals = 0;
    for (const Snapshot& s : all) {
        QCOMPARE(reported.value(s.id), s.sha256);
        ++perBench[s.bench];
        originals += s.original ? 1 : 0;
    }
    QCOMPARE(perBench.value("bench-1"), kEach);
    QCOMPARE(perBench.value("bench-2"), kEach);
    const auto radios = *records.radios();
    QCOMPARE(radios.size(), std::size_t{5});
    QCOMPARE(originals, 5);
    for (const RadioRecord& r : radios) {
        const auto original = records.snapshot(r.originalSnapshot);
        QVERIFY(original && original->original && original->serial == r.identity.serial);
    }
    Raw raw(where);
    QCOMPARE(raw.value("SELECT count(*) FROM records_schema").toInt(), 1);
    QCOMPARE(raw.value("SELECT version FROM records_schema").toInt(), TuningRecords::kSchemaVersion);
}

void TestTuningRecords::pagesFollowTheListByKey_data() { backends(); }

// A list read page by page, each keyed on the last number of the one before,
// is the whole list, newest first, without images; and the schema's indexes
// serve such a page (walked down an index: no scan of the table, no sort)
// on either back-end.
void TestTuningRecords::pagesFollowTheListByKey() {
    FOR_BACKEND(backend);
    TuningRecords records;
    VERIFY_OK(records.open(where));
    std::uint8_t fill = 1;
    for (int k = 0; k < 5; ++k) {
        QVERIFY(records.store(SnapshotEvent::Read, radioImage("A1", "M1", fill++), "a", true));
        QVERIFY(records.store(SnapshotEvent::Read, radioImage("B2", "M1", fill++), {}, false));
    }
    QVERIFY(records.store(SnapshotEvent::Opened, radioImage("A1", "M1", fill++), "f.dat", {}));
    std::vector<qint64> lists{0};
    for (const RadioRecord& r : *records.radios()) lists.push_back(r.id);
    QCOMPARE(lists.size(), std::size_t{3});
    for (qint64 radio : lists) {
        const std::vector<Snapshot> whole = *records.snapshots(radio);
        QVERIFY(whole.size() >= 5);
        std::vector<Snapshot> paged;
        for (qint64 below = 0;;) {
            const auto read = records.snapshotPage(radio, below, 3);
            VERIFY_OK(read);
            const auto& page = *read;
            QVERIFY(page.size() <= 3);
            paged.insert(paged.end(), page.begin(), page.end());
            if (page.size() < 3) break;
            below = page.back().id;
        }
        QCOMPARE(paged.size(), whole.size());
        for (std::size_t k = 0; k < whole.size(); ++k) {
            QCOMPARE(paged[k].id, whole[k].id);
            QCOMPARE(paged[k].sha256, whole[k].sha256);
            QCOMPARE(paged[k].note, whole[k].note);
            QCOMPARE(paged[k].replyChecksumOk, whole[k].replyChecksumOk);
            QCOMPARE(paged[k].original, whole[k].original);
            QVERIFY(paged[k].image == TuningImage());  // no image read for a list
        }
    }
    QVERIFY(records.snapshotPage(lists[1], 1, 3)->empty());  // nothing below the first
    // Radios a page of one at a time: the radios, last seen first.
    std::vector<qint64> radios;
    RadioRecord last;
    for (const RadioRecord* after = nullptr;; after = &last) {
        const auto read = records.radioPage(after, 1);
        VERIFY_OK(read);
        const auto& page = *read;
        if (page.empty()) break;
        QCOMPARE(page.size(), std::size_t{1});
        radios.push_back(page[0].id);
        last = page[0];
    }
    QCOMPARE(radios, (std::vector<qint64>(lists.begin() + 1, lists.end())));

    Raw raw(where);
    const QString byRadio = QStringLiteral(
        "SELECT id FROM snapshots WHERE id < 1000 AND serial = (SELECT serial FROM radios WHERE id = 1)"
        " AND machine_id = (SELECT machine_id FROM radios WHERE id = 1) ORDER BY id DESC LIMIT 200");
    const QString all = QStringLiteral("SELECT id FROM snapshots WHERE id < 1000 ORDER BY id DESC LIMIT 200");
    // A table this small is read whole by the server's planner: with the
    // other ways off, a plan still scanning or sorting has no index to use.
    for (const char* off : {"enable_seqscan", "enable_bitmapscan", "enable_sort"}) {
        if (where.isServer()) QVERIFY(raw.exec(QStringLiteral("SET %1 = off").arg(off)));
    }
    const QString radioPage = QStringLiteral(
        "SELECT id FROM radios WHERE (last_seen, id) < ('2027', 1000) ORDER BY last_seen DESC, id DESC"
        " LIMIT 200");
    const std::pair<QString, QString> plans[] = {
        {byRadio, "snapshots_by_radio"},
        {all, where.isServer() ? "snapshots_pkey" : "INTEGER PRIMARY KEY"},
        {radioPage, "radios_by_last_seen"}};
    for (const auto& [sql, index] : plans) {
        QSqlQuery q(QSqlDatabase::database(raw.name));
        QVERIFY(q.exec((where.isServer() ? "EXPLAIN " : "EXPLAIN QUERY PLAN ") + sql));
        QStringList plan;
        while (q.next()) plan << q.value(where.isServer() ? 0 : 3).toString();
        const QString text = plan.join(u'\n');
        QVERIFY2(text.contains(index) && !text.contains("SCAN snapshots") &&
                     !text.contains("TEMP B-TREE") && !text.contains("Seq Scan") &&
                     !text.contains("Sort"),
                 qPrintable(text));
    }
}

QTEST_GUILESS_MAIN(TestTuningRecords)
#include "test_tuning_records.moc"
