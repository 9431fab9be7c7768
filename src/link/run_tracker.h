#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "link/link_engine.h"
#include "link/traffic_recorder.h"

namespace corvane {

// What one run of the link has seen so far: its command, the frames it sent,
// the bytes that came back (read or thrown away unread) and how many of them
// were valid replies, read in time or too late.
struct RunTally {
    bool active = false;  // from the run's first open to its close
    CommandKind commandKind = kind::None;
    std::uint8_t direction = 0;
    int framesSent = 0;
    std::size_t bytesBack = 0;
    int validReplies = 0;
    int lateReplies = 0;  // valid replies thrown away unread: they came after the wait
};

// How a run ended, as its line saw it.
enum class RunEnd {
    Answered,       // a valid reply came back
    InvalidAnswer,  // bytes came back, never a valid reply
    NoAnswer,       // not one byte came back
    NotSent,        // the port was closed before anything went out
    Replaced,       // a new run took the port over
    OpenFailed,     // the port could not be opened
};

// Follows the runs of a link engine through the events of its recorder, reading
// the engine's state to tell a new run from a re-opened port: a run starts at
// an open while its request is marked as not yet sent, or, when it takes over
// the port of the run before it, at its first frame of another command; it ends
// at the close that follows. Runs of one command that follow each other on a
// kept port (a slider drag) count as one. It changes nothing and sends nothing.
class RunTracker {
  public:
    RunTracker(const LinkState& state, TrafficRecorder& recorder);
    RunTracker(const RunTracker&) = delete;
    RunTracker& operator=(const RunTracker&) = delete;

    // The run under way, or the last one once it has ended.
    const RunTally& tally() const { return m_tally; }
    using StartListener = std::function<void(const RunTally&)>;
    using EndListener = std::function<void(const RunTally&, RunEnd)>;
    // Called as a run starts, with its command; and as it ends, with its tally.
    void addStartListener(StartListener listener) { m_startListeners.push_back(std::move(listener)); }
    void addEndListener(EndListener listener) { m_endListeners.push_back(std::move(listener)); }

  private:
    void onEvent(LineEvent event, const TrafficEntry* entry);
    void begin();
    void end(RunEnd how);

    const LinkState& m_state;
    RunTally m_tally;
    std::vector<StartListener> m_startListeners;
    std::vector<EndListener> m_endListeners;
};

}  // namespace corvane
