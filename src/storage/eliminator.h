#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvane {

using ByteArray = std::vector<std::uint8_t>;

// The Eliminator codec: each pass removes every occurrence of the most frequent
// byte value and records where it stood in a stream of control bytes; passes
// repeat while they pay off, and the number of kept passes is appended as the
// last byte. All counts are 24-bit big-endian.

// Largest output a decode may produce; a stream that claims more is malformed.
inline constexpr std::size_t kEliminatorMaxOutput = std::size_t{64} << 20;

// Encodes in place. False (and the array unchanged) when more than 255 passes
// would be kept, since the pass count must fit one byte.
bool EliminatorEncode(ByteArray& data);

// Decodes in place. False (and the array unchanged) when the stream is
// malformed: empty, a header, control byte or literal beyond the input, or a
// claimed output larger than `maxOutput`.
bool EliminatorDecode(ByteArray& data, std::size_t maxOutput = kEliminatorMaxOutput);

// One encode pass. With `applyStopRule` set, a pass that does not pay off
// leaves the array unchanged and returns false; otherwise the pass output
// replaces the array and the result is true.
bool EliminatorEncodePass(ByteArray& data, bool applyStopRule = true);

// Undoes one encode pass; false (array unchanged) on a malformed pass.
bool EliminatorDecodePass(ByteArray& data, std::size_t maxOutput = kEliminatorMaxOutput);

// Stores a byte at `position` of a growable buffer and advances the position;
// a full buffer grows first so that its last index becomes position + 500.
void AppendByte(ByteArray& buffer, std::size_t& position, std::uint8_t byte);

}  // namespace corvane
