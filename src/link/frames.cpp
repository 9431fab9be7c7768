/*
 * Builds the request frames and checks and unpacks the replies. A layout comes either from the two
 * whole-image rows or from a parameter group's live settings, and BuildFrame fills it with image
 * bytes, trailer, end marker and, last of all, the checksum. The same word sum serves to make a
 * checksum and to verify one. On the way back, ReplyHasMarkers tests the ends of a reply and
 * CopyReadReply moves its block into the image.
 */
#include "link/frames.h"

#include <array>
#include <stdexcept>

#include "model/catalogue.h"

namespace corvane {

namespace {

// The whole-image requests; every other frame belongs to a group's row.
constexpr std::array<FrameLayout, 2> kWholeImageLayouts{{
    {kind::WholeImage, kToRadio, 0x01, 9, 206, FrameTrailer::None, 0xC6, 207},
    {kind::WholeImage, kFromRadio, 0x02, -1, -1, FrameTrailer::None, 0x00, 9},
}};

// Start byte, second byte, command byte, a zero, two checksum bytes, the length byte and another
// zero.
constexpr std::size_t kHeaderLength = 8;

// These lengths must match the trailer bytes BuildFrame writes, or it throws on the length
// mismatch.
std::size_t trailerLength(FrameTrailer trailer) {
    switch (trailer) {
        case FrameTrailer::None:
            return 0;
        case FrameTrailer::Flag:
            return 1;
        case FrameTrailer::FlagAndBandLow:
            return 3;
    }
    return 0;
}

std::uint32_t wordSum(std::span<const std::uint8_t> frame) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < frame.size(); i += 2) {
        const std::uint32_t high = frame[i];
        const std::uint32_t low = i + 1 < frame.size() ? frame[i + 1] : 0;
        sum += (high << 8) | low;
    }
    return sum;
}

// One pass is not always enough: 0x1FFFF becomes 0x10000, which still carries and becomes 1.
std::uint32_t fold(std::uint32_t sum) {
    while (sum > 0xFFFF) sum = (sum >> 16) + (sum & 0xFFFF);
    return sum;
}

}  // namespace

std::optional<FrameLayout> LiveFrameLayout(const ParameterGroup& group) {
    const LiveFrame& live = group.live;
    if (live.kind == kind::None) return std::nullopt;
    const std::size_t body =
        static_cast<std::size_t>(live.block.size()) + trailerLength(live.trailer);
    // A negative lengthByte in the group means that the body's own length is used. A 15-byte block
    // with a one-byte flag gives 16, and a frame of 8 + 16 + 1 = 25 bytes. A length byte set by
    // the group changes only what is sent, not the frame's size.
    const auto lengthByte =
        static_cast<std::uint8_t>(live.lengthByte >= 0 ? live.lengthByte : static_cast<int>(body));
    return FrameLayout{live.kind,        kToRadio,     live.commandByte,
                       live.block.first, live.block.last, live.trailer,
                       lengthByte,       kHeaderLength + body + 1};
}

std::optional<FrameLayout> FindFrameLayout(CommandKind commandKind, std::uint8_t direction) {
    for (const auto& l : kWholeImageLayouts) {
        if (l.commandKind == commandKind && l.direction == direction) return l;
    }
    if (direction != kToRadio) return std::nullopt;
    const ParameterGroup* group = FindGroupByLiveKind(commandKind);
    return group != nullptr ? LiveFrameLayout(*group) : std::nullopt;
}

std::vector<FrameLayout> AllFrameLayouts() {
    std::vector<FrameLayout> layouts;
    for (const auto& g : Groups()) {
        if (auto l = LiveFrameLayout(g)) layouts.push_back(*l);
    }
    layouts.insert(layouts.end(), kWholeImageLayouts.begin(), kWholeImageLayouts.end());
    return layouts;
}

// The read request 68 21 02 00 00 00 00 00 10 sums to 0x6821 + 0x0200 + 0x1000 = 0x7A21, so its
// checksum is 0x85DE.
std::uint16_t ComputeFrameChecksum(std::span<const std::uint8_t> frame) {
    // 0xFFFF - (S >> 16) - (S & 0xFFFF), with the carry of that addition folded
    // back in as well, so the result always fits the two checksum bytes.
    return static_cast<std::uint16_t>(0xFFFF - fold(wordSum(frame)));
}

// The sum includes the stored checksum, so the read request gives 0x7A21 + 0x85DE = 0xFFFF. A
// frame of zeros sums to 0 and is not valid.
bool FrameChecksumValid(std::span<const std::uint8_t> frame) {
    return fold(wordSum(frame)) == 0xFFFF;
}

ByteArray BuildRequestFrame(CommandKind commandKind, std::uint8_t direction,
                            const TuningImage& image, BandLowCopy band) {
    const auto layout = FindFrameLayout(commandKind, direction);
    if (!layout) return {};
    return BuildFrame(*layout, image, band);
}

ByteArray BuildFrame(const FrameLayout& layout, const TuningImage& image, BandLowCopy band) {
    // Starting from zeros leaves offsets 4 and 5 empty, as the checksum needs.
    ByteArray frame(layout.frameLength, 0);
    frame[0] = kFrameStart;
    frame[1] = 0x21;
    frame[2] = layout.commandByte;
    frame[3] = 0x00;
    frame[6] = layout.lengthByte;
    frame[7] = 0x00;
    std::size_t pos = kHeaderLength;
    if (layout.imageFirst >= 0) {
        for (int off = layout.imageFirst; off <= layout.imageLast; ++off) {
            frame[pos++] = image.byte(static_cast<std::size_t>(off));
        }
    }
    switch (layout.trailer) {
        case FrameTrailer::FlagAndBandLow:
            frame[pos++] = 0x01;
            // These two bytes come from the copy handed in, so a later change of the image does
            // not alter them.
            frame[pos++] = band.high;
            frame[pos++] = band.low;
            break;
        case FrameTrailer::Flag:
            frame[pos++] = 0x01;
            break;
        case FrameTrailer::None:
            break;
    }
    frame[pos] = kFrameEnd;
    if (pos + 1 != frame.size()) throw std::logic_error("frame layout length mismatch");
    // The end marker and trailer are part of the sum, so every other byte must be in place by now.
    const std::uint16_t c = ComputeFrameChecksum(frame);
    frame[4] = static_cast<std::uint8_t>(c >> 8);
    frame[5] = static_cast<std::uint8_t>(c & 0xFF);
    return frame;
}

bool ReplyHasMarkers(std::span<const std::uint8_t> reply) {
    return !reply.empty() && reply.front() == kFrameStart && reply.back() == kFrameEnd;
}

void CopyReadReply(std::span<const std::uint8_t> reply, TuningImage& image) {
    // Offset 205 is the last one read, so the end marker at 206 is not needed here.
    if (reply.size() < 206) throw std::invalid_argument("read reply shorter than 206 bytes");
    // The shift by one mirrors BuildFrame, where image offset 9 sits at frame offset 8.
    for (std::size_t k = 8; k <= 205; ++k) image.setByte(k + 1, reply[k]);
}

}  // namespace corvane
