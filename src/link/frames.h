#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/catalogue.h"
#include "model/tuning_image.h"

namespace corvane {

using ByteArray = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kFrameStart = 0x68;
inline constexpr std::uint8_t kFrameEnd = 0x10;
inline constexpr std::size_t kReadReplyLength = 207;
inline constexpr std::size_t kShortReplyLength = 9;

// Copies of image bytes 149 (high pair of the band's lower limit) and 150
// (its low pair), taken by the band capture at the start of every run.
struct BandLowCopy {
    std::uint8_t high = 0;
    std::uint8_t low = 0;
};

// TransferDirection: 0 data comes from the radio, 1 data goes to the radio.
inline constexpr std::uint8_t kFromRadio = 0;
inline constexpr std::uint8_t kToRadio = 1;

// What a request frame of one kind looks like.
struct FrameLayout {
    CommandKind commandKind;
    std::uint8_t direction;    // the direction it is built for (17 has one of each)
    std::uint8_t commandByte;
    int imageFirst;            // -1: no image bytes
    int imageLast;
    FrameTrailer trailer;
    std::uint8_t lengthByte;
    std::size_t frameLength;
};

// The live-tuning (or calibration) request of a group; nullopt when a change
// of the group sends nothing at once.
std::optional<FrameLayout> LiveFrameLayout(const ParameterGroup& group);

// Layout of the frame of a kind and direction: the groups' live frames and the
// whole-image read and write; nullopt when the kind has no frame (live-tuning
// kinds exist only towards the radio).
std::optional<FrameLayout> FindFrameLayout(CommandKind commandKind, std::uint8_t direction);

// Every request the tool can send, the whole-image read and write last.
std::vector<FrameLayout> AllFrameLayouts();

// Sum of the frame read as big-endian 16-bit words (a lone last byte is the
// high byte of a word with a zero low byte), with every carry out of bit 15
// folded back in, complemented. Offsets 4 and 5 must be zero. The finished
// frame's words then add up to 0xFFFF with end-around carry.
std::uint16_t ComputeFrameChecksum(std::span<const std::uint8_t> frame);

// True when the words of a finished frame add up to 0xFFFF with end-around carry.
bool FrameChecksumValid(std::span<const std::uint8_t> frame);

// The request frame of a kind and direction from the image and the two band
// bytes captured at the start of the run; empty when the kind has no frame.
ByteArray BuildRequestFrame(CommandKind commandKind, std::uint8_t direction,
                            const TuningImage& image, BandLowCopy band);
// The frame of a layout, built the same way.
ByteArray BuildFrame(const FrameLayout& layout, const TuningImage& image, BandLowCopy band);

// A reply is accepted when it has at least one byte, starts with 0x68 and ends with 0x10.
bool ReplyHasMarkers(std::span<const std::uint8_t> reply);

// Reply offsets 8..205 become image offsets 9..206. Needs at least 206 bytes.
void CopyReadReply(std::span<const std::uint8_t> reply, TuningImage& image);

}  // namespace corvane
