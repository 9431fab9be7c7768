/*
 * Packs a byte array by repeatedly taking out its most frequent value, and unpacks it again. A
 * pass output is a 3-byte code length, then the code section (the removed value, its 24-bit count,
 * control bytes), then the remaining literals. The encoder feeds each output into the next pass,
 * so the decoder peels the layers off in reverse, needing only the pass count from the last byte.
 * Both directions work on a copy and replace the caller's array only on success.
 */
#include "storage/eliminator.h"

#include <array>

namespace corvane {

namespace {

constexpr std::size_t kInitialBuffer = 501;
constexpr std::size_t kGrowth = 500;
constexpr std::size_t kAlwaysKeepCount = 1100;
constexpr int kMaxPasses = 255;

void append24(ByteArray& buffer, std::size_t& pos, std::uint32_t value) {
    AppendByte(buffer, pos, static_cast<std::uint8_t>((value >> 16) & 0xFF));
    AppendByte(buffer, pos, static_cast<std::uint8_t>((value >> 8) & 0xFF));
    AppendByte(buffer, pos, static_cast<std::uint8_t>(value & 0xFF));
}

// No bounds check here: the caller must have made sure that at + 2 is inside the data.
std::uint32_t read24(const ByteArray& data, std::size_t at) {
    return (std::uint32_t{data[at]} << 16) | (std::uint32_t{data[at + 1]} << 8) | data[at + 2];
}

}  // namespace

void AppendByte(ByteArray& buffer, std::size_t& position, std::uint8_t byte) {
    if (position >= buffer.size()) buffer.resize(position + kGrowth + 1);
    buffer[position++] = byte;
}

bool EliminatorEncodePass(ByteArray& data, bool applyStopRule) {
    const std::size_t length = data.size();
    if (length == 0) return false;

    std::array<std::size_t, 256> counts{};
    for (std::uint8_t x : data) ++counts[x];
    int e = 0;
    std::size_t best = 0;
    for (int v = 0; v < 256; ++v) {
        if (counts[v] >= best) {  // ties: the highest value wins
            best = counts[v];
            e = v;
        }
    }
    const auto eliminated = static_cast<std::uint8_t>(e);
    const std::size_t n = best;
    if (n > 0xFFFFFF) return false;  // the count must fit 24 bits

    // The buffers are larger than their content; codePos and litPos hold the real lengths, and
    // only that much is copied out.
    ByteArray code(kInitialBuffer);
    ByteArray literals(kInitialBuffer);
    std::size_t codePos = 0;
    std::size_t litPos = 0;
    AppendByte(code, codePos, eliminated);
    append24(code, codePos, static_cast<std::uint32_t>(n));

    // g counts the positions in the current group. With X removed, "X b X" sets bits 6 and 4,
    // giving the flag byte 0x50.
    int g = 0;
    std::uint8_t flags = 0;
    std::size_t consumed = 0;
    std::size_t i = 0;
    while (i < length && consumed < n) {
        const std::uint8_t x = data[i++];
        if (x == eliminated && g <= 6) {
            flags = static_cast<std::uint8_t>(flags | (1u << (6 - g)));
            ++consumed;
        } else if (x == eliminated) {
            // A run byte means g literals followed by one removed value: ten literals and then the
            // value give 0x83.
            AppendByte(code, codePos, static_cast<std::uint8_t>(0x80 | (g - 7)));
            flags = 0;
            // The shared increment below brings this to 0, the start of a new group.
            g = -1;
            ++consumed;
        } else {
            AppendByte(literals, litPos, x);
        }
        ++g;
        if (g == 7) {
            if (flags > 0) {
                AppendByte(code, codePos, flags);
                flags = 0;
                g = 0;
            }
            // seven literals in a row: the group becomes a run
        } else if (g == 134) {
            // 0xFF stands for 134 literals with no removed value after them; a run that ends in
            // one reaches 0xFE at most.
            AppendByte(code, codePos, 0xFF);
            flags = 0;
            g = 0;
        }
    }
    // The last group may be partial. Its unused low bits are zero, and the decoder does not take
    // them for literals because it stops at the count.
    if (flags > 0) AppendByte(code, codePos, flags);
    while (i < length) AppendByte(literals, litPos, data[i++]);

    const std::size_t a = codePos;
    // This reduces to a + 2 > n: with a = 10, 11 occurrences end the encoding and 12 keep the
    // pass. From 1100 occurrences on, the pass is kept whatever its size.
    if (applyStopRule && a + (length - n) + 1 > length - 1 && n < kAlwaysKeepCount) {
        return false;
    }
    if (a > 0xFFFFFF) return false;

    ByteArray out(3 + a + litPos);
    out[0] = static_cast<std::uint8_t>((a >> 16) & 0xFF);
    out[1] = static_cast<std::uint8_t>((a >> 8) & 0xFF);
    out[2] = static_cast<std::uint8_t>(a & 0xFF);
    std::copy(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(a), out.begin() + 3);
    std::copy(literals.begin(), literals.begin() + static_cast<std::ptrdiff_t>(litPos),
              out.begin() + 3 + static_cast<std::ptrdiff_t>(a));
    data = std::move(out);
    return true;
}

bool EliminatorEncode(ByteArray& data) {
    ByteArray work = data;
    int kept = 0;
    while (EliminatorEncodePass(work, true)) {
        if (++kept > kMaxPasses) return false;
    }
    // Empty input keeps no pass and encodes to the single byte 0, which decodes back to empty.
    work.push_back(static_cast<std::uint8_t>(kept));
    data = std::move(work);
    return true;
}

bool EliminatorDecodePass(ByteArray& data, std::size_t maxOutput) {
    const std::size_t length = data.size();
    if (length < 7) return false;
    const std::size_t a = read24(data, 0);
    // The code section holds at least E and N and must lie inside the input.
    if (a < 4 || 3 + a > length) return false;
    const std::uint8_t eliminated = data[3];
    const std::size_t n = read24(data, 4);
    const std::size_t codeEnd = 3 + a;
    // Literals plus removed values. The claimed size is checked before memory is reserved for it.
    const std::size_t outLength = length - codeEnd + n;
    if (outLength > maxOutput) return false;

    ByteArray out;
    out.reserve(outLength);
    std::size_t ctrl = 7;
    std::size_t lit = codeEnd;
    std::size_t j = 0;
    auto literal = [&]() -> bool {
        if (lit >= length) return false;
        out.push_back(data[lit++]);
        return true;
    };
    while (j < n) {
        if (ctrl >= codeEnd) return false;  // control bytes ran out
        const std::uint8_t c = data[ctrl++];
        if (c & 0x80) {
            const int m = (c & 0x7F) + 7;
            for (int k = 0; k < m; ++k) {
                if (!literal()) return false;
            }
            if (m != 134) {
                out.push_back(eliminated);
                ++j;
            }
        } else {
            // Testing j here keeps the padding bits of the final flag byte from consuming literals
            // that belong to the tail.
            for (int bit = 6; bit >= 0 && j < n; --bit) {
                if (c & (1u << bit)) {
                    out.push_back(eliminated);
                    ++j;
                } else if (!literal()) {
                    return false;
                }
            }
        }
    }
    while (lit < length) out.push_back(data[lit++]);
    out.resize(outLength, 0);
    data = std::move(out);
    return true;
}

bool EliminatorDecode(ByteArray& data, std::size_t maxOutput) {
    if (data.empty()) return false;
    ByteArray work(data.begin(), data.end() - 1);
    const int passes = data.back();
    for (int p = 0; p < passes; ++p) {
        // The limit applies to the output of each pass, not just the last.
        if (!EliminatorDecodePass(work, maxOutput)) return false;
    }
    data = std::move(work);
    return true;
}

}  // namespace corvane
