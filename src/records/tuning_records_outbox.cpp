/*
 * Keeps the outbox, the table of records waiting for the shared server. A record's store ends in
 * finishRecord, which queues the record's uid when this bench queues and then commits. The queued
 * lists then give the uids by kind, and dequeue drops one.
 */
#include "records/records_sql.h"

namespace corvane {

using namespace records_sql;

// Expects the caller's transaction to be open still: the outbox row and the record commit
// together, so neither is kept without the other.
Result<qint64> TuningRecords::finishRecord(QSqlDatabase& db, qint64 id, const char* kind,
                                           const QString& uid) {
    if (m_queueForServer) {
        QSqlQuery queue(db);
        // A uid already waiting keeps its first kind and queued_at, and so its place.
        queue.prepare(
            "INSERT INTO outbox (uid, kind, queued_at) VALUES (?, ?, ?)"
            " ON CONFLICT (uid) DO NOTHING");
        queue.addBindValue(uid);
        queue.addBindValue(QString::fromLatin1(kind));
        queue.addBindValue(nowUtc());
        if (!queue.exec()) return RollBack(db, queue);
    }
    return Commit(db, id);
}

Result<std::vector<QString>> TuningRecords::queued() const { return queuedOf("snapshot"); }

Result<std::vector<QString>> TuningRecords::queuedRuns() const { return queuedOf("run"); }

Result<std::vector<QString>> TuningRecords::queuedAutoTunes() const {
    return queuedOf("auto-tune");
}

Result<std::vector<QString>> TuningRecords::queuedOf(const char* kind) const {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // The uid settles the order of entries queued at the same time.
    q.prepare("SELECT uid FROM outbox WHERE kind = ? ORDER BY queued_at, uid");
    q.addBindValue(QString::fromLatin1(kind));
    if (!q.exec()) return Failed(q);
    return ReadRows(q, [](const QSqlQuery& row) { return row.value(0).toString(); });
}

Result<int> TuningRecords::queuedCount() const {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec("SELECT count(*) FROM outbox") || !q.next()) return Failed(q);
    return q.value(0).toInt();
}

// A uid that is not queued deletes no row and still succeeds.
Result<void> TuningRecords::dequeue(const QString& uid) {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare("DELETE FROM outbox WHERE uid = ?");
    q.addBindValue(uid);
    if (!q.exec()) return Failed(q);
    return {};
}

}  // namespace corvane
