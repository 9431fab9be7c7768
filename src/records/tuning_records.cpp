#include "records/tuning_records.h"

#include "records/records_sql.h"
#include "storage/own_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QVariant>
#include <atomic>
#include <utility>
#include <pwd.h>
#include <unistd.h>

#include "model/named_values.h"
#include "records/read_only_file.h"

namespace corvane {

using namespace records_sql;

namespace {

constexpr const char* kSqliteDriver = "QSQLITE";
constexpr const char* kServerDriver = "QPSQL";

// libpq's connection options: an unreachable server is given up within
// seconds, and a server that vanishes without closing the connection (a
// pulled cable) is noticed by the keep-alives instead of hanging a query.
constexpr const char* kServerOptions =
    "connect_timeout=5;keepalives=1;keepalives_idle=10;keepalives_interval=3;keepalives_count=3;"
    "tcp_user_timeout=10000;application_name=corvane-tune";

// How long opening waits for another program that holds the file: short,
// for the window waits meanwhile; the records are tried again later. Once
// open, a store waits longer for the other connections of this program.
constexpr int kOpenBusyMs = 250;
constexpr int kBusyMs = 5000;

std::atomic<int> g_connections{0};

QString identityText(const TuningImage& image, const InfoField& field) {
    return QString::fromStdString(InfoFieldDisplayText(image, field)).trimmed();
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

QString driverMissing(RecordsBackend backend) {
    return backend == RecordsBackend::PostgreSQL
               ? QStringLiteral("the PostgreSQL driver of Qt is missing (Debian package libqt6sql6-psql)")
               : QStringLiteral("the SQLite driver of Qt is missing (Debian package libqt6sql6-sqlite)");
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

RecordsOpenResult TuningRecords::open(const RecordsLocation& location) {
    if (!location.isServer()) return open(location.path);
    close();
    m_location = location;
    m_newerSchema = false;
    Result<void> ready = openServer(false);
    if (ready) ready = migrateServer();
    if (ready) return RecordsOpened{};
    close();
    return BasicFailure<RecordsFault>{{ready.error(), RecordsTrouble::Unusable, {}}};
}

RecordsOpenResult TuningRecords::open(const QString& path) { return openPath(path, true); }

RecordsOpenResult TuningRecords::openUnchecked(const QString& path) {
    RecordsOpenResult opened = openPath(path, false);
    if (opened) opened->due = m_uncleanEnd ? RecordsCheck::Full : RecordsCheck::Quick;
    return opened;
}

QString TuningRecords::openMarkerPath(const QString& path) { return path + QStringLiteral("-inuse"); }

RecordsOpenResult TuningRecords::openPath(const QString& path, bool check) {
    close();
    m_location = RecordsLocation::file(path);
    m_newerSchema = false;
    m_trouble = RecordsTrouble::Unusable;
    // Why not, and its kind (kept for trouble()); `aside` where a damaged
    // file went before the fresh one failed.
    const auto fail = [&](const RecordsFault& fault, const QString& aside = {}) {
        m_trouble = fault.trouble;
        return BasicFailure<RecordsFault>{{fault.why, fault.trouble, aside}};
    };
    if (!QSqlDatabase::isDriverAvailable(kSqliteDriver)) {
        return fail({driverMissing(RecordsBackend::SQLite), RecordsTrouble::Unusable, {}});
    }
    if (path.isEmpty()) {
        return fail({QStringLiteral("there is no folder for the records (no home folder)"),
                     RecordsTrouble::Unusable,
                     {}});
    }
    m_uncleanEnd = QFileInfo::exists(openMarkerPath(path));
    // The folders and the file made here hold serial numbers, operators and
    // calibrations: their owner's only, as is what SQLite makes beside the
    // file (it gives the -wal and -shm files the file's own mode).
    const auto makeFile = [&](bool& created) -> BasicResult<void, RecordsFault> {
        const QFileInfo info(path);
        const PlainResult<void> folders =
            MakeOwnFolders(QFile::encodeName(info.absolutePath()).toStdString());
        const PlainResult<bool> made = folders
                                           ? CreateOwnFile(QFile::encodeName(path).toStdString())
                                           : PlainResult<bool>(folders.failure());
        if (made) {
            created = *made;
            return {};
        }
        return BasicFailure<RecordsFault>{
            {QString::fromLocal8Bit(made.error().c_str()), RecordsTrouble::Unwritable, {}}};
    };
    // Set up, or taken away again when this call made it: no empty file is
    // left where the records were to be. Once set up, the open marker says
    // so until close(); the newest snapshot's number marks what this
    // session stores.
    const auto setUp = [&](bool created) {
        BasicResult<void, RecordsFault> set = setUpFile(check);
        if (set) {
            QSqlQuery newest(QSqlDatabase::database(m_connection, false));
            m_lastIdAtOpen = newest.exec("SELECT coalesce(max(id), 0) FROM snapshots") && newest.next()
                                 ? newest.value(0).toLongLong()
                                 : 0;
            m_marked = CreateOwnFile(QFile::encodeName(openMarkerPath(path)).toStdString()).ok();
            m_trouble = RecordsTrouble::None;
            return set;
        }
        close();
        if (created) removeMadeFile(path);
        return set;
    };
    bool created = false;
    if (const auto made = makeFile(created); !made) return fail(made.error());
    const auto first = setUp(created);
    if (first) return RecordsOpened{};
    if (first.error().trouble != RecordsTrouble::Damaged || created) {
        // A lock, a full disk, another program's database or a newer
        // version's records: the file stays where it is, as it is.
        return fail(first.error());
    }
    const auto aside = moveAside(first.error().why);
    if (!aside) return fail(aside.error());
    if (const auto made = makeFile(created); !made) return fail(made.error(), *aside);
    if (const auto fresh = setUp(created); !fresh) return fail(fresh.error(), *aside);
    return RecordsOpened{*aside, RecordsCheck::Quick};
}

BasicResult<QString, RecordsFault> TuningRecords::moveAside(const QString& why) {
    // Keep the damaged file for whoever can rescue it, and go on with a fresh one.
    const QString path = m_location.path;
    const QString aside =
        path + QStringLiteral(".damaged-") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFile::rename(path, aside)) {
        return BasicFailure<RecordsFault>{
            {QStringLiteral("%1 is damaged (%2) and cannot be moved aside").arg(path, why),
             RecordsTrouble::Unusable,
             {}}};
    }
    for (const char* extra : {"-wal", "-shm"}) {
        if (QFile::exists(path + extra)) QFile::rename(path + extra, aside + extra);
    }
    // The fresh file starts clean.
    QFile::remove(openMarkerPath(path));
    return aside;
}

RecordsOpenResult TuningRecords::replaceDamaged(const QString& why) {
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
    const auto aside = moveAside(why);
    if (!aside) {
        m_trouble = aside.error().trouble;
        return aside.failure();
    }
    if (const RecordsOpenResult fresh = openPath(path, true); !fresh) {
        RecordsFault fault = fresh.error();
        fault.aside = *aside;
        return BasicFailure<RecordsFault>{fault};
    }
    m_queueForServer = queue;
    for (const Snapshot& s : since) {
        if (const Result<qint64> stored = store(NewSnapshot::copyOf(s)); !stored) {
            qWarning("records: a snapshot stored before the damage was found is lost: %s",
                     qPrintable(stored.error()));
        }
    }
    return RecordsOpened{*aside, RecordsCheck::Quick};
}

Result<void> TuningRecords::openReadOnly(const QString& path) {
    return openReadOnly(RecordsLocation::file(path));
}

Result<void> TuningRecords::openReadOnly(const RecordsLocation& location) {
    close();
    m_location = location;
    if (location.isServer()) {
        Result<void> ready = openServer(true);
        if (ready) ready = checkVersion();
        if (!ready) close();
        return ready;
    }
    const QString& path = location.path;
    if (!QSqlDatabase::isDriverAvailable(kSqliteDriver)) {
        return Failure{driverMissing(RecordsBackend::SQLite)};
    }
    if (!QFileInfo(path).isFile()) return Failure{QStringLiteral("%1: no records there").arg(path)};
    Result<void> ready;
    {
        // Truly read-only: nothing is made beside the file, and a copy on
        // read-only media opens (see ChooseReadOnlyAccess).
        QSqlDatabase db = QSqlDatabase::addDatabase(kSqliteDriver, m_connection);
        db.setDatabaseName(ReadOnlyUri(path, ChooseReadOnlyAccess(ReadOnlyFactsOf(path))));
        db.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            ready = Failure{QStringLiteral("%1: not readable as records (%2)")
                                .arg(path, db.lastError().text())};
        }
    }
    if (ready) ready = checkVersion();
    if (!ready) close();
    return ready;
}

Result<void> TuningRecords::attach(const RecordsLocation& location) {
    close();
    m_location = location;
    if (location.isServer()) {
        Result<void> ready = openServer(false);
        if (ready) ready = checkVersion();
        if (!ready) close();
        return ready;
    }
    if (!QSqlDatabase::isDriverAvailable(kSqliteDriver)) {
        return Failure{driverMissing(RecordsBackend::SQLite)};
    }
    if (!QFileInfo(location.path).isFile()) {
        return Failure{QStringLiteral("%1: no records there").arg(location.path)};
    }
    Result<void> ready = whyNot(openFile(kBusyMs));
    if (ready) ready = checkVersion();
    if (ready) ready = whyNot(setJournal());
    if (!ready) close();
    return ready;
}

SqlResult<void> TuningRecords::openFile(int busyTimeoutMs) {
    QSqlDatabase db = QSqlDatabase::addDatabase(kSqliteDriver, m_connection);
    db.setDatabaseName(m_location.path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!db.open()) return SqlFailure{{sqliteWhy(db.lastError()), db.lastError()}};
    return {};
}

SqlResult<void> TuningRecords::setJournal() {
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // A record is kept once its transaction is committed, even if the program
    // is killed the moment after.
    for (const char* pragma :
         {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON"}) {
        if (SqlResult<void> done = execText(db, pragma); !done) return done;
    }
    return {};
}

SqlResult<QStringList> TuningRecords::foreignTables() {
    QStringList names;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') ORDER BY name")) {
        return SqlFailure{{sqliteWhy(q.lastError()), q.lastError()}};
    }
    while (q.next()) {
        if (!isRecordsTable(q.value(0).toString())) names << q.value(0).toString();
    }
    return names;
}

BasicResult<void, RecordsFault> TuningRecords::setUpFile(bool check) {
    const auto fail = [](const QString& why, RecordsTrouble trouble) {
        return BasicFailure<RecordsFault>{{why, trouble, {}}};
    };
    // A statement's failure, its kind told by the driver's error.
    const auto failed = [&](const SqlFault& fault) {
        return fail(fault.why, troubleOf(fault.cause));
    };
    if (const SqlResult<void> opened = openFile(kOpenBusyMs); !opened)
        return failed(opened.error());
    // Read before anything is written: another program's database gets not
    // even the journal mode changed.
    const SqlResult<int> version = storedVersion();
    if (!version) {
        return fail(sqliteWhy(version.error().cause), troubleOf(version.error().cause));
    }
    if (*version > kSchemaVersion) {
        // A newer program's records are left as they are, not taken for damage.
        m_newerSchema = true;
        return fail(
            QStringLiteral("the records were made by a newer version (schema %1)").arg(*version),
            RecordsTrouble::Newer);
    }
    if (*version == 0) {
        // Records not yet made have no tables; tables there are another program's.
        const SqlResult<QStringList> tables = foreignTables();
        if (!tables) return failed(tables.error());
        if (!tables->isEmpty()) {
            return fail(QStringLiteral("tables %1, no tuning records; nothing is made in it")
                            .arg(tables->join(QStringLiteral(", "))),
                        RecordsTrouble::Foreign);
        }
    }
    if (const SqlResult<void> journal = setJournal(); !journal) return failed(journal.error());
    if (const SqlResult<void> migrated = migrate(); !migrated) return failed(migrated.error());
    if (check) {
        if (RecordsCheckResult whole = checkNow(RecordsCheck::Full); !whole) return whole;
    }
    if (const SqlResult<void> busy =
            execText(QSqlDatabase::database(m_connection, false),
                     QStringLiteral("PRAGMA busy_timeout=%1").arg(kBusyMs));
        !busy) {
        return failed(busy.error());
    }
    return {};
}

Result<void> TuningRecords::openServer(bool readOnly) {
    if (!QSqlDatabase::isDriverAvailable(kServerDriver)) {
        return Failure{driverMissing(RecordsBackend::PostgreSQL)};
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(kServerDriver, m_connection);
    db.setHostName(m_location.host);
    if (m_location.port > 0) db.setPort(m_location.port);
    db.setDatabaseName(m_location.database);
    db.setUserName(m_location.user);
    db.setConnectOptions(QString::fromLatin1(kServerOptions));
    if (!db.open()) {
        return Failure{
            QStringLiteral("%1: %2").arg(m_location.display(), db.lastError().text().simplified())};
    }
    // The server's notices ("already exists, skipping") are no one's business here.
    Result<void> ready = whyNot(execText(db, "SET client_min_messages = warning"));
    if (ready && readOnly) {
        ready = whyNot(execText(db, "SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
    }
    return ready;
}

RecordsCheckResult TuningRecords::checkNow(RecordsCheck how) const {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!q.exec(how == RecordsCheck::Full ? "PRAGMA integrity_check" : "PRAGMA quick_check") ||
        !q.next()) {
        return BasicFailure<RecordsFault>{{sqliteWhy(q.lastError()), troubleOf(q.lastError()), {}}};
    }
    const QString verdict = q.value(0).toString();
    if (verdict == QLatin1String("ok")) return {};
    return BasicFailure<RecordsFault>{
        {QStringLiteral("%1: %2").arg(how == RecordsCheck::Full ? QStringLiteral("integrity check")
                                                                : QStringLiteral("quick check"),
                                      verdict),
         RecordsTrouble::Damaged,
         {}}};
}

Result<void> TuningRecords::integrityOk() const {
    if (m_location.isServer()) return {};  // the server checks its own pages
    if (const RecordsCheckResult whole = checkNow(RecordsCheck::Full); !whole) {
        return Failure{whole.error().why};
    }
    return {};
}

RecordsCheckResult TuningRecords::checkFile(const QString& path, RecordsCheck how) {
    TuningRecords records;
    records.m_location = RecordsLocation::file(path);
    if (const SqlResult<void> opened = records.openFile(kBusyMs); !opened) {
        return BasicFailure<RecordsFault>{
            {opened.error().why, troubleOf(opened.error().cause), {}}};
    }
    return records.checkNow(how);
}

Result<QSqlDatabase> TuningRecords::beginRecord() {
    if (!isOpen()) return Failure{QStringLiteral("the records are not open")};
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction()) return Failure{db.lastError().text()};
    return db;
}

}  // namespace corvane
