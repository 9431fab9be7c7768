/*
 * Stores auto-tunes with the result of each point and reads them back, and draws a typical slope
 * for a point from past results. A store runs in one transaction from beginRecord() to
 * finishRecord(): the target set, then the auto-tune's own row, then its points, which need that
 * row's id. Reading goes the other way in two steps, the auto-tune's row first and then a second
 * query for its points by id. The select list and the code that reads it are tied by column
 * position alone, so the two must change together.
 */
#include "records/records_sql.h"

#include <set>
#include <utility>

#include "records/median.h"

namespace corvane {

using namespace records_sql;

Result<qint64> TuningRecords::storeAutoTune(const AutoTuneRecord& run) {
    Result<QSqlDatabase> begun = beginRecord();
    if (!begun) return begun.failure();
    QSqlDatabase& db = *begun;
    const QString uid = run.uid.isEmpty() ? newUid() : run.uid;
    // An auto-tune sent on from other records names its snapshot before by
    // that snapshot's unique id: its number differs here (none when these
    // records do not hold it).
    const bool beforeByUid = !run.snapshotBeforeUid.isEmpty();
    // A unique id wins over a number, even when the record carries both. With neither, say an
    // empty unique id and a number of 0, a null typed as a 64-bit integer is bound, so the column
    // stays NULL rather than pointing at a snapshot 0.
    const QVariant before = beforeByUid           ? QVariant(run.snapshotBeforeUid)
                            : run.snapshotBefore > 0 ? QVariant(run.snapshotBefore)
                                                     : QVariant(QMetaType(QMetaType::LongLong));
    // The auto-tune's row keeps only the set's name and key; the content is looked up in
    // target_sets by that key when the auto-tune is read.
    if (const Result<void> set = StoreTargetSet(db, run.targets); !set) return set.failure();
    // On a unique id already stored, DO NOTHING makes RETURNING give no row, which arrives here as
    // an empty optional and not as a failure. Either form put in for %1 holds exactly one
    // placeholder, and it is the last, so `before` must stay last in the list.
    const Result<std::optional<qint64>> inserted = InsertNew(
        db,
        QStringLiteral(
            "INSERT INTO auto_tunes (uid, started_at, finished_at, serial, machine_id, instrument,"
            " profile, outcome, message, instrument_serial, calibration_due, calibration_note,"
            " targets_name, targets_sha256, snapshot_before)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %1)"
            " ON CONFLICT (uid) DO NOTHING RETURNING id")
            .arg(beforeByUid ? QLatin1String("(SELECT id FROM snapshots WHERE uid = ?)")
                             : QLatin1String("?")),
        {QVariant(uid), text(run.startedAt), text(run.finishedAt), text(run.serial),
         text(run.machineId), text(run.instrument), text(run.profile), text(run.outcome),
         text(run.message), text(run.instrumentSerial), text(run.calibrationDue),
         text(run.calibrationNote), text(run.targets.name), TargetSetKey(run.targets), before});
    if (!inserted) return inserted.failure();
    // Leaving here keeps the points from being inserted a second time under the auto-tune that is
    // already stored.
    if (!*inserted) return StoredBefore(db, "auto_tunes", uid);
    const qint64 id = **inserted;
    QSqlQuery row(db);
    row.prepare(
        "INSERT INTO auto_tune_results (auto_tune, position, group_code, point, frequency_mhz,"
        " unit, start_value, final_value, reading, target, lower_limit, upper_limit, verdict,"
        " steps, readings, aim, slope, intercept)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Counts from 0 in the order of run.rows; readAutoTuneRows() sorts by it, so the points come
    // back in the order they were given.
    int position = 0;
    for (const AutoTuneRow& r : run.rows) {
        BindAll(row, {QVariant(id), QVariant(position++), text(r.group), QVariant(r.point),
                      QVariant(r.frequencyMhz), text(r.unit), QVariant(r.startValue),
                      QVariant(r.finalValue), real(r.reading), QVariant(r.target),
                      QVariant(r.lower), QVariant(r.upper), text(r.verdict), QVariant(r.steps),
                      text(r.readings), real(r.aim), real(r.slope), real(r.intercept)});
        // One point that cannot be stored undoes the auto-tune's row and the points before it, so
        // no auto-tune is left with part of its results.
        if (!row.exec()) return RollBack(db, row);
    }
    return finishRecord(db, id, "auto-tune", uid);
}

namespace {

// Ends at the table name so that each caller can add its own WHERE and ORDER BY. The subqueries
// give NULL when the snapshot or target set is not in these records, and the auto-tune is still
// listed.
constexpr const char* kAutoTuneColumns =
    "SELECT id, started_at, finished_at, serial, machine_id, instrument, profile, outcome,"
    " message, snapshot_before, uid,"
    " (SELECT s.uid FROM snapshots s WHERE s.id = auto_tunes.snapshot_before),"
    " instrument_serial, calibration_due, calibration_note, targets_name, targets_sha256,"
    " (SELECT t.content FROM target_sets t WHERE t.sha256 = auto_tunes.targets_sha256),"
    " (SELECT s.bench FROM snapshots s WHERE s.id = auto_tunes.snapshot_before) FROM auto_tunes";

// The points of an auto-tune read into it.
Result<void> readAutoTuneRows(const QSqlDatabase& db, AutoTuneRecord& run) {
    QSqlQuery q(db);
    q.prepare(
        "SELECT group_code, point, frequency_mhz, unit, start_value, final_value, reading, target,"
        " lower_limit, upper_limit, verdict, steps, readings, aim, slope, intercept"
        " FROM auto_tune_results"
        " WHERE auto_tune = ? ORDER BY position");
    // The id must already be filled in, as readAutoTune() does. Points are appended to run.rows,
    // so the record must come with none.
    q.addBindValue(run.id);
    if (!q.exec()) return Failed(q);
    while (q.next()) {
        AutoTuneRow r;
        r.group = q.value(0).toString();
        r.point = q.value(1).toInt();
        r.frequencyMhz = q.value(2).toDouble();
        r.unit = q.value(3).toString();
        r.startValue = q.value(4).toInt();
        r.finalValue = q.value(5).toInt();
        r.reading = realOf(q.value(6));
        r.target = q.value(7).toDouble();
        r.lower = q.value(8).toDouble();
        r.upper = q.value(9).toDouble();
        r.verdict = q.value(10).toString();
        r.steps = q.value(11).toInt();
        r.readings = q.value(12).toString();
        r.aim = realOf(q.value(13));
        r.slope = realOf(q.value(14));
        r.intercept = realOf(q.value(15));
        run.rows.push_back(r);
    }
    // next() returns false both after the last row and on an error; without this check a broken
    // read would pass for a shorter list of points.
    if (q.lastError().isValid()) return Failed(q);
    return {};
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
    // A NULL column reads as 0, which storeAutoTune() takes as no snapshot and turns back into
    // NULL.
    run.snapshotBefore = q.value(9).toLongLong();
    run.uid = q.value(10).toString();
    run.snapshotBeforeUid = q.value(11).toString();
    run.instrumentSerial = q.value(12).toString();
    run.calibrationDue = q.value(13).toString();
    run.calibrationNote = q.value(14).toString();
    // Not in column order: name (15), content (17), then key (16).
    run.targets = {q.value(15).toString(), q.value(17).toString(), q.value(16).toString()};
    run.bench = q.value(18).toString();
    return run;
}

// The auto-tune whose `column` ("id", "uid") is `value`, with its points;
// none when there is none.
Result<std::optional<AutoTuneRecord>> oneAutoTune(const QSqlDatabase& db, const char* column,
                                                  const QVariant& value) {
    QSqlQuery q(db);
    // A column name cannot be bound as a value, so it goes into the SQL text itself; pass only
    // fixed names here, never outside input.
    q.prepare(QString::fromLatin1(kAutoTuneColumns) + QStringLiteral(" WHERE %1 = ?").arg(QLatin1String(column)));
    q.addBindValue(value);
    if (!q.exec()) return Failed(q);
    if (!q.next()) return std::optional<AutoTuneRecord>();
    AutoTuneRecord run = readAutoTune(q);
    // Releases the first statement before the points are queried on the same connection; `run`
    // already holds copies of its values.
    q.finish();
    if (const Result<void> rows = readAutoTuneRows(db, run); !rows) return rows.failure();
    return std::optional<AutoTuneRecord>(std::move(run));
}

}  // namespace

Result<std::vector<AutoTuneRecord>> TuningRecords::autoTunes(const QString& serial,
                                                             const QString& machineId) const {
    // The false keeps Qt from opening a closed connection by itself; the query then fails, and the
    // caller gets a failure instead of an empty list.
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    // Tests for null, not empty: two empty but non-null strings select the auto-tunes whose serial
    // number and machine identification are empty, not every one.
    if (serial.isNull() && machineId.isNull()) {
        q.prepare(QString(kAutoTuneColumns) + " ORDER BY id DESC");
    } else {
        q.prepare(QString(kAutoTuneColumns) +
                  " WHERE serial = ? AND machine_id = ? ORDER BY id DESC");
        q.addBindValue(text(serial));
        q.addBindValue(text(machineId));
    }
    if (!q.exec()) return Failed(q);
    Result<std::vector<AutoTuneRecord>> out = ReadRows(q, readAutoTune);
    if (!out) return out;
    // One more query per auto-tune, so a list of 50 takes 51; a failure at any of them gives up
    // the whole list.
    for (AutoTuneRecord& run : *out) {
        if (const Result<void> rows = readAutoTuneRows(db, run); !rows) return rows.failure();
    }
    return out;
}

Result<AutoTuneRecord> TuningRecords::autoTune(qint64 id) const {
    return Required(oneAutoTune(QSqlDatabase::database(m_connection, false), "id", id),
                    QStringLiteral("no auto-tune %1").arg(id));
}

Result<std::optional<AutoTuneRecord>> TuningRecords::autoTuneByUid(const QString& uid) const {
    return oneAutoTune(QSqlDatabase::database(m_connection, false), "uid", uid);
}

Result<std::optional<double>> TuningRecords::learnedSlope(const QString& group, int point,
                                                          int radios) const {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // Newest first; a radio tuned again counts once, with its latest slope.
    q.prepare(
        "SELECT r.slope, a.serial, a.machine_id FROM auto_tune_results r"
        " JOIN auto_tunes a ON a.id = r.auto_tune"
        " WHERE r.group_code = ? AND r.point = ? AND r.slope IS NOT NULL"
        " AND r.verdict IN ('pass', 'fail') ORDER BY r.auto_tune DESC LIMIT ?");
    q.addBindValue(text(group));
    q.addBindValue(point);
    // Repeated tunes of one radio use up rows, so four are fetched for each radio wanted: 3 radios
    // give a limit of 12. Zero or less still gives a valid limit of 4, though the loop below then
    // reads nothing.
    q.addBindValue(std::max(1, radios) * 4);
    if (!q.exec()) return Failed(q);
    std::set<std::pair<QString, QString>> seen;
    std::vector<double> slopes;
    // The size is tested first, so no row is read once enough radios are found. For 2 radios and
    // rows A 0.5, A 0.4, B 0.7, the second A is skipped and the median is taken of 0.5 and 0.7.
    while (static_cast<int>(slopes.size()) < radios && q.next()) {
        if (seen.insert({q.value(1).toString(), q.value(2).toString()}).second) {
            slopes.push_back(q.value(0).toDouble());
        }
    }
    if (q.lastError().isValid()) return Failed(q);
    return Median(std::move(slopes));
}

}  // namespace corvane
