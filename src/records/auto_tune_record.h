#pragma once

#include <QString>
#include <optional>
#include <vector>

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
};

// One auto-tune: which radio, which instrument, how it ended, and its points.
struct AutoTuneRecord {
    qint64 id = 0;
    QString startedAt;   // UTC, ISO 8601
    QString finishedAt;
    QString serial;
    QString machineId;
    QString instrument;  // the instrument's identity
    QString profile;     // the instrument profile's name
    QString outcome;     // "completed", "stopped", "failed"
    QString message;     // what ended it, when it did not complete
    QString uid;  // made where it ran; the same in every database (empty: a new one when stored)
    qint64 snapshotBefore = 0;  // the snapshot taken before its first change; 0: none
    QString snapshotBeforeUid;  // that snapshot's unique id, as read from records
    QString bench;  // read from records: the bench of that snapshot (empty: none)
    std::vector<AutoTuneRow> rows;
};

// The results as CSV (RFC 4180, a header line, one line per point, CR LF),
// each line naming the radio, the instrument and the time, so that a
// spreadsheet of many radios stays readable.
QString AutoTuneCsv(const AutoTuneRecord& run);

}  // namespace corvane
