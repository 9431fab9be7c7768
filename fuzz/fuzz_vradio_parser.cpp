// Fuzzes the virtual radio's side of the line. The input picks a fault mode,
// then alternates a chunk size and that many received bytes (size 0xFF: the
// line is closed). The chunked feed is checked against a second radio that
// gets each stretch between two closes in one piece: how the bytes are cut
// must not change what the radio sees, does or answers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_check.h"
#include "link/frames.h"
#include "model/catalogue.h"
#include "virtual-radio/radio_core.h"

namespace {

using corvane::ByteArray;
using corvane::FaultKind;
using corvane::FaultMode;
using corvane::FrameEvent;
using corvane::VirtualRadio;
using corvane::fuzz::check;

// A size byte with this value is never a length, so one chunk carries at most 254 bytes.
constexpr std::uint8_t kLineClosed = 0xFF;

// The remainder by 5 picks the kind, and for Late the quotient sets the delay: 54 leaves 4 and
// gives 1 + 10 = 11 ms. The added 1 keeps the delay above zero, so even 4 gives a late radio.
FaultMode faultFrom(std::uint8_t b) {
    switch (b % 5) {
        case 1:
            return {FaultKind::Silent, 0};
        case 2:
            return {FaultKind::Garbage, 0};
        case 3:
            return {FaultKind::Short, 0};
        case 4:
            return {FaultKind::Late, 1 + b / 5};
        default:
            return {};
    }
}

// What a reply may look like under the radio's fault mode.
void checkReply(const FrameEvent& e, const VirtualRadio& radio) {
    const FaultMode fault = radio.fault();
    const ByteArray& r = e.reply;
    // A delay is expected only where there is a reply to delay: an event without one must carry
    // zero even under Late.
    check(e.replyDelay.count() == (fault.kind == FaultKind::Late && !r.empty() ? fault.lateMs : 0),
          "reply delay does not match the fault mode");
    if (r.empty()) return;
    check(!e.refused, "a refused frame got a reply");
    check(fault.kind != FaultKind::Silent, "a silent radio replied");
    check(
        e.commandKind == corvane::kind::WholeImage || e.commandKind == corvane::kind::CalibrateCPU,
        "a live-tuning frame got a reply");
    const bool isRead = e.commandByte == 0x02;
    const std::size_t full = isRead ? corvane::kReadReplyLength : corvane::kShortReplyLength;
    // Short must take its byte off the end, so the start byte is still checked here but the end
    // byte and the checksum are not.
    if (fault.kind == FaultKind::Short) {
        check(r.size() == full - 1, "a short reply is not one byte short");
        check(r.front() == corvane::kFrameStart, "a short reply does not start with 0x68");
    } else {
        check(r.size() == full, "a reply has the wrong length");
        check(r.back() == corvane::kFrameEnd, "a reply does not end with 0x10");
        // Garbage may spoil the first byte only as far as these checks go: the length and the end
        // byte must still be right.
        if (fault.kind == FaultKind::Garbage) {
            check(r.front() == 0x67, "a garbage reply does not start with 0x67");
        } else {
            check(r.front() == corvane::kFrameStart, "a reply does not start with 0x68");
            check(corvane::FrameChecksumValid(r), "a reply's checksum is wrong");
        }
    }
    // The block starts at index 8 and is compared under Short and Garbage too, so neither fault
    // may touch it. The comparison uses the block as it stands when the event is delivered.
    if (isRead) {
        const auto& block = radio.block();
        check(std::equal(block.begin(), block.end(), r.begin() + 8),
              "a read reply does not carry the radio's block");
    }
}

bool sameEvent(const FrameEvent& a, const FrameEvent& b) {
    return a.number == b.number && a.commandByte == b.commandByte &&
           a.commandKind == b.commandKind && a.refused == b.refused &&
           a.description == b.description && a.reply == b.reply && a.replyDelay == b.replyDelay;
}

}  // namespace

// Both radios start in the same fault mode, picked by the first byte. The chunked one is fed at
// once, the whole one only by flushWhole(), at a close or at the end, so their states can be
// compared only after a flush.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const FaultMode fault = faultFrom(data[0]);
    VirtualRadio chunked(fault);
    VirtualRadio whole(fault);
    std::vector<FrameEvent> chunkedEvents;
    std::vector<FrameEvent> wholeEvents;
    ByteArray stretch;  // what came since the last close

    auto onChunked = [&](const FrameEvent& e) {
        checkReply(e, chunked);
        chunkedEvents.push_back(e);
    };
    // Feeds the whole radio what has gathered and empties the stretch, so that no byte reaches it
    // twice.
    auto flushWhole = [&] {
        whole.receive(stretch, [&](const FrameEvent& e) {
            checkReply(e, whole);
            wholeEvents.push_back(e);
        });
        stretch.clear();
        check(whole.pendingBytes() < corvane::FrameParser::kLongestFrame,
              "the parser holds more than an unfinished frame");
    };

    std::size_t at = 1;
    while (at < size) {
        const std::uint8_t control = data[at++];
        if (control == kLineClosed) {
            // The flush must come before the closes: otherwise the whole radio would not yet hold
            // the unfinished bytes that the chunked one drops, and the two results could differ.
            flushWhole();
            check(chunked.lineClosed() == whole.lineClosed(), "a close dropped different bytes");
            check(chunked.pendingBytes() == 0, "a close left bytes pending");
            continue;
        }
        // A size past the end of the input is cut to what is left: with size byte 3 and two bytes
        // to go, n is 2.
        const std::size_t n = std::min<std::size_t>(control, size - at);
        const std::span<const std::uint8_t> chunk(data + at, n);
        at += n;
        const std::uint64_t framesBefore = chunked.frameCount();
        const std::size_t eventsBefore = chunkedEvents.size();
        chunked.receive(chunk, onChunked);
        check(chunked.frameCount() - framesBefore == chunkedEvents.size() - eventsBefore,
              "frame count and events disagree");
        check(chunked.pendingBytes() < corvane::FrameParser::kLongestFrame,
              "the parser holds more than an unfinished frame");
        stretch.insert(stretch.end(), chunk.begin(), chunk.end());
    }
    // Bytes after the last close are still in the stretch. No close follows them, so an unfinished
    // frame stays pending in both radios and is compared below.
    flushWhole();

    check(chunkedEvents.size() == wholeEvents.size(), "chunking changed the number of frames");
    for (std::size_t i = 0; i < chunkedEvents.size(); ++i) {
        check(sameEvent(chunkedEvents[i], wholeEvents[i]), "chunking changed a frame's handling");
    }
    check(chunked.block() == whole.block(), "chunking changed the radio's block");
    check(chunked.pendingBytes() == whole.pendingBytes(), "chunking changed what is pending");
    check(chunked.refusedCount() == whole.refusedCount(), "chunking changed the refused count");
    check(chunked.skippedBytes() == whole.skippedBytes(), "chunking changed the stray byte count");
    return 0;
}
