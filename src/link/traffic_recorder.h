#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "link/link_interfaces.h"

namespace corvane {

enum class TrafficDirection {
    Sent,      // a frame written to the radio
    Received,  // bytes the link read: a reply, or whatever came instead
    Dropped,   // bytes thrown away unread: before a send, or when the port closed
};

// One entry of the traffic log.
struct TrafficEntry {
    std::uint64_t number = 0;    // 1 for the first entry since start or the last clear
    std::int64_t elapsedUs = 0;  // since the first entry since start or the last clear
    std::chrono::system_clock::time_point wallClock{};
    TrafficDirection direction = TrafficDirection::Sent;
    ByteArray bytes;
};

// What happened on the line; the entry, when the event made one.
enum class LineEvent { Opened, OpenFailed, Closed, Sent, Received, Dropped };

// The link's serial line with a recorder in between: every call goes on to the
// line it wraps, unchanged, and every frame sent, every byte read and every byte
// thrown away unread becomes an entry of a bounded log (the newest `capacity`
// entries are kept, so memory stays flat over a day). To see the bytes that a
// discard or a close would throw away, it reads them first: the line behaves
// the same, as both read every waiting byte.
//
// Listeners hear of every event, on the caller's thread, inside the link's own
// call: they must be quick and must not call the line.
class TrafficRecorder : public SerialLine {
  public:
    static constexpr std::size_t kCapacity = 10000;
    using Clock = std::chrono::steady_clock;
    using Listener = std::function<void(LineEvent, const TrafficEntry*)>;

    explicit TrafficRecorder(SerialLine& line, std::size_t capacity = kCapacity);

    // ---- SerialLine ----
    void setPortNumber(std::uint8_t n) override;
    PlainResult<void> open() override;
    void close() override;
    bool isOpen() const override { return m_line.isOpen(); }
    bool isConnected() override { return m_line.isConnected(); }
    void setBufferSizes(std::size_t receive, std::size_t transmit) override {
        m_line.setBufferSizes(receive, transmit);
    }
    void discardReceived() override;
    void discardUnsent() override { m_line.discardUnsent(); }
    PlainResult<void> configure() override { return m_line.configure(); }
    void setReceiveThreshold(std::size_t n) override { m_line.setReceiveThreshold(n); }
    bool write(std::span<const std::uint8_t> bytes) override;
    ByteArray readAll() override;
    std::size_t bytesWaiting() override { return m_line.bytesWaiting(); }
    void pauseReceiving(bool paused) override { m_line.pauseReceiving(paused); }

    // ---- the log ----
    // Off, every call goes straight on: nothing is kept and no one is told.
    void setRecording(bool on) { m_recording = on; }
    bool recording() const { return m_recording; }
    const std::deque<TrafficEntry>& entries() const { return m_entries; }
    std::size_t capacity() const { return m_capacity; }
    // Forgets every entry; numbers and times start again at the next one.
    void clear();
    void addListener(Listener listener) { m_listeners.push_back(std::move(listener)); }

    std::uint8_t portNumber() const { return m_portNumber; }
    // The error of the last open when it failed; empty after one that worked.
    const std::string& lastOpenError() const { return m_lastOpenError; }

  private:
    void add(TrafficDirection direction, ByteArray&& bytes);
    void tell(LineEvent event, const TrafficEntry* entry);
    void dropWaiting();

    SerialLine& m_line;
    std::size_t m_capacity;
    bool m_recording = true;
    std::deque<TrafficEntry> m_entries;
    std::uint64_t m_nextNumber = 1;
    Clock::time_point m_origin{};
    std::vector<Listener> m_listeners;
    std::uint8_t m_portNumber = 0;
    std::string m_lastOpenError;
};

// One entry as a line of text, for Copy and Save:
// "    12.345  10:42:03.123  sent      TuneGGL point 3: ...  25  ok  68 21 ..."
// (the columns of the monitor, separated by two blanks; the wall clock in
// local time with milliseconds).
std::string TrafficLogLine(const TrafficEntry& entry, std::uint8_t languageId);
// The texts of an entry's columns, as the monitor shows them.
std::string TrafficElapsedText(const TrafficEntry& entry);  // "12.345"
std::string TrafficClockText(const TrafficEntry& entry);    // "10:42:03.123"
std::string TrafficDirectionText(TrafficDirection direction, std::uint8_t languageId);
std::string TrafficCommandText(const TrafficEntry& entry, std::uint8_t languageId);
std::string TrafficChecksumText(const TrafficEntry& entry, std::uint8_t languageId);

}  // namespace corvane
