#include "records/station_run.h"

namespace corvane {

QString StationOutcomeName(StationOutcome outcome) {
    switch (outcome) {
    case StationOutcome::Passed: return QStringLiteral("passed");
    case StationOutcome::Failed: return QStringLiteral("failed");
    case StationOutcome::Skipped: return QStringLiteral("skipped");
    }
    return {};
}

std::optional<StationOutcome> StationOutcomeFromName(const QString& name) {
    for (const auto o : {StationOutcome::Passed, StationOutcome::Failed, StationOutcome::Skipped}) {
        if (StationOutcomeName(o) == name) return o;
    }
    return std::nullopt;
}

}  // namespace corvane
