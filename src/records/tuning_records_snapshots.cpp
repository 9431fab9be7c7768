/*
 * Stores snapshots of radio images, keeps the row of the radio each was read from, and reads both
 * back as lists, pages or single records. Storing runs in one transaction: the snapshot goes in
 * under its uid, noteRadio makes or updates the radio's row, and finishRecord queues and commits.
 * The readers select columns in a fixed order and share row functions that take them by position,
 * so a select list and its reader must change together. Pages are keyed on the last row seen
 * instead of an offset, and the list walks leave the image out.
 */
#include "records/records_sql.h"

#include <QCryptographicHash>
#include <algorithm>
#include <limits>

namespace corvane {

using namespace records_sql;

namespace {

// Copies the bytes, so the result does not depend on the image's lifetime. The stored column and
// the hash are both made from this.
QByteArray imageBytes(const TuningImage& image) {
    return QByteArray(reinterpret_cast<const char*>(image.bytes().data()),
                      static_cast<qsizetype>(image.bytes().size()));
}

// The same three events stand as text in the query of radioSnapshots; a change to one belongs in
// the other.
bool fromRadio(SnapshotEvent e) {
    return e == SnapshotEvent::Read || e == SnapshotEvent::BeforeWrite ||
           e == SnapshotEvent::AfterWrite;
}

// The same columns with the image left out (NULL in its place), for lists
// that show many snapshots and need no image.
QString snapshotColumnsWithoutImage() {
    // NULL keeps the later columns at their positions, so readSnapshot serves both lists. It
    // relies on the exact text " image," in kSnapshotColumns; without a match the images would be
    // loaded after all.
    return QString::fromLatin1(kSnapshotColumns).replace(QLatin1String(" image,"), QLatin1String(" NULL,"));
}

// readRadio takes these columns by position.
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

// The radio of a snapshot read from it, stored as `id` at `at`: its row made
// when this is its first snapshot here (which becomes its original), else its
// identity brought up to the newest snapshot and its dates widened. Rolled
// back with the reason when a statement fails.
Result<void> noteRadio(QSqlDatabase& db, const RadioIdentity& who, const QString& at, qint64 id) {
    // Two benches seeing a new radio at once make one row between them.
    QSqlQuery add(db);
    // RETURNING gives a row when the insert took place and none on a conflict, which is how a
    // first sight is told from a later one.
    add.prepare(
        "INSERT INTO radios (serial, machine_id, model, frequency_range, software_version,"
        " software_date, first_seen, last_seen, original_snapshot)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"
        " ON CONFLICT (serial, machine_id) DO NOTHING RETURNING id");
    BindAll(add, {text(who.serial), text(who.machineId), text(who.model), text(who.frequencyRange),
                  text(who.softwareVersion), text(who.softwareDate), QVariant(at), QVariant(at),
                  QVariant(id)});
    if (!add.exec()) return RollBack(db, add);
    const bool first = add.next();
    // Ends the RETURNING statement before another one runs in this transaction.
    add.finish();
    QSqlQuery change(db);
    if (first) {
        // From here on the originals_stay trigger refuses to delete this snapshot.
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
        // Binds in the order of the placeholders: for each CASE the time to compare, then the
        // value to set. The last two pairs are the dates, where the value is the time itself. The
        // CASEs all compare with the row as it was before the update. With first_seen 09:00 and
        // last_seen 11:00, a snapshot of 10:00 changes nothing, one of 08:00 moves first_seen
        // alone, and one of 12:00 replaces the identity and last_seen. An equal time replaces the
        // identity too. The times are compared as text, so they must share one sortable form.
        for (const QString& value : {who.model, who.frequencyRange, who.softwareVersion,
                                     who.softwareDate, at, at}) {
            change.addBindValue(at);
            change.addBindValue(text(value));
        }
        change.addBindValue(text(who.serial));
        change.addBindValue(text(who.machineId));
    }
    if (!change.exec()) return RollBack(db, change);
    return {};
}

}  // namespace

namespace records_sql {

// Needs id, taken_at, event, serial and machine_id as the first five columns of the query. An
// event name that is not known reads as Read.
void ReadSnapshotHead(const QSqlQuery& q, Snapshot& s) {
    s.id = q.value(0).toLongLong();
    s.takenAt = q.value(1).toString();
    s.event = EventFromName(q.value(2).toString()).value_or(SnapshotEvent::Read);
    s.serial = q.value(3).toString();
    s.machineId = q.value(4).toString();
}

Snapshot readSnapshot(const QSqlQuery& q) {
    Snapshot s;
    ReadSnapshotHead(q, s);
    const QByteArray blob = q.value(5).toByteArray();
    // An image that was left out arrives as NULL, thus with size 0, and s.image stays as
    // constructed.
    if (blob.size() == static_cast<qsizetype>(TuningImage::kSize)) {
        s.image.setBytes(std::span(reinterpret_cast<const std::uint8_t*>(blob.constData()),
                                   TuningImage::kSize));
    }
    s.sha256 = q.value(6).toString();
    s.note = q.value(7).toString();
    // NULL leaves the optional unset, which keeps "not checked" apart from "checked and wrong";
    // verified below works the same way.
    if (!q.value(8).isNull()) s.replyChecksumOk = q.value(8).toInt() != 0;
    s.original = q.value(9).toInt() != 0;
    s.uid = q.value(10).toString();
    s.bench = q.value(11).toString();
    s.operatorName = q.value(12).toString();
    if (!q.value(13).isNull()) s.verified = q.value(13).toInt() != 0;
    return s;
}

}  // namespace records_sql

// Carries the uid and the time along, so that storing the copy elsewhere keeps both and a second
// sending meets the uid already there. The serial number, machine identification and hash are not
// copied, since store derives them from the image; the id and the original mark are settled by the
// records that receive it.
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

// Leaves uid, time, bench and operator empty, for the other store to fill in.
Result<qint64> TuningRecords::store(SnapshotEvent event, const TuningImage& image,
                                    const QString& note, std::optional<bool> replyChecksumOk) {
    NewSnapshot s;
    s.event = event;
    s.image = image;
    s.note = note;
    s.replyChecksumOk = replyChecksumOk;
    return store(s);
}

// Serves new snapshots and copies alike: a field the caller left empty gets a fresh uid, the
// present time or this bench's defaults, and a filled one is kept. The identity is read from the
// image itself, so the row cannot name a different radio than its bytes do.
Result<qint64> TuningRecords::store(const NewSnapshot& s) {
    Result<QSqlDatabase> begun = beginRecord();
    if (!begun) return begun.failure();
    QSqlDatabase& db = *begun;
    const RadioIdentity who = RadioIdentity::of(s.image);
    const QString uid = s.uid.isEmpty() ? newUid() : s.uid;
    const QString at = s.takenAt.isEmpty() ? nowUtc() : s.takenAt;

    const Result<std::optional<qint64>> inserted = InsertNew(
        db,
        "INSERT INTO snapshots (uid, taken_at, event, serial, machine_id, image, sha256, note,"
        " reply_checksum_ok, verified, bench, operator_name)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
        " ON CONFLICT (uid) DO NOTHING RETURNING id",
        {QVariant(uid), QVariant(at), QVariant(EventName(s.event)), text(who.serial),
         text(who.machineId), QVariant(imageBytes(s.image)), QVariant(ImageSha256(s.image)),
         text(s.note), flag(s.replyChecksumOk), flag(s.verified),
         text(s.bench.isEmpty() ? DefaultBench() : s.bench),
         text(s.operatorName.isEmpty() ? DefaultOperator() : s.operatorName)});
    if (!inserted) return inserted.failure();
    // No id means the uid was there already. Leaving here keeps a resend from touching the radio's
    // dates or being queued again.
    if (!*inserted) return StoredBefore(db, "snapshots", uid);
    const qint64 id = **inserted;
    // Must come before finishRecord, which commits: the snapshot, its radio row and the original
    // mark are kept together or not at all. Events such as opened or saved make no radio row.
    if (fromRadio(s.event)) {
        if (const Result<void> noted = noteRadio(db, who, at, id); !noted) return noted.failure();
    }
    return finishRecord(db, id, "snapshot", uid);
}

Result<std::vector<RadioRecord>> TuningRecords::radios() const {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec(QString::fromLatin1(kRadioColumns) + QStringLiteral(" ORDER BY last_seen DESC, id DESC"))) {
        return Failed(q);
    }
    return ReadRows(q, readRadio);
}

// Null `after` gives the first page; later pages pass the last radio of the page before. The pair
// compares by last_seen first, then id: after (10:00, 7) come id 6 at 10:00 and any radio last
// seen earlier, but not id 8 at 10:00. The ORDER BY must keep to the same two columns, or pages
// would skip or repeat radios.
Result<std::vector<RadioRecord>> TuningRecords::radioPage(const RadioRecord* after,
                                                          int limit) const {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    q.prepare(QString::fromLatin1(kRadioColumns) +
              (after ? QStringLiteral(" WHERE (last_seen, id) < (?, ?)") : QString()) +
              QStringLiteral(" ORDER BY last_seen DESC, id DESC LIMIT ?"));
    if (after) {
        q.addBindValue(text(after->lastSeen));
        q.addBindValue(after->id);
    }
    // A negative LIMIT means no limit in SQLite and is an error in PostgreSQL; 0 gives an empty
    // page on both.
    q.addBindValue(std::max(limit, 0));
    if (!q.exec()) return Failed(q);
    return ReadRows(q, readRadio);
}

Result<std::vector<Snapshot>> TuningRecords::snapshots(qint64 radioId) const {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // 0 asks for the snapshots of all radios. An id with no radio row makes the subquery empty, so
    // the list is empty and not a failure.
    if (radioId == 0) {
        q.prepare(QString(kSnapshotColumns) + " ORDER BY id DESC");
    } else {
        q.prepare(QString(kSnapshotColumns) +
                  " WHERE (serial, machine_id) = (SELECT serial, machine_id FROM radios"
                  " WHERE id = ?) ORDER BY id DESC");
        q.addBindValue(radioId);
    }
    if (!q.exec()) return Failed(q);
    return ReadRows(q, readSnapshot);
}

Result<std::vector<Snapshot>> TuningRecords::snapshotPage(qint64 radioId, qint64 below,
                                                          int limit) const {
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
    // `below` itself is left out: 50 gives 49 and down, so the caller passes the last id it got.
    // Zero or less starts at the newest.
    q.addBindValue(below > 0 ? below : std::numeric_limits<qint64>::max());
    // Bound once for each of the two subqueries, and between `below` and the limit, as the
    // placeholders stand.
    if (radioId != 0) {
        q.addBindValue(radioId);
        q.addBindValue(radioId);
    }
    q.addBindValue(std::max(limit, 0));
    if (!q.exec()) return Failed(q);
    return ReadRows(q, readSnapshot);
}

namespace {

// The snapshot whose `column` ("id", "uid") is `value`; none when there is none.
Result<std::optional<Snapshot>> oneSnapshot(const QSqlDatabase& db, const char* column,
                                            const QVariant& value) {
    QSqlQuery q(db);
    // The column name becomes part of the SQL text, as a name cannot be bound; callers here pass
    // fixed literals. Both columns are unique, so one row at most matches.
    q.prepare(QString::fromLatin1(kSnapshotColumns) +
              QStringLiteral(" WHERE %1 = ?").arg(QLatin1String(column)));
    q.addBindValue(value);
    if (!q.exec()) return Failed(q);
    if (!q.next()) return std::optional<Snapshot>();
    return std::optional<Snapshot>(readSnapshot(q));
}

}  // namespace

Result<Snapshot> TuningRecords::snapshot(qint64 id) const {
    // A missing snapshot is a failure here, whereas snapshotByUid hands back an empty optional.
    return Required(oneSnapshot(QSqlDatabase::database(m_connection, false), "id", id),
                    QStringLiteral("no snapshot %1").arg(id));
}

Result<std::optional<Snapshot>> TuningRecords::snapshotByUid(const QString& uid) const {
    return oneSnapshot(QSqlDatabase::database(m_connection, false), "uid", uid);
}

Result<void> TuningRecords::eachSnapshot(const std::function<bool(const Snapshot&)>& visit) const {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // One walk up the primary key, row by row: the driver keeps no result.
    // Only the columns a list shows: each one read costs its conversion.
    q.setForwardOnly(true);
    if (!q.exec("SELECT id, taken_at, event, serial, machine_id, sha256, original, bench,"
                " operator_name FROM snapshots ORDER BY id")) {
        return Failed(q);
    }
    // One object is refilled for each row, so a visitor must copy what it wants to keep. Fields
    // that are not selected, such as the image and note, hold their defaults.
    Snapshot s;
    while (q.next()) {
        ReadSnapshotHead(q, s);
        s.sha256 = q.value(5).toString();
        s.original = q.value(6).toInt() != 0;
        s.bench = q.value(7).toString();
        s.operatorName = q.value(8).toString();
        // A visitor that returns false ends the walk early, which counts as success.
        if (!visit(s)) return {};
    }
    // next() returns false at the end and on an error alike; the last error tells them apart. The
    // visitor may have seen rows by then.
    if (q.lastError().isValid()) return Failed(q);
    return {};
}

Result<std::vector<Snapshot>> TuningRecords::radioSnapshots() const {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    // Ordered by time and not by id alone, because a snapshot sent on later gets a higher id than
    // newer ones stored before it.
    if (!q.exec("SELECT id, taken_at, event, serial, machine_id, bench, operator_name, verified"
                " FROM snapshots WHERE event IN ('read','before-write','after-write')"
                " ORDER BY taken_at, id")) {
        return Failed(q);
    }
    return ReadRows(q, [](const QSqlQuery& row) {
        Snapshot s;
        ReadSnapshotHead(row, s);
        s.bench = row.value(5).toString();
        s.operatorName = row.value(6).toString();
        if (!row.value(7).isNull()) s.verified = row.value(7).toInt() != 0;
        return s;
    });
}

}  // namespace corvane
