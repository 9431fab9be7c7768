/*
 * Turns a line-based text description into changes on a TuningImage. Each line loses its # comment
 * and is split at white space, then its directive, offset and values are checked and written
 * through the image's setters. The first bad line ends the work with a failure naming its number,
 * and what was written before it stays in the image.
 */
#include "image_text.h"

#include <charconv>
#include <sstream>
#include <vector>

namespace corvane {

namespace {

// The whole token must be a number: from_chars stops at the first character that does not fit, so
// the end check refuses "12z". It takes a minus sign but no plus, which is why callers test for
// negative values themselves.
bool parseNumber(const std::string& token, long& value) {
    int base = 10;
    std::size_t start = 0;
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
        base = 16;
        start = 2;
    }
    const char* first = token.data() + start;
    const char* last = token.data() + token.size();
    const auto res = std::from_chars(first, last, value, base);
    return res.ec == std::errc() && res.ptr == last;
}

}  // namespace

PlainResult<void> ParseImageText(const std::string& text, TuningImage& image) {
    ClearImage(image);
    return ApplyImageText(text, image);
}

PlainResult<void> ApplyImageText(const std::string& text, TuningImage& image) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        return PlainFailure{"line " + std::to_string(lineNo) + ": " + why};
    };
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so the number in a failure is the
        // line's place in the text.
        ++lineNo;
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string w; words >> w;) tokens.push_back(w);
        if (tokens.empty()) continue;
        const std::string& directive = tokens[0];
        long offset = 0;
        if (tokens.size() < 3 || !parseNumber(tokens[1], offset) || offset < 0 ||
            offset >= static_cast<long>(TuningImage::kSize)) {
            return fail("expected '" + directive + " OFFSET VALUE...' with an offset 0..208");
        }
        auto at = static_cast<std::size_t>(offset);
        if (directive == "text") {
            long length = 0;
            // Exactly four tokens, so the text can hold no blank, and no # either since that was
            // cut off above. The length is known to be positive before it is cast to an unsigned
            // type.
            if (tokens.size() != 4 || !parseNumber(tokens[2], length) || length <= 0 ||
                at + static_cast<std::size_t>(length) > TuningImage::kSize) {
                return fail("expected 'text OFFSET LENGTH TEXT' inside the image");
            }
            if (!image.setTextField(at, static_cast<std::size_t>(length), tokens[3])) {
                return fail("text longer than its field");
            }
            continue;
        }
        const bool isByte = directive == "byte";
        const bool isWord = directive == "word";
        const bool isWordBe = directive == "wordbe";
        if (!isByte && !isWord && !isWordBe) return fail("unknown directive '" + directive + "'");
        // setSfOffset takes no offset, so the one in the text is only checked against the fixed
        // place.
        if (isWordBe && (tokens.size() != 3 || at != TuningImage::kSfOffsetHigh)) {
            return fail("wordbe takes one value at offset 74");
        }
        for (std::size_t k = 2; k < tokens.size(); ++k) {
            long v = 0;
            if (!parseNumber(tokens[k], v)) return fail("'" + tokens[k] + "' is not a number");
            const long limit = isByte ? 255 : 65535;
            if (v < 0 || v > limit) return fail("'" + tokens[k] + "' is out of range");
            const std::size_t width = isByte ? 1 : 2;
            if (at + width > TuningImage::kSize) return fail("values run past offset 208");
            if (isByte) {
                image.setByte(at, static_cast<std::uint8_t>(v));
            } else if (isWord) {
                image.setWordLE(at, static_cast<std::uint16_t>(v));
            } else {
                image.setSfOffset(static_cast<std::uint16_t>(v));
            }
            // Later values follow on: "word 10 1 2" writes 1 at offset 10 and 2 at offset 12.
            at += width;
        }
    }
    return {};
}

}  // namespace corvane
