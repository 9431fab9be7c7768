#include "records/records_sql.h"

namespace corvane {

using namespace records_sql;

namespace records_sql {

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

}  // namespace records_sql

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

}  // namespace corvane
