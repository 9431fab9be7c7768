#pragma once

// Auto-tunes stored as a bench stores them: the snapshot taken before (it
// names the bench), then the auto-tune with one point of High Power (GGL),
// target 4 W within 3.8..4.2 W.

#include <QString>

#include "records/tuning_records.h"

namespace corvane::testtune {

struct Tune {
    QString at;  // UTC, ISO 8601 with milliseconds
    QString serial;
    QString bench;
    QString instrument = QStringLiteral("Virtual Test Set");
    double reading = 4.0;
    QString verdict = QStringLiteral("pass");
    int steps = 2;
    int finalValue = 2600;
};

inline bool store(TuningRecords& records, const Tune& t) {
    NewSnapshot before;
    before.event = SnapshotEvent::BeforeAutoTune;
    before.bench = t.bench;
    before.takenAt = t.at;
    const Result<qint64> id = records.store(before);
    if (!id) return false;
    AutoTuneRecord run;
    run.startedAt = t.at;
    run.finishedAt = t.at;
    run.serial = t.serial;
    run.machineId = QStringLiteral("M1");
    run.instrument = t.instrument;
    run.profile = QStringLiteral("bench");
    run.outcome = QStringLiteral("completed");
    run.snapshotBefore = *id;
    AutoTuneRow row;
    row.group = QStringLiteral("GGL");
    row.unit = QStringLiteral("W");
    row.reading = t.reading;
    row.target = 4.0;
    row.lower = 3.8;
    row.upper = 4.2;
    row.verdict = t.verdict;
    row.steps = t.steps;
    row.finalValue = t.finalValue;
    run.rows.push_back(row);
    return records.storeAutoTune(run).ok();
}

}  // namespace corvane::testtune
