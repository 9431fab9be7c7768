#pragma once

#include <QString>
#include <optional>

#include "records/target_set.h"

namespace corvane {

// How one radio's pass through the station's sequence ended.
enum class StationOutcome {
    Passed,   // every step done
    Failed,   // a step failed and the operator went on to the next radio
    Skipped,  // the operator skipped the radio before its sequence was done
};

// The text stored for an outcome ("passed") and back.
QString StationOutcomeName(StationOutcome outcome);
std::optional<StationOutcome> StationOutcomeFromName(const QString& name);

// One radio's pass through the station's sequence, as the records keep it.
// Left empty, the bench, the operator and the unique id are this computer's,
// this login's and a new one; a run sent on from another database keeps them.
struct StationRun {
    qint64 id = 0;  // the number in these records
    QString uid;
    QString serial;     // as scanned
    QString machineId;  // as read from the radio; empty when it was not read
    QString bench;
    QString operatorName;
    QString startedAt;  // UTC, ISO 8601 with milliseconds
    QString endedAt;
    StationOutcome outcome = StationOutcome::Passed;
    QString failedStep;  // "read", "auto-tune", "write", "report"; empty when passed
    QString reason;      // what the failed step said
    TargetSet targets;   // the set its auto-tune was judged by; none when it had none
    int slot = 1;        // the station's cable slot, numbered from 1
    QString port;        // that slot's COM port as the port map names it; empty when not known
};

}  // namespace corvane
