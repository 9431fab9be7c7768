/*
 * Stores station runs in the station_runs table and reads them back. Storing goes in a fixed
 * order: beginRecord, the target set, the run's row, then finishRecord; a failure on the way is
 * returned at once. A run's row keeps only the name and hash of its targets, so both readers fetch
 * the text through one shared select and build their runs with readRun.
 */
#include "records/records_sql.h"

namespace corvane {

using namespace records_sql;

namespace {

// readRun takes these columns by position, so both must change together. The targets' text comes
// from a subquery, not a join: a run whose hash matches no target set is still listed, with an
// empty text.
constexpr const char* kRunColumns =
    "SELECT id, uid, serial, machine_id, bench, operator_name, started_at, ended_at, outcome,"
    " failed_step, reason, targets_name, targets_sha256,"
    " (SELECT t.content FROM target_sets t WHERE t.sha256 = station_runs.targets_sha256), slot, port"
    " FROM station_runs";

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
    // A name that matches no outcome reads as Failed, so an unknown value can't pass for a
    // success.
    r.outcome = StationOutcomeFromName(q.value(8).toString()).value_or(StationOutcome::Failed);
    r.failedStep = q.value(9).toString();
    r.reason = q.value(10).toString();
    r.targets = {q.value(11).toString(), q.value(13).toString(), q.value(12).toString()};
    r.slot = q.value(14).toInt();
    r.port = q.value(15).toString();
    return r;
}

}  // namespace

Result<qint64> TuningRecords::storeRun(const StationRun& run) {
    Result<QSqlDatabase> begun = beginRecord();
    if (!begun) return begun.failure();
    QSqlDatabase& db = *begun;
    // A caller's own uid is kept, so storing the same run twice meets the conflict clause below
    // and adds no second row.
    const QString uid = run.uid.isEmpty() ? newUid() : run.uid;
    const QString now = nowUtc();
    if (const Result<void> set = StoreTargetSet(db, run.targets); !set) return set.failure();
    const Result<std::optional<qint64>> inserted = InsertNew(
        db,
        "INSERT INTO station_runs (uid, serial, machine_id, bench, operator_name, started_at,"
        " ended_at, outcome, failed_step, reason, targets_name, targets_sha256, slot, port)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
        " ON CONFLICT (uid) DO NOTHING RETURNING id",
        {QVariant(uid), text(run.serial), text(run.machineId),
         text(run.bench.isEmpty() ? DefaultBench() : run.bench),
         text(run.operatorName.isEmpty() ? DefaultOperator() : run.operatorName),
         QVariant(run.startedAt.isEmpty() ? now : run.startedAt),
         QVariant(run.endedAt.isEmpty() ? now : run.endedAt),
         QVariant(StationOutcomeName(run.outcome)), text(run.failedStep), text(run.reason),
         text(run.targets.name), TargetSetKey(run.targets), QVariant(run.slot), text(run.port)});
    if (!inserted) return inserted.failure();
    // No id and no failure means that the uid was already there: the insert was skipped and
    // returned no row.
    if (!*inserted) return StoredBefore(db, "station_runs", uid);
    const qint64 id = **inserted;
    return finishRecord(db, id, "run", uid);
}

Result<std::vector<StationRun>> TuningRecords::runs() const {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!q.exec(QString::fromLatin1(kRunColumns) + " ORDER BY started_at, id")) return Failed(q);
    return ReadRows(q, readRun);
}

Result<std::optional<StationRun>> TuningRecords::runByUid(const QString& uid) const {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QString::fromLatin1(kRunColumns) + " WHERE uid = ?");
    q.addBindValue(uid);
    if (!q.exec()) return Failed(q);
    // A uid that isn't found is a successful result holding nothing, distinct from a failed query.
    if (!q.next()) return std::optional<StationRun>();
    return std::optional<StationRun>(readRun(q));
}

}  // namespace corvane
