// Fuzzes the Eliminator codec in both directions: any bytes either decode or
// are refused, a decoded result encodes and decodes back to itself, and any
// input survives an encode and decode unchanged.
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "storage/eliminator.h"

namespace {

using corvane::ByteArray;
using corvane::fuzz::check;

// Keeps one run fast: a decoded stream may claim up to this many bytes. Each
// pass can grow its input about sevenfold, so the default limit would let a
// few hundred input bytes spend seconds in one run.
constexpr std::size_t kMaxDecoded = std::size_t{1} << 20;

void checkRoundTrip(const ByteArray& original) {
    ByteArray encoded = original;
    // More than 255 kept passes is the one refusal, and it leaves the data as it was.
    if (!corvane::EliminatorEncode(encoded)) {
        check(encoded == original, "a refused encode changed its input");
        return;
    }
    check(!encoded.empty(), "an encoding has at least the pass count byte");
    ByteArray decoded = encoded;
    check(corvane::EliminatorDecode(decoded), "our own encoding does not decode");
    check(decoded == original, "decode(encode(x)) != x");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteArray input(data, data + size);

    ByteArray decoded = input;
    if (corvane::EliminatorDecode(decoded, kMaxDecoded)) {
        check(decoded.size() <= kMaxDecoded, "a decode went past its output limit");
        checkRoundTrip(decoded);
    } else {
        check(decoded == input, "a refused decode changed its input");
    }

    checkRoundTrip(input);
    return 0;
}
