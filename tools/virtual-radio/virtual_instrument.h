#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "model/catalogue.h"
#include "virtual-radio/radio_core.h"

// The virtual instrument: a test set that measures the virtual radio, with
// SCPI commands, without any I/O. The program serves it on 127.0.0.1; the
// tests and the benchmark drive it in-process.
namespace corvane {

// Ways the instrument misbehaves on request.
enum class InstrumentFaultKind {
    None,
    Silent,   // reads every command, answers nothing
    Garbage,  // answers every measurement with text that is not a number
    Slow,     // answers everything slowMs late
    Drift,    // reads power driftDb higher with every radio after the first
};

struct InstrumentFault {
    InstrumentFaultKind kind = InstrumentFaultKind::None;
    int slowMs = 0;
    double driftDb = 0.0;  // per radio; a radio begins with each *IDN? after the first
    friend bool operator==(const InstrumentFault&, const InstrumentFault&) = default;
};

// Reads "none", "silent", "garbage", "slow:MS" (MS 1..60000) or "drift:DB"
// (DB a number of dB from -10 to 10, e.g. 0.05 or -0.1); a failure with the
// reason for anything else.
PlainResult<InstrumentFault> ParseInstrumentFault(std::string_view text);
std::string InstrumentFaultName(InstrumentFault fault);

// How one radio answers: a few numbers drawn from its serial number, so that
// every radio tunes a little differently and the same radio always the same.
struct RadioTraits {
    double knee = 1300.0;          // the value at which the power is half its most
    double tilt = 0.06;            // power lost towards the band edges
    double zeroAt = 2048.0;        // the value without frequency error
    double deviationOffset = 0.0;  // kHz
    std::uint64_t seed = 0;        // of the serial; draws the groups' scales

    static RadioTraits ofSerial(std::string_view serial);
    // The scale of a group's curve for this radio, drawn from the range of
    // its meter model; each group's from a stream of its own, so a new group
    // leaves the others' as they were.
    double scale(const ParameterGroup& group) const;
};

// What the instrument reads off the radio, without noise, for the group the
// radio transmits with: the group of the quantity live-tuned last, otherwise
// the quantity's standing group (MeterModel). Output power (W) is a smooth
// curve rising monotonically with the group's value at the point and falling
// a little towards the band's edges; frequency error (Hz) is linear in the
// value about the radio's zero; FM deviation (kHz) is linear in the value.
// The point is the one live-tuned last when its group has a selector,
// otherwise the point nearest the frequency set.
class RadioMeter {
public:
    explicit RadioMeter(const VirtualRadio& radio) : m_radio(radio) {}

    // The reading of a quantity at `mhz`; 0 when no group gives it.
    double measure(Measurement quantity, double mhz) const;
    // The group whose values a reading of `quantity` follows; nullptr when none.
    const ParameterGroup* measuredGroup(Measurement quantity) const;
    RadioTraits traits() const;
    // The point (0..6) whose label frequency is nearest `mhz` for the radio's band.
    int nearestPoint(double mhz) const;

private:
    int pointFor(CommandKind group, double mhz) const;
    int valueAt(const ParameterGroup& group, double mhz) const;
    int word(std::size_t offset) const;
    int byte(std::size_t offset) const;
    double bandLower() const;
    double bandUpper() const;
    const VirtualRadio& m_radio;
};

class RadioAir;

class VirtualInstrument {
public:
    VirtualInstrument(const VirtualRadio& radio, InstrumentFault fault = {});

    struct Answer {
        std::optional<std::string> line;  // without its line end; nothing: no answer
        std::chrono::milliseconds delay{0};
    };
    // One command line (its line end taken off). Unknown commands and bad
    // numbers queue a SCPI error for SYST:ERR?.
    Answer handle(std::string_view line);

    std::string identity() const;
    double frequencyMhz() const { return m_frequencyMhz; }
    InstrumentFault fault() const { return m_fault; }
    // The readings' noise; off for tests that check the curves.
    void setNoise(bool on) { m_noise = on; }
    // Radios on one air (nullptr: none): the readings are then of the air's
    // radio in front, the one live-tuned last, this radio while none has
    // published. Who the instrument is stays as it was.
    void setAir(const RadioAir* air) { m_air = air; }

    static constexpr std::size_t kMaxErrors = 16;

private:
    Answer answer(std::string text) const;
    Answer reading(double value, double sigma, int decimals);
    void queueError(int code, std::string_view text);
    // The radio the readings are of: the air's radio in front, played by
    // `inFront`, or the instrument's own.
    const VirtualRadio& measuredRadio(VirtualRadio& inFront) const;

    const VirtualRadio& m_radio;
    const RadioAir* m_air = nullptr;
    InstrumentFault m_fault;
    // The power readings' error now: a drifting instrument's grows by its
    // drift with each radio (each auto-tune asks who the instrument is once).
    double driftNowDb() const;

    double m_frequencyMhz = 0.0;  // 0: not set; the radio's first point is read
    int m_radios = 0;             // *IDN? queries answered
    std::deque<std::pair<int, std::string>> m_errors;
    std::mt19937_64 m_random;
    bool m_noise = true;
};

}  // namespace corvane
