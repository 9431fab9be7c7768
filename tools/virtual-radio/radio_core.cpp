/*
 * Plays the radio's end of a serial line: request bytes go in, a stored block is read or changed,
 * and reply frames with a log text come out. FrameParser holds bytes back until a request is whole
 * or can be refused, then hands it to VirtualRadio::handle. That checks the checksum, lets apply
 * work on the block and build the reply, and puts the outcome into words. Parser and radio take
 * the request shapes from one table. The fault mode acts in apply, on the block or on the finished
 * reply, and describeReply words the same faults, so a change to one needs the other.
 */
#include "virtual-radio/radio_core.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "link/frame_text.h"
#include "model/catalogue.h"
#include "model/scoped_groups.h"
#include "virtual-radio/whole_number.h"

namespace corvane {

namespace {

constexpr std::uint8_t kFrameSecond = 0x21;
constexpr std::uint8_t kGarbageStart = 0x67;

// The shapes come from the frame layouts the tool builds its requests from
// (the catalogue's groups and the whole-image read and write), and their names
// and descriptions from the frame texts the tool's traffic monitor shows, so
// both sides of the line share one table. They are made again when the group
// table is another (a test's, see ScopedGroups).
const std::vector<RequestShape>& requestShapes() {
    static GroupTableCache<std::vector<RequestShape>> shapes;
    return shapes.get([] {
        std::vector<RequestShape> out;
        for (const FrameLayout& layout : AllFrameLayouts()) {
            // The whole-image frames belong to no group. A null group also keeps apply from
            // counting a frame as live tuning.
            const ParameterGroup* group = layout.commandKind == kind::WholeImage
                                              ? nullptr
                                              : FindGroupByLiveKind(layout.commandKind);
            // The values are matched by position, so their order must follow the members of
            // RequestShape.
            out.push_back({layout.commandByte, layout.commandKind, layout.direction,
                           layout.lengthByte, layout.frameLength, layout.imageFirst,
                           layout.imageLast, FrameCommandName(layout), group});
        }
        return out;
    });
}

// "TuneGGL point 3: 0 0 1000 0 0 0 0": the command and the values it carries.
std::string describeRequest(const RequestShape& shape, std::span<const std::uint8_t> frame) {
    // The direction is needed besides the kind, because the whole-image read and write share one
    // kind.
    const auto layout = FindFrameLayout(shape.commandKind, shape.direction);
    return layout ? DescribeRequest(*layout, frame) : shape.name;
}

}  // namespace

PlainResult<FaultMode> ParseFaultMode(std::string_view text) {
    if (text == "none") return FaultMode{};
    if (text == "silent") return FaultMode{FaultKind::Silent, 0};
    if (text == "garbage") return FaultMode{FaultKind::Garbage, 0};
    if (text == "short") return FaultMode{FaultKind::Short, 0};
    if (text == "drop-write") return FaultMode{FaultKind::DropWrite, 0, 0};
    constexpr std::string_view kFlip = "flip:";
    if (text.starts_with(kFlip)) {
        // apply uses the offset as an index without checking it again, so the range must be
        // enforced here. flip:81 later changes m_block[72], as the block starts at image offset 9.
        const auto offset = ParseWholeNumber(text.substr(kFlip.size()),
                                             static_cast<int>(TuningImage::kBlockFirst),
                                             static_cast<int>(TuningImage::kBlockLast));
        if (!offset) {
            return PlainFailure{
                "fault mode '" + std::string(text) +
                "': the offset must be an image offset of the radio's block, 9 to 206, "
                "e.g. flip:81"};
        }
        return FaultMode{FaultKind::FlipByte, 0, *offset};
    }
    constexpr std::string_view kLate = "late:";
    if (text.starts_with(kLate)) {
        // late:0 falls below the lower bound and is refused; a reply without delay is the mode
        // none.
        const auto ms = ParseWholeNumber(text.substr(kLate.size()), 1, kMaxLateMs);
        if (!ms) {
            return PlainFailure{
                "fault mode '" + std::string(text) + "': the delay must be a whole number of " +
                "milliseconds from 1 to " + std::to_string(kMaxLateMs) + ", e.g. late:500"};
        }
        return FaultMode{FaultKind::Late, *ms};
    }
    return PlainFailure{
        "unknown fault mode '" + std::string(text) +
        "' (expected none, silent, garbage, short, late:MS, drop-write or flip:OFFSET)"};
}

// Gives text that ParseFaultMode reads back, such as "late:500" for a delay of 500, so the two
// must change together.
std::string FaultModeName(FaultMode fault) {
    switch (fault.kind) {
        case FaultKind::None:
            return "none";
        case FaultKind::Silent:
            return "silent";
        case FaultKind::Garbage:
            return "garbage";
        case FaultKind::Short:
            return "short";
        case FaultKind::Late:
            return "late:" + std::to_string(fault.lateMs);
        case FaultKind::DropWrite:
            return "drop-write";
        case FaultKind::FlipByte:
            return "flip:" + std::to_string(fault.offset);
    }
    return "none";
}

std::optional<RequestShape> FindRequestShape(std::uint8_t commandByte) {
    for (const auto& s : requestShapes()) {
        // The command byte alone decides; if two shapes shared one, the first in the table would
        // be found.
        if (s.commandByte == commandByte) return s;
    }
    return std::nullopt;
}

void FrameParser::feed(std::span<const std::uint8_t> bytes, const Sink& sink) {
    while (!bytes.empty()) {
        // Parsing after each slice keeps m_pending down to one unfinished frame plus one slice,
        // however much arrives in a single call.
        const std::size_t n = std::min(kSlice, bytes.size());
        m_pending.insert(m_pending.end(), bytes.begin(), bytes.begin() + static_cast<long>(n));
        bytes = bytes.subspan(n);
        parse(sink);
    }
}

// Each turn either moves pos forward or breaks off to wait for more bytes. An unfinished frame
// stays in m_pending from its start byte on and is judged afresh at the next call, so no other
// parsing position has to be remembered.
void FrameParser::parse(const Sink& sink) {
    const std::size_t size = m_pending.size();
    std::size_t pos = 0;
    auto skipOne = [&] {
        ++pos;
        ++m_skipped;
        ++m_skippedTotal;
    };
    auto emit = [&](ParsedFrame::Framing framing, const std::optional<RequestShape>& shape,
                    std::size_t length) {
        ParsedFrame frame;
        frame.framing = framing;
        frame.shape = shape;
        // The end is capped because a length mismatch is reported as soon as byte 6 is there: of
        // the 8 bytes asked for, perhaps only 7 have arrived. handle reads bytes[6], which is then
        // present.
        frame.bytes.assign(m_pending.begin() + static_cast<long>(pos),
                           m_pending.begin() + static_cast<long>(std::min(size, pos + length)));
        frame.skippedBefore = m_skipped;
        // Each frame reports only the stray bytes since the frame before it; m_skippedTotal runs
        // on.
        m_skipped = 0;
        // The sink must not feed this parser or drop its pending bytes, because pos and size still
        // describe m_pending as it stands.
        sink(std::move(frame));
    };

    while (pos < size) {
        if (m_pending[pos] != kFrameStart) {
            const auto next =
                std::find(m_pending.begin() + static_cast<long>(pos), m_pending.end(), kFrameStart);
            // Without another start byte, next is the end of the buffer and everything left counts
            // as stray.
            const auto stray = static_cast<std::size_t>(next - m_pending.begin()) - pos;
            pos += stray;
            m_skipped += stray;
            m_skippedTotal += stray;
            continue;
        }
        if (pos + 1 >= size) break;  // a lone start byte: wait for the next
        if (m_pending[pos + 1] != kFrameSecond) {
            // Only one byte is passed over, since the next may itself be a start byte.
            skipOne();
            continue;
        }
        if (pos + 2 >= size) break;
        const auto shape = FindRequestShape(m_pending[pos + 2]);
        if (!shape) {
            // Not a request; resume the search right after the start byte.
            emit(ParsedFrame::Framing::UnknownCommand, shape, 3);
            // The start byte is not counted as stray, having been reported with the frame; the
            // bytes after it are searched again and may be counted.
            ++pos;
            continue;
        }
        if (pos + 6 >= size) break;
        // Tested before the whole frame is there, so a wrong length byte is refused at once
        // instead of waiting for bytes that may never come.
        if (m_pending[pos + 6] != shape->lengthByte) {
            emit(ParsedFrame::Framing::LengthMismatch, shape, 8);
            ++pos;
            continue;
        }
        if (pos + shape->frameLength > size) break;  // unfinished: wait for more
        if (m_pending[pos + shape->frameLength - 1] != kFrameEnd) {
            // Wrong framing: perhaps a torn frame followed by a whole one, so
            // search again from the next byte rather than skipping the lot.
            emit(ParsedFrame::Framing::BadEndMarker, shape, shape->frameLength);
            ++pos;
            continue;
        }
        // Complete speaks of the framing only; the checksum is left to handle.
        emit(ParsedFrame::Framing::Complete, shape, shape->frameLength);
        pos += shape->frameLength;
    }
    // What remains is empty or begins with a start byte whose frame is unfinished.
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(pos));
}

std::size_t FrameParser::dropPartial() {
    const std::size_t dropped = m_pending.size();
    m_pending.clear();
    // Stray bytes from before the drop are not reported with the next frame. The total keeps its
    // value and does not take in the dropped bytes.
    m_skipped = 0;
    return dropped;
}

VirtualRadio::VirtualRadio(FaultMode fault) : m_fault(fault) {}

PlainResult<void> VirtualRadio::loadFile(const std::string& path, LoadForm form) {
    const LoadResult result = LoadTuningFile(path, form);
    // Returning here leaves the block as it was, so a file that fails to load does not disturb the
    // radio.
    if (!result.ok()) return PlainFailure{DescribeLoadFailure(result)};
    loadImage(result.image);
    return {};
}

TuningImage VirtualRadio::image() const {
    // The radio keeps only the block; the rest of the image is what a new TuningImage starts with.
    TuningImage image;
    image.setBlock(m_block);
    return image;
}

void VirtualRadio::receive(std::span<const std::uint8_t> bytes, const EventSink& onFrame) {
    // Each event is passed on before the next frame is handled, so a callback that looks at the
    // radio finds it as that very frame left it.
    m_parser.feed(bytes, [&](ParsedFrame&& frame) { onFrame(handle(std::move(frame))); });
}

std::vector<FrameEvent> VirtualRadio::receive(std::span<const std::uint8_t> bytes) {
    std::vector<FrameEvent> events;
    receive(bytes, [&](const FrameEvent& e) { events.push_back(e); });
    return events;
}

FrameEvent VirtualRadio::handle(ParsedFrame&& frame) {
    FrameEvent event;
    // Refused frames are numbered too.
    event.number = ++m_frames;
    event.commandByte = frame.bytes.size() > 2 ? frame.bytes[2] : 0;
    event.commandKind = frame.shape ? frame.shape->commandKind : kind::None;

    std::string text;
    switch (frame.framing) {
        // The one case without a shape, so the text has only the command byte to go by; the cases
        // below may use frame.shape.
        case ParsedFrame::Framing::UnknownCommand:
            event.refused = true;
            text = "command " + HexByte(event.commandByte) + " REFUSED: unknown command";
            break;
        case ParsedFrame::Framing::LengthMismatch:
            event.refused = true;
            text = std::string(frame.shape->name) + " REFUSED: length byte " +
                   HexByte(frame.bytes[6]) + ", expected " + HexByte(frame.shape->lengthByte);
            break;
        case ParsedFrame::Framing::BadEndMarker:
            event.refused = true;
            // The parser emitted the full frame length here, so the last byte is the one found in
            // the end marker's place.
            text = std::string(frame.shape->name) + " REFUSED: " + HexByte(frame.bytes.back()) +
                   " where the end marker " + HexByte(kFrameEnd) + " belongs";
            break;
        case ParsedFrame::Framing::Complete:
            text = describeRequest(*frame.shape, frame.bytes);
            // apply runs only behind this test, so a frame with a bad checksum changes nothing and
            // gets no reply.
            if (!FrameChecksumValid(frame.bytes)) {
                event.refused = true;
                text += ", REFUSED: bad checksum";
            } else {
                text += ", checksum ok";
                apply(*frame.shape, frame.bytes, event);
            }
            break;
    }
    // Must follow apply, since the text gives the size of the reply built there.
    if (!event.refused) text += ", " + describeReply(event);
    if (frame.skippedBefore > 0) {
        text += " (after " + std::to_string(frame.skippedBefore) + " stray bytes)";
    }
    if (event.refused) ++m_refused;
    event.description = text;
    m_lastFrame = text;
    return event;
}

void VirtualRadio::apply(const RequestShape& shape, std::span<const std::uint8_t> frame,
                         FrameEvent& event) {
    if (shape.commandKind == kind::WholeImage && shape.direction == kFromRadio) {
        event.reply = replyFrame(shape.commandByte, true);
    } else if (shape.commandKind == kind::CalibrateCPU) {
        // Answered with a short reply; the block is not touched.
        event.reply = replyFrame(shape.commandByte, false);
    } else {
        // The write and every live-tuning frame carry a run of image bytes;
        // a trailer after them is not part of the image.
        const auto first = static_cast<std::size_t>(shape.imageFirst);
        const auto count = static_cast<std::size_t>(shape.imageLast - shape.imageFirst + 1);
        const bool write = shape.commandKind == kind::WholeImage;
        // Only the whole-image write is dropped; live-tuning frames are stored under this fault as
        // well.
        if (!(write && m_fault.kind == FaultKind::DropWrite)) {
            // The image bytes start at frame index 8, and an image offset becomes a block index by
            // subtracting kBlockFirst: a run from 81 goes to m_block[72]. copy_n checks no bounds,
            // so the shape's run must lie inside the block.
            std::copy_n(frame.begin() + 8, count,
                        m_block.begin() + static_cast<long>(first - TuningImage::kBlockFirst));
        }
        if (write && m_fault.kind == FaultKind::FlipByte) {
            auto& b = m_block[static_cast<std::size_t>(m_fault.offset) - TuningImage::kBlockFirst];
            // Done after the copy, so it spoils the data just written. The XOR with a nonzero
            // value changes the byte whatever it holds: 0x00 becomes 0x5A and 0xFF becomes 0xA5.
            b = static_cast<std::uint8_t>(b ^ 0x5A);
        }
        if (write) {
            event.reply = replyFrame(shape.commandByte, false);
        } else if (shape.group != nullptr) {
            // Rises even when the frame repeats the bytes already stored; AirPublisher::follow
            // tells a new live tuning by it.
            ++m_liveTunes;
            m_lastLive.kind = shape.commandKind;
            const int selector = shape.group->editor.selectorOffset;
            // The selector byte counts from 1 and the point from 0, so a byte of 4 means point 3.
            // It is read after the copy and is therefore the value just received. A group whose
            // selector is not the first byte of the run gets -1.
            m_lastLive.point = selector == shape.imageFirst
                                   ? m_block[static_cast<std::size_t>(selector) - TuningImage::kBlockFirst] - 1
                                   : -1;
        }
    }
    // Live-tuning frames end here without a reply, so front and pop_back below never meet an empty
    // one.
    if (event.reply.empty()) return;
    switch (m_fault.kind) {
        case FaultKind::None:
            break;
        case FaultKind::Silent:
            // Only the answer is lost: a write received under this fault has already changed the
            // block.
            event.reply.clear();
            break;
        case FaultKind::Garbage:
            event.reply.front() = kGarbageStart;
            break;
        case FaultKind::Short:
            // Cuts off the end marker.
            event.reply.pop_back();
            break;
        case FaultKind::Late:
            // Nothing waits here; the delay goes out with the event, and keeping it is up to the
            // receiver.
            event.replyDelay = std::chrono::milliseconds(m_fault.lateMs);
            break;
        case FaultKind::DropWrite:
        case FaultKind::FlipByte:
            break;  // the reply is as it should be; the block is not
    }
}

// A reply built like a request frame: header with the command echoed and a
// checksum, the block for a read, and the end marker.
ByteArray VirtualRadio::replyFrame(std::uint8_t commandByte, bool withBlock) const {
    const std::size_t body = withBlock ? TuningImage::kBlockSize : 0;
    // Eight header bytes and the end marker surround the body, so a reply with the 198-byte block
    // is 207 bytes long and one without is 9.
    ByteArray reply(body + 9, 0);
    reply[0] = kFrameStart;
    reply[1] = kFrameSecond;
    reply[2] = commandByte;
    reply[6] = static_cast<std::uint8_t>(body);
    if (withBlock) std::copy(m_block.begin(), m_block.end(), reply.begin() + 8);
    reply.back() = kFrameEnd;
    // Computed when everything else is in place and bytes 4 and 5 are still zero. The high byte
    // goes first: 0x1234 is stored as 0x12, 0x34.
    const std::uint16_t c = ComputeFrameChecksum(reply);
    reply[4] = static_cast<std::uint8_t>(c >> 8);
    reply[5] = static_cast<std::uint8_t>(c & 0xFF);
    return reply;
}

// What goes back on the line, in words.
std::string VirtualRadio::describeReply(const FrameEvent& event) const {
    const std::string length = std::to_string(event.reply.size()) + " bytes";
    // Decided by the kind and not by an empty reply, because the silent fault empties the reply
    // too and has its own text.
    const bool expectsReply =
        event.commandKind == kind::WholeImage || event.commandKind == kind::CalibrateCPU;
    if (!expectsReply) return "no reply";
    switch (m_fault.kind) {
        case FaultKind::None:
            return "reply " + length;
        case FaultKind::Silent:
            return "no reply (fault silent)";
        case FaultKind::Garbage:
            return "reply " + length + " starting " + HexByte(kGarbageStart) + " (fault garbage)";
        case FaultKind::Short:
            return "reply " + length + ", one short (fault short)";
        case FaultKind::Late:
            return "reply " + length + " after " + std::to_string(m_fault.lateMs) +
                   " ms (fault late)";
        case FaultKind::DropWrite:
            return "reply " + length +
                   (event.commandKind == kind::WholeImage && event.reply.size() == kShortReplyLength
                        ? std::string(", the block kept as it was (fault drop-write)")
                        : std::string());
        case FaultKind::FlipByte:
            return "reply " + length +
                   (event.commandKind == kind::WholeImage && event.reply.size() == kShortReplyLength
                        ? ", byte " + std::to_string(m_fault.offset) + " changed (fault flip)"
                        : std::string());
    }
    return {};
}

std::string DescribeIdentity(const TuningImage& image) {
    std::string text;
    for (const InfoField& f : kInfoFields) {
        if (!text.empty()) text += ", ";
        std::string value;
        for (char c : image.textField(f.offset, f.length)) {
            // Converted first because char may be signed, and a byte such as 0xE9 would then
            // compare as negative. Bytes outside printable ASCII show as '?', which keeps control
            // characters out of the log.
            const auto b = static_cast<unsigned char>(c);
            value.push_back(b >= 0x20 && b < 0x7F ? c : '?');
        }
        std::string name = f.nameEn;
        // tolower is undefined for negative values other than EOF, hence the cast to unsigned
        // char.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        text += name + " \"" + value + "\"";
    }
    return text;
}

// The text does not name the file, and loadFile passes it on unchanged, so a caller that wants the
// path in its message must add it.
std::string DescribeLoadFailure(const LoadResult& result) {
    switch (result.status) {
        case LoadStatus::Loaded:
            return {};
        case LoadStatus::CannotRead:
            return "cannot read it: " + result.detail;
        case LoadStatus::NotDecodable:
            return "not a tuning data file: its contents do not decode";
        case LoadStatus::WrongLength:
            return "not a tuning data file: the record is not " + std::to_string(kRecordSize) +
                   " bytes long";
        case LoadStatus::WrongSignature:
            return "not a tuning data file: the record does not start with " +
                   std::string(kRecordSignature);
    }
    // Reached only by a status value outside those listed above.
    return "unknown failure";
}

}  // namespace corvane
