#include "records/records_sql.h"

#include <QStringList>
#include <iterator>
#include <vector>

namespace corvane {

using namespace records_sql;

namespace {

// Benches that make or upgrade the shared schema at the same moment take
// turns on this advisory lock (held until their migration commits).
constexpr qint64 kSchemaLockKey = 0x436F7276616E6531;  // "Corvane1"

// One statement of a schema step: for both back-ends, or for one of them
// where their SQL differs. In a statement for both, {id} stands for the
// column type of a table's own number, {ref} for a column holding one,
// {blob} for bytes, {real} for a floating-point number and {uuid} for a new
// random unique id (version 4, as text).
struct SchemaStatement {
    enum class Only { Both, SQLite, PostgreSQL };
    Only only;
    const char* sql;
};
using Only = SchemaStatement::Only;

// The statements that make each schema version from the one before, the
// same step on either back-end. A new version is one more step here (its
// statements, portable where the two dialects allow) and kSchemaVersion one
// higher; each database is brought up step by step, each step in one
// transaction.

// Version 1: the snapshots of the radios' images, by radio.
std::vector<SchemaStatement> snapshotsTable() {
    return {
        {Only::Both,
         "CREATE TABLE snapshots ("
         " id {id},"
         " taken_at TEXT NOT NULL,"
         " event TEXT NOT NULL CHECK (event IN ('read','before-write','after-write','opened',"
         "'saved','closed')),"
         " serial TEXT NOT NULL,"
         " machine_id TEXT NOT NULL,"
         " image {blob} NOT NULL CHECK (length(image) = 209),"
         " sha256 TEXT NOT NULL,"
         " note TEXT NOT NULL DEFAULT '')"},
        {Only::Both, "CREATE INDEX snapshots_by_radio ON snapshots (serial, machine_id, id)"},
    };
}

// Version 2: the radios seen, each with its original snapshot, which stays.
std::vector<SchemaStatement> radiosAndOriginals() {
    return {
        {Only::Both, "ALTER TABLE snapshots ADD COLUMN reply_checksum_ok INTEGER"},
        {Only::Both, "ALTER TABLE snapshots ADD COLUMN original INTEGER NOT NULL DEFAULT 0"},
        {Only::Both,
         "CREATE TABLE radios ("
         " id {id},"
         " serial TEXT NOT NULL,"
         " machine_id TEXT NOT NULL,"
         " model TEXT NOT NULL DEFAULT '',"
         " frequency_range TEXT NOT NULL DEFAULT '',"
         " software_version TEXT NOT NULL DEFAULT '',"
         " software_date TEXT NOT NULL DEFAULT '',"
         " first_seen TEXT NOT NULL,"
         " last_seen TEXT NOT NULL,"
         " original_snapshot {ref} NOT NULL REFERENCES snapshots (id),"
         " UNIQUE (serial, machine_id))"},
        // Radios already in the records from before: their first read is their original.
        {Only::Both,
         "INSERT INTO radios (serial, machine_id, first_seen, last_seen, original_snapshot)"
         " SELECT serial, machine_id, min(taken_at), max(taken_at), min(id) FROM snapshots"
         " WHERE event IN ('read','before-write','after-write') GROUP BY serial, machine_id"},
        {Only::Both,
         "UPDATE snapshots SET original = 1 WHERE id IN (SELECT original_snapshot FROM radios)"},
        // The program never deletes an original.
        {Only::SQLite,
         "CREATE TRIGGER originals_stay BEFORE DELETE ON snapshots WHEN old.original = 1"
         " BEGIN SELECT RAISE(ABORT, 'an original snapshot is kept'); END"},
        {Only::PostgreSQL,
         "CREATE FUNCTION originals_stay() RETURNS trigger LANGUAGE plpgsql AS"
         " $$ BEGIN RAISE EXCEPTION 'an original snapshot is kept'; END $$"},
        {Only::PostgreSQL,
         "CREATE TRIGGER originals_stay BEFORE DELETE ON snapshots FOR EACH ROW"
         " WHEN (old.original = 1) EXECUTE FUNCTION originals_stay()"},
    };
}

// Version 3: who took a snapshot where, its own id, and the bench's queue for the shared server.
std::vector<SchemaStatement> snapshotUidsAndOutbox() {
    return {
        // Who took each snapshot where, and its own id for a harmless resend.
        {Only::Both, "ALTER TABLE snapshots ADD COLUMN uid TEXT"},
        {Only::Both, "ALTER TABLE snapshots ADD COLUMN bench TEXT NOT NULL DEFAULT ''"},
        {Only::Both, "ALTER TABLE snapshots ADD COLUMN operator_name TEXT NOT NULL DEFAULT ''"},
        {Only::Both, "ALTER TABLE snapshots ADD COLUMN verified INTEGER"},
        // Checks from before were written into the note only.
        {Only::Both,
         "UPDATE snapshots SET verified = CASE WHEN note LIKE 'verified:%' THEN 1 ELSE 0 END"
         " WHERE event = 'after-write'"},
        {Only::Both, "UPDATE snapshots SET uid = {uuid} WHERE uid IS NULL"},
        {Only::Both, "CREATE UNIQUE INDEX snapshots_by_uid ON snapshots (uid)"},
        {Only::Both, "CREATE INDEX snapshots_by_time ON snapshots (taken_at)"},
        // What a bench kept while the shared server was away, until the
        // server holds it; `kind` leaves room for more than snapshots.
        {Only::Both,
         "CREATE TABLE outbox ("
         " uid TEXT PRIMARY KEY,"
         " kind TEXT NOT NULL DEFAULT 'snapshot',"
         " queued_at TEXT NOT NULL)"},
    };
}

// Version 4: the snapshot before an auto-tune, and the auto-tunes with their points.
std::vector<SchemaStatement> autoTunes() {
    return {
        // The snapshot an auto-tune takes before its first change is an
        // event of its own. SQLite cannot change a CHECK in place: the
        // table is made again with its rows, ids, indexes and trigger,
        // foreign keys off meanwhile (see migrate), as SQLite's own
        // procedure for changing a table has it.
        {Only::SQLite,
         "CREATE TABLE snapshots_new ("
         " id INTEGER PRIMARY KEY AUTOINCREMENT,"
         " taken_at TEXT NOT NULL,"
         " event TEXT NOT NULL CHECK (event IN ('read','before-write','after-write','opened',"
         "'saved','closed','before-auto-tune')),"
         " serial TEXT NOT NULL,"
         " machine_id TEXT NOT NULL,"
         " image BLOB NOT NULL CHECK (length(image) = 209),"
         " sha256 TEXT NOT NULL,"
         " note TEXT NOT NULL DEFAULT '',"
         " reply_checksum_ok INTEGER,"
         " original INTEGER NOT NULL DEFAULT 0,"
         " uid TEXT,"
         " bench TEXT NOT NULL DEFAULT '',"
         " operator_name TEXT NOT NULL DEFAULT '',"
         " verified INTEGER)"},
        {Only::SQLite,
         "INSERT INTO snapshots_new (id, taken_at, event, serial, machine_id, image, sha256,"
         " note, reply_checksum_ok, original, uid, bench, operator_name, verified)"
         " SELECT id, taken_at, event, serial, machine_id, image, sha256, note,"
         " reply_checksum_ok, original, uid, bench, operator_name, verified FROM snapshots"},
        {Only::SQLite, "DROP TABLE snapshots"},
        {Only::SQLite, "ALTER TABLE snapshots_new RENAME TO snapshots"},
        {Only::SQLite, "CREATE INDEX snapshots_by_radio ON snapshots (serial, machine_id, id)"},
        {Only::SQLite, "CREATE UNIQUE INDEX snapshots_by_uid ON snapshots (uid)"},
        {Only::SQLite, "CREATE INDEX snapshots_by_time ON snapshots (taken_at)"},
        {Only::SQLite,
         "CREATE TRIGGER originals_stay BEFORE DELETE ON snapshots WHEN old.original = 1"
         " BEGIN SELECT RAISE(ABORT, 'an original snapshot is kept'); END"},
        {Only::PostgreSQL, "ALTER TABLE snapshots DROP CONSTRAINT snapshots_event_check"},
        {Only::PostgreSQL,
         "ALTER TABLE snapshots ADD CONSTRAINT snapshots_event_check CHECK (event IN"
         " ('read','before-write','after-write','opened','saved','closed','before-auto-tune'))"},
        // Each auto-tune: the radio, the instrument, how it ended and the
        // snapshot before it; and each of its points.
        {Only::Both,
         "CREATE TABLE auto_tunes ("
         " id {id},"
         " started_at TEXT NOT NULL,"
         " finished_at TEXT NOT NULL,"
         " serial TEXT NOT NULL,"
         " machine_id TEXT NOT NULL,"
         " instrument TEXT NOT NULL,"
         " profile TEXT NOT NULL,"
         " outcome TEXT NOT NULL CHECK (outcome IN ('completed','stopped','failed')),"
         " message TEXT NOT NULL DEFAULT '',"
         " snapshot_before {ref} REFERENCES snapshots (id))"},
        {Only::Both, "CREATE INDEX auto_tunes_by_radio ON auto_tunes (serial, machine_id, id)"},
        {Only::Both,
         "CREATE TABLE auto_tune_results ("
         " id {id},"
         " auto_tune {ref} NOT NULL REFERENCES auto_tunes (id),"
         " position INTEGER NOT NULL,"
         " group_code TEXT NOT NULL,"
         " point INTEGER NOT NULL,"
         " frequency_mhz {real} NOT NULL,"
         " unit TEXT NOT NULL,"
         " start_value INTEGER NOT NULL,"
         " final_value INTEGER NOT NULL,"
         " reading {real},"
         " target {real} NOT NULL,"
         " lower_limit {real} NOT NULL,"
         " upper_limit {real} NOT NULL,"
         " verdict TEXT NOT NULL CHECK (verdict IN ('pass','fail','stopped','error')),"
         " steps INTEGER NOT NULL,"
         " readings TEXT NOT NULL DEFAULT '',"
         " UNIQUE (auto_tune, position))"},
    };
}

// Version 5: the station's runs.
std::vector<SchemaStatement> stationRuns() {
    return {
        // Each radio's pass through a station's sequence: who, where,
        // when, and which step failed why; its own id for a harmless resend.
        {Only::Both,
         "CREATE TABLE station_runs ("
         " id {id},"
         " uid TEXT NOT NULL UNIQUE,"
         " serial TEXT NOT NULL,"
         " machine_id TEXT NOT NULL DEFAULT '',"
         " bench TEXT NOT NULL DEFAULT '',"
         " operator_name TEXT NOT NULL DEFAULT '',"
         " started_at TEXT NOT NULL,"
         " ended_at TEXT NOT NULL,"
         " outcome TEXT NOT NULL CHECK (outcome IN ('passed','failed','skipped')),"
         " failed_step TEXT NOT NULL DEFAULT '',"
         " reason TEXT NOT NULL DEFAULT '')"},
        {Only::Both, "CREATE INDEX station_runs_by_time ON station_runs (started_at)"},
    };
}

// Version 6: the History's order of the radios.
std::vector<SchemaStatement> radiosByLastSeen() {
    return {
        // The History lists radios last seen first, a page at a time
        // keyed on (last_seen, id): a line's many radios are walked
        // down this index, never sorted whole.
        {Only::Both, "CREATE INDEX radios_by_last_seen ON radios (last_seen, id)"},
    };
}

// Version 7: an auto-tune's own id.
std::vector<SchemaStatement> autoTuneUids() {
    return {
        // An auto-tune's own id, so that it goes to the shared server
        // like the snapshots, and a second sending keeps it once.
        {Only::Both, "ALTER TABLE auto_tunes ADD COLUMN uid TEXT"},
        {Only::Both, "UPDATE auto_tunes SET uid = {uuid} WHERE uid IS NULL"},
        {Only::Both, "CREATE UNIQUE INDEX auto_tunes_by_uid ON auto_tunes (uid)"},
    };
}

// Version 8: each point's aim band and its fitted line.
std::vector<SchemaStatement> pointFits() {
    return {
        // Each point's aim band and the line fitted through its readings
        // (none in points stored before). The next radio's first probe
        // learns the slope from a point's latest results, found newest first
        // down the (auto_tune, position) index.
        {Only::Both, "ALTER TABLE auto_tune_results ADD COLUMN aim {real}"},
        {Only::Both, "ALTER TABLE auto_tune_results ADD COLUMN slope {real}"},
        {Only::Both, "ALTER TABLE auto_tune_results ADD COLUMN intercept {real}"},
    };
}

// Version 9: the targets and limits that judged each auto-tune and station
// run, and the instrument's calibration.
std::vector<SchemaStatement> targetSetsAndCalibration() {
    return {
        // Each set's content once, keyed by its hash, and the file's name
        // with every record that used it.
        {Only::Both,
         "CREATE TABLE target_sets ("
         " sha256 TEXT PRIMARY KEY,"
         " content TEXT NOT NULL,"
         " first_stored TEXT NOT NULL)"},
        {Only::Both, "ALTER TABLE auto_tunes ADD COLUMN targets_name TEXT NOT NULL DEFAULT ''"},
        {Only::Both, "ALTER TABLE auto_tunes ADD COLUMN targets_sha256 TEXT REFERENCES target_sets (sha256)"},
        {Only::Both, "ALTER TABLE station_runs ADD COLUMN targets_name TEXT NOT NULL DEFAULT ''"},
        {Only::Both, "ALTER TABLE station_runs ADD COLUMN targets_sha256 TEXT REFERENCES target_sets (sha256)"},
        // The instrument's calibration as its profile gave it, and the note
        // that let one past its due date be used.
        {Only::Both, "ALTER TABLE auto_tunes ADD COLUMN instrument_serial TEXT NOT NULL DEFAULT ''"},
        {Only::Both, "ALTER TABLE auto_tunes ADD COLUMN calibration_due TEXT NOT NULL DEFAULT ''"},
        {Only::Both, "ALTER TABLE auto_tunes ADD COLUMN calibration_note TEXT NOT NULL DEFAULT ''"},
    };
}

// Version 10: the cable slot and port each station run went through.
std::vector<SchemaStatement> stationSlots() {
    return {
        // A station tests several radios at once, one per cable slot; the
        // runs stored before had the one slot and no port kept.
        {Only::Both, "ALTER TABLE station_runs ADD COLUMN slot INTEGER NOT NULL DEFAULT 1 CHECK (slot >= 1)"},
        {Only::Both, "ALTER TABLE station_runs ADD COLUMN port TEXT NOT NULL DEFAULT ''"},
    };
}

// The steps in their order: the first makes version 1.
constexpr std::vector<SchemaStatement> (*kSchemaSteps[])() = {
    snapshotsTable, radiosAndOriginals, snapshotUidsAndOutbox, autoTunes,
    stationRuns,    radiosByLastSeen,   autoTuneUids,          pointFits,
    targetSetsAndCalibration, stationSlots,
};
static_assert(std::size(kSchemaSteps) == TuningRecords::kSchemaVersion,
              "each schema version has its step");

std::vector<SchemaStatement> schemaSteps(int version) {
    if (version < 1 || version > static_cast<int>(std::size(kSchemaSteps))) return {};
    return kSchemaSteps[version - 1]();
}

// The statements of one step for one back-end, their placeholders filled.
QStringList schemaSql(int version, RecordsBackend backend) {
    const bool server = backend == RecordsBackend::PostgreSQL;
    QStringList out;
    for (const SchemaStatement& s : schemaSteps(version)) {
        if (s.only == Only::SQLite && server) continue;
        if (s.only == Only::PostgreSQL && !server) continue;
        QString sql = QString::fromUtf8(s.sql);
        sql.replace(QLatin1String("{id}"), server ? QLatin1String("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                                                  : QLatin1String("INTEGER PRIMARY KEY AUTOINCREMENT"));
        sql.replace(QLatin1String("{ref}"), server ? QLatin1String("BIGINT") : QLatin1String("INTEGER"));
        sql.replace(QLatin1String("{blob}"), server ? QLatin1String("BYTEA") : QLatin1String("BLOB"));
        sql.replace(QLatin1String("{real}"), server ? QLatin1String("DOUBLE PRECISION") : QLatin1String("REAL"));
        sql.replace(QLatin1String("{uuid}"),
                    server ? QLatin1String("gen_random_uuid()::text")
                           : QLatin1String("lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) ||"
                                           " '-4' || substr(lower(hex(randomblob(2))), 2) || '-' ||"
                                           " substr('89ab', 1 + abs(random()) % 4, 1) ||"
                                           " substr(lower(hex(randomblob(2))), 2) || '-' ||"
                                           " lower(hex(randomblob(6)))"));
        out << sql;
    }
    return out;
}

}  // namespace

SqlResult<int> TuningRecords::storedVersion() const {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    const auto failed = [&] { return SqlFailure{{q.lastError().text(), q.lastError()}}; };
    if (!m_location.isServer()) {
        if (!q.exec("PRAGMA user_version") || !q.next()) return failed();
        return q.value(0).toInt();
    }
    if (!q.exec("SELECT to_regclass('records_schema') IS NOT NULL") || !q.next()) return failed();
    if (!q.value(0).toBool()) return 0;
    if (!q.exec("SELECT max(version) FROM records_schema") || !q.next()) return failed();
    return q.value(0).toInt();
}

// The records are of this program's schema.
Result<void> TuningRecords::checkVersion() {
    const SqlResult<int> version = storedVersion();
    const QString where = m_location.display();
    if (!version) {
        return Failure{
            QStringLiteral("%1: not readable as records (%2)").arg(where, version.error().why)};
    }
    if (*version == 0 && m_location.isServer()) {
        return Failure{
            QStringLiteral("%1: no records there (no bench has stored any yet)").arg(where)};
    }
    if (*version != kSchemaVersion) {
        return Failure{
            QStringLiteral("%1: records of schema %2, this program reads schema %3 (open them "
                           "once in Corvane Tune to bring them up to date)")
                .arg(where)
                .arg(*version)
                .arg(kSchemaVersion)};
    }
    return {};
}

SqlResult<void> TuningRecords::migrate() {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const SqlResult<int> version = storedVersion();
    if (!version) return version.failure();
    if (*version > kSchemaVersion) {
        m_newerSchema = true;
        return SqlFailure{
            {QStringLiteral("the records were made by a newer version (schema %1)").arg(*version),
             {}}};
    }
    // Version 4 makes the snapshots table again; SQLite's procedure for that
    // has foreign keys off, which only works outside a transaction, and
    // checks them before the commit.
    const bool rebuild = *version < 4;
    if (rebuild) {
        if (SqlResult<void> off = execText(db, "PRAGMA foreign_keys=OFF"); !off) return off;
    }
    struct KeysBackOn {
        QSqlDatabase& db;
        bool on;
        ~KeysBackOn() {
            if (on) QSqlQuery(db).exec("PRAGMA foreign_keys=ON");
        }
    } keysBackOn{db, rebuild};
    for (int v = *version + 1; v <= kSchemaVersion; ++v) {
        if (!db.transaction()) return SqlFailure{{sqliteWhy(db.lastError()), db.lastError()}};
        for (const QString& sql : schemaSql(v, RecordsBackend::SQLite)) {
            if (SqlResult<void> step = execText(db, sql); !step) {
                db.rollback();
                return step;
            }
        }
        if (v == 4) {
            QSqlQuery check(db);
            if (!check.exec("PRAGMA foreign_key_check") || check.next()) {
                const QString why =
                    check.lastError().text().isEmpty()
                        ? QStringLiteral("a foreign key does not hold after the upgrade")
                        : check.lastError().text();
                check.finish();
                db.rollback();
                return SqlFailure{{why, {}}};
            }
        }
        if (SqlResult<void> set = execText(db, QStringLiteral("PRAGMA user_version=%1").arg(v));
            !set) {
            db.rollback();
            return set;
        }
        if (!db.commit()) {
            const SqlFault fault{sqliteWhy(db.lastError()), db.lastError()};
            db.rollback();
            return SqlFailure{fault};
        }
    }
    return {};
}

// The shared schema made or brought up to date in one transaction, under an
// advisory lock: the first bench makes it, one starting at the same moment
// waits and then finds it made.
Result<void> TuningRecords::migrateServer() {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction()) return Failure{db.lastError().text()};
    const auto fail = [&](const QString& why) {
        db.rollback();
        return Failure{why};
    };
    QSqlQuery lock(db);
    lock.prepare("SELECT pg_advisory_xact_lock(?)");
    lock.addBindValue(kSchemaLockKey);
    if (const Result<void> locked = exec(lock); !locked) return fail(locked.error());
    lock.finish();
    const SqlResult<int> version = storedVersion();
    if (!version) return fail(version.error().why);
    if (*version > kSchemaVersion) {
        m_newerSchema = true;
        return fail(QStringLiteral("%1: the records were made by a newer version (schema %2)")
                        .arg(m_location.display())
                        .arg(*version));
    }
    if (*version == 0) {
        for (const char* sql :
             {"CREATE TABLE IF NOT EXISTS records_schema (version INTEGER NOT NULL)",
              "DELETE FROM records_schema", "INSERT INTO records_schema (version) VALUES (0)"}) {
            if (const SqlResult<void> made = execText(db, sql); !made)
                return fail(made.error().why);
        }
    }
    for (int v = *version + 1; v <= kSchemaVersion; ++v) {
        for (const QString& sql : schemaSql(v, RecordsBackend::PostgreSQL)) {
            if (const SqlResult<void> step = execText(db, sql); !step)
                return fail(step.error().why);
        }
    }
    if (*version < kSchemaVersion) {
        QSqlQuery set(db);
        set.prepare("UPDATE records_schema SET version = ?");
        set.addBindValue(kSchemaVersion);
        if (const Result<void> done = exec(set); !done) return fail(done.error());
    }
    if (!db.commit()) return fail(db.lastError().text());
    return {};
}

}  // namespace corvane
