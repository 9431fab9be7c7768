#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "records/target_set.h"

namespace corvane {

// One point of an auto-tune as the records keep it.
struct AutoTuneRow {
    QString group;  // catalogue group code: "GGL"
    int point = 0;  // 0..6
    double frequencyMhz = 0.0;
    QString unit;   // "W", "Hz", "kHz"
    int startValue = 0;
    int finalValue = 0;
    std::optional<double> reading;  // at the final value
    double target = 0.0;
    double lower = 0.0;
    double upper = 0.0;
    QString verdict;  // "pass", "fail", "stopped", "error"
    int steps = 0;
    QString readings;  // every reading: "2600:4.41 2560:4.33 ..."
    // The aim band's half-width; none in points stored before it was kept.
    std::optional<double> aim = std::nullopt;
    // The line through the readings, reading = slope * value + intercept;
    // none when they share one value (or in points stored before).
    std::optional<double> slope = std::nullopt;
    std::optional<double> intercept = std::nullopt;
    // The final reading less the target; none without a final reading.
    std::optional<double> offTarget() const {
        return reading ? std::optional<double>(*reading - target) : std::nullopt;
    }
};

// One auto-tune: which radio, which instrument, how it ended, and its points.
struct AutoTuneRecord {
    qint64 id = 0;
    QString startedAt;   // UTC, ISO 8601
    QString finishedAt;
    QString serial;
    QString machineId;
    QString instrument;  // the instrument's identity: its answer to the profile's identity query
    QString profile;     // the instrument profile's name
    QString instrumentSerial;  // as the profile gives it; empty: not given
    QString calibrationDue;    // the profile's due date, YYYY-MM-DD; empty: not given
    // Why an instrument past its due date was used; empty when it was not past due.
    QString calibrationNote;
    TargetSet targets;  // the targets and limits that judged its points
    QString outcome;     // "completed", "stopped", "failed"
    QString message;     // what ended it, when it did not complete
    QString uid;  // made where it ran; the same in every database (empty: a new one when stored)
    qint64 snapshotBefore = 0;  // the snapshot taken before its first change; 0: none
    QString snapshotBeforeUid;  // that snapshot's unique id, as read from records
    QString bench;  // read from records: the bench of that snapshot (empty: none)
    std::vector<AutoTuneRow> rows;
};

// A reading's distance from its target as the window and the report show it:
// signed ("+0.012 W", "-3.0 Hz"), with the reading's decimals and unit.
QString OffTargetText(double offTarget, int decimals, const QString& unit);

// The results as CSV (RFC 4180, a header line, one line per point, CR LF),
// each line naming the radio, the instrument and the time, so that a
// spreadsheet of many radios stays readable.
QString AutoTuneCsv(const AutoTuneRecord& run);

}  // namespace corvane
