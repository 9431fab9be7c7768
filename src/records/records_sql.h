#pragma once

// What the parts of the tuning records share: binding values, running
// statements and ending a record's transaction. Only the records' own
// sources include this.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <vector>

#include "records/result.h"
#include "records/tuning_records.h"

namespace corvane {

// Why a statement on the records failed: the reason to show, and the
// driver's error, whose code tells what became of the file (see troubleOf).
struct SqlFault {
    QString why;
    QSqlError cause;
};
template <>
struct ResultReason<SqlFault> {
    static std::string text(const SqlFault& fault) { return fault.why.toStdString(); }
};
template <typename T>
using SqlResult = BasicResult<T, SqlFault>;
using SqlFailure = BasicFailure<SqlFault>;

}  // namespace corvane

namespace corvane::records_sql {

// A null QString is bound as NULL; the records keep empty texts as ''.
QVariant text(const QString& s);
QVariant flag(std::optional<bool> b);
// A number that may be missing, bound as NULL then, and read back.
QVariant real(std::optional<double> v);
std::optional<double> realOf(const QVariant& v);
QString nowUtc();
// A record's own unique id, made where it is first stored.
QString newUid();

// Runs a prepared statement; a failure with the driver's reason.
Result<void> exec(QSqlQuery& q);
// Runs one statement given as text; a failure with the reason (and the start
// of the statement) and the driver's error.
SqlResult<void> execText(const QSqlDatabase& db, const QString& sql);
// The reason of a statement's failure alone, for a caller that tells no kinds.
template <typename T>
Result<T> whyNot(const SqlResult<T>& result) {
    if (result) {
        if constexpr (std::is_void_v<T>) {
            return {};
        } else {
            return *result;
        }
    }
    return Failure{result.error().why};
}
// SQLite's own words for a failure ("database is locked"), else the driver's.
QString sqliteWhy(const QSqlError& e);

// Why a statement failed, in its driver's words.
Failure Failed(const QSqlQuery& q);
// Every row of a query run, each made by `read`; a failure when the rows
// stop for an error rather than at their end.
template <typename Read>
auto ReadRows(QSqlQuery& q, Read read) -> Result<std::vector<decltype(read(q))>> {
    std::vector<decltype(read(q))> out;
    while (q.next()) out.push_back(read(q));
    if (q.lastError().isValid()) return Failed(q);
    return out;
}

// A record looked up where it must be there: the record, or a failure that
// says it is not (`missing`) as well as one that says why it could not be read.
template <typename T>
Result<T> Required(Result<std::optional<T>> found, const QString& missing) {
    if (!found) return found.failure();
    if (!*found) return Failure{missing};
    return std::move(**found);
}

// Binds `values` to the placeholders of a prepared statement, in order.
void BindAll(QSqlQuery& q, std::initializer_list<QVariant> values);
// Runs a record's "INSERT ... ON CONFLICT (uid) DO NOTHING RETURNING id" with
// `values` bound: the new row's number, or none when a record of that unique
// id is there already (see StoredBefore); rolled back with the reason when it
// fails.
Result<std::optional<qint64>> InsertNew(QSqlDatabase& db, const QString& sql,
                                        std::initializer_list<QVariant> values);

// Ends a record's transaction that a statement broke: rolled back, with the
// statement's reason (or the connection's, when the driver gave none).
Failure RollBack(QSqlDatabase& db, const QSqlQuery& q);
// Ends a record's transaction: its id once committed; rolled back with the
// reason when the commit fails.
Result<qint64> Commit(QSqlDatabase& db, qint64 id);
// A record whose unique id `table` holds already (a resend): nothing
// changes, its number is returned and the transaction ended.
Result<qint64> StoredBefore(QSqlDatabase& db, const char* table, const QString& uid);
// Keeps a set of targets once: stored when its hash is new, else left as
// it is. A set not recorded stores nothing. A failure rolls back the
// record's transaction.
Result<void> StoreTargetSet(QSqlDatabase& db, const TargetSet& set);
// A set's hash as a record's column holds it: NULL when none was recorded.
QVariant TargetSetKey(const TargetSet& set);

// A snapshot's columns, in the order readSnapshot() reads them.
inline constexpr const char* kSnapshotColumns =
    "SELECT id, taken_at, event, serial, machine_id, image, sha256, note, reply_checksum_ok,"
    " original, uid, bench, operator_name, verified FROM snapshots";
Snapshot readSnapshot(const QSqlQuery& q);
// The columns every list of snapshots starts with (id, taken_at, event,
// serial, machine_id) read into `s`.
void ReadSnapshotHead(const QSqlQuery& q, Snapshot& s);

}  // namespace corvane::records_sql
