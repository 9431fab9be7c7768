/*
 * Registers two listeners on a run tracker that turn its tallies into info lines. Both hold their
 * own copy of `port` and call it while writing a line, so whatever it captures must stay alive as
 * long as the tracker can report runs.
 */
#include "platform/link_log.h"

#include "link/frame_text.h"
#include "link/frames.h"
#include "link/run_tracker.h"
#include "platform/log_categories.h"

namespace corvane {

namespace {

// The command of a run in words: "read", "write", "TuneGGL"; its number when
// no request has it.
std::string CommandName(const RunTally& run) {
    if (const auto layout = FindFrameLayout(run.commandKind, run.direction)) return FrameCommandName(*layout);
    return "command " + std::to_string(static_cast<int>(run.commandKind));
}

}  // namespace

const char* RunEndName(RunEnd how) {
    switch (how) {
        case RunEnd::Answered: return "answered";
        case RunEnd::InvalidAnswer: return "invalid answer";
        case RunEnd::NoAnswer: return "no answer";
        case RunEnd::NotSent: return "not sent";
        case RunEnd::Replaced: return "replaced";
        case RunEnd::OpenFailed: return "port not opened";
    }
    return "unknown";
}

void LogRuns(RunTracker& runs, std::function<std::string()> port) {
    // While the category's info level is off, qCInfo does not evaluate its arguments, so neither
    // port() nor CommandName runs.
    runs.addStartListener([port](const RunTally& run) {
        qCInfo(lcLink, "run started: %s on port %s", CommandName(run).c_str(), port().c_str());
    });
    runs.addEndListener([port](const RunTally& run, RunEnd how) {
        qCInfo(lcLink, "run ended: %s on port %s: %s (%d frames sent, %zu bytes back)",
               CommandName(run).c_str(), port().c_str(), RunEndName(how), run.framesSent,
               run.bytesBack);
    });
}

}  // namespace corvane
