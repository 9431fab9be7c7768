/*
 * Folds the line events of a recorder into one tally per run and tells the listeners when a run
 * begins and ends. Each event is judged against the engine's state at that moment, where a request
 * still pending marks a new run. The recorder's listener captures this object, which must
 * therefore outlive the last event.
 */
#include "link/run_tracker.h"

#include "link/frame_text.h"

namespace corvane {

RunTracker::RunTracker(const LinkState& state, TrafficRecorder& recorder) : m_state(state) {
    recorder.addListener(
        [this](LineEvent event, const TrafficEntry* entry) { onEvent(event, entry); });
}

void RunTracker::onEvent(LineEvent event, const TrafficEntry* entry) {
    const bool newRun = m_state.LastSentKind == kNotYetSent;
    switch (event) {
        case LineEvent::Opened:
            // An open with nothing pending during an active tally keeps counting into it.
            if (newRun || !m_tally.active) begin();
            break;
        case LineEvent::OpenFailed:
            if (newRun || !m_tally.active) begin();
            end(RunEnd::OpenFailed);
            break;
        case LineEvent::Closed:
            if (!m_tally.active) break;
            // Tested first: a pending request means replacement even if the old run had valid
            // replies.
            if (newRun) {
                end(RunEnd::Replaced);
            } else if (m_tally.framesSent == 0) {
                end(RunEnd::NotSent);
            } else if (m_tally.validReplies > 0) {
                end(RunEnd::Answered);
            } else {
                end(m_tally.bytesBack > 0 ? RunEnd::InvalidAnswer : RunEnd::NoAnswer);
            }
            break;
        case LineEvent::Sent:
            // A run that took over the port of the one before sends another command.
            if (!m_tally.active || m_tally.commandKind != m_state.CommandKind ||
                m_tally.direction != m_state.TransferDirection) {
                end(RunEnd::Replaced);
                begin();
            }
            ++m_tally.framesSent;
            break;
        case LineEvent::Received:
        case LineEvent::Dropped:
            if (entry == nullptr) break;
            // Dropped bytes count too, so a run whose only reply, 9 valid bytes, came late ends as
            // InvalidAnswer, not NoAnswer, unless replaced.
            m_tally.bytesBack += entry->bytes.size();
            if (event == LineEvent::Received) {
                if (CheckFrame(entry->bytes) == ChecksumVerdict::Valid) ++m_tally.validReplies;
            } else if (m_tally.framesSent > 0) {
                // Thrown away after a request went out: replies that came after
                // their wait, several of them when they piled up meanwhile.
                m_tally.lateReplies += CountValidReplies(entry->bytes);
            }
            break;
    }
}

void RunTracker::begin() {
    m_tally = RunTally{true, m_state.CommandKind, m_state.TransferDirection, 0, 0, 0, 0};
    for (const StartListener& listener : m_startListeners) listener(m_tally);
}

void RunTracker::end(RunEnd how) {
    if (!m_tally.active) return;
    // Cleared before the listeners run, so a nested end returns at once; the counts stay readable.
    m_tally.active = false;
    for (const EndListener& listener : m_endListeners) listener(m_tally, how);
}

}  // namespace corvane
