#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>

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
};

struct InstrumentFault {
    InstrumentFaultKind kind = InstrumentFaultKind::None;
    int slowMs = 0;
    friend bool operator==(const InstrumentFault&, const InstrumentFault&) = default;
};

// Reads "none", "silent", "garbage" or "slow:MS" (MS 1..60000); nothing, with
// the reason in `error`, for anything else.
std::optional<InstrumentFault> ParseInstrumentFault(std::string_view text, std::string& error);
std::string InstrumentFaultName(InstrumentFault fault);

// How one radio answers: a few numbers drawn from its serial number, so that
// every radio tunes a little differently and the same radio always the same.
struct RadioTraits {
    double highSaturation = 5.6;  // W the power amplifier gives at most, high power
    double lowSaturation = 1.8;   // W at most in low power
    double knee = 1300.0;         // the value at which the power is half its most
    double tilt = 0.06;           // power lost towards the band edges
    double hzPerStep = 2.5;       // frequency error per step of the SF transmit value
    double zeroAt = 2048.0;       // the SF transmit value without frequency error
    double stKhzPerStep = 0.015;  // digital deviation per step of ST Mod1
    double wideKhzPerStep = 0.023;
    double narrowKhzPerStep = 0.0115;
    double deviationOffset = 0.0;  // kHz

    static RadioTraits ofSerial(std::string_view serial);
};

// What the instrument reads off the radio, without noise: output power (W)
// as a smooth curve rising monotonically with the GGL or DGL value at the
// point and falling a little towards the band's edges; frequency error (Hz)
// linear in the SF transmit value; FM deviation (kHz) linear in the ST Mod1,
// SQ9K or SQ9G value. The point is the one live-tuned last when its group has
// a selector, otherwise the point nearest the frequency set.
class RadioMeter {
public:
    explicit RadioMeter(const VirtualRadio& radio) : m_radio(radio) {}

    double power(double mhz) const;
    double frequencyError(double mhz) const;
    double deviation(double mhz) const;
    RadioTraits traits() const;
    // The point (0..6) whose label frequency is nearest `mhz` for the radio's band.
    int nearestPoint(double mhz) const;

private:
    int pointFor(CommandKind group, double mhz) const;
    int word(std::size_t offset) const;
    int byte(std::size_t offset) const;
    double bandLower() const;
    double bandUpper() const;
    const VirtualRadio& m_radio;
};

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

    static constexpr std::size_t kMaxErrors = 16;

private:
    Answer answer(std::string text) const;
    Answer reading(double value, double sigma, int decimals);
    void queueError(int code, std::string_view text);

    const VirtualRadio& m_radio;
    InstrumentFault m_fault;
    double m_frequencyMhz = 0.0;  // 0: not set; the radio's first point is read
    std::deque<std::pair<int, std::string>> m_errors;
    std::mt19937_64 m_random;
    bool m_noise = true;
};

}  // namespace corvane
