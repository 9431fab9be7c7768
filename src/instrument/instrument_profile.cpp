/*
 * Turns the text of an INI file into a checked InstrumentProfile and builds the texts and limits
 * that are later taken from one. ParseIni splits the text into entries, a table of sections hands
 * each entry to its reader, and the reader stores the value or returns a refusal. The first
 * refusal ends the parse with its line, so a half-read profile is not handed out. What must be
 * present in the profile as a whole is checked last. The tables of words, measurements and
 * sections serve both the reading and the messages, which keeps the two in step.
 */
#include "instrument/instrument_profile.h"

#include <charconv>
#include <chrono>
#include <vector>

namespace corvane {

namespace {

constexpr std::string_view kSectionInstrument = "Instrument";
constexpr std::string_view kSectionCommands = "Commands";
constexpr std::string_view kSectionMaxStep = "MaxStep";
constexpr std::string_view kSectionSerial = "Serial";

// Matched exactly, unlike keys and unit words: "{mhz}" is refused.
constexpr std::array<std::string_view, 3> kPlaceholders{"{MHZ}", "{KHZ}", "{HZ}"};

// A word a profile writes for a setting, and what it stands for.
template <typename T>
struct Word {
    std::string_view word;
    T value;
};

// The units a profile may give the answers of its measurements in, by the
// word it writes: how many of the tool's units (W, Hz, kHz) one of them is.
// Power in dBm is not a scale; it is converted on its own.
constexpr std::array<Word<double>, 2> kFrequencyErrorUnits{{{"HZ", 1.0}, {"KHZ", 1000.0}}};
// With HZ an answer of 2500 times 0.001 gives 2.5 kHz.
constexpr std::array<Word<double>, 2> kDeviationUnits{{{"KHZ", 1.0}, {"HZ", 0.001}}};
constexpr std::array<Word<PowerUnit>, 2> kPowerUnits{
    {{"W", PowerUnit::Watt}, {"DBM", PowerUnit::Dbm}}};
constexpr std::array<Word<LineEnd>, 2> kLineEnds{{{"LF", LineEnd::Lf}, {"CRLF", LineEnd::CrLf}}};

// Case is ignored, so "dbm" finds DBM. Nothing is returned for a word outside the table, an empty
// one included.
template <typename T, std::size_t N>
std::optional<T> valueOf(const std::array<Word<T>, N>& words, std::string_view word) {
    for (const Word<T>& w : words) {
        if (EqualsNoCase(word, w.word)) return w.value;
    }
    return std::nullopt;
}

// The way back from a stored value to its word. Comparing doubles with == works here because a
// scale is either copied from the same table or is the default 1.0, which both scale tables hold.
// A value that is in no row gives the first word.
template <typename T, std::size_t N>
std::string_view wordOf(const std::array<Word<T>, N>& words, T value) {
    for (const Word<T>& w : words) {
        if (w.value == value) return w.word;
    }
    return words.front().word;
}

// "A", "A or B", "A, B or C".
std::string orList(const std::vector<std::string>& items) {
    std::string list;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) list += i + 1 == items.size() ? " or " : ", ";
        list += items[i];
    }
    return list;
}

// Why an entry cannot be taken; empty when it is taken.
using Refusal = std::string;

// Printable ASCII only, within the length limit; `placeholders` counts the
// {..} fields, all of which must be known ones.
Refusal checkCommand(const IniEntry& e, int& placeholders) {
    placeholders = 0;
    if (e.value.size() > kMaxCommandLength) {
        return "'" + e.key + "' is longer than " + std::to_string(kMaxCommandLength) +
               " characters";
    }
    for (char c : e.value) {
        const auto b = static_cast<unsigned char>(c);
        // Every byte of a UTF-8 character outside ASCII is 0x80 or more, so such text is refused
        // here.
        if (b < 0x20 || b > 0x7E) return "'" + e.key + "' may hold only printable ASCII characters";
    }
    std::size_t pos = 0;
    // Stopping at either brace also catches a lone "}" or an unclosed "{". The position must move
    // past each known field, or the same one would be found again: in "FREQ {MHZ} MHZ" the search
    // stops at 5, goes on from 10 and finds no more. Near the end of the text compare() takes what
    // is left, so "{HZ" is simply unequal.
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
        if (!known) return "'" + e.key + "': the only placeholders are {MHZ}, {KHZ} and {HZ}";
    }
    return {};
}

// Only the last character counts: "MEAS:POW? 1" is not a query here, and neither is an empty text.
bool isQuery(std::string_view command) { return !command.empty() && command.back() == '?'; }

// A command that takes no frequency: checked, and refused with a placeholder.
Refusal checkPlainCommand(const IniEntry& e) {
    int placeholders = 0;
    // An empty text passes both checks; whether it is allowed is left to the caller.
    if (Refusal why = checkCommand(e, placeholders); !why.empty()) return why;
    if (placeholders > 0) return "'" + e.key + "' takes no placeholder";
    return {};
}

// A whole number from `low` to `high`, read into `out`; `subject` names it in the refusal.
Refusal readWhole(const IniEntry& e, const std::string& subject, int low, int high, int& out) {
    const auto v = ParseWhole(e.value);
    // One refusal covers text that is no number, a number beyond int and one outside the limits.
    // `out` is written only after this test.
    if (!v || *v < low || *v > high) {
        return subject + " must be a whole number from " + std::to_string(low) + " to " +
               std::to_string(high);
    }
    out = *v;
    return {};
}

// One of `words`, read into `out`; `key` names the setting in the refusal.
template <typename T, std::size_t N>
Refusal readWord(const IniEntry& e, std::string_view key, const std::array<Word<T>, N>& words,
                 T& out) {
    const auto v = valueOf(words, e.value);
    if (!v) {
        std::vector<std::string> choices;
        // The choices come from the table itself, so a word added there appears in the message as
        // well: "'PowerUnit' must be W or DBM".
        for (const Word<T>& w : words) choices.emplace_back(w.word);
        // Appended piece by piece: g++ 12 warns falsely of `"'" + std::string(...)`
        // in a Release build (-Wrestrict).
        std::string refusal = "'";
        refusal += key;
        refusal += "' must be ";
        refusal += orList(choices);
        return refusal;
    }
    out = *v;
    return {};
}

// A misspelt key is refused rather than skipped; otherwise the setting would quietly keep its
// default.
Refusal unknownKey(const IniEntry& e, std::string_view section) {
    return "unknown key '" + e.key + "' in [" + std::string(section) + "]";
}

bool isKey(const IniEntry& e, std::string_view key) { return EqualsNoCase(e.key, key); }

// Called once per entry of [Instrument]. A key the file leaves out never gets here, so its member
// keeps the default from the struct, such as 2000 ms for the time-out.
Refusal readInstrumentEntry(const IniEntry& e, InstrumentProfile& p) {
    if (isKey(e, "Name")) {
        if (e.value.empty()) return "'Name' must not be empty";
        p.name = e.value;
        return {};
    }
    if (isKey(e, "LineEnd")) return readWord(e, "LineEnd", kLineEnds, p.lineEnd);
    if (isKey(e, "TimeoutMs")) {
        return readWhole(e, "'TimeoutMs'", kMinTimeoutMs, kMaxTimeoutMs, p.timeoutMs);
    }
    if (isKey(e, "SettleMs")) return readWhole(e, "'SettleMs'", 0, kMaxSettleMs, p.settleMs);
    if (isKey(e, "Identify")) {
        if (Refusal why = checkPlainCommand(e); !why.empty()) return why;
        // This refuses an empty value too, so the identity query can be changed but not switched
        // off.
        if (!isQuery(e.value)) return "'Identify' must be a query ending in ?";
        p.identify = e.value;
        return {};
    }
    if (isKey(e, "ErrorQuery")) {
        if (Refusal why = checkPlainCommand(e); !why.empty()) return why;
        // An empty value is stored over the default "SYST:ERR?", which is how a profile turns the
        // error query off. Leaving the key out keeps the default.
        if (!e.value.empty() && !isQuery(e.value)) {
            return "'ErrorQuery' must be empty or a query ending in ?";
        }
        p.errorQuery = e.value;
        return {};
    }
    if (isKey(e, "Setup")) {
        if (Refusal why = checkPlainCommand(e); !why.empty()) return why;
        if (isQuery(e.value)) {
            return "'Setup' must be a command, not a query: nothing reads its answer";
        }
        p.setup = e.value;
        return {};
    }
    if (isKey(e, "Serial")) {
        // The serial number is held to the rules of a command: printable ASCII, at most 200
        // characters and no braces.
        if (Refusal why = checkPlainCommand(e); !why.empty()) return why;
        p.serial = e.value;
        return {};
    }
    if (isKey(e, "CalibrationDue")) {
        // An empty date is refused as well; a profile without a due date leaves the key out.
        if (!IsCalendarDate(e.value)) return "'CalibrationDue' must be a date written YYYY-MM-DD, such as 2027-06-30";
        p.calibrationDue = e.value;
        return {};
    }
    return unknownKey(e, kSectionInstrument);
}

// The measurement commands, by key: each an empty text or a query.
struct MeasureKey {
    std::string_view key;
    Measurement measurement;
    std::string InstrumentProfile::*command;
};
// Reading, the completeness check and measureCommand() all walk these rows, and the member pointer
// tells them which text belongs to a key. A new measurement needs a row here and also a case in
// unitSetting(), which has its own switch.
constexpr std::array<MeasureKey, 3> kMeasureKeys{{
    {"MeasurePower", Measurement::Power, &InstrumentProfile::measurePower},
    {"MeasureFrequencyError", Measurement::FrequencyError,
     &InstrumentProfile::measureFrequencyError},
    {"MeasureDeviation", Measurement::Deviation, &InstrumentProfile::measureDeviation},
}};

Refusal readCommandsEntry(const IniEntry& e, InstrumentProfile& p) {
    if (isKey(e, "SetFrequency")) {
        int placeholders = 0;
        if (Refusal why = checkCommand(e, placeholders); !why.empty()) return why;
        // Exactly one placeholder: "SENS:FREQ {HZ}" passes, while a text with none or two is
        // refused. An empty value has none, so it is refused too.
        if (placeholders != 1 || isQuery(e.value)) {
            return "'SetFrequency' must be a command with one of {MHZ}, {KHZ} or {HZ}";
        }
        p.setFrequency = e.value;
        return {};
    }
    for (const MeasureKey& m : kMeasureKeys) {
        if (!isKey(e, m.key)) continue;
        if (Refusal why = checkPlainCommand(e); !why.empty()) return why;
        // Empty is accepted and means that the profile has no such measurement; checkComplete()
        // later insists that at least one is given.
        if (!e.value.empty() && !isQuery(e.value)) {
            return "'" + e.key + "' must be a query ending in ?";
        }
        p.*m.command = e.value;
        return {};
    }
    if (isKey(e, "PowerUnit")) return readWord(e, "PowerUnit", kPowerUnits, p.powerUnit);
    // The two scaled units store the factor, not the word: KHZ here stores 1000.0, by which an
    // answer is multiplied to give Hz.
    if (isKey(e, "FrequencyErrorUnit")) {
        return readWord(e, "FrequencyErrorUnit", kFrequencyErrorUnits, p.frequencyErrorScale);
    }
    if (isKey(e, "DeviationUnit")) {
        return readWord(e, "DeviationUnit", kDeviationUnits, p.deviationScale);
    }
    return unknownKey(e, kSectionCommands);
}

// A key is a measured group's code (the last row of that code counts), its
// value the largest step of the group's first value.
Refusal readMaxStepEntry(const IniEntry& e, InstrumentProfile& p) {
    const ParameterGroup* g = nullptr;
    // The loop goes on after a match, and that is what lets the last row win.
    for (const ParameterGroup& row : Groups()) {
        if (EqualsNoCase(row.code, e.key)) g = &row;
    }
    if (g == nullptr || !IsMeasured(*g)) {
        return "'" + e.key + "' in [MaxStep] is not a group an instrument measures (" +
               MeasuredGroupCodes() + ")";
    }
    int step = 0;
    const std::string subject = "'" + e.key + "' in [MaxStep]";
    // Zero is refused, as it would allow no change at all. The upper limit is the range of the
    // group's first value, the same one that maxStep() falls back on.
    if (Refusal why = readWhole(e, subject, 1, EditorRange(g->editor, 0), step); !why.empty()) {
        return why;
    }
    // The catalogue's spelling is stored, not the file's: "sf = 300" is taken, but maxStep()
    // compares codes exactly and would not find "sf".
    p.maxSteps.emplace_back(std::string(g->code), step);
    return {};
}

Refusal readSerialEntry(const IniEntry& e, InstrumentProfile& p) {
    if (!isKey(e, "BaudRate")) return unknownKey(e, kSectionSerial);
    // Only the range is checked; whether a port can run at the rate is not known here.
    return readWhole(e, "'BaudRate'", 300, 4000000, p.baudRate);
}

// The sections a profile may hold, each with the reader of its entries.
struct ProfileSection {
    std::string_view name;
    Refusal (*read)(const IniEntry&, InstrumentProfile&);
};
// A section added here is accepted, read and named in the refusal of an unknown one, since
// profileSection() and sectionList() both go by this table.
constexpr std::array<ProfileSection, 4> kProfileSections{{
    {kSectionInstrument, readInstrumentEntry},
    {kSectionCommands, readCommandsEntry},
    {kSectionMaxStep, readMaxStepEntry},
    {kSectionSerial, readSerialEntry},
}};

// Null for an unknown name. The pointer leads into the constant table and stays valid for the
// whole run.
const ProfileSection* profileSection(std::string_view name) {
    for (const ProfileSection& s : kProfileSections) {
        if (EqualsNoCase(name, s.name)) return &s;
    }
    return nullptr;
}

// "[Instrument], [Commands], [MaxStep] or [Serial]"
std::string sectionList() {
    std::vector<std::string> names;
    for (const ProfileSection& s : kProfileSections) {
        std::string name = "[";
        name += s.name;
        name += ']';
        names.push_back(std::move(name));
    }
    return orList(names);
}

// What a profile must hold besides what its entries hold; the refusal has no line.
Refusal checkComplete(const InstrumentProfile& p) {
    // Empty can only mean that the key is missing, because the reader refuses an empty Name. The
    // same holds for SetFrequency below.
    if (p.name.empty()) return "[Instrument] has no Name";
    if (p.setFrequency.empty()) return "[Commands] has no SetFrequency";
    std::vector<std::string> measureKeys;
    for (const MeasureKey& m : kMeasureKeys) {
        // One measurement is enough. The end of the loop is reached only when there is none, and
        // by then all the keys have been gathered for the message.
        if (!(p.*m.command).empty()) return {};
        measureKeys.emplace_back(m.key);
    }
    return "[Commands] has no measurement (" + orList(measureKeys) + ")";
}

}  // namespace

const std::string& InstrumentProfile::measureCommand(Measurement m) const {
    // The function returns a reference, so the empty text must outlive the call; a local one would
    // dangle. The other results refer to members and live as long as the profile.
    static const std::string none;
    for (const MeasureKey& k : kMeasureKeys) {
        if (k.measurement == m) return this->*k.command;
    }
    return none;
}

// Built from the stored value, not from the file's line: "dbm" comes back as "PowerUnit = DBM",
// and a unit the file never set shows its default, such as "DeviationUnit = KHZ".
std::string InstrumentProfile::unitSetting(Measurement m) const {
    switch (m) {
        case Measurement::Power:
            return "PowerUnit = " + std::string(wordOf(kPowerUnits, powerUnit));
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
    // An EditorRange of 255 gives 256 / 16 = 16. A result below 15 would divide down to 0, so the
    // step is raised to 1 to let the value move at all.
    return std::max(1, (EditorRange(e, 0) + 1) / 16);
}

std::optional<InstrumentProfile> ParseInstrumentProfile(std::string_view text, IniError& error) {
    const auto doc = ParseIni(text, error);
    if (!doc) return std::nullopt;
    // This must come before the entries are read: the loop below uses the result of
    // profileSection() without a null test. It also catches an unknown section that holds no
    // entry. As a result, an unknown section is reported ahead of a bad entry that stands above
    // it.
    for (const auto& [name, line] : doc->sections) {
        if (profileSection(name) == nullptr) {
            error = {line, "unknown section [" + name + "] (expected " + sectionList() + ")"};
            return std::nullopt;
        }
    }
    InstrumentProfile p;
    for (const IniEntry& e : doc->entries) {
        if (Refusal why = profileSection(e.section)->read(e, p); !why.empty()) {
            error = {e.line, why};
            return std::nullopt;
        }
    }
    // Only now is it certain that a key is missing, since sections and keys may come in any order.
    if (Refusal why = checkComplete(p); !why.empty()) {
        error = {0, why};
        return std::nullopt;
    }
    return p;
}

bool IsCalendarDate(std::string_view text) {
    // The length is tested first, so the indexes here and the offsets 0, 5 and 8 below stay inside
    // the text.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    const auto part = [&](std::size_t from, std::size_t length) -> std::optional<int> {
        int v = 0;
        const char* first = text.data() + from;
        const auto [ptr, ec] = std::from_chars(first, first + length, v);
        // from_chars stops at the first character that is no digit, so the end must be reached for
        // "2 27" to fail. It does take a minus sign for an int; without the sign test "-001" would
        // pass as a year.
        if (ec != std::errc{} || ptr != first + length || *first == '+' || *first == '-') return std::nullopt;
        return v;
    };
    const auto y = part(0, 4), m = part(5, 2), d = part(8, 2);
    if (!y || !m || !d) return false;
    // Each part has at most two digits for month and day, so the chrono types can hold it even
    // when it is no real date. ok() then refuses month 00 or 13 and 31 April, and knows leap
    // years: 2028-02-29 passes.
    const std::chrono::year_month_day day{std::chrono::year(*y), std::chrono::month(static_cast<unsigned>(*m)),
                                          std::chrono::day(static_cast<unsigned>(*d))};
    return day.ok();
}

std::string FormatFrequencyCommand(std::string_view command, double mhz) {
    // Rounding to fixed decimals hides the small binary error of the multiplications below. A
    // number too long for the buffer becomes "0".
    const auto fixed = [](double v, int decimals) {
        char buf[64];
        const auto [ptr, ec] =
            std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
        return ec == std::errc{} ? std::string(buf, ptr) : std::string("0");
    };
    std::string out(command);
    // Six, three and no decimals all end at one hertz, so the choice of unit in a profile costs no
    // precision.
    const std::pair<std::string_view, std::string> fields[] = {
        {"{MHZ}", fixed(mhz, 6)},
        {"{KHZ}", fixed(mhz * 1e3, 3)},
        {"{HZ}", fixed(mhz * 1e6, 0)},
    };
    for (const auto& [field, value] : fields) {
        // Searching from the start each time comes to an end because the inserted number holds no
        // brace.
        for (std::size_t pos; (pos = out.find(field)) != std::string::npos;) {
            out.replace(pos, field.size(), value);
        }
    }
    return out;
}

// These texts are in the grammar read above, so a key, section or unit word renamed there must be
// renamed here too. The first has no [Serial] section and keeps the default of 9600 baud. In the
// second, Serial and CalibrationDue stand in comment lines, so both stay empty until a user
// enables them. A further profile also needs the array size changed in the header.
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
