#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "instrument/instrument_profile.h"

namespace corvane {

// What a SCPI numeric answer held.
struct ScpiNumber {
    enum class Kind {
        Number,     // a finite reading
        NoReading,  // 9.9E37 or 9.91E37: the instrument has no valid reading
        NotNumber,  // anything else
    };
    Kind kind = Kind::NotNumber;
    double value = 0.0;
};

// Reads a numeric answer (NR1, NR2 or NR3: "4.013", "-12", "+3.95E+00"),
// blanks around it allowed; a trailing unit or any other text makes it
// NotNumber.
ScpiNumber ParseScpiNumber(std::string_view reply);

// An answer of the error query: "0,\"No error\"" or "-222,\"Data out of range\"".
struct ScpiErrorReply {
    int code = 0;
    std::string text;
};
// Nothing when the answer does not begin with a whole number and a comma.
std::optional<ScpiErrorReply> ParseScpiError(std::string_view reply);

// A reading in the tool's units (W, Hz, kHz) from the instrument's.
double ToToolUnits(const InstrumentProfile& profile, Measurement m, double reading);

// A reply fit to show: control characters as '?', at most `limit` characters.
std::string PrintableReply(std::string_view reply, std::size_t limit = 60);

}  // namespace corvane
