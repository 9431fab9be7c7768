#pragma once

// The band limits as the band panel shows them and as the image holds them. A
// limit is a frequency in MHz with at most one decimal; the image keeps its
// tenths (0..9999) split into two pairs of decimal digits, one byte each.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/named_values.h"  // the offsets of the band and model bytes

namespace corvane {

inline constexpr std::string_view kModelText = "SLDZ";  // what the capture always writes

// The cell editor clamps a typed limit into this range (MHz).
inline constexpr double kBandMinimumMhz = 100.0;
inline constexpr double kBandMaximumMhz = 550.0;
// The band check refuses a span (upper - lower) outside 0..70 MHz.
inline constexpr double kBandMaximumSpanMhz = 70.0;

struct BandPairs {
    std::uint8_t high = 0;  // tenths div 100
    std::uint8_t low = 0;   // tenths mod 100
};

// The number a limit cell holds: a plain decimal ("403.5", "400", blanks
// around it allowed); nothing for an empty text or anything else.
std::optional<double> ParseBandLimit(std::string_view text);

// The two pairs of a limit: its tenths t in 0..9999 give (t div 100, t mod 100),
// which for four-digit tenths is the split into two two-digit halves and is
// what BandLimitText reads back. Nothing for a negative limit, one of 1000 MHz
// or more, or one with more than one decimal: those cannot be held.
std::optional<BandPairs> EncodeBandLimit(double mhz);

// The text the cell editor commits for a typed, non-empty text: its leading
// number (a comma ends it), rounded half to even, clamped to 100..550 when
// `clampToBand`, as whole decimal digits.
std::string CommittedLimitText(std::string_view typed, bool clampToBand);

}  // namespace corvane
