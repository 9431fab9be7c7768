/*
 * Interprets the replies of a SCPI instrument without keeping any state. A measurement's reply is
 * parsed as a number, which can then be converted to the tool's units by the profile's setting;
 * the error query's reply is split into code and text. Any reply can be made printable for a
 * message.
 */
#include "instrument/scpi.h"

#include <charconv>
#include <cmath>

namespace corvane {

namespace {

// Blanks and tabs only: a carriage return left at the end makes a number fail the grammar below.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

ScpiNumber ParseScpiNumber(std::string_view reply) {
    const std::string_view s = trim(reply);
    // The grammar of a decimal numeric answer, checked before from_chars,
    // which would also take "inf", "nan" and hexadecimal forms.
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t mantissa = i;
    while (i < s.size() && digit(s[i])) ++i;
    // Digits are counted on both sides of the point, so "5." and ".5" pass but "." does not.
    std::size_t digits = i - mantissa;
    if (i < s.size() && s[i] == '.') {
        ++i;
        const std::size_t fraction = i;
        while (i < s.size() && digit(s[i])) ++i;
        digits += i - fraction;
    }
    if (digits == 0) return {};
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        const std::size_t exponent = i;
        while (i < s.size() && digit(s[i])) ++i;
        if (i == exponent) return {};
    }
    if (i != s.size()) return {};
    double value = 0.0;
    // from_chars takes a minus but no plus. Reading s[0] is fine because at least one digit was
    // found.
    const std::size_t from = s[0] == '+' ? 1 : 0;
    const auto [ptr, ec] = std::from_chars(s.data() + from, s.data() + s.size(), value);
    // This covers 1e999 and also a number too small for a double, such as 1e-999.
    if (ec == std::errc::result_out_of_range) return {ScpiNumber::Kind::NoReading, 0.0};
    if (ec != std::errc{} || ptr != s.data() + s.size()) return {};
    // SCPI answers 9.9E37 for infinity and 9.91E37 for "not a number".
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e37) return {ScpiNumber::Kind::NoReading, 0.0};
    return {ScpiNumber::Kind::Number, value};
}

std::optional<ScpiErrorReply> ParseScpiError(std::string_view reply) {
    const std::string_view s = trim(reply);
    // The first comma divides, so later ones stay in the text: +0,"No error" gives 0 and No error.
    const std::size_t comma = s.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    std::string_view number = trim(s.substr(0, comma));
    if (!number.empty() && number[0] == '+') number.remove_prefix(1);
    int code = 0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), code);
    if (number.empty() || ec != std::errc{} || ptr != number.data() + number.size()) {
        return std::nullopt;
    }
    std::string_view text = trim(s.substr(comma + 1));
    // The length test keeps a single quote mark from counting as both ends.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
    }
    return ScpiErrorReply{code, std::string(text)};
}

double ToToolUnits(const InstrumentProfile& profile, Measurement m, double reading) {
    switch (m) {
        case Measurement::Power:
            // 30 dBm is 1 W, and 40 dBm is 10 W.
            return profile.powerUnit == PowerUnit::Dbm ? std::pow(10.0, (reading - 30.0) / 10.0)
                                                       : reading;
        case Measurement::FrequencyError:
            return reading * profile.frequencyErrorScale;
        case Measurement::Deviation:
            return reading * profile.deviationScale;
        case Measurement::None:
            break;
    }
    return reading;
}

std::string PrintableReply(std::string_view reply, std::size_t limit) {
    std::string out;
    for (char c : reply) {
        // Tested before adding, so a reply of exactly `limit` characters stays whole; a longer one
        // ends up three characters over the limit with its dots.
        if (out.size() >= limit) {
            out += "...";
            break;
        }
        const auto b = static_cast<unsigned char>(c);
        out.push_back(b >= 0x20 && b < 0x7F ? c : '?');
    }
    return out;
}

}  // namespace corvane
