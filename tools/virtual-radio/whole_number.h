#pragma once

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace corvane {

// `text` as a whole decimal number from `lowest` to `highest`; nothing for an
// empty text, anything besides the number, or a number outside the range.
inline std::optional<int> ParseWholeNumber(std::string_view text, int lowest, int highest) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value < lowest ||
        value > highest) {
        return std::nullopt;
    }
    return value;
}

}  // namespace corvane
