/*
 * Turns bytes seen on the line into readable text and counts the valid replies among them.
 * DescribeTraffic checks the two start bytes, looks up the layout by the command byte at offset 2,
 * and then words the bytes as a request or a reply according to their direction. DescribeRequest
 * decodes the values of a request through the editor settings of its parameter group. CheckFrame
 * and CountValidReplies look only at markers, lengths and checksums, not at the meaning. Nothing
 * here keeps state between calls.
 */
#include "link/frame_text.h"

#include <cstdio>

#include "model/catalogue.h"
#include "text/texts.h"

namespace corvane {

namespace {

constexpr std::uint8_t kFrameSecond = 0x21;
constexpr std::size_t kHeaderLength = 8;

std::string pick(const TextPair& text, std::uint8_t languageId) {
    return std::string(Pick(text, languageId));
}

std::string bytesText(std::size_t count, std::uint8_t languageId) {
    return FillText(Pick(kFrameBytes, languageId), {std::to_string(count)});
}

}  // namespace

std::string HexByte(std::uint8_t b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", b);
    return buf;
}

std::string HexBytes(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // Three characters a byte is one more than needed, as the first byte has no blank before it:
    // three bytes give the eight characters of "68 21 11".
    out.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) out += ' ';
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0x0F];
    }
    return out;
}

// The first match wins, and the groups' live requests come before the whole-image ones in the
// list.
std::optional<FrameLayout> FindLayoutByCommandByte(std::uint8_t commandByte) {
    for (const FrameLayout& layout : AllFrameLayouts()) {
        if (layout.commandByte == commandByte) return layout;
    }
    return std::nullopt;
}

std::string FrameCommandName(const FrameLayout& layout, std::uint8_t languageId) {
    // Read and write share one command kind, so only the direction tells them apart.
    if (layout.commandKind == kind::WholeImage) {
        return pick(layout.direction == kFromRadio ? kFrameRead : kFrameWrite, languageId);
    }
    if (layout.commandKind == kind::CalibrateCPU) return pick(kFrameCalibrate, languageId);
    const ParameterGroup* group = FindGroupByLiveKind(layout.commandKind);
    return group != nullptr ? std::string(group->live.kindName) : HexByte(layout.commandByte);
}

std::string DescribeRequest(const FrameLayout& layout, std::span<const std::uint8_t> frame,
                            std::uint8_t languageId) {
    std::string text = FrameCommandName(layout, languageId);
    if (layout.imageFirst < 0) return text;
    // Both ends belong to the block: 9 to 206 gives 198 bytes, shown as "write: 198 bytes".
    const std::size_t count = static_cast<std::size_t>(layout.imageLast - layout.imageFirst + 1);
    // The size test keeps subspan and every index into body within the frame. A shorter frame is
    // described by its name alone.
    if (frame.size() < kHeaderLength + count) return text;
    const auto body = frame.subspan(kHeaderLength, count);
    if (layout.commandKind == kind::WholeImage) return text + ": " + bytesText(count, languageId);

    const ParameterGroup* group = FindGroupByLiveKind(layout.commandKind);
    if (group == nullptr) return text;
    const EditorSpec& editor = group->editor;
    const bool twoRows = editor.layout == EditorLayout::TwoRows;
    std::size_t at = 0;
    // The first body byte is a selector only when the block begins at the selector's offset. It is
    // then printed before the colon, and the values start at index 1.
    if (editor.elements > 0 && editor.selectorOffset == layout.imageFirst) {
        text += ' ' + pick(twoRows ? kFrameSelector : kFramePoint, languageId) + ' ';
        text += std::to_string(body[at++]);
    }
    text += ":";
    // Low byte first: 0x00 0x08 reads as 2048. The caller must make sure that i + 1 is still
    // inside body.
    auto le = [&](std::size_t i) { return body[i] | (body[i + 1] << 8); };
    // The positions are fixed, with the selector at 0, transmit at 1 and 2, receive at 3 and 4 and
    // the offset at 5 and 6, hence the minimum of 7. Offset bytes 0x01 0x2C read as 300.
    if (twoRows && count >= 7) {
        // Transmit and receive words little-endian, the offset big-endian.
        text += ' ' + pick(kFrameTx, languageId) + ' ' + std::to_string(le(1)) + ' ' +
                pick(kFrameRx, languageId) + ' ' + std::to_string(le(3)) + ' ' +
                pick(kFrameOffset, languageId) + ' ' + std::to_string((body[5] << 8) | body[6]);
    } else if (editor.width == ValueWidth::WordLE) {
        // A block of 15 bytes with a selector gives seven words, from indices 1 to 14. A lone byte
        // left at the end is not printed.
        for (; at + 1 < count; at += 2) {
            text += ' ';
            text += std::to_string(le(at));
        }
    } else {
        for (; at < count; ++at) {
            text += ' ';
            text += std::to_string(body[at]);
        }
    }
    return text;
}

std::string DescribeTraffic(std::span<const std::uint8_t> bytes, bool fromRadio,
                            std::uint8_t languageId) {
    if (bytes.empty()) return {};
    // A single start byte passes here and is turned away by the length test below, which guards
    // the read of the command byte.
    if (bytes[0] != kFrameStart || (bytes.size() > 1 && bytes[1] != kFrameSecond)) {
        return FillText(Pick(kFrameNotAFrame, languageId), {HexByte(bytes[0])});
    }
    if (bytes.size() < 3) return FillText(Pick(kFrameNotAFrame, languageId), {HexByte(bytes[0])});
    const auto layout = FindLayoutByCommandByte(bytes[2]);
    if (!layout) return FillText(Pick(kFrameUnknownCommand, languageId), {HexByte(bytes[2])});

    if (!fromRadio) {
        if (bytes.size() == layout->frameLength) return DescribeRequest(*layout, bytes, languageId);
        return FrameCommandName(*layout, languageId) + ": " + bytesText(bytes.size(), languageId) +
               FillText(Pick(kFrameExpected, languageId), {std::to_string(layout->frameLength)});
    }
    // The radio echoes the command byte; only the read's reply carries the block.
    const bool withBlock =
        layout->commandKind == kind::WholeImage && layout->direction == kFromRadio;
    const std::size_t expected = withBlock ? kReadReplyLength : kShortReplyLength;
    std::string text =
        FillText(Pick(kFrameReplyTo, languageId), {FrameCommandName(*layout, languageId)});
    if (withBlock || bytes.size() != expected) {
        // For a read reply the count leaves out the 9 bytes around the block, so 206 bytes
        // received show as 197. Anything of 9 bytes or fewer shows 0 instead of wrapping around
        // below zero.
        const std::size_t body =
            bytes.size() > kShortReplyLength ? bytes.size() - kShortReplyLength : 0;
        text += ": " + bytesText(withBlock ? body : bytes.size(), languageId);
    }
    if (bytes.size() != expected) {
        // The expected count uses the same measure as the one before it: 207 - 9 = 198 for a read,
        // the full 9 for a short reply.
        const std::size_t shown = withBlock ? expected - kShortReplyLength : expected;
        text += FillText(Pick(kFrameExpected, languageId), {std::to_string(shown)});
    }
    return text;
}

ChecksumVerdict CheckFrame(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kShortReplyLength || !ReplyHasMarkers(bytes))
        return ChecksumVerdict::NotAFrame;
    return FrameChecksumValid(bytes) ? ChecksumVerdict::Valid : ChecksumVerdict::Invalid;
}

int CountValidReplies(std::span<const std::uint8_t> bytes) {
    int found = 0;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t length = 0;
        if (bytes[at] == kFrameStart) {
            // The longer length is tried first, so that the opening bytes of a read reply are not
            // counted as a short reply when they happen to pass the check.
            for (const std::size_t n : {kReadReplyLength, kShortReplyLength}) {
                if (at + n <= bytes.size() &&
                    CheckFrame(bytes.subspan(at, n)) == ChecksumVerdict::Valid) {
                    length = n;
                    break;
                }
            }
        }
        if (length > 0) ++found;
        // A counted reply is skipped whole, so nothing inside it counts again; otherwise the
        // search moves on one byte. One stray byte, a short reply and a read reply take the
        // position from 0 to 1, 10 and 217, and the result is 2.
        at += length > 0 ? length : 1;
    }
    return found;
}

}  // namespace corvane
