#include "records/tuning_records.h"

#include "storage/own_files.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QUuid>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>
#include <pwd.h>
#include <unistd.h>

#include "model/named_values.h"
#include "records/read_only_file.h"

namespace corvane {

namespace {

constexpr const char* kSqliteDriver = "QSQLITE";
constexpr const char* kServerDriver = "QPSQL";

// libpq's connection options: an unreachable server is given up within
// seconds, and a server that vanishes without closing the connection (a
// pulled cable) is noticed by the keep-alives instead of hanging a query.
constexpr const char* kServerOptions =
    "connect_timeout=5;keepalives=1;keepalives_idle=10;keepalives_interval=3;keepalives_count=3;"
    "tcp_user_timeout=10000;application_name=corvane-tune";

// Benches that make or upgrade the shared schema at the same moment take
// turns on this advisory lock (held until their migration commits).
constexpr qint64 kSchemaLockKey = 0x436F7276616E6531;  // "Corvane1"

// How long opening waits for another program that holds the file: short,
// for the window waits meanwhile; the records are tried again later. Once
// open, a store waits longer for the other connections of this program.
constexpr int kOpenBusyMs = 250;
constexpr int kBusyMs = 5000;

std::atomic<int> g_connections{0};

QString identityText(const TuningImage& image, const InfoField& field) {
    return QString::fromStdString(InfoFieldDisplayText(image, field)).trimmed();
}

// A null QString is bound as NULL; the records keep empty texts as ''.
QVariant text(const QString& s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

QVariant flag(std::optional<bool> b) { return b ? QVariant(*b ? 1 : 0) : QVariant(); }

QString nowUtc() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

QByteArray imageBytes(const TuningImage& image) {
    return QByteArray(reinterpret_cast<const char*>(image.bytes().data()),
                      static_cast<qsizetype>(image.bytes().size()));
}

bool fromRadio(SnapshotEvent e) {
    return e == SnapshotEvent::Read || e == SnapshotEvent::BeforeWrite ||
           e == SnapshotEvent::AfterWrite;
}

// Runs a prepared statement; false with the driver's reason in `error`.
bool exec(QSqlQuery& q, QString& error) {
    if (q.exec()) return true;
    error = q.lastError().text();
    return false;
}

bool execText(const QSqlDatabase& db, const QString& sql, QString& error,
              QSqlError* failure = nullptr) {
    QSqlQuery q(db);
    if (q.exec(sql)) return true;
    error = q.lastError().text() + " (" + sql.left(60) + ")";
    if (failure) *failure = q.lastError();
    return false;
}

// What SQLite's result code says of a file it could not use. The driver
// gives extended codes; their low byte is the primary one.
RecordsTrouble troubleOf(const QSqlError& e) {
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok) & 0xFF;
    if (!ok) return RecordsTrouble::Unusable;
    switch (code) {
        case 5:   // SQLITE_BUSY
        case 6:   // SQLITE_LOCKED
            return RecordsTrouble::Busy;
        case 11:  // SQLITE_CORRUPT
        case 26:  // SQLITE_NOTADB
            return RecordsTrouble::Damaged;
        case 3:   // SQLITE_PERM
        case 8:   // SQLITE_READONLY
        case 10:  // SQLITE_IOERR: among them a write beyond the file-size limit
        case 13:  // SQLITE_FULL
        case 14:  // SQLITE_CANTOPEN
        case 15:  // SQLITE_PROTOCOL
            return RecordsTrouble::Unwritable;
        default:
            return RecordsTrouble::Unusable;
    }
}

// SQLite's own words for a failure ("database is locked"), else the driver's.
QString sqliteWhy(const QSqlError& e) {
    const QString text = e.databaseText().trimmed();
    return text.isEmpty() ? e.text().trimmed() : text;
}

// The tables a records file of this program may hold (SQLite's own aside).
bool isRecordsTable(const QString& name) {
    static const QStringList ours{"snapshots", "snapshots_new", "radios", "outbox",
                                  "auto_tunes", "auto_tune_results", "station_runs"};
    return ours.contains(name) || name.startsWith(QLatin1String("sqlite_"));
}

// Takes away a records file made moments ago that could not be set up, with
// what SQLite made beside it: nothing was ever stored in them.
void removeMadeFile(const QString& path) {
    for (const char* extra : {"", "-wal", "-shm", "-journal"}) QFile::remove(path + extra);
}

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
// same step on either back-end. A new version is one more case here (its
// statements, portable where the two dialects allow) and kSchemaVersion one
// higher; each database is brought up step by step, each step in one
// transaction.
std::vector<SchemaStatement> schemaSteps(int version) {
    switch (version) {
        case 1:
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
        case 2:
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
        case 3:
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
        case 4:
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
        case 5:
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
        case 6:
            return {
                // The History lists radios last seen first, a page at a time
                // keyed on (last_seen, id): a line's many radios are walked
                // down this index, never sorted whole.
                {Only::Both, "CREATE INDEX radios_by_last_seen ON radios (last_seen, id)"},
            };
        case 7:
            return {
                // An auto-tune's own id, so that it goes to the shared server
                // like the snapshots, and a second sending keeps it once.
                {Only::Both, "ALTER TABLE auto_tunes ADD COLUMN uid TEXT"},
                {Only::Both, "UPDATE auto_tunes SET uid = {uuid} WHERE uid IS NULL"},
                {Only::Both, "CREATE UNIQUE INDEX auto_tunes_by_uid ON auto_tunes (uid)"},
            };
        default:
            return {};
    }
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

constexpr const char* kSnapshotColumns =
    "SELECT id, taken_at, event, serial, machine_id, image, sha256, note, reply_checksum_ok,"
    " original, uid, bench, operator_name, verified FROM snapshots";
// The same columns with the image left out (NULL in its place), for lists
// that show many snapshots and need no image.
QString snapshotColumnsWithoutImage() {
    return QString::fromLatin1(kSnapshotColumns).replace(QLatin1String(" image,"), QLatin1String(" NULL,"));
}

Snapshot readSnapshot(const QSqlQuery& q) {
    Snapshot s;
    s.id = q.value(0).toLongLong();
    s.takenAt = q.value(1).toString();
    s.event = EventFromName(q.value(2).toString()).value_or(SnapshotEvent::Read);
    s.serial = q.value(3).toString();
    s.machineId = q.value(4).toString();
    const QByteArray blob = q.value(5).toByteArray();
    if (blob.size() == static_cast<qsizetype>(TuningImage::kSize)) {
        s.image.setBytes(std::span(reinterpret_cast<const std::uint8_t*>(blob.constData()),
                                   TuningImage::kSize));
    }
    s.sha256 = q.value(6).toString();
    s.note = q.value(7).toString();
    if (!q.value(8).isNull()) s.replyChecksumOk = q.value(8).toInt() != 0;
    s.original = q.value(9).toInt() != 0;
    s.uid = q.value(10).toString();
    s.bench = q.value(11).toString();
    s.operatorName = q.value(12).toString();
    if (!q.value(13).isNull()) s.verified = q.value(13).toInt() != 0;
    return s;
}

constexpr const char* kRadioColumns =
    "SELECT id, serial, machine_id, model, frequency_range, software_version, software_date,"
    " first_seen, last_seen, original_snapshot FROM radios";

RadioRecord readRadio(const QSqlQuery& q) {
    RadioRecord r;
    r.id = q.value(0).toLongLong();
    r.identity.serial = q.value(1).toString();
    r.identity.machineId = q.value(2).toString();
    r.identity.model = q.value(3).toString();
    r.identity.frequencyRange = q.value(4).toString();
    r.identity.softwareVersion = q.value(5).toString();
    r.identity.softwareDate = q.value(6).toString();
    r.firstSeen = q.value(7).toString();
    r.lastSeen = q.value(8).toString();
    r.originalSnapshot = q.value(9).toLongLong();
    return r;
}

QString driverMissing(RecordsBackend backend) {
    return backend == RecordsBackend::PostgreSQL
               ? QStringLiteral("the PostgreSQL driver of Qt is missing (Debian package libqt6sql6-psql)")
               : QStringLiteral("the SQLite driver of Qt is missing (Debian package libqt6sql6-sqlite)");
}

// Ends a record's transaction that a statement broke: rolled back, with the
// statement's reason (or the connection's, when the driver gave none) in `error`.
std::nullopt_t RollBack(QSqlDatabase& db, const QSqlQuery& q, QString& error) {
    error = q.lastError().text();
    if (error.trimmed().isEmpty()) error = db.lastError().text();
    db.rollback();
    return std::nullopt;
}

// A record's own unique id, made where it is first stored.
QString newUid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Ends a record's transaction: its id once committed; nothing, rolled back
// with the reason in `error`, when the commit fails.
std::optional<qint64> Commit(QSqlDatabase& db, qint64 id, QString& error) {
    if (db.commit()) return id;
    error = db.lastError().text();
    db.rollback();
    return std::nullopt;
}

// A record whose unique id `table` holds already (a resend): nothing
// changes, its number is returned and the transaction ended.
std::optional<qint64> StoredBefore(QSqlDatabase& db, const char* table, const QString& uid,
                                   QString& error) {
    QSqlQuery find(db);
    find.prepare(QStringLiteral("SELECT id FROM %1 WHERE uid = ?").arg(QLatin1String(table)));
    find.addBindValue(uid);
    if (!find.exec() || !find.next()) return RollBack(db, find, error);
    const qint64 id = find.value(0).toLongLong();
    find.finish();
    return Commit(db, id, error);
}

// Queues a record of one kind ("snapshot", "auto-tune", "run") in its own
// transaction to be sent on to the shared server; false, rolled back with the
// reason in `error`, when it cannot be.
bool Enqueue(QSqlDatabase& db, const char* kind, const QString& uid, QString& error) {
    QSqlQuery queue(db);
    queue.prepare(
        "INSERT INTO outbox (uid, kind, queued_at) VALUES (?, ?, ?) ON CONFLICT (uid) DO NOTHING");
    queue.addBindValue(uid);
    queue.addBindValue(QString::fromLatin1(kind));
    queue.addBindValue(nowUtc());
    if (queue.exec()) return true;
    RollBack(db, queue, error);
    return false;
}

}  // namespace

QString EventName(SnapshotEvent event) {
    switch (event) {
        case SnapshotEvent::Read:
            return "read";
        case SnapshotEvent::BeforeWrite:
            return "before-write";
        case SnapshotEvent::AfterWrite:
            return "after-write";
        case SnapshotEvent::Opened:
            return "opened";
        case SnapshotEvent::Saved:
            return "saved";
        case SnapshotEvent::Closed:
            return "closed";
        case SnapshotEvent::BeforeAutoTune:
            return "before-auto-tune";
    }
    return "read";
}

std::optional<SnapshotEvent> EventFromName(const QString& name) {
    for (SnapshotEvent e : {SnapshotEvent::Read, SnapshotEvent::BeforeWrite,
                            SnapshotEvent::AfterWrite, SnapshotEvent::Opened,
                            SnapshotEvent::Saved, SnapshotEvent::Closed,
                            SnapshotEvent::BeforeAutoTune}) {
        if (EventName(e) == name) return e;
    }
    return std::nullopt;
}

RadioIdentity RadioIdentity::of(const TuningImage& image) {
    RadioIdentity id;
    id.serial = identityText(image, kInfoFields[0]);
    id.model = identityText(image, kInfoFields[1]);
    id.machineId = identityText(image, kInfoFields[2]);
    id.frequencyRange = identityText(image, kInfoFields[3]);
    id.softwareVersion = identityText(image, kInfoFields[4]);
    id.softwareDate = identityText(image, kInfoFields[5]);
    return id;
}

NewSnapshot NewSnapshot::copyOf(const Snapshot& s) {
    NewSnapshot n;
    n.event = s.event;
    n.image = s.image;
    n.note = s.note;
    n.replyChecksumOk = s.replyChecksumOk;
    n.verified = s.verified;
    n.bench = s.bench;
    n.operatorName = s.operatorName;
    n.uid = s.uid;
    n.takenAt = s.takenAt;
    return n;
}

QString ImageSha256(const TuningImage& image) {
    return QString::fromLatin1(
        QCryptographicHash::hash(imageBytes(image), QCryptographicHash::Sha256).toHex());
}

QString DefaultBench() { return QSysInfo::machineHostName(); }

QString DefaultOperator() {
    // The account this program runs as; the environment only when the
    // password database has no entry for it.
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name) {
        return QString::fromLocal8Bit(found->pw_name);
    }
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? qEnvironmentVariable("LOGNAME") : user;
}

TuningRecords::TuningRecords()
    : m_connection(QStringLiteral("corvane-records-%1").arg(++g_connections)) {}

TuningRecords::~TuningRecords() { close(); }

QString TuningRecords::defaultPath() {
    // XDG_DATA_HOME when it is an absolute path, else ~/.local/share; with no
    // usable home folder there is no place for records (nothing is written
    // at the root of the file system).
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty() || !QDir::isAbsolutePath(home) || !QFileInfo(home).isDir()) return {};
        base = QDir(home).filePath(QStringLiteral(".local/share"));
    }
    return QDir(base).filePath(QStringLiteral("Corvane/Corvane Tune/records.sqlite"));
}

bool TuningRecords::isOpen() const {
    return QSqlDatabase::contains(m_connection) && QSqlDatabase::database(m_connection, false).isOpen();
}

void TuningRecords::close() {
    if (!QSqlDatabase::contains(m_connection)) return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    // Closed as it should be: the next open needs only the quick check.
    if (std::exchange(m_marked, false)) QFile::remove(openMarkerPath(m_location.path));
}

bool TuningRecords::open(const RecordsLocation& location, QString& error, QString& notice) {
    if (!location.isServer()) return open(location.path, error, notice);
    close();
    m_location = location;
    m_newerSchema = false;
    if (openServer(false, error) && migrateServer(error)) return true;
    close();
    return false;
}

bool TuningRecords::open(const QString& path, QString& error, QString& notice) {
    return openPath(path, true, error, notice);
}

bool TuningRecords::openUnchecked(const QString& path, QString& error, QString& notice,
                                  RecordsCheck& due) {
    if (!openPath(path, false, error, notice)) return false;
    due = m_uncleanEnd ? RecordsCheck::Full : RecordsCheck::Quick;
    return true;
}

QString TuningRecords::openMarkerPath(const QString& path) { return path + QStringLiteral("-inuse"); }

bool TuningRecords::openPath(const QString& path, bool check, QString& error, QString& notice) {
    close();
    m_location = RecordsLocation::file(path);
    m_newerSchema = false;
    m_trouble = RecordsTrouble::Unusable;
    if (!QSqlDatabase::isDriverAvailable(kSqliteDriver)) {
        error = driverMissing(RecordsBackend::SQLite);
        return false;
    }
    if (path.isEmpty()) {
        error = QStringLiteral("there is no folder for the records (no home folder)");
        return false;
    }
    m_uncleanEnd = QFileInfo::exists(openMarkerPath(path));
    // The folders and the file made here hold serial numbers, operators and
    // calibrations: their owner's only, as is what SQLite makes beside the
    // file (it gives the -wal and -shm files the file's own mode).
    const auto makeFile = [&](bool& created) {
        std::string why;
        const QFileInfo info(path);
        if (MakeOwnFolders(QFile::encodeName(info.absolutePath()).toStdString(), why) &&
            CreateOwnFile(QFile::encodeName(path).toStdString(), created, why)) {
            return true;
        }
        m_trouble = RecordsTrouble::Unwritable;
        error = QString::fromLocal8Bit(why.c_str());
        return false;
    };
    // Set up, or taken away again when this call made it: no empty file is
    // left where the records were to be. Once set up, the open marker says
    // so until close(); the newest snapshot's number marks what this
    // session stores.
    const auto setUp = [&](bool created, QString& why) {
        if (setUpFile(check, why)) {
            QSqlQuery newest(QSqlDatabase::database(m_connection, false));
            m_lastIdAtOpen = newest.exec("SELECT coalesce(max(id), 0) FROM snapshots") && newest.next()
                                 ? newest.value(0).toLongLong()
                                 : 0;
            bool made = false;
            std::string ignored;
            m_marked = CreateOwnFile(QFile::encodeName(openMarkerPath(path)).toStdString(), made, ignored);
            return true;
        }
        close();
        if (created) removeMadeFile(path);
        return false;
    };
    bool created = false;
    if (!makeFile(created)) return false;
    QString why;
    if (setUp(created, why)) return true;
    if (m_trouble != RecordsTrouble::Damaged || created) {
        // A lock, a full disk, another program's database or a newer
        // version's records: the file stays where it is, as it is.
        error = why;
        return false;
    }
    return moveAside(why, error, notice) && makeFile(created) && setUp(created, error);
}

bool TuningRecords::moveAside(const QString& why, QString& error, QString& notice) {
    // Keep the damaged file for whoever can rescue it, and go on with a fresh one.
    const QString path = m_location.path;
    const QString aside =
        path + QStringLiteral(".damaged-") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFile::rename(path, aside)) {
        m_trouble = RecordsTrouble::Unusable;
        error = QStringLiteral("%1 is damaged (%2) and cannot be moved aside").arg(path, why);
        return false;
    }
    for (const char* extra : {"-wal", "-shm"}) {
        if (QFile::exists(path + extra)) QFile::rename(path + extra, aside + extra);
    }
    // The fresh file starts clean.
    QFile::remove(openMarkerPath(path));
    notice = aside;
    return true;
}

bool TuningRecords::replaceDamaged(const QString& why, QString& error, QString& notice) {
    // What this session stored went into the damaged file: read back as far
    // as it can be, to be stored again in the fresh one.
    std::vector<Snapshot> since;
    {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        q.setForwardOnly(true);
        q.prepare(QString(kSnapshotColumns) + " WHERE id > ? ORDER BY id");
        q.addBindValue(m_lastIdAtOpen);
        if (q.exec()) {
            while (q.next()) since.push_back(readSnapshot(q));
        }
    }
    const QString path = m_location.path;
    const bool queue = m_queueForServer;
    close();
    if (!moveAside(why, error, notice)) return false;
    QString ignored;
    if (!openPath(path, true, error, ignored)) return false;
    m_queueForServer = queue;
    for (const Snapshot& s : since) {
        QString lost;
        if (!store(NewSnapshot::copyOf(s), lost)) {
            qWarning("records: a snapshot stored before the damage was found is lost: %s",
                     qPrintable(lost));
        }
    }
    return true;
}

bool TuningRecords::openReadOnly(const QString& path, QString& error) {
    return openReadOnly(RecordsLocation::file(path), error);
}

bool TuningRecords::openReadOnly(const RecordsLocation& location, QString& error) {
    close();
    m_location = location;
    if (location.isServer()) {
        if (openServer(true, error) && checkVersion(error)) return true;
        close();
        return false;
    }
    const QString& path = location.path;
    if (!QSqlDatabase::isDriverAvailable(kSqliteDriver)) {
        error = driverMissing(RecordsBackend::SQLite);
        return false;
    }
    if (!QFileInfo(path).isFile()) {
        error = QStringLiteral("%1: no records there").arg(path);
        return false;
    }
    bool opened = false;
    {
        // Truly read-only: nothing is made beside the file, and a copy on
        // read-only media opens (see ChooseReadOnlyAccess).
        QSqlDatabase db = QSqlDatabase::addDatabase(kSqliteDriver, m_connection);
        db.setDatabaseName(ReadOnlyUri(path, ChooseReadOnlyAccess(ReadOnlyFactsOf(path))));
        db.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
        opened = db.open();
        if (!opened) {
            error = QStringLiteral("%1: not readable as records (%2)").arg(path, db.lastError().text());
        }
    }
    if (opened && checkVersion(error)) return true;
    close();
    return false;
}

bool TuningRecords::attach(const RecordsLocation& location, QString& error) {
    close();
    m_location = location;
    if (location.isServer()) {
        if (openServer(false, error) && checkVersion(error)) return true;
        close();
        return false;
    }
    if (!QSqlDatabase::isDriverAvailable(kSqliteDriver)) {
        error = driverMissing(RecordsBackend::SQLite);
        return false;
    }
    if (!QFileInfo(location.path).isFile()) {
        error = QStringLiteral("%1: no records there").arg(location.path);
        return false;
    }
    if (openFile(kBusyMs, error) && checkVersion(error) && setJournal(error)) return true;
    close();
    return false;
}

std::optional<int> TuningRecords::storedVersion(QString& error, QSqlError* failure) const {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!m_location.isServer()) {
        if (!q.exec("PRAGMA user_version") || !q.next()) {
            error = q.lastError().text();
            if (failure) *failure = q.lastError();
            return std::nullopt;
        }
        return q.value(0).toInt();
    }
    if (!q.exec("SELECT to_regclass('records_schema') IS NOT NULL") || !q.next()) {
        error = q.lastError().text();
        return std::nullopt;
    }
    if (!q.value(0).toBool()) return 0;
    if (!q.exec("SELECT max(version) FROM records_schema") || !q.next()) {
        error = q.lastError().text();
        return std::nullopt;
    }
    return q.value(0).toInt();
}

// The records are of this program's schema.
bool TuningRecords::checkVersion(QString& error) {
    QString why;
    const auto version = storedVersion(why);
    const QString where = m_location.display();
    if (!version) {
        error = QStringLiteral("%1: not readable as records (%2)").arg(where, why);
        return false;
    }
    if (*version == 0 && m_location.isServer()) {
        error = QStringLiteral("%1: no records there (no bench has stored any yet)").arg(where);
        return false;
    }
    if (*version != kSchemaVersion) {
        error = QStringLiteral("%1: records of schema %2, this program reads schema %3 (open them "
                               "once in Corvane Tune to bring them up to date)")
                    .arg(where)
                    .arg(*version)
                    .arg(kSchemaVersion);
        return false;
    }
    return true;
}

bool TuningRecords::openFile(int busyTimeoutMs, QString& error, QSqlError* failure) {
    QSqlDatabase db = QSqlDatabase::addDatabase(kSqliteDriver, m_connection);
    db.setDatabaseName(m_location.path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!db.open()) {
        error = sqliteWhy(db.lastError());
        if (failure) *failure = db.lastError();
        return false;
    }
    return true;
}

bool TuningRecords::setJournal(QString& error, QSqlError* failure) {
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // A record is kept once its transaction is committed, even if the program
    // is killed the moment after.
    return execText(db, "PRAGMA journal_mode=WAL", error, failure) &&
           execText(db, "PRAGMA synchronous=FULL", error, failure) &&
           execText(db, "PRAGMA foreign_keys=ON", error, failure);
}

QStringList TuningRecords::foreignTables(QString& error, QSqlError* failure) {
    QStringList names;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') ORDER BY name")) {
        error = sqliteWhy(q.lastError());
        if (failure) *failure = q.lastError();
        return names;
    }
    while (q.next()) {
        if (!isRecordsTable(q.value(0).toString())) names << q.value(0).toString();
    }
    return names;
}

bool TuningRecords::setUpFile(bool check, QString& error) {
    QSqlError failure;
    const auto fail = [&](RecordsTrouble trouble) {
        m_trouble = trouble;
        return false;
    };
    if (!openFile(kOpenBusyMs, error, &failure)) return fail(troubleOf(failure));
    // Read before anything is written: another program's database gets not
    // even the journal mode changed.
    const auto version = storedVersion(error, &failure);
    if (!version) {
        error = sqliteWhy(failure);
        return fail(troubleOf(failure));
    }
    if (*version > kSchemaVersion) {
        // A newer program's records are left as they are, not taken for damage.
        m_newerSchema = true;
        error = QStringLiteral("the records were made by a newer version (schema %1)").arg(*version);
        return fail(RecordsTrouble::Newer);
    }
    if (*version == 0) {
        // Records not yet made have no tables; tables there are another program's.
        const QStringList tables = foreignTables(error, &failure);
        if (failure.isValid()) return fail(troubleOf(failure));
        if (!tables.isEmpty()) {
            error = QStringLiteral("tables %1, no tuning records; nothing is made in it")
                        .arg(tables.join(QStringLiteral(", ")));
            return fail(RecordsTrouble::Foreign);
        }
    }
    if (!setJournal(error, &failure) || !migrate(error, &failure)) return fail(troubleOf(failure));
    if (check) {
        const RecordsTrouble found = checkNow(RecordsCheck::Full, error);
        if (found != RecordsTrouble::None) return fail(found);
    }
    if (!execText(QSqlDatabase::database(m_connection, false),
                  QStringLiteral("PRAGMA busy_timeout=%1").arg(kBusyMs), error, &failure)) {
        return fail(troubleOf(failure));
    }
    m_trouble = RecordsTrouble::None;
    return true;
}

bool TuningRecords::openServer(bool readOnly, QString& error) {
    if (!QSqlDatabase::isDriverAvailable(kServerDriver)) {
        error = driverMissing(RecordsBackend::PostgreSQL);
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(kServerDriver, m_connection);
    db.setHostName(m_location.host);
    if (m_location.port > 0) db.setPort(m_location.port);
    db.setDatabaseName(m_location.database);
    db.setUserName(m_location.user);
    db.setConnectOptions(QString::fromLatin1(kServerOptions));
    if (!db.open()) {
        error = QStringLiteral("%1: %2").arg(m_location.display(), db.lastError().text().simplified());
        return false;
    }
    // The server's notices ("already exists, skipping") are no one's business here.
    if (!execText(db, "SET client_min_messages = warning", error)) return false;
    return !readOnly || execText(db, "SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY", error);
}

bool TuningRecords::migrate(QString& error, QSqlError* failure) {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const auto version = storedVersion(error, failure);
    if (!version) return false;
    if (*version > kSchemaVersion) {
        m_newerSchema = true;
        error = QStringLiteral("the records were made by a newer version (schema %1)").arg(*version);
        return false;
    }
    // Version 4 makes the snapshots table again; SQLite's procedure for that
    // has foreign keys off, which only works outside a transaction, and
    // checks them before the commit.
    const bool rebuild = *version < 4;
    if (rebuild && !execText(db, "PRAGMA foreign_keys=OFF", error, failure)) return false;
    struct KeysBackOn {
        QSqlDatabase& db;
        bool on;
        ~KeysBackOn() {
            if (on) QSqlQuery(db).exec("PRAGMA foreign_keys=ON");
        }
    } keysBackOn{db, rebuild};
    for (int v = *version + 1; v <= kSchemaVersion; ++v) {
        if (!db.transaction()) {
            error = sqliteWhy(db.lastError());
            if (failure) *failure = db.lastError();
            return false;
        }
        for (const QString& sql : schemaSql(v, RecordsBackend::SQLite)) {
            if (!execText(db, sql, error, failure)) {
                db.rollback();
                return false;
            }
        }
        if (v == 4) {
            QSqlQuery check(db);
            if (!check.exec("PRAGMA foreign_key_check") || check.next()) {
                error = check.lastError().text().isEmpty()
                            ? QStringLiteral("a foreign key does not hold after the upgrade")
                            : check.lastError().text();
                check.finish();
                db.rollback();
                return false;
            }
        }
        if (!execText(db, QStringLiteral("PRAGMA user_version=%1").arg(v), error, failure)) {
            db.rollback();
            return false;
        }
        if (!db.commit()) {
            error = sqliteWhy(db.lastError());
            if (failure) *failure = db.lastError();
            db.rollback();
            return false;
        }
    }
    return true;
}

// The shared schema made or brought up to date in one transaction, under an
// advisory lock: the first bench makes it, one starting at the same moment
// waits and then finds it made.
bool TuningRecords::migrateServer(QString& error) {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction()) {
        error = db.lastError().text();
        return false;
    }
    const auto fail = [&] {
        db.rollback();
        return false;
    };
    QSqlQuery lock(db);
    lock.prepare("SELECT pg_advisory_xact_lock(?)");
    lock.addBindValue(kSchemaLockKey);
    if (!exec(lock, error)) return fail();
    lock.finish();
    const auto version = storedVersion(error);
    if (!version) return fail();
    if (*version > kSchemaVersion) {
        m_newerSchema = true;
        error = QStringLiteral("%1: the records were made by a newer version (schema %2)")
                    .arg(m_location.display())
                    .arg(*version);
        return fail();
    }
    if (*version == 0 &&
        !(execText(db, "CREATE TABLE IF NOT EXISTS records_schema (version INTEGER NOT NULL)", error) &&
          execText(db, "DELETE FROM records_schema", error) &&
          execText(db, "INSERT INTO records_schema (version) VALUES (0)", error))) {
        return fail();
    }
    for (int v = *version + 1; v <= kSchemaVersion; ++v) {
        for (const QString& sql : schemaSql(v, RecordsBackend::PostgreSQL)) {
            if (!execText(db, sql, error)) return fail();
        }
    }
    if (*version < kSchemaVersion) {
        QSqlQuery set(db);
        set.prepare("UPDATE records_schema SET version = ?");
        set.addBindValue(kSchemaVersion);
        if (!exec(set, error)) return fail();
    }
    if (!db.commit()) {
        error = db.lastError().text();
        return fail();
    }
    return true;
}

RecordsTrouble TuningRecords::checkNow(RecordsCheck how, QString& detail) const {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!q.exec(how == RecordsCheck::Full ? "PRAGMA integrity_check" : "PRAGMA quick_check") ||
        !q.next()) {
        detail = sqliteWhy(q.lastError());
        return troubleOf(q.lastError());
    }
    const QString verdict = q.value(0).toString();
    if (verdict == QLatin1String("ok")) return RecordsTrouble::None;
    detail = QStringLiteral("%1: %2").arg(
        how == RecordsCheck::Full ? QStringLiteral("integrity check") : QStringLiteral("quick check"),
        verdict);
    return RecordsTrouble::Damaged;
}

bool TuningRecords::integrityOk(QString& error) const {
    if (m_location.isServer()) return true;  // the server checks its own pages
    return checkNow(RecordsCheck::Full, error) == RecordsTrouble::None;
}

RecordsTrouble TuningRecords::checkFile(const QString& path, RecordsCheck how, QString& detail) {
    TuningRecords records;
    records.m_location = RecordsLocation::file(path);
    QSqlError failure;
    if (!records.openFile(kBusyMs, detail, &failure)) return troubleOf(failure);
    return records.checkNow(how, detail);
}

std::optional<qint64> TuningRecords::store(SnapshotEvent event, const TuningImage& image,
                                           const QString& note,
                                           std::optional<bool> replyChecksumOk, QString& error) {
    NewSnapshot s;
    s.event = event;
    s.image = image;
    s.note = note;
    s.replyChecksumOk = replyChecksumOk;
    return store(s, error);
}

bool TuningRecords::beginRecord(QSqlDatabase& db, QString& error) {
    if (!isOpen()) {
        error = QStringLiteral("the records are not open");
        return false;
    }
    db = QSqlDatabase::database(m_connection, false);
    if (db.transaction()) return true;
    error = db.lastError().text();
    return false;
}

std::optional<qint64> TuningRecords::store(const NewSnapshot& s, QString& error) {
    QSqlDatabase db;
    if (!beginRecord(db, error)) return std::nullopt;
    const RadioIdentity who = RadioIdentity::of(s.image);
    const QString uid = s.uid.isEmpty() ? newUid() : s.uid;
    const QString at = s.takenAt.isEmpty() ? nowUtc() : s.takenAt;
    const auto fail = [&](const QSqlQuery& q) { return RollBack(db, q, error); };

    QSqlQuery insert(db);
    insert.prepare(
        "INSERT INTO snapshots (uid, taken_at, event, serial, machine_id, image, sha256, note,"
        " reply_checksum_ok, verified, bench, operator_name)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
        " ON CONFLICT (uid) DO NOTHING RETURNING id");
    for (const QVariant& v :
         {QVariant(uid), QVariant(at), QVariant(EventName(s.event)), text(who.serial),
          text(who.machineId), QVariant(imageBytes(s.image)), QVariant(ImageSha256(s.image)),
          text(s.note), flag(s.replyChecksumOk), flag(s.verified),
          text(s.bench.isEmpty() ? DefaultBench() : s.bench),
          text(s.operatorName.isEmpty() ? DefaultOperator() : s.operatorName)}) {
        insert.addBindValue(v);
    }
    if (!insert.exec()) return fail(insert);
    if (!insert.next()) {
        insert.finish();
        return StoredBefore(db, "snapshots", uid, error);
    }
    const qint64 id = insert.value(0).toLongLong();
    insert.finish();

    if (fromRadio(s.event)) {
        // The radio's first snapshot here makes its row; two benches seeing a
        // new radio at once make one row between them.
        QSqlQuery add(db);
        add.prepare(
            "INSERT INTO radios (serial, machine_id, model, frequency_range, software_version,"
            " software_date, first_seen, last_seen, original_snapshot)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"
            " ON CONFLICT (serial, machine_id) DO NOTHING RETURNING id");
        for (const QVariant& v :
             {text(who.serial), text(who.machineId), text(who.model), text(who.frequencyRange),
              text(who.softwareVersion), text(who.softwareDate), QVariant(at), QVariant(at),
              QVariant(id)}) {
            add.addBindValue(v);
        }
        if (!add.exec()) return fail(add);
        const bool first = add.next();
        add.finish();
        QSqlQuery change(db);
        if (first) {
            change.prepare("UPDATE snapshots SET original = 1 WHERE id = ?");
            change.addBindValue(id);
        } else {
            // A snapshot sent on later may be older than what is here: the
            // identity follows the newest, the dates widen.
            change.prepare(
                "UPDATE radios SET"
                " model = CASE WHEN ? >= last_seen THEN ? ELSE model END,"
                " frequency_range = CASE WHEN ? >= last_seen THEN ? ELSE frequency_range END,"
                " software_version = CASE WHEN ? >= last_seen THEN ? ELSE software_version END,"
                " software_date = CASE WHEN ? >= last_seen THEN ? ELSE software_date END,"
                " first_seen = CASE WHEN ? < first_seen THEN ? ELSE first_seen END,"
                " last_seen = CASE WHEN ? > last_seen THEN ? ELSE last_seen END"
                " WHERE serial = ? AND machine_id = ?");
            for (const QString& value : {who.model, who.frequencyRange, who.softwareVersion,
                                         who.softwareDate, at, at}) {
                change.addBindValue(at);
                change.addBindValue(text(value));
            }
            change.addBindValue(text(who.serial));
            change.addBindValue(text(who.machineId));
        }
        if (!change.exec()) return fail(change);
    }
    if (m_queueForServer && !Enqueue(db, "snapshot", uid, error)) return std::nullopt;
    return Commit(db, id, error);
}

std::vector<QString> TuningRecords::queued(QString& error) const { return queuedOf("snapshot", error); }

std::vector<QString> TuningRecords::queuedRuns(QString& error) const { return queuedOf("run", error); }

std::vector<QString> TuningRecords::queuedAutoTunes(QString& error) const {
    return queuedOf("auto-tune", error);
}

std::vector<QString> TuningRecords::queuedOf(const char* kind, QString& error) const {
    std::vector<QString> out;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare("SELECT uid FROM outbox WHERE kind = ? ORDER BY queued_at, uid");
    q.addBindValue(QString::fromLatin1(kind));
    if (!q.exec()) {
        error = q.lastError().text();
        return out;
    }
    while (q.next()) out.push_back(q.value(0).toString());
    return out;
}

std::optional<int> TuningRecords::queuedCount(QString& error) const {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec("SELECT count(*) FROM outbox") || !q.next()) {
        error = q.lastError().text();
        return std::nullopt;
    }
    return q.value(0).toInt();
}

bool TuningRecords::dequeue(const QString& uid, QString& error) {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare("DELETE FROM outbox WHERE uid = ?");
    q.addBindValue(uid);
    return exec(q, error);
}

std::vector<RadioRecord> TuningRecords::radios(QString& error) const {
    std::vector<RadioRecord> out;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec(QString::fromLatin1(kRadioColumns) + QStringLiteral(" ORDER BY last_seen DESC, id DESC"))) {
        error = q.lastError().text();
        return out;
    }
    while (q.next()) out.push_back(readRadio(q));
    return out;
}

std::vector<RadioRecord> TuningRecords::radioPage(const RadioRecord* after, int limit,
                                                  QString& error) const {
    std::vector<RadioRecord> out;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    q.prepare(QString::fromLatin1(kRadioColumns) +
              (after ? QStringLiteral(" WHERE (last_seen, id) < (?, ?)") : QString()) +
              QStringLiteral(" ORDER BY last_seen DESC, id DESC LIMIT ?"));
    if (after) {
        q.addBindValue(text(after->lastSeen));
        q.addBindValue(after->id);
    }
    q.addBindValue(std::max(limit, 0));
    if (!exec(q, error)) return out;
    while (q.next()) out.push_back(readRadio(q));
    return out;
}

std::vector<Snapshot> TuningRecords::snapshots(qint64 radioId, QString& error) const {
    std::vector<Snapshot> out;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (radioId == 0) {
        q.prepare(QString(kSnapshotColumns) + " ORDER BY id DESC");
    } else {
        q.prepare(QString(kSnapshotColumns) +
                  " WHERE (serial, machine_id) = (SELECT serial, machine_id FROM radios"
                  " WHERE id = ?) ORDER BY id DESC");
        q.addBindValue(radioId);
    }
    if (!exec(q, error)) return out;
    while (q.next()) out.push_back(readSnapshot(q));
    return out;
}

std::vector<Snapshot> TuningRecords::snapshotPage(qint64 radioId, qint64 below, int limit,
                                                 QString& error) const {
    std::vector<Snapshot> out;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    // Keyed on the number, newest first: each page is one walk down the
    // primary key (all snapshots) or down snapshots_by_radio (one radio),
    // however far down the list it lies. The radio's serial number and
    // machine identification are looked up once, as constants, so that the
    // index serves the equality and the order.
    QString sql = snapshotColumnsWithoutImage() + QStringLiteral(" WHERE id < ?");
    if (radioId != 0) {
        sql += QStringLiteral(
            " AND serial = (SELECT serial FROM radios WHERE id = ?)"
            " AND machine_id = (SELECT machine_id FROM radios WHERE id = ?)");
    }
    q.prepare(sql + QStringLiteral(" ORDER BY id DESC LIMIT ?"));
    q.addBindValue(below > 0 ? below : std::numeric_limits<qint64>::max());
    if (radioId != 0) {
        q.addBindValue(radioId);
        q.addBindValue(radioId);
    }
    q.addBindValue(std::max(limit, 0));
    if (!exec(q, error)) return out;
    while (q.next()) out.push_back(readSnapshot(q));
    return out;
}

std::optional<Snapshot> TuningRecords::snapshot(qint64 id, QString& error) const {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QString(kSnapshotColumns) + " WHERE id = ?");
    q.addBindValue(id);
    if (!exec(q, error)) return std::nullopt;
    if (!q.next()) {
        error = QStringLiteral("no snapshot %1").arg(id);
        return std::nullopt;
    }
    return readSnapshot(q);
}

std::optional<Snapshot> TuningRecords::snapshotByUid(const QString& uid, QString& error) const {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QString(kSnapshotColumns) + " WHERE uid = ?");
    q.addBindValue(uid);
    if (!exec(q, error)) return std::nullopt;
    if (!q.next()) {
        error = QStringLiteral("no snapshot %1").arg(uid);
        return std::nullopt;
    }
    return readSnapshot(q);
}

bool TuningRecords::eachSnapshot(const std::function<bool(const Snapshot&)>& visit,
                                 QString& error) const {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // One walk up the primary key, row by row: the driver keeps no result.
    // Only the columns a list shows: each one read costs its conversion.
    q.setForwardOnly(true);
    if (!q.exec("SELECT id, taken_at, event, serial, machine_id, sha256, original, bench,"
                " operator_name FROM snapshots ORDER BY id")) {
        error = q.lastError().text();
        return false;
    }
    Snapshot s;
    while (q.next()) {
        s.id = q.value(0).toLongLong();
        s.takenAt = q.value(1).toString();
        s.event = EventFromName(q.value(2).toString()).value_or(SnapshotEvent::Read);
        s.serial = q.value(3).toString();
        s.machineId = q.value(4).toString();
        s.sha256 = q.value(5).toString();
        s.original = q.value(6).toInt() != 0;
        s.bench = q.value(7).toString();
        s.operatorName = q.value(8).toString();
        if (!visit(s)) return true;
    }
    if (q.lastError().isValid()) {
        error = q.lastError().text();
        return false;
    }
    return true;
}

std::vector<Snapshot> TuningRecords::radioSnapshots(QString& error) const {
    std::vector<Snapshot> out;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!q.exec("SELECT id, taken_at, event, serial, machine_id, bench, operator_name, verified"
                " FROM snapshots WHERE event IN ('read','before-write','after-write')"
                " ORDER BY taken_at, id")) {
        error = q.lastError().text();
        return out;
    }
    while (q.next()) {
        Snapshot s;
        s.id = q.value(0).toLongLong();
        s.takenAt = q.value(1).toString();
        s.event = EventFromName(q.value(2).toString()).value_or(SnapshotEvent::Read);
        s.serial = q.value(3).toString();
        s.machineId = q.value(4).toString();
        s.bench = q.value(5).toString();
        s.operatorName = q.value(6).toString();
        if (!q.value(7).isNull()) s.verified = q.value(7).toInt() != 0;
        out.push_back(s);
    }
    return out;
}

std::optional<qint64> TuningRecords::storeAutoTune(const AutoTuneRecord& run, QString& error) {
    QSqlDatabase db;
    if (!beginRecord(db, error)) return std::nullopt;
    const auto fail = [&](const QSqlQuery& q) { return RollBack(db, q, error); };
    const QString uid = run.uid.isEmpty() ? newUid() : run.uid;
    // An auto-tune sent on from other records names its snapshot before by
    // that snapshot's unique id: its number differs here (none when these
    // records do not hold it).
    const bool beforeByUid = !run.snapshotBeforeUid.isEmpty();
    QSqlQuery insert(db);
    insert.prepare(
        QStringLiteral(
            "INSERT INTO auto_tunes (uid, started_at, finished_at, serial, machine_id, instrument,"
            " profile, outcome, message, snapshot_before) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, %1)"
            " ON CONFLICT (uid) DO NOTHING RETURNING id")
            .arg(beforeByUid ? QLatin1String("(SELECT id FROM snapshots WHERE uid = ?)")
                             : QLatin1String("?")));
    const QVariant before = beforeByUid           ? QVariant(run.snapshotBeforeUid)
                            : run.snapshotBefore > 0 ? QVariant(run.snapshotBefore)
                                                     : QVariant(QMetaType(QMetaType::LongLong));
    for (const QVariant& v :
         {QVariant(uid), text(run.startedAt), text(run.finishedAt), text(run.serial),
          text(run.machineId), text(run.instrument), text(run.profile), text(run.outcome),
          text(run.message), before}) {
        insert.addBindValue(v);
    }
    if (!insert.exec()) return fail(insert);
    if (!insert.next()) {
        insert.finish();
        return StoredBefore(db, "auto_tunes", uid, error);
    }
    const qint64 id = insert.value(0).toLongLong();
    insert.finish();
    QSqlQuery row(db);
    row.prepare(
        "INSERT INTO auto_tune_results (auto_tune, position, group_code, point, frequency_mhz,"
        " unit, start_value, final_value, reading, target, lower_limit, upper_limit, verdict,"
        " steps, readings) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    int position = 0;
    for (const AutoTuneRow& r : run.rows) {
        for (const QVariant& v :
             {QVariant(id), QVariant(position++), text(r.group), QVariant(r.point),
              QVariant(r.frequencyMhz), text(r.unit), QVariant(r.startValue),
              QVariant(r.finalValue), r.reading ? QVariant(*r.reading) : QVariant(QMetaType(QMetaType::Double)),
              QVariant(r.target), QVariant(r.lower), QVariant(r.upper), text(r.verdict),
              QVariant(r.steps), text(r.readings)}) {
            row.addBindValue(v);
        }
        if (!row.exec()) return fail(row);
    }
    if (m_queueForServer && !Enqueue(db, "auto-tune", uid, error)) return std::nullopt;
    return Commit(db, id, error);
}

namespace {

constexpr const char* kAutoTuneColumns =
    "SELECT id, started_at, finished_at, serial, machine_id, instrument, profile, outcome,"
    " message, snapshot_before, uid,"
    " (SELECT s.uid FROM snapshots s WHERE s.id = auto_tunes.snapshot_before) FROM auto_tunes";

bool readAutoTuneRows(const QSqlDatabase& db, AutoTuneRecord& run, QString& error) {
    QSqlQuery q(db);
    q.prepare(
        "SELECT group_code, point, frequency_mhz, unit, start_value, final_value, reading, target,"
        " lower_limit, upper_limit, verdict, steps, readings FROM auto_tune_results"
        " WHERE auto_tune = ? ORDER BY position");
    q.addBindValue(run.id);
    if (!exec(q, error)) return false;
    while (q.next()) {
        AutoTuneRow r;
        r.group = q.value(0).toString();
        r.point = q.value(1).toInt();
        r.frequencyMhz = q.value(2).toDouble();
        r.unit = q.value(3).toString();
        r.startValue = q.value(4).toInt();
        r.finalValue = q.value(5).toInt();
        if (!q.value(6).isNull()) r.reading = q.value(6).toDouble();
        r.target = q.value(7).toDouble();
        r.lower = q.value(8).toDouble();
        r.upper = q.value(9).toDouble();
        r.verdict = q.value(10).toString();
        r.steps = q.value(11).toInt();
        r.readings = q.value(12).toString();
        run.rows.push_back(r);
    }
    return true;
}

AutoTuneRecord readAutoTune(const QSqlQuery& q) {
    AutoTuneRecord run;
    run.id = q.value(0).toLongLong();
    run.startedAt = q.value(1).toString();
    run.finishedAt = q.value(2).toString();
    run.serial = q.value(3).toString();
    run.machineId = q.value(4).toString();
    run.instrument = q.value(5).toString();
    run.profile = q.value(6).toString();
    run.outcome = q.value(7).toString();
    run.message = q.value(8).toString();
    run.snapshotBefore = q.value(9).toLongLong();
    run.uid = q.value(10).toString();
    run.snapshotBeforeUid = q.value(11).toString();
    return run;
}

// The auto-tune whose `column` ("id", "uid") is `value`, with its points.
std::optional<AutoTuneRecord> oneAutoTune(const QSqlDatabase& db, const char* column,
                                          const QVariant& value, QString& error) {
    QSqlQuery q(db);
    q.prepare(QString::fromLatin1(kAutoTuneColumns) + QStringLiteral(" WHERE %1 = ?").arg(QLatin1String(column)));
    q.addBindValue(value);
    if (!exec(q, error)) return std::nullopt;
    if (!q.next()) {
        error = QStringLiteral("no auto-tune %1").arg(value.toString());
        return std::nullopt;
    }
    AutoTuneRecord run = readAutoTune(q);
    q.finish();
    if (!readAutoTuneRows(db, run, error)) return std::nullopt;
    return run;
}

}  // namespace

std::vector<AutoTuneRecord> TuningRecords::autoTunes(const QString& serial,
                                                     const QString& machineId,
                                                     QString& error) const {
    std::vector<AutoTuneRecord> out;
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    if (serial.isNull() && machineId.isNull()) {
        q.prepare(QString(kAutoTuneColumns) + " ORDER BY id DESC");
    } else {
        q.prepare(QString(kAutoTuneColumns) +
                  " WHERE serial = ? AND machine_id = ? ORDER BY id DESC");
        q.addBindValue(text(serial));
        q.addBindValue(text(machineId));
    }
    if (!exec(q, error)) return out;
    while (q.next()) out.push_back(readAutoTune(q));
    for (AutoTuneRecord& run : out) {
        if (!readAutoTuneRows(db, run, error)) return {};
    }
    return out;
}

std::optional<AutoTuneRecord> TuningRecords::autoTune(qint64 id, QString& error) const {
    return oneAutoTune(QSqlDatabase::database(m_connection, false), "id", id, error);
}

std::optional<AutoTuneRecord> TuningRecords::autoTuneByUid(const QString& uid, QString& error) const {
    return oneAutoTune(QSqlDatabase::database(m_connection, false), "uid", uid, error);
}

}  // namespace corvane


namespace corvane {

namespace {

constexpr const char* kRunColumns =
    "SELECT id, uid, serial, machine_id, bench, operator_name, started_at, ended_at, outcome,"
    " failed_step, reason FROM station_runs";

StationRun readRun(const QSqlQuery& q) {
    StationRun r;
    r.id = q.value(0).toLongLong();
    r.uid = q.value(1).toString();
    r.serial = q.value(2).toString();
    r.machineId = q.value(3).toString();
    r.bench = q.value(4).toString();
    r.operatorName = q.value(5).toString();
    r.startedAt = q.value(6).toString();
    r.endedAt = q.value(7).toString();
    r.outcome = StationOutcomeFromName(q.value(8).toString()).value_or(StationOutcome::Failed);
    r.failedStep = q.value(9).toString();
    r.reason = q.value(10).toString();
    return r;
}

}  // namespace

std::optional<qint64> TuningRecords::storeRun(const StationRun& run, QString& error) {
    QSqlDatabase db;
    if (!beginRecord(db, error)) return std::nullopt;
    const QString uid = run.uid.isEmpty() ? newUid() : run.uid;
    const QString now = nowUtc();
    QSqlQuery insert(db);
    insert.prepare(
        "INSERT INTO station_runs (uid, serial, machine_id, bench, operator_name, started_at,"
        " ended_at, outcome, failed_step, reason) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
        " ON CONFLICT (uid) DO NOTHING RETURNING id");
    for (const QVariant& v :
         {QVariant(uid), text(run.serial), text(run.machineId),
          text(run.bench.isEmpty() ? DefaultBench() : run.bench),
          text(run.operatorName.isEmpty() ? DefaultOperator() : run.operatorName),
          QVariant(run.startedAt.isEmpty() ? now : run.startedAt),
          QVariant(run.endedAt.isEmpty() ? now : run.endedAt),
          QVariant(StationOutcomeName(run.outcome)), text(run.failedStep), text(run.reason)}) {
        insert.addBindValue(v);
    }
    if (!insert.exec()) return RollBack(db, insert, error);
    if (!insert.next()) {
        insert.finish();
        return StoredBefore(db, "station_runs", uid, error);
    }
    const qint64 id = insert.value(0).toLongLong();
    insert.finish();
    if (m_queueForServer && !Enqueue(db, "run", uid, error)) return std::nullopt;
    return Commit(db, id, error);
}

std::vector<StationRun> TuningRecords::runs(QString& error) const {
    std::vector<StationRun> out;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!q.exec(QString::fromLatin1(kRunColumns) + " ORDER BY started_at, id")) {
        error = q.lastError().text();
        return out;
    }
    while (q.next()) out.push_back(readRun(q));
    return out;
}

std::optional<StationRun> TuningRecords::runByUid(const QString& uid, QString& error) const {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QString::fromLatin1(kRunColumns) + " WHERE uid = ?");
    q.addBindValue(uid);
    if (!q.exec()) {
        error = q.lastError().text();
        return std::nullopt;
    }
    if (!q.next()) return std::nullopt;
    return readRun(q);
}

}  // namespace corvane
