#pragma once

#include <functional>
#include <string>

namespace corvane {

class RunTracker;
enum class RunEnd;

// Writes a line to the corvane.link category as each run of `runs` starts and
// ends: its command, the port `port` names at that moment and, at the end, how
// it ended with the frames sent and the bytes back. The link engine stays
// plain C++: it is followed here through the tracker's listeners.
void LogRuns(RunTracker& runs, std::function<std::string()> port);

// How a run ended, in the words of its log line: "answered", "no answer", ...
const char* RunEndName(RunEnd how);

}  // namespace corvane
