#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "model/catalogue.h"

namespace corvane {

// The line to an instrument: a TCP socket or a serial port, implemented with
// Qt in platform/ and by a fake in the tests. Every handler runs from the
// event loop, never from inside the call that caused it.
class InstrumentChannel {
public:
    struct Handlers {
        std::function<void()> opened;
        std::function<void(std::string_view bytes)> received;
        // The connection could not be made, or broke: the system's reason.
        std::function<void(const std::string& reason)> failed;
    };
    virtual ~InstrumentChannel() = default;
    virtual void setHandlers(Handlers handlers) = 0;
    // Starts connecting; `opened` or `failed` follows.
    virtual void open() = 0;
    // Closes at once; no handler runs for it.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool send(std::string_view bytes) = 0;
    // Where it leads, for messages: "127.0.0.1:5025", "/dev/ttyUSB1".
    virtual std::string where() const = 0;
};

// A single-shot timer on the event thread; a start replaces the one running.
class InstrumentTimer {
public:
    virtual ~InstrumentTimer() = default;
    virtual void start(int ms, std::function<void()> expired) = 0;
    virtual void stop() = 0;
};

// What went wrong with the instrument.
struct InstrumentError {
    enum class Kind {
        None,
        CannotConnect,   // no connection (refused, no route, time-out)
        ConnectionLost,  // the connection broke or was closed by the instrument
        NoAnswer,        // a query had no answer within the profile's time-out
        NotANumber,      // a measurement's answer was not a number
        NoReading,       // the instrument answered 9.9E37: no valid reading
        Reported,        // the error query named an error of the instrument
        BadErrorAnswer,  // the error query's answer was not "code,text"
        NoCommand,       // the profile has no command for this measurement
        // A number, but in the tool's unit no reading a hand-held radio can
        // give (kQuantities): the instrument's range or the profile's unit.
        Implausible,
    };
    Kind kind = Kind::None;
    std::string command;  // what was sent
    std::string reply;    // what came back, printable
    std::string detail;   // the system's reason; Implausible: the profile's unit setting
    Measurement measurement = Measurement::None;  // Implausible: what was measured
    double value = 0.0;                           // Implausible: the reading in the tool's unit
    friend bool operator==(const InstrumentError&, const InstrumentError&) = default;
};

struct InstrumentResult {
    InstrumentError error;
    double value = 0.0;  // a measurement in the tool's units: W, Hz, kHz
    bool ok() const { return error.kind == InstrumentError::Kind::None; }
};

// What an auto-tune asks of an instrument. One operation at a time; `done`
// runs once when it ends (possibly before the call returns).
class Instrument {
public:
    using Done = std::function<void(const InstrumentResult&)>;
    virtual ~Instrument() = default;
    // Connects and asks for the identity; a connected instrument is done at once.
    virtual void connect(Done done) = 0;
    virtual void setFrequency(double mhz, Done done) = 0;
    virtual void measure(Measurement m, Done done) = 0;
    // Drops the operation under way without reporting it and closes the line.
    virtual void cancel() = 0;
    virtual bool connected() const = 0;
    // The answer to the identity query, printable.
    virtual std::string identity() const = 0;
    virtual bool canMeasure(Measurement m) const = 0;
    virtual std::string where() const = 0;
};

// The message for an instrument error in a language (1 Chinese, else English).
std::string DescribeInstrumentError(const InstrumentError& error, std::string_view where,
                                    std::uint8_t languageId);

}  // namespace corvane
