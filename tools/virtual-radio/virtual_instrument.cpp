/*
 * Answers SCPI command lines with readings computed from a virtual radio's stored block. handle()
 * splits a line into header and argument, then changes the instrument's settings, queues an error
 * or asks a RadioMeter for a value. The meter picks the parameter group in effect, fetches its
 * value from the block and puts it through a curve whose constants come from the radio's serial.
 * Readings then pass through reading() for noise and answer() for silence or delay. A frequency
 * must be set before a measurement gives a real number, and the count of *IDN? queries drives the
 * power drift.
 */
#include "virtual-radio/virtual_instrument.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "model/catalogue.h"
#include "model/named_values.h"
#include "tune/tune_items.h"
#include "virtual-radio/radio_air.h"
#include "virtual-radio/whole_number.h"

namespace corvane {

namespace {

constexpr int kMaxSlowMs = 60000;
constexpr double kMaxDriftDb = 10.0;
constexpr double kNominalMhz = 435.0;

// SplitMix64. It advances `state` on every call, so successive draws from one state differ while
// the same starting state always repeats the same sequence.
std::uint64_t splitmix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::uint64_t seedOf(std::string_view serial) {
    std::uint64_t h = 0xCBF29CE484222325ULL;  // FNV-1a
    for (char c : serial) {
        // Without the cast, a byte above 0x7F would sign-extend where char is signed, and the hash
        // would differ between platforms.
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001B3ULL;
    }
    return h;
}

// A number from lo to hi, drawn from `state`.
double between(std::uint64_t& state, double lo, double hi) {
    // The shift keeps the top 53 bits, which a double holds exactly, so u is uniform from 0 up to
    // but not including 1.
    const double u = static_cast<double>(splitmix(state) >> 11) / static_cast<double>(1ULL << 53);
    return lo + (hi - lo) * u;
}

// ASCII only and independent of the locale. The length stays the same, so parseFrequency can find
// a suffix in the copy and cut it from the original.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Carriage return counts as blank, so a line that ended in CR LF still matches its header once the
// LF is gone.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::string fixed(double v, int decimals) {
    char buf[64];
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return ec == std::errc{} ? std::string(buf, ptr) : std::string("0");
}

// "400.225 MHZ", "400225 KHZ", "400225000", "4.00225E8 HZ" in MHz; nothing
// for anything else.
std::optional<double> parseFrequency(std::string_view text) {
    text = trim(text);
    double scale = 1e-6;  // a bare number is in Hz, as SCPI has it
    const std::string u = upper(text);
    // HZ must come last because the other two suffixes end in it too. "400225 KHZ" leaves "400225"
    // with factor 1e-3, giving 400.225.
    for (const auto& [suffix, factor] :
         {std::pair<std::string_view, double>{"MHZ", 1.0}, {"KHZ", 1e-3}, {"HZ", 1e-6}}) {
        if (u.size() > suffix.size() && std::string_view(u).ends_with(suffix)) {
            scale = factor;
            text = trim(text.substr(0, text.size() - suffix.size()));
            break;
        }
    }
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text, so "400 X" fails. from_chars also reads "inf" and
    // "nan", which the finite check turns away.
    if (text.empty() || ec != std::errc{} || ptr != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value * scale;
}

}  // namespace

PlainResult<InstrumentFault> ParseInstrumentFault(std::string_view text) {
    if (text == "none") return InstrumentFault{};
    if (text == "silent") return InstrumentFault{InstrumentFaultKind::Silent, 0};
    if (text == "garbage") return InstrumentFault{InstrumentFaultKind::Garbage, 0};
    constexpr std::string_view kSlow = "slow:";
    if (text.starts_with(kSlow)) {
        const auto ms = ParseWholeNumber(text.substr(kSlow.size()), 1, kMaxSlowMs);
        if (!ms) {
            return PlainFailure{"instrument fault '" + std::string(text) +
                                "': the delay must be a whole number of milliseconds from 1 to " +
                                std::to_string(kMaxSlowMs) + ", e.g. slow:500"};
        }
        return InstrumentFault{InstrumentFaultKind::Slow, *ms};
    }
    constexpr std::string_view kDrift = "drift:";
    if (text.starts_with(kDrift)) {
        const std::string_view number = text.substr(kDrift.size());
        double db = 0.0;
        // Reads a sign and fractions, as in "drift:-0.1"; both limits, -10 and 10, are accepted.
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), db);
        if (number.empty() || ec != std::errc{} || end != number.data() + number.size() ||
            !std::isfinite(db) || std::fabs(db) > kMaxDriftDb) {
            return PlainFailure{
                "instrument fault '" + std::string(text) +
                "': the drift must be a number of dB per radio from -10 to 10, e.g. drift:0.05"};
        }
        InstrumentFault fault{InstrumentFaultKind::Drift, 0};
        fault.driftDb = db;
        return fault;
    }
    return PlainFailure{"unknown instrument fault '" + std::string(text) +
                        "' (expected none, silent, garbage, slow:MS or drift:DB_PER_RADIO)"};
}

std::string InstrumentFaultName(InstrumentFault fault) {
    switch (fault.kind) {
        case InstrumentFaultKind::None:
            return "none";
        case InstrumentFaultKind::Silent:
            return "silent";
        case InstrumentFaultKind::Garbage:
            return "garbage";
        case InstrumentFaultKind::Slow:
            return "slow:" + std::to_string(fault.slowMs);
        case InstrumentFaultKind::Drift: {
            char buf[32];
            // Without a precision, to_chars writes the shortest text that reads back as the same
            // double, so ParseInstrumentFault restores the exact drift.
            const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, fault.driftDb);
            return "drift:" + (ec == std::errc{} ? std::string(buf, ptr) : std::string("0"));
        }
    }
    return "none";
}

// The draws come from one stream, so their order is part of the result: adding or moving one
// changes the traits after it for every serial. `state` is a copy, which leaves t.seed as the
// plain hash for scale().
RadioTraits RadioTraits::ofSerial(std::string_view serial) {
    RadioTraits t;
    t.seed = seedOf(serial);
    std::uint64_t state = t.seed;
    t.knee = between(state, 1150.0, 1450.0);
    t.tilt = between(state, 0.03, 0.09);
    t.zeroAt = between(state, 1850.0, 2250.0);
    t.deviationOffset = between(state, -0.1, 0.1);
    return t;
}

double RadioTraits::scale(const ParameterGroup& group) const {
    // A fresh stream per group, started from the serial's and the group code's hashes, makes the
    // scale independent of which groups were asked for before.
    std::uint64_t state = seed ^ seedOf(group.code);
    return between(state, group.meter.scaleLow, group.meter.scaleHigh);
}

// Worked out anew from the block on each call, so a newly written serial changes the curves from
// the next reading on.
RadioTraits RadioMeter::traits() const {
    const TuningImage image = m_radio.image();
    return RadioTraits::ofSerial(image.textField(kInfoFields[0].offset, kInfoFields[0].length));
}

// `offset` counts from the start of the image, while the block starts at kBlockFirst. Both bytes
// must lie inside the block, as nothing is checked here. The low byte comes first: 0x34, 0x12
// gives 0x1234.
int RadioMeter::word(std::size_t offset) const {
    const auto& b = m_radio.block();
    const std::size_t i = offset - TuningImage::kBlockFirst;
    return b[i] | (b[i + 1] << 8);
}

int RadioMeter::byte(std::size_t offset) const { return m_radio.block()[offset - TuningImage::kBlockFirst]; }

double RadioMeter::bandLower() const { return BandLimitMhz(m_radio.image(), BandEdge::Lower); }
double RadioMeter::bandUpper() const { return BandLimitMhz(m_radio.image(), BandEdge::Upper); }

// The strict comparison keeps the lower point when two labels are equally near.
int RadioMeter::nearestPoint(double mhz) const {
    int best = 0;
    for (int p = 1; p < kPoints; ++p) {
        if (std::fabs(PointLabelValue(bandLower(), p) - mhz) <
            std::fabs(PointLabelValue(bandLower(), best) - mhz)) {
            best = p;
        }
    }
    return best;
}

int RadioMeter::pointFor(CommandKind group, double mhz) const {
    const auto& live = m_radio.lastLiveTuned();
    // A live-tuned point counts only for its own group. The range check sends -1, the mark of a
    // group without a selector, to the nearest point instead.
    if (live.kind == group && live.point >= 0 && live.point < kPoints) return live.point;
    return nearestPoint(mhz);
}

// The group live-tuned last wins if it gives this quantity; otherwise the first standing group in
// catalogue order does. Tuning a group of another quantity therefore leaves this reading on its
// standing group.
const ParameterGroup* RadioMeter::measuredGroup(Measurement quantity) const {
    const ParameterGroup* last = FindGroupByLiveKind(m_radio.lastLiveTuned().kind);
    if (last != nullptr && last->measurement == quantity && IsMeasured(*last)) return last;
    for (const ParameterGroup& g : Groups()) {
        if (g.measurement == quantity && g.meter.standing && IsMeasured(g)) return &g;
    }
    return nullptr;
}

int RadioMeter::valueAt(const ParameterGroup& g, double mhz) const {
    const int point = TunePointCount(g) == 1 ? 0 : pointFor(g.live.kind, mhz);
    const int element = TunedElement(g, point);
    const auto offset = static_cast<std::size_t>(EditorValueOffset(g.editor, element));
    const int value = g.editor.width == ValueWidth::WordLE ? word(offset) : byte(offset);
    // A stored value above the editor's maximum reads as that maximum, so the curves never see
    // more than the editor allows.
    return std::min(value, EditorMaximum(g.editor, element));
}

double RadioMeter::measure(Measurement quantity, double mhz) const {
    const ParameterGroup* g = measuredGroup(quantity);
    if (g == nullptr) return 0.0;
    const RadioTraits t = traits();
    const double scale = t.scale(*g);
    const int value = valueAt(*g, mhz);
    const double centre = (bandLower() + bandUpper()) / 2.0;
    switch (quantity) {
        case Measurement::Power: {
            // x²/(1+x²) is one half where the value equals the knee and flattens towards 1 above
            // it. With a knee of 1300, a value of 2600 gives x = 2 and 0.8 of the full power.
            const double x = value / t.knee;
            // Distance from the band's centre in units of 35 MHz. The clamp limits the loss to
            // 2.25 times the tilt, so even a tilt of 0.09 leaves a gain of about 0.8.
            const double edge = std::clamp((mhz - centre) / 35.0, -1.5, 1.5);
            const double gain = 1.0 - t.tilt * edge * edge;
            return scale * gain * x * x / (1.0 + x * x);
        }
        case Measurement::FrequencyError:
            // The error grows in proportion to the carrier, with the group's scale holding at
            // kNominalMhz. Below the radio's zero value it is negative.
            return scale * (value - t.zeroAt) * (mhz > 0 ? mhz / kNominalMhz : 1.0);
        case Measurement::Deviation:
            // The radio's offset can be negative, so a small value could fall below zero without
            // the floor.
            return std::max(0.0,
                            scale * value * (1.0 + 0.001 * (mhz - centre)) + t.deviationOffset);
        case Measurement::None:
            break;
    }
    return 0.0;
}

// Keeps a reference, so the radio must outlive the instrument. The fixed seed makes the noise
// repeat from run to run for the same sequence of readings.
VirtualInstrument::VirtualInstrument(const VirtualRadio& radio, InstrumentFault fault)
    : m_radio(radio), m_fault(fault), m_random(0x5EED) {}

std::string VirtualInstrument::identity() const {
    std::string serial;
    for (char c : m_radio.image().textField(kInfoFields[0].offset, kInfoFields[0].length)) {
        const auto b = static_cast<unsigned char>(c);
        // Drops blanks, control bytes and non-ASCII bytes, so an unwritten or odd serial cannot
        // break the one-line answer; if nothing is left, "0000" stands in.
        if (b > 0x20 && b < 0x7F) serial.push_back(c);
    }
    return "Corvane,Virtual Test Set,VTS-" + (serial.empty() ? std::string("0000") : serial) +
           ",1.0";
}

// The result may refer to `inFront`, so the caller must keep that object alive as long as it uses
// the result.
const VirtualRadio& VirtualInstrument::measuredRadio(VirtualRadio& inFront) const {
    if (m_air == nullptr) return m_radio;
    const std::optional<AirState> state = m_air->latest();
    if (!state) return m_radio;
    TransmitAirState(inFront, *state);
    return inFront;
}

double VirtualInstrument::driftNowDb() const {
    if (m_fault.kind != InstrumentFaultKind::Drift) return 0.0;
    // The first radio reads true. With drift:0.05 the third *IDN? brings the error to 0.10 dB;
    // max() covers readings taken before any *IDN?.
    return m_fault.driftDb * std::max(0, m_radios - 1);
}

void VirtualInstrument::queueError(int code, std::string_view text) {
    if (m_errors.size() >= kMaxErrors) {
        // A full queue keeps its older errors and gives up the newest for the overflow mark, so it
        // never grows past kMaxErrors.
        m_errors.back() = {-350, "Queue overflow"};
        return;
    }
    m_errors.emplace_back(code, std::string(text));
}

// Commands have already taken effect when they get here: a silent instrument still counts an *IDN?
// and still removes the error that SYST:ERR? asked for.
VirtualInstrument::Answer VirtualInstrument::answer(std::string text) const {
    Answer a;
    if (m_fault.kind == InstrumentFaultKind::Silent) return a;
    a.line = std::move(text);
    if (m_fault.kind == InstrumentFaultKind::Slow) a.delay = std::chrono::milliseconds(m_fault.slowMs);
    return a;
}

VirtualInstrument::Answer VirtualInstrument::reading(double value, double sigma, int decimals) {
    // `sigma` is in the unit of `value`. With noise off the generator does not advance.
    if (m_noise) value += std::normal_distribution<double>(0.0, sigma)(m_random);
    if (m_fault.kind == InstrumentFaultKind::Garbage) return answer("#?!~" + fixed(value, 1) + "@");
    return answer(fixed(value, decimals));
}

VirtualInstrument::Answer VirtualInstrument::handle(std::string_view line) {
    const std::string_view text = trim(line);
    if (text.empty()) return {};
    const std::size_t blank = text.find_first_of(" \t");
    const std::string header = upper(text.substr(0, blank));
    const std::string_view argument =
        blank == std::string_view::npos ? std::string_view() : trim(text.substr(blank));
    // Only a measurement looks at the air: its files are read once for it.
    VirtualRadio inFront;
    const RadioMeter meter(header.starts_with("MEAS:") ? measuredRadio(inFront) : m_radio);
    const double at = m_frequencyMhz;

    if (header == "*IDN?") {
        ++m_radios;
        return answer(identity());
    }
    if (header == "*CLS") {
        m_errors.clear();
        return {};
    }
    // The radio count survives a reset, so a drifting instrument keeps its accumulated error.
    if (header == "*RST") {
        m_errors.clear();
        m_frequencyMhz = 0.0;
        return {};
    }
    if (header == "*OPC?") return answer("1");
    if (header == "SYST:ERR?" || header == "SYSTEM:ERROR?" || header == "SYST:ERR:NEXT?") {
        if (m_errors.empty()) return answer("0,\"No error\"");
        // Copies the entry, since pop_front() destroys the original before the answer is built.
        const auto [code, what] = m_errors.front();
        m_errors.pop_front();
        return answer(std::to_string(code) + ",\"" + what + "\"");
    }
    if (header == "FREQ" || header == "FREQUENCY" || header == "SENS:FREQ") {
        const auto f = parseFrequency(argument);
        if (!f) {
            queueError(-104, "Data type error");
        } else if (*f < 100.0 || *f > 1000.0) {
            queueError(-222, "Data out of range");
        } else {
            m_frequencyMhz = *f;
        }
        return {};
    }
    if (header == "FREQ?") return answer(fixed(m_frequencyMhz * 1e6, 0));
    // Shared checks for the measurement queries. `measure` is called only once they pass.
    const auto measuring = [&](auto measure, double sigma, int decimals) -> Answer {
        if (!argument.empty()) {
            queueError(-108, "Parameter not allowed");
            return {};
        }
        if (m_frequencyMhz <= 0.0) {
            queueError(-221, "Settings conflict: no frequency set");
            // 9.91E37 is SCPI's "not a number". Sending it gives the waiting caller a line to
            // read, while the reason sits in the error queue.
            return answer("9.91E37");
        }
        return reading(measure(), sigma, decimals);
    };
    if (header == "MEAS:POW?") {
        // Computed ahead of the checks because the noise depends on it: 0.4 % of the reading plus
        // 2 mW, so 0.022 W at 5 W. The drift becomes a factor here, as this answer is in watts.
        const double power = meter.measure(Measurement::Power, at) * std::pow(10.0, driftNowDb() / 10.0);
        return measuring([&] { return power; }, 0.004 * power + 0.002, 4);
    }
    if (header == "MEAS:POW:DBM?") {
        // The drift stays out of the watts here and is added in dB below. The floor of 1e-6 W
        // keeps the logarithm finite, so zero power reads -30 dBm; 5 W reads about 36.99 dBm.
        const double power = meter.measure(Measurement::Power, at);
        return measuring(
            [&] { return 10.0 * std::log10(std::max(power, 1e-6)) + 30.0 + driftNowDb(); }, 0.02, 3);
    }
    if (header == "MEAS:FERR?") {
        return measuring([&] { return meter.measure(Measurement::FrequencyError, at); }, 2.0, 1);
    }
    if (header == "MEAS:FM:DEV?") {
        return measuring([&] { return meter.measure(Measurement::Deviation, at); }, 0.005, 4);
    }
    queueError(-113, "Undefined header");
    return {};
}

}  // namespace corvane
