#include "instrument/instrument_profile.h"

#include <charconv>
#include <chrono>

namespace corvane {

namespace {

constexpr std::string_view kSectionInstrument = "Instrument";
constexpr std::string_view kSectionCommands = "Commands";
constexpr std::string_view kSectionMaxStep = "MaxStep";
constexpr std::string_view kSectionSerial = "Serial";

constexpr std::array<std::string_view, 3> kPlaceholders{"{MHZ}", "{KHZ}", "{HZ}"};

// The units a profile may give the answers of its measurements in, by the
// word it writes: how many of the tool's units (W, Hz, kHz) one of them is.
// Power in dBm is not a scale; it is converted on its own.
struct UnitWord {
    std::string_view word;
    double scale;
};
constexpr std::array<UnitWord, 2> kFrequencyErrorUnits{{{"HZ", 1.0}, {"KHZ", 1000.0}}};
constexpr std::array<UnitWord, 2> kDeviationUnits{{{"KHZ", 1.0}, {"HZ", 0.001}}};

template <std::size_t N>
std::optional<double> scaleOf(const std::array<UnitWord, N>& units, std::string_view word) {
    for (const UnitWord& u : units) {
        if (EqualsNoCase(word, u.word)) return u.scale;
    }
    return std::nullopt;
}

template <std::size_t N>
std::string_view wordOf(const std::array<UnitWord, N>& units, double scale) {
    for (const UnitWord& u : units) {
        if (u.scale == scale) return u.word;
    }
    return units.front().word;
}

// Printable ASCII only, within the length limit; `placeholders` counts the
// {..} fields, all of which must be known ones.
bool checkCommand(const IniEntry& e, IniError& error, int& placeholders) {
    placeholders = 0;
    if (e.value.size() > kMaxCommandLength) {
        error = {e.line, "'" + e.key + "' is longer than " + std::to_string(kMaxCommandLength) +
                             " characters"};
        return false;
    }
    for (char c : e.value) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b > 0x7E) {
            error = {e.line, "'" + e.key + "' may hold only printable ASCII characters"};
            return false;
        }
    }
    std::size_t pos = 0;
    while ((pos = e.value.find_first_of("{}", pos)) != std::string::npos) {
        bool known = false;
        for (std::string_view p : kPlaceholders) {
            if (e.value.compare(pos, p.size(), p) == 0) {
                known = true;
                pos += p.size();
                ++placeholders;
                break;
            }
        }
        if (!known) {
            error = {e.line, "'" + e.key + "': the only placeholders are {MHZ}, {KHZ} and {HZ}"};
            return false;
        }
    }
    return true;
}

bool isQuery(std::string_view command) { return !command.empty() && command.back() == '?'; }

}  // namespace

const std::string& InstrumentProfile::measureCommand(Measurement m) const {
    static const std::string none;
    switch (m) {
        case Measurement::Power:
            return measurePower;
        case Measurement::FrequencyError:
            return measureFrequencyError;
        case Measurement::Deviation:
            return measureDeviation;
        case Measurement::None:
            break;
    }
    return none;
}

std::string InstrumentProfile::unitSetting(Measurement m) const {
    switch (m) {
        case Measurement::Power:
            return std::string("PowerUnit = ") + (powerUnit == PowerUnit::Dbm ? "DBM" : "W");
        case Measurement::FrequencyError:
            return "FrequencyErrorUnit = " +
                   std::string(wordOf(kFrequencyErrorUnits, frequencyErrorScale));
        case Measurement::Deviation:
            return "DeviationUnit = " + std::string(wordOf(kDeviationUnits, deviationScale));
        case Measurement::None:
            break;
    }
    return {};
}

int InstrumentProfile::maxStep(const ParameterGroup& group) const {
    for (const auto& [code, step] : maxSteps) {
        if (code == group.code) return step;
    }
    const EditorSpec& e = group.editor;
    return std::max(1, (EditorRange(e, 0) + 1) / 16);
}

std::optional<InstrumentProfile> ParseInstrumentProfile(std::string_view text, IniError& error) {
    const auto doc = ParseIni(text, error);
    if (!doc) return std::nullopt;
    InstrumentProfile p;
    const auto fail = [&](const IniEntry& e, const std::string& why) {
        error = {e.line, why};
        return std::nullopt;
    };
    for (const auto& [name, line] : doc->sections) {
        if (!EqualsNoCase(name, kSectionInstrument) && !EqualsNoCase(name, kSectionCommands) &&
            !EqualsNoCase(name, kSectionMaxStep) && !EqualsNoCase(name, kSectionSerial)) {
            error = {line, "unknown section [" + name +
                               "] (expected [Instrument], [Commands], [MaxStep] or [Serial])"};
            return std::nullopt;
        }
    }
    bool named = false;
    for (const IniEntry& e : doc->entries) {
        int placeholders = 0;
        const auto key = [&](std::string_view k) { return EqualsNoCase(e.key, k); };
        if (EqualsNoCase(e.section, kSectionInstrument)) {
            if (key("Name")) {
                if (e.value.empty()) return fail(e, "'Name' must not be empty");
                p.name = e.value;
                named = true;
            } else if (key("LineEnd")) {
                if (EqualsNoCase(e.value, "LF")) p.lineEnd = LineEnd::Lf;
                else if (EqualsNoCase(e.value, "CRLF")) p.lineEnd = LineEnd::CrLf;
                else return fail(e, "'LineEnd' must be LF or CRLF");
            } else if (key("TimeoutMs")) {
                const auto v = ParseWhole(e.value);
                if (!v || *v < kMinTimeoutMs || *v > kMaxTimeoutMs) {
                    return fail(e, "'TimeoutMs' must be a whole number from " +
                                       std::to_string(kMinTimeoutMs) + " to " +
                                       std::to_string(kMaxTimeoutMs));
                }
                p.timeoutMs = *v;
            } else if (key("SettleMs")) {
                const auto v = ParseWhole(e.value);
                if (!v || *v < 0 || *v > kMaxSettleMs) {
                    return fail(e, "'SettleMs' must be a whole number from 0 to " +
                                       std::to_string(kMaxSettleMs));
                }
                p.settleMs = *v;
            } else if (key("Identify") || key("ErrorQuery") || key("Setup")) {
                if (!checkCommand(e, error, placeholders)) return std::nullopt;
                if (placeholders > 0) return fail(e, "'" + e.key + "' takes no placeholder");
                if (key("Identify")) {
                    if (!isQuery(e.value)) return fail(e, "'Identify' must be a query ending in ?");
                    p.identify = e.value;
                } else if (key("ErrorQuery")) {
                    if (!e.value.empty() && !isQuery(e.value)) {
                        return fail(e, "'ErrorQuery' must be empty or a query ending in ?");
                    }
                    p.errorQuery = e.value;
                } else {
                    if (isQuery(e.value)) {
                        return fail(e, "'Setup' must be a command, not a query: nothing reads "
                                       "its answer");
                    }
                    p.setup = e.value;
                }
            } else if (key("Serial")) {
                if (!checkCommand(e, error, placeholders)) return std::nullopt;
                p.serial = e.value;
            } else if (key("CalibrationDue")) {
                if (!IsCalendarDate(e.value)) {
                    return fail(e, "'CalibrationDue' must be a date written YYYY-MM-DD, such as "
                                   "2027-06-30");
                }
                p.calibrationDue = e.value;
            } else {
                return fail(e, "unknown key '" + e.key + "' in [Instrument]");
            }
        } else if (EqualsNoCase(e.section, kSectionCommands)) {
            if (key("SetFrequency")) {
                if (!checkCommand(e, error, placeholders)) return std::nullopt;
                if (placeholders != 1 || isQuery(e.value)) {
                    return fail(e, "'SetFrequency' must be a command with one of {MHZ}, {KHZ} "
                                   "or {HZ}");
                }
                p.setFrequency = e.value;
            } else if (key("MeasurePower") || key("MeasureFrequencyError") ||
                       key("MeasureDeviation")) {
                if (!checkCommand(e, error, placeholders)) return std::nullopt;
                if (placeholders > 0) return fail(e, "'" + e.key + "' takes no placeholder");
                if (!e.value.empty() && !isQuery(e.value)) {
                    return fail(e, "'" + e.key + "' must be a query ending in ?");
                }
                if (key("MeasurePower")) p.measurePower = e.value;
                else if (key("MeasureFrequencyError")) p.measureFrequencyError = e.value;
                else p.measureDeviation = e.value;
            } else if (key("PowerUnit")) {
                if (EqualsNoCase(e.value, "W")) p.powerUnit = PowerUnit::Watt;
                else if (EqualsNoCase(e.value, "DBM")) p.powerUnit = PowerUnit::Dbm;
                else return fail(e, "'PowerUnit' must be W or DBM");
            } else if (key("FrequencyErrorUnit")) {
                const auto scale = scaleOf(kFrequencyErrorUnits, e.value);
                if (!scale) return fail(e, "'FrequencyErrorUnit' must be HZ or KHZ");
                p.frequencyErrorScale = *scale;
            } else if (key("DeviationUnit")) {
                const auto scale = scaleOf(kDeviationUnits, e.value);
                if (!scale) return fail(e, "'DeviationUnit' must be KHZ or HZ");
                p.deviationScale = *scale;
            } else {
                return fail(e, "unknown key '" + e.key + "' in [Commands]");
            }
        } else if (EqualsNoCase(e.section, kSectionMaxStep)) {
            const ParameterGroup* g = nullptr;
            for (const ParameterGroup& row : Groups()) {
                if (EqualsNoCase(row.code, e.key)) g = &row;
            }
            if (g == nullptr || !IsMeasured(*g)) {
                return fail(e, "'" + e.key + "' in [MaxStep] is not a group an instrument "
                               "measures (" + MeasuredGroupCodes() + ")");
            }
            const int range = EditorRange(g->editor, 0);
            const auto v = ParseWhole(e.value);
            if (!v || *v < 1 || *v > range) {
                return fail(e, "'" + e.key + "' in [MaxStep] must be a whole number from 1 to " +
                                   std::to_string(range));
            }
            p.maxSteps.emplace_back(std::string(g->code), *v);
        } else {  // [Serial]
            if (!key("BaudRate")) return fail(e, "unknown key '" + e.key + "' in [Serial]");
            const auto v = ParseWhole(e.value);
            if (!v || *v < 300 || *v > 4000000) {
                return fail(e, "'BaudRate' must be a whole number from 300 to 4000000");
            }
            p.baudRate = *v;
        }
    }
    if (!named) {
        error = {0, "[Instrument] has no Name"};
        return std::nullopt;
    }
    if (p.setFrequency.empty()) {
        error = {0, "[Commands] has no SetFrequency"};
        return std::nullopt;
    }
    if (p.measurePower.empty() && p.measureFrequencyError.empty() && p.measureDeviation.empty()) {
        error = {0, "[Commands] has no measurement (MeasurePower, MeasureFrequencyError or "
                    "MeasureDeviation)"};
        return std::nullopt;
    }
    return p;
}

bool IsCalendarDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    const auto part = [&](std::size_t from, std::size_t length) -> std::optional<int> {
        int v = 0;
        const char* first = text.data() + from;
        const auto [ptr, ec] = std::from_chars(first, first + length, v);
        if (ec != std::errc{} || ptr != first + length || *first == '+' || *first == '-') return std::nullopt;
        return v;
    };
    const auto y = part(0, 4), m = part(5, 2), d = part(8, 2);
    if (!y || !m || !d) return false;
    const std::chrono::year_month_day day{std::chrono::year(*y), std::chrono::month(static_cast<unsigned>(*m)),
                                          std::chrono::day(static_cast<unsigned>(*d))};
    return day.ok();
}

std::string FormatFrequencyCommand(std::string_view command, double mhz) {
    const auto fixed = [](double v, int decimals) {
        char buf[64];
        const auto [ptr, ec] =
            std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
        return ec == std::errc{} ? std::string(buf, ptr) : std::string("0");
    };
    std::string out(command);
    const std::pair<std::string_view, std::string> fields[] = {
        {"{MHZ}", fixed(mhz, 6)},
        {"{KHZ}", fixed(mhz * 1e3, 3)},
        {"{HZ}", fixed(mhz * 1e6, 0)},
    };
    for (const auto& [field, value] : fields) {
        for (std::size_t pos; (pos = out.find(field)) != std::string::npos;) {
            out.replace(pos, field.size(), value);
        }
    }
    return out;
}

const std::array<ShippedProfile, 2> kShippedProfiles{{
    {"virtual.ini",
     "; Instrument profile of Corvane Tune: the virtual instrument of\n"
     "; corvane-virtual-radio --instrument PORT.\n"
     "; Every text here is only sent to the instrument, with {MHZ}, {KHZ} or {HZ}\n"
     "; replaced by the point's frequency; nothing in this file is run.\n"
     "[Instrument]\n"
     "Name = Corvane virtual instrument\n"
     "LineEnd = LF\n"
     "TimeoutMs = 1000\n"
     "SettleMs = 10\n"
     "Identify = *IDN?\n"
     "ErrorQuery = SYST:ERR?\n"
     "Setup = *CLS\n"
     "\n"
     "[Commands]\n"
     "SetFrequency = FREQ {MHZ} MHZ\n"
     "MeasurePower = MEAS:POW?\n"
     "PowerUnit = W\n"
     "MeasureFrequencyError = MEAS:FERR?\n"
     "FrequencyErrorUnit = HZ\n"
     "MeasureDeviation = MEAS:FM:DEV?\n"
     "DeviationUnit = KHZ\n"
     "\n"
     "; The largest change of a value between two readings, per group.\n"
     "[MaxStep]\n"
     "SF = 300\n"
     "GGL = 400\n"
     "DGL = 400\n"
     "ST = 24\n"
     "SQ9K = 24\n"
     "SQ9G = 24\n"},
    {"generic-scpi.ini",
     "; Instrument profile of Corvane Tune for a SCPI test set or power meter.\n"
     "; Check each command against your instrument's programming manual and\n"
     "; change it where yours differs. Every text here is only sent to the\n"
     "; instrument, with {MHZ}, {KHZ} or {HZ} replaced by the point's frequency;\n"
     "; nothing in this file is run.\n"
     "[Instrument]\n"
     "Name = Generic SCPI instrument\n"
     "LineEnd = LF\n"
     "TimeoutMs = 3000\n"
     "SettleMs = 300\n"
     "Identify = *IDN?\n"
     "ErrorQuery = SYST:ERR?\n"
     "Setup = *CLS\n"
     "; The instrument's serial number and the day its calibration is due\n"
     "; (YYYY-MM-DD): both are kept with every result, and auto-tune refuses the\n"
     "; instrument after that day unless the technician gives a note why.\n"
     "; Serial = 123456\n"
     "; CalibrationDue = 2027-06-30\n"
     "\n"
     "[Commands]\n"
     "SetFrequency = SENS:FREQ {HZ}\n"
     "MeasurePower = MEAS:POW?\n"
     "PowerUnit = DBM\n"
     "MeasureFrequencyError = MEAS:FREQ:ERR?\n"
     "FrequencyErrorUnit = HZ\n"
     "MeasureDeviation = MEAS:FM:DEV?\n"
     "DeviationUnit = HZ\n"
     "\n"
     "; The largest change of a value between two readings, per group: keep\n"
     "; them small until you know how the radio answers.\n"
     "[MaxStep]\n"
     "SF = 200\n"
     "GGL = 250\n"
     "DGL = 250\n"
     "ST = 16\n"
     "SQ9K = 16\n"
     "SQ9G = 16\n"
     "\n"
     "[Serial]\n"
     "BaudRate = 9600\n"},
}};

}  // namespace corvane
