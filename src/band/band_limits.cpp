#include "band/band_limits.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "model/catalogue.h"

namespace corvane {

std::optional<double> ParseBandLimit(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // Digits with one optional point and at least one digit; an optional minus
    // so that a negative limit is reported as out of range, not as text.
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    int digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0) return std::nullopt;
    double value = 0.0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value,
                                     std::chars_format::fixed);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<BandPairs> EncodeBandLimit(double mhz) {
    if (!std::isfinite(mhz)) return std::nullopt;
    const double tenths = mhz * 10.0;
    if (tenths < -0.5 || tenths > 9999.5) return std::nullopt;
    const double whole = std::round(tenths);
    // A limit with one decimal is off its tenths only by binary rounding.
    if (std::fabs(tenths - whole) > 1e-6) return std::nullopt;
    const int t = static_cast<int>(whole);
    if (t < 0 || t > 9999) return std::nullopt;
    return BandPairs{static_cast<std::uint8_t>(t / 100), static_cast<std::uint8_t>(t % 100)};
}

std::string CommittedLimitText(std::string_view typed, bool clampToBand) {
    double value = RoundHalfEven(LeadingNumber(typed));
    if (clampToBand) {
        if (value < kBandMinimumMhz) value = kBandMinimumMhz;
        if (value > kBandMaximumMhz) value = kBandMaximumMhz;
    }
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", value);
    return buf;
}

}  // namespace corvane
