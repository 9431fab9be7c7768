#include "link/frames.h"

#include <array>
#include <stdexcept>

#include "model/catalogue.h"

namespace corvane {

namespace {

using T = FrameLayout::Trailer;

constexpr std::array<FrameLayout, 10> kLayouts{{
    {kind::TuneSF, kToRadio, 0x10, 69, 75, T::A, 0x0A, 19},
    {kind::TuneGGL, kToRadio, 0x11, 76, 90, T::A, 0x12, 27},
    {kind::TuneDGL, kToRadio, 0x12, 91, 105, T::A, 0x12, 27},
    {kind::TuneST, kToRadio, 0x13, 106, 123, T::A, 0x15, 30},
    {kind::TuneSQ0K, kToRadio, 0x24, 141, 148, T::A, 0x0B, 20},
    {kind::TuneSQ9K, kToRadio, 0x26, 157, 164, T::B, 0x09, 18},
    {kind::TuneSQ9G, kToRadio, 0x27, 165, 172, T::B, 0x09, 18},
    // The calibration request carries the single body byte 0x01 and, as the
    // radio expects, the length byte 3.
    {kind::CalibrateCPU, kToRadio, 0x28, -1, -1, T::CalibrationBody, 0x03, 10},
    {kind::WholeImage, kToRadio, 0x01, 9, 206, T::None, 0xC6, 207},
    {kind::WholeImage, kFromRadio, 0x02, -1, -1, T::None, 0x00, 9},
}};

std::uint32_t wordSum(std::span<const std::uint8_t> frame) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < frame.size(); i += 2) {
        const std::uint32_t high = frame[i];
        const std::uint32_t low = i + 1 < frame.size() ? frame[i + 1] : 0;
        sum += (high << 8) | low;
    }
    return sum;
}

std::uint32_t fold(std::uint32_t sum) {
    while (sum > 0xFFFF) sum = (sum >> 16) + (sum & 0xFFFF);
    return sum;
}

}  // namespace

std::optional<FrameLayout> FindFrameLayout(std::int16_t commandKind, std::uint8_t direction) {
    for (const auto& l : kLayouts) {
        if (l.commandKind == commandKind && l.direction == direction) return l;
    }
    return std::nullopt;
}

std::uint16_t ComputeFrameChecksum(std::span<const std::uint8_t> frame) {
    // 0xFFFF - (S >> 16) - (S & 0xFFFF), with the carry of that addition folded
    // back in as well, so the result always fits the two checksum bytes.
    return static_cast<std::uint16_t>(0xFFFF - fold(wordSum(frame)));
}

bool FrameChecksumValid(std::span<const std::uint8_t> frame) {
    return fold(wordSum(frame)) == 0xFFFF;
}

ByteArray BuildRequestFrame(std::int16_t commandKind, std::uint8_t direction,
                            const TuningImage& image, BandLowCopy band) {
    const auto layout = FindFrameLayout(commandKind, direction);
    if (!layout) return {};
    ByteArray frame(layout->frameLength, 0);
    frame[0] = kFrameStart;
    frame[1] = 0x21;
    frame[2] = layout->commandByte;
    frame[3] = 0x00;
    frame[6] = layout->lengthByte;
    frame[7] = 0x00;
    std::size_t pos = 8;
    if (layout->imageFirst >= 0) {
        for (int off = layout->imageFirst; off <= layout->imageLast; ++off) {
            frame[pos++] = image.byte(static_cast<std::size_t>(off));
        }
    }
    switch (layout->trailer) {
        case T::A:
            frame[pos++] = 0x01;
            frame[pos++] = band.high;
            frame[pos++] = band.low;
            break;
        case T::B:
        case T::CalibrationBody:
            frame[pos++] = 0x01;
            break;
        case T::None:
            break;
    }
    frame[pos] = kFrameEnd;
    if (pos + 1 != frame.size()) throw std::logic_error("frame layout length mismatch");
    const std::uint16_t c = ComputeFrameChecksum(frame);
    frame[4] = static_cast<std::uint8_t>(c >> 8);
    frame[5] = static_cast<std::uint8_t>(c & 0xFF);
    return frame;
}

bool ReplyHasMarkers(std::span<const std::uint8_t> reply) {
    return !reply.empty() && reply.front() == kFrameStart && reply.back() == kFrameEnd;
}

void CopyReadReply(std::span<const std::uint8_t> reply, TuningImage& image) {
    if (reply.size() < 206) throw std::invalid_argument("read reply shorter than 206 bytes");
    for (std::size_t k = 8; k <= 205; ++k) image.setByte(k + 1, reply[k]);
}

}  // namespace corvane
