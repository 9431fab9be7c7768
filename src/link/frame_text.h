#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "link/frames.h"

// The frames on the line in words and in hex: the traffic monitor's columns and
// the virtual radio's printed lines come from here. Language 0 is English, 1
// Chinese; the virtual radio speaks English.
namespace corvane {

// "0x67".
std::string HexByte(std::uint8_t b);
// "68 21 11 00 ...": every byte as two upper-case digits, one blank between.
std::string HexBytes(std::span<const std::uint8_t> bytes);

// The request layout with this command byte; nullopt when no request has it.
std::optional<FrameLayout> FindLayoutByCommandByte(std::uint8_t commandByte);

// The name a request goes by: "read", "write", "calibrate", or the live kind's
// name ("TuneGGL").
std::string FrameCommandName(const FrameLayout& layout, std::uint8_t languageId = 0);

// A whole request of `layout` in words, with the values it carries:
// "TuneGGL point 3: 0 0 1000 0 0 0 0", "TuneSF selector 0: tx 2048 rx 2050
// offset 0", "write: 198 bytes", "read". `frame` is layout.frameLength long.
std::string DescribeRequest(const FrameLayout& layout, std::span<const std::uint8_t> frame,
                            std::uint8_t languageId = 0);

// Any bytes of the line in words. Towards the radio: a whole request as
// DescribeRequest says it. From the radio: "reply to read: 198 bytes", "reply to
// write", "reply to read: 197 bytes (198 expected)". Bytes that are no frame:
// "not a frame (starts 0x67)"; an unknown command byte: "unknown command 0x55".
std::string DescribeTraffic(std::span<const std::uint8_t> bytes, bool fromRadio,
                            std::uint8_t languageId = 0);

// Whether bytes are a frame (start and end markers) with a checksum that adds up.
enum class ChecksumVerdict { NotAFrame, Valid, Invalid };
ChecksumVerdict CheckFrame(std::span<const std::uint8_t> bytes);
// The valid replies (of a read or of the short length) found whole in bytes
// that may hold several, or other bytes between them: what piled up unread.
int CountValidReplies(std::span<const std::uint8_t> bytes);

}  // namespace corvane
