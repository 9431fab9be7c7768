#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "instrument/ini_text.h"
#include "model/catalogue.h"

namespace corvane {

enum class LineEnd { Lf, CrLf };
enum class PowerUnit { Watt, Dbm };

// How to talk to one kind of instrument: the SCPI texts it takes for each
// step of an auto-tune, the units of its answers, its time-outs and the
// largest change of a value between two readings. Read from an INI file in
// the settings folder. Its texts are only ever sent to the instrument: the
// program runs nothing from a profile.
struct InstrumentProfile {
    std::string name;
    LineEnd lineEnd = LineEnd::Lf;
    int timeoutMs = 2000;  // for every query and for the connection
    int settleMs = 0;      // wait between a change of a value and its reading
    std::string identify = "*IDN?";
    std::string errorQuery = "SYST:ERR?";  // empty: errors are not asked for
    std::string setup;                     // sent once after connecting; empty: nothing
    std::string setFrequency;              // with {MHZ}, {KHZ} or {HZ}
    std::string measurePower;
    PowerUnit powerUnit = PowerUnit::Watt;
    std::string measureFrequencyError;
    double frequencyErrorScale = 1.0;  // Hz per unit of the answer
    std::string measureDeviation;
    double deviationScale = 1.0;  // kHz per unit of the answer
    std::vector<std::pair<std::string, int>> maxSteps;  // group code, largest change
    int baudRate = 9600;                                // a serial instrument's line
    std::string serial;          // the instrument's serial number; empty: not given
    std::string calibrationDue;  // the day its calibration is due, YYYY-MM-DD; empty: not given

    // The query of a measurement; empty when the profile has none for it.
    const std::string& measureCommand(Measurement m) const;
    // The largest change of one of the group's values between two readings:
    // the profile's, else a sixteenth of the value's range.
    int maxStep(const ParameterGroup& group) const;
    // The profile's line that sets the unit of a measurement's answers:
    // "PowerUnit = DBM"; empty for None.
    std::string unitSetting(Measurement m) const;
    std::string_view terminator() const { return lineEnd == LineEnd::CrLf ? "\r\n" : "\n"; }
};

inline constexpr int kMinTimeoutMs = 50;
inline constexpr int kMaxTimeoutMs = 60000;
inline constexpr int kMaxSettleMs = 10000;
inline constexpr std::size_t kMaxCommandLength = 200;

// Reads a profile; nothing, with the line and what is wrong in `error`, for
// an unknown section or key, a bad number or unit, a text that is not
// printable ASCII, a placeholder other than {MHZ}, {KHZ} and {HZ}, a
// measurement that is not a query, or a frequency command without a
// placeholder.
std::optional<InstrumentProfile> ParseInstrumentProfile(std::string_view text, IniError& error);

// Whether `text` is a calendar date written YYYY-MM-DD ("2027-02-29" is not).
bool IsCalendarDate(std::string_view text);

// The frequency command with its placeholder replaced: {MHZ} 400.225000,
// {KHZ} 400225.000, {HZ} 400225000; the same in every locale.
std::string FormatFrequencyCommand(std::string_view command, double mhz);

// The two profiles the program ships; written into the profile folder when
// they are not there yet, never over a file of that name.
struct ShippedProfile {
    std::string_view fileName;
    std::string_view text;
};
extern const std::array<ShippedProfile, 2> kShippedProfiles;

}  // namespace corvane
