/*
 * Wraps a serial line: calls are forwarded to it and, while recording is on, the bytes that pass
 * are kept in a bounded log and announced to listeners. Sent, received and dropped bytes go
 * through one step that numbers, stamps and stores them before the listeners hear of it; opens and
 * closes are announced without an entry. The free functions at the end turn an entry into texts,
 * which the log line joins into one row.
 */
#include "link/traffic_recorder.h"

#include <cstdio>
#include <ctime>

#include "link/frame_text.h"
#include "text/texts.h"

namespace corvane {

// A capacity of 0 becomes 1, since add removes the front entry once the size reaches the capacity
// and must not do so on an empty log.
TrafficRecorder::TrafficRecorder(SerialLine& line, std::size_t capacity)
    : m_line(line), m_capacity(capacity == 0 ? 1 : capacity) {}

void TrafficRecorder::setPortNumber(std::uint8_t n) {
    m_portNumber = n;
    m_line.setPortNumber(n);
}

PlainResult<void> TrafficRecorder::open() {
    PlainResult<void> opened = m_line.open();
    // Set before the listeners are told, so they can already read the outcome of this attempt.
    m_lastOpenError = opened.error();
    if (m_recording) tell(opened ? LineEvent::Opened : LineEvent::OpenFailed, nullptr);
    return opened;
}

void TrafficRecorder::close() {
    // Must come before the close, while the bytes can still be read; listeners thus hear Dropped
    // before Closed and can count late replies in the run that is ending.
    if (m_recording && m_line.isOpen()) dropWaiting();
    m_line.close();
    if (m_recording) tell(LineEvent::Closed, nullptr);
}

void TrafficRecorder::discardReceived() {
    if (m_recording && m_line.isOpen()) dropWaiting();
    m_line.discardReceived();
}

void TrafficRecorder::dropWaiting() {
    ByteArray waiting = m_line.readAll();
    if (!waiting.empty()) add(TrafficDirection::Dropped, std::move(waiting));
}

bool TrafficRecorder::write(std::span<const std::uint8_t> bytes) {
    const bool ok = m_line.write(bytes);
    // A write that failed put nothing on the line.
    if (m_recording && ok) add(TrafficDirection::Sent, ByteArray(bytes.begin(), bytes.end()));
    return ok;
}

ByteArray TrafficRecorder::readAll() {
    ByteArray bytes = m_line.readAll();
    // Logs a copy, because the caller still needs the bytes.
    if (m_recording && !bytes.empty()) add(TrafficDirection::Received, ByteArray(bytes));
    return bytes;
}

void TrafficRecorder::clear() {
    m_entries.clear();
    // Number 1 also makes the next entry the new time origin, so elapsed times restart at zero.
    m_nextNumber = 1;
}

void TrafficRecorder::add(TrafficDirection direction, ByteArray&& bytes) {
    const auto now = Clock::now();
    if (m_nextNumber == 1) m_origin = now;
    TrafficEntry entry;
    entry.number = m_nextNumber++;
    entry.elapsedUs = std::chrono::duration_cast<std::chrono::microseconds>(now - m_origin).count();
    entry.wallClock = std::chrono::system_clock::now();
    entry.direction = direction;
    entry.bytes = std::move(bytes);
    // Makes room first: with a capacity of 3, the fourth entry pushes out number 1 and leaves 2 to
    // 4, as numbers are not reused until a clear.
    if (m_entries.size() >= m_capacity) m_entries.pop_front();
    m_entries.push_back(std::move(entry));
    // Indexed by the direction's numeric value, so the order here must match the enumerators of
    // TrafficDirection.
    static constexpr LineEvent kEvents[] = {LineEvent::Sent, LineEvent::Received,
                                            LineEvent::Dropped};
    // The pointer refers to the stored entry and holds only until that entry is pushed out or
    // cleared; a listener that needs it longer must copy it.
    tell(kEvents[static_cast<int>(direction)], &m_entries.back());
}

void TrafficRecorder::tell(LineEvent event, const TrafficEntry* entry) {
    for (const Listener& listener : m_listeners) listener(event, entry);
}

std::string TrafficElapsedText(const TrafficEntry& entry) {
    char buf[32];
    // Microseconds shown as milliseconds with three decimals: 12345 gives "12.345", and 7 gives
    // "0.007".
    std::snprintf(buf, sizeof buf, "%lld.%03lld", static_cast<long long>(entry.elapsedUs / 1000),
                  static_cast<long long>(entry.elapsedUs % 1000));
    return buf;
}

std::string TrafficClockText(const TrafficEntry& entry) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(entry.wallClock);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(entry.wallClock.time_since_epoch())
            .count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char buf[32];
    // The remainder is negative for a time before the epoch; adding 1000 brings it into range, so
    // -250 prints as 750.
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(ms < 0 ? ms + 1000 : ms));
    return buf;
}

std::string TrafficDirectionText(TrafficDirection direction, std::uint8_t languageId) {
    switch (direction) {
        case TrafficDirection::Sent:
            return std::string(Pick(kTrafficSent, languageId));
        case TrafficDirection::Received:
            return std::string(Pick(kTrafficReceived, languageId));
        case TrafficDirection::Dropped:
            return std::string(Pick(kTrafficDropped, languageId));
    }
    return {};
}

std::string TrafficCommandText(const TrafficEntry& entry, std::uint8_t languageId) {
    // Dropped bytes are described as incoming, like received ones.
    return DescribeTraffic(entry.bytes, entry.direction != TrafficDirection::Sent, languageId);
}

std::string TrafficChecksumText(const TrafficEntry& entry, std::uint8_t languageId) {
    switch (CheckFrame(entry.bytes)) {
        case ChecksumVerdict::NotAFrame:
            return "-";
        case ChecksumVerdict::Valid:
            return std::string(Pick(kChecksumValid, languageId));
        case ChecksumVerdict::Invalid:
            return std::string(Pick(kChecksumInvalid, languageId));
    }
    return {};
}

std::string TrafficLogLine(const TrafficEntry& entry, std::uint8_t languageId) {
    std::string line = TrafficElapsedText(entry);
    // Right-aligns the time in 10 characters: "12.345" gets four spaces, while a longer text is
    // kept whole.
    if (line.size() < 10) line.insert(0, 10 - line.size(), ' ');
    line += "  " + TrafficClockText(entry);
    line += "  " + TrafficDirectionText(entry.direction, languageId);
    line += "  " + TrafficCommandText(entry, languageId);
    line += "  " + std::to_string(entry.bytes.size());
    line += "  " + TrafficChecksumText(entry, languageId);
    line += "  " + HexBytes(entry.bytes);
    return line;
}

}  // namespace corvane
