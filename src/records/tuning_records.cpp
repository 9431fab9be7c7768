#include "records/tuning_records.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>

namespace corvane {

namespace {

constexpr const char* kDriver = "QSQLITE";

std::atomic<int> g_connections{0};

QString latin1Text(const TuningImage& image, std::size_t offset, std::size_t length) {
    const std::string raw = image.textField(offset, length);
    QString text;
    for (char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        text += (b >= 0x20 && b != 0x7F) ? QChar(b) : QChar(u'?');
    }
    return text.trimmed();
}

// SQLite takes a null QString as NULL; the records keep empty texts as ''.
QVariant text(const QString& s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

QString nowUtc() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

QByteArray imageBytes(const TuningImage& image) {
    return QByteArray(reinterpret_cast<const char*>(image.bytes().data()),
                      static_cast<qsizetype>(image.bytes().size()));
}

bool fromRadio(SnapshotEvent e) {
    return e == SnapshotEvent::Read || e == SnapshotEvent::BeforeWrite ||
           e == SnapshotEvent::AfterWrite;
}

// Runs a statement; false with the driver's reason in `error`.
bool exec(QSqlQuery& q, QString& error) {
    if (q.exec()) return true;
    error = q.lastError().text();
    return false;
}

bool execText(const QSqlDatabase& db, const QString& sql, QString& error) {
    QSqlQuery q(db);
    if (q.exec(sql)) return true;
    error = q.lastError().text() + " (" + sql.left(60) + ")";
    return false;
}

// The statements that make each schema version from the one before.
const QStringList& schemaSteps(int version) {
    static const QStringList v1{
        "CREATE TABLE snapshots ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " taken_at TEXT NOT NULL,"
        " event TEXT NOT NULL CHECK (event IN ('read','before-write','after-write','opened',"
        "'saved','closed')),"
        " serial TEXT NOT NULL,"
        " machine_id TEXT NOT NULL,"
        " image BLOB NOT NULL CHECK (length(image) = 209),"
        " sha256 TEXT NOT NULL,"
        " note TEXT NOT NULL DEFAULT '')",
        "CREATE INDEX snapshots_by_radio ON snapshots (serial, machine_id, id)",
    };
    static const QStringList v2{
        "ALTER TABLE snapshots ADD COLUMN reply_checksum_ok INTEGER",
        "ALTER TABLE snapshots ADD COLUMN original INTEGER NOT NULL DEFAULT 0",
        "CREATE TABLE radios ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " serial TEXT NOT NULL,"
        " machine_id TEXT NOT NULL,"
        " model TEXT NOT NULL DEFAULT '',"
        " frequency_range TEXT NOT NULL DEFAULT '',"
        " software_version TEXT NOT NULL DEFAULT '',"
        " software_date TEXT NOT NULL DEFAULT '',"
        " first_seen TEXT NOT NULL,"
        " last_seen TEXT NOT NULL,"
        " original_snapshot INTEGER NOT NULL REFERENCES snapshots (id),"
        " UNIQUE (serial, machine_id))",
        // Radios already in the records from before: their first read is their original.
        "INSERT INTO radios (serial, machine_id, first_seen, last_seen, original_snapshot)"
        " SELECT serial, machine_id, min(taken_at), max(taken_at), min(id) FROM snapshots"
        " WHERE event IN ('read','before-write','after-write') GROUP BY serial, machine_id",
        "UPDATE snapshots SET original = 1 WHERE id IN (SELECT original_snapshot FROM radios)",
        // The program never deletes an original.
        "CREATE TRIGGER originals_stay BEFORE DELETE ON snapshots WHEN old.original = 1"
        " BEGIN SELECT RAISE(ABORT, 'an original snapshot is kept'); END",
    };
    static const QStringList none;
    switch (version) {
        case 1:
            return v1;
        case 2:
            return v2;
        default:
            return none;
    }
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
    return s;
}

constexpr const char* kSnapshotColumns =
    "SELECT id, taken_at, event, serial, machine_id, image, sha256, note, reply_checksum_ok,"
    " original FROM snapshots";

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
    }
    return "read";
}

std::optional<SnapshotEvent> EventFromName(const QString& name) {
    for (SnapshotEvent e : {SnapshotEvent::Read, SnapshotEvent::BeforeWrite,
                            SnapshotEvent::AfterWrite, SnapshotEvent::Opened,
                            SnapshotEvent::Saved, SnapshotEvent::Closed}) {
        if (EventName(e) == name) return e;
    }
    return std::nullopt;
}

RadioIdentity RadioIdentity::of(const TuningImage& image) {
    RadioIdentity id;
    id.serial = latin1Text(image, kInfoFields[0].offset, kInfoFields[0].length);
    id.model = latin1Text(image, kInfoFields[1].offset, kInfoFields[1].length);
    id.machineId = latin1Text(image, kInfoFields[2].offset, kInfoFields[2].length);
    id.frequencyRange = latin1Text(image, kInfoFields[3].offset, kInfoFields[3].length);
    id.softwareVersion = latin1Text(image, kInfoFields[4].offset, kInfoFields[4].length);
    id.softwareDate = latin1Text(image, kInfoFields[5].offset, kInfoFields[5].length);
    return id;
}

QString ImageSha256(const TuningImage& image) {
    return QString::fromLatin1(
        QCryptographicHash::hash(imageBytes(image), QCryptographicHash::Sha256).toHex());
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
}

bool TuningRecords::open(const QString& path, QString& error, QString& notice) {
    close();
    m_path = path;
    if (!QSqlDatabase::isDriverAvailable(kDriver)) {
        error = QStringLiteral(
            "the SQLite driver of Qt is missing (Debian package libqt6sql6-sqlite)");
        return false;
    }
    if (path.isEmpty()) {
        error = QStringLiteral("there is no folder for the records (no home folder)");
        return false;
    }
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        error = QStringLiteral("cannot make the folder %1").arg(info.absolutePath());
        return false;
    }
    const bool existed = info.exists();
    QString why;
    m_newerSchema = false;
    if (openFile(why) && migrate(why) && integrityOk(why)) return true;
    if (!existed || m_newerSchema) {
        // A newer program's records are left as they are, not taken for damage.
        error = why;
        close();
        return false;
    }
    // Keep the damaged file for whoever can rescue it, and go on with a fresh one.
    close();
    const QString aside =
        path + QStringLiteral(".damaged-") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFile::rename(path, aside)) {
        error = QStringLiteral("%1 is damaged (%2) and cannot be moved aside").arg(path, why);
        return false;
    }
    for (const char* extra : {"-wal", "-shm"}) {
        if (QFile::exists(path + extra)) QFile::rename(path + extra, aside + extra);
    }
    notice = aside;
    if (openFile(error) && migrate(error) && integrityOk(error)) return true;
    close();
    return false;
}

bool TuningRecords::openReadOnly(const QString& path, QString& error) {
    close();
    m_path = path;
    if (!QSqlDatabase::isDriverAvailable(kDriver)) {
        error = QStringLiteral(
            "the SQLite driver of Qt is missing (Debian package libqt6sql6-sqlite)");
        return false;
    }
    if (!QFileInfo(path).isFile()) {
        error = QStringLiteral("%1: no records there").arg(path);
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, m_connection);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    QSqlQuery q(db);
    if (!db.open() || !q.exec("PRAGMA user_version") || !q.next()) {
        error = QStringLiteral("%1: not readable as records (%2)")
                    .arg(path, q.lastError().text().isEmpty() ? db.lastError().text()
                                                             : q.lastError().text());
        close();
        return false;
    }
    const int version = q.value(0).toInt();
    q.finish();
    if (version != kSchemaVersion) {
        error = QStringLiteral("%1: records of schema %2, this program reads schema %3 (open them "
                               "once in Corvane Tune to bring them up to date)")
                    .arg(path)
                    .arg(version)
                    .arg(kSchemaVersion);
        close();
        return false;
    }
    return true;
}

bool TuningRecords::openFile(QString& error) {
    QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, m_connection);
    db.setDatabaseName(m_path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        error = db.lastError().text();
        return false;
    }
    // A record is kept once its transaction is committed, even if the program
    // is killed the moment after.
    return execText(db, "PRAGMA journal_mode=WAL", error) &&
           execText(db, "PRAGMA synchronous=FULL", error) &&
           execText(db, "PRAGMA foreign_keys=ON", error);
}

bool TuningRecords::migrate(QString& error) {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    if (!q.exec("PRAGMA user_version") || !q.next()) {
        error = q.lastError().text();
        return false;
    }
    const int version = q.value(0).toInt();
    q.finish();
    if (version > kSchemaVersion) {
        m_newerSchema = true;
        error = QStringLiteral("the records were made by a newer version (schema %1)").arg(version);
        return false;
    }
    for (int v = version + 1; v <= kSchemaVersion; ++v) {
        if (!db.transaction()) {
            error = db.lastError().text();
            return false;
        }
        for (const QString& sql : schemaSteps(v)) {
            if (!execText(db, sql, error)) {
                db.rollback();
                return false;
            }
        }
        if (!execText(db, QStringLiteral("PRAGMA user_version=%1").arg(v), error) || !db.commit()) {
            if (error.isEmpty()) error = db.lastError().text();
            db.rollback();
            return false;
        }
    }
    return true;
}

bool TuningRecords::integrityOk(QString& error) const {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec("PRAGMA integrity_check") || !q.next()) {
        error = q.lastError().text();
        return false;
    }
    const QString verdict = q.value(0).toString();
    if (verdict == QLatin1String("ok")) return true;
    error = QStringLiteral("integrity check: %1").arg(verdict);
    return false;
}

std::optional<qint64> TuningRecords::store(SnapshotEvent event, const TuningImage& image,
                                           const QString& note,
                                           std::optional<bool> replyChecksumOk, QString& error) {
    if (!isOpen()) {
        error = QStringLiteral("the records are not open");
        return std::nullopt;
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const RadioIdentity who = RadioIdentity::of(image);
    const QString at = nowUtc();
    if (!db.transaction()) {
        error = db.lastError().text();
        return std::nullopt;
    }
    const auto fail = [&](const QSqlQuery& q) {
        error = q.lastError().text();
        if (error.trimmed().isEmpty()) error = db.lastError().text();
        db.rollback();
        return std::nullopt;
    };

    QSqlQuery insert(db);
    insert.prepare(
        "INSERT INTO snapshots (taken_at, event, serial, machine_id, image, sha256, note,"
        " reply_checksum_ok) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    insert.addBindValue(at);
    insert.addBindValue(EventName(event));
    insert.addBindValue(text(who.serial));
    insert.addBindValue(text(who.machineId));
    insert.addBindValue(imageBytes(image));
    insert.addBindValue(ImageSha256(image));
    insert.addBindValue(text(note));
    insert.addBindValue(replyChecksumOk ? QVariant(*replyChecksumOk ? 1 : 0) : QVariant());
    if (!insert.exec()) return fail(insert);
    const qint64 id = insert.lastInsertId().toLongLong();

    if (fromRadio(event)) {
        QSqlQuery find(db);
        find.prepare("SELECT id FROM radios WHERE serial = ? AND machine_id = ?");
        find.addBindValue(text(who.serial));
        find.addBindValue(text(who.machineId));
        if (!find.exec()) return fail(find);
        QSqlQuery change(db);
        if (find.next()) {
            const qint64 radio = find.value(0).toLongLong();
            find.finish();
            change.prepare(
                "UPDATE radios SET last_seen = ?, model = ?, frequency_range = ?,"
                " software_version = ?, software_date = ? WHERE id = ?");
            change.addBindValue(at);
            change.addBindValue(text(who.model));
            change.addBindValue(text(who.frequencyRange));
            change.addBindValue(text(who.softwareVersion));
            change.addBindValue(text(who.softwareDate));
            change.addBindValue(radio);
            if (!change.exec()) return fail(change);
        } else {
            find.finish();
            change.prepare(
                "INSERT INTO radios (serial, machine_id, model, frequency_range,"
                " software_version, software_date, first_seen, last_seen, original_snapshot)"
                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
            for (const QVariant& v :
                 {text(who.serial), text(who.machineId), text(who.model),
                  text(who.frequencyRange), text(who.softwareVersion), text(who.softwareDate),
                  QVariant(at), QVariant(at), QVariant(id)}) {
                change.addBindValue(v);
            }
            if (!change.exec()) return fail(change);
            QSqlQuery mark(db);
            mark.prepare("UPDATE snapshots SET original = 1 WHERE id = ?");
            mark.addBindValue(id);
            if (!mark.exec()) return fail(mark);
        }
    }
    if (!db.commit()) {
        error = db.lastError().text();
        db.rollback();
        return std::nullopt;
    }
    return id;
}

std::vector<RadioRecord> TuningRecords::radios(QString& error) const {
    std::vector<RadioRecord> out;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec("SELECT id, serial, machine_id, model, frequency_range, software_version,"
                " software_date, first_seen, last_seen, original_snapshot FROM radios"
                " ORDER BY last_seen DESC, id DESC")) {
        error = q.lastError().text();
        return out;
    }
    while (q.next()) {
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
        out.push_back(r);
    }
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

}  // namespace corvane
