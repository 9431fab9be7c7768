#pragma once

// What the parts of the tuning records share: binding values, running
// statements and ending a record's transaction. Only the records' own
// sources include this.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <optional>

#include "records/tuning_records.h"

namespace corvane::records_sql {

// A null QString is bound as NULL; the records keep empty texts as ''.
QVariant text(const QString& s);
QVariant flag(std::optional<bool> b);
QString nowUtc();
// A record's own unique id, made where it is first stored.
QString newUid();

// Runs a prepared statement; false with the driver's reason in `error`.
bool exec(QSqlQuery& q, QString& error);
// Runs one statement given as text; false with the reason (and the start of
// the statement) in `error` and the driver's error in `failure`.
bool execText(const QSqlDatabase& db, const QString& sql, QString& error,
              QSqlError* failure = nullptr);
// SQLite's own words for a failure ("database is locked"), else the driver's.
QString sqliteWhy(const QSqlError& e);

// Ends a record's transaction that a statement broke: rolled back, with the
// statement's reason (or the connection's, when the driver gave none) in `error`.
std::nullopt_t RollBack(QSqlDatabase& db, const QSqlQuery& q, QString& error);
// Ends a record's transaction: its id once committed; nothing, rolled back
// with the reason in `error`, when the commit fails.
std::optional<qint64> Commit(QSqlDatabase& db, qint64 id, QString& error);
// A record whose unique id `table` holds already (a resend): nothing
// changes, its number is returned and the transaction ended.
std::optional<qint64> StoredBefore(QSqlDatabase& db, const char* table, const QString& uid,
                                   QString& error);
// Queues a record of one kind ("snapshot", "auto-tune", "run") in its own
// transaction to be sent on to the shared server; false, rolled back with the
// reason in `error`, when it cannot be.
bool Enqueue(QSqlDatabase& db, const char* kind, const QString& uid, QString& error);

// A snapshot's columns, in the order readSnapshot() reads them.
inline constexpr const char* kSnapshotColumns =
    "SELECT id, taken_at, event, serial, machine_id, image, sha256, note, reply_checksum_ok,"
    " original, uid, bench, operator_name, verified FROM snapshots";
Snapshot readSnapshot(const QSqlQuery& q);

}  // namespace corvane::records_sql
