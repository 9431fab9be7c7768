/*
 * Runs each operation as a chain of callbacks on one command line: connect, setFrequency or
 * measure stores the caller's callback, sends a line, and the answer's handler sends the next one
 * or ends the chain. m_wait tells whether an opened line or a reply is due, and m_reply holds the
 * continuation for that reply. finish and fail end a chain by calling the stored callback, and
 * fail closes the line first. After a failure or cancel, connect must succeed before setFrequency
 * or measure can send again.
 */
#include "instrument/scpi_instrument.h"

#include "instrument/scpi.h"

namespace corvane {

ScpiInstrument::ScpiInstrument(InstrumentChannel& channel, InstrumentTimer& timer,
                               InstrumentProfile profile)
    : m_channel(channel), m_timer(timer), m_profile(std::move(profile)) {
    // The handlers capture this, which is why the destructor takes them off the channel.
    m_channel.setHandlers({[this] { onOpened(); },
                           [this](std::string_view bytes) { onReceived(bytes); },
                           [this](const std::string& reason) { onFailed(reason); }});
}

// The handlers go before close, so nothing the channel reports while closing can reach an object
// that is being destroyed. A callback still stored is dropped uncalled.
ScpiInstrument::~ScpiInstrument() {
    m_timer.stop();
    m_channel.setHandlers({});
    m_channel.close();
}

void ScpiInstrument::begin(Done done) {
    m_done = std::move(done);
    m_wait = Wait::None;
    m_reply = nullptr;
}

// All waiting state is reset before the callback runs, because an operation started inside it sets
// m_done, m_wait and m_reply anew, and clearing them afterwards would wipe that operation out.
void ScpiInstrument::finish(InstrumentResult result) {
    m_timer.stop();
    m_wait = Wait::None;
    m_reply = nullptr;
    // The callback may start the next operation at once.
    Done done = std::move(m_done);
    m_done = nullptr;
    if (done) done(result);
}

void ScpiInstrument::fail(InstrumentError::Kind kind, std::string command, std::string reply,
                          std::string detail) {
    fail({kind, std::move(command), PrintableReply(reply), std::move(detail)});
}

void ScpiInstrument::fail(InstrumentError error) {
    // A failed line is closed: an answer that comes late must never be read
    // as the answer to the next query.
    m_channel.close();
    m_connected = false;
    m_buffer.clear();
    InstrumentResult r;
    r.error = std::move(error);
    finish(r);
}

// Drops the callback without calling it, so the caller hears nothing of a cancelled operation. The
// line closes for the same reason as in fail: the answer may still be on its way.
void ScpiInstrument::cancel() {
    m_timer.stop();
    m_done = nullptr;
    m_reply = nullptr;
    m_wait = Wait::None;
    m_channel.close();
    m_connected = false;
    m_buffer.clear();
}

void ScpiInstrument::connect(Done done) {
    begin(std::move(done));
    // With the line still up, the callback runs before connect returns.
    if (m_connected && m_channel.isOpen()) return finish({});
    m_connected = false;
    m_identity.clear();
    m_buffer.clear();
    m_channel.close();
    // The wait and the timer are set before open, so a channel that reports from inside open finds
    // Wait::Open and is not ignored by onOpened.
    m_wait = Wait::Open;
    m_timer.start(m_profile.timeoutMs, [this] { onTimeout(); });
    m_channel.open();
}

void ScpiInstrument::onOpened() {
    if (m_wait != Wait::Open) return;
    m_timer.stop();
    m_wait = Wait::None;
    const auto identify = [this] {
        query(m_profile.identify, [this](const std::string& answer) {
            // The answer is captured by value, since the string passed in is gone by the time the
            // error query is answered. Identity and m_connected are set only after that, so a
            // rejected identity query leaves the object unconnected.
            checkErrors(m_profile.identify, [this, answer] {
                m_identity = PrintableReply(answer, 200);
                m_connected = true;
                finish({});
            });
        });
    };
    if (m_profile.setup.empty()) return identify();
    command(m_profile.setup, identify);
}

void ScpiInstrument::setFrequency(double mhz, Done done) {
    begin(std::move(done));
    if (!m_connected) return fail(InstrumentError::Kind::ConnectionLost, {}, {}, "not connected");
    command(FormatFrequencyCommand(m_profile.setFrequency, mhz), [this] { finish({}); });
}

void ScpiInstrument::measure(Measurement m, Done done) {
    begin(std::move(done));
    const std::string cmd = m_profile.measureCommand(m);
    // This check goes through fail as well, so asking for a measurement the profile lacks closes
    // the line. canMeasure tells beforehand without touching it.
    if (cmd.empty()) return fail(InstrumentError::Kind::NoCommand, {}, {});
    if (!m_connected) return fail(InstrumentError::Kind::ConnectionLost, cmd, {}, "not connected");
    query(cmd, [this, cmd, m](const std::string& answer) {
        const ScpiNumber n = ParseScpiNumber(answer);
        if (n.kind == ScpiNumber::Kind::NotNumber) {
            return fail(InstrumentError::Kind::NotANumber, cmd, answer);
        }
        if (n.kind == ScpiNumber::Kind::NoReading) {
            return fail(InstrumentError::Kind::NoReading, cmd, answer);
        }
        const double value = ToToolUnits(m_profile, m, n.value);
        // The range is checked after conversion, so it applies to the tool's units and not to the
        // instrument's. The error also carries the profile's unit setting and the converted value.
        if (!PlausibleReading(m, value)) {
            InstrumentError e{InstrumentError::Kind::Implausible, cmd, PrintableReply(answer),
                              m_profile.unitSetting(m)};
            e.measurement = m;
            e.value = value;
            return fail(std::move(e));
        }
        // The value is held back until the error query answers with code 0. With any other code
        // the caller gets the error and no reading.
        checkErrors(cmd, [this, value] {
            InstrumentResult r;
            r.value = value;
            finish(r);
        });
    });
}

// On false, fail has already run the caller's callback, so a calling method must return without
// touching the operation any further.
bool ScpiInstrument::sendLine(const std::string& command) {
    if (!m_channel.isOpen() ||
        !m_channel.send(command + std::string(m_profile.terminator()))) {
        fail(InstrumentError::Kind::ConnectionLost, command, {}, "the line is closed");
        return false;
    }
    return true;
}

void ScpiInstrument::query(const std::string& command,
                           std::function<void(const std::string&)> then) {
    // Whatever waits unread belongs to no question of ours.
    m_buffer.clear();
    if (!sendLine(command)) return;
    m_command = command;
    m_reply = std::move(then);
    m_wait = Wait::Reply;
    m_timer.start(m_profile.timeoutMs, [this] { onTimeout(); });
}

void ScpiInstrument::command(const std::string& command, Then then) {
    if (!sendLine(command)) return;
    checkErrors(command, std::move(then));
}

// Continues with then only on code 0. An answer such as -222,"Data out of range" ends the
// operation as Reported, naming the command in after and not the error query itself. A profile
// without an error query continues at once.
void ScpiInstrument::checkErrors(const std::string& after, Then then) {
    if (m_profile.errorQuery.empty()) return then();
    query(m_profile.errorQuery, [this, after, then](const std::string& answer) {
        const auto e = ParseScpiError(answer);
        if (!e) return fail(InstrumentError::Kind::BadErrorAnswer, after, answer);
        if (e->code != 0) {
            return fail(InstrumentError::Kind::Reported, after,
                        std::to_string(e->code) + ", " + e->text);
        }
        then();
    });
}

void ScpiInstrument::onReceived(std::string_view bytes) {
    m_buffer.append(bytes);
    if (m_wait != Wait::Reply) {
        // Nothing was asked: an unsolicited line is dropped, and so is noise.
        if (m_buffer.size() > kMaxReply) m_buffer.clear();
        return;
    }
    const std::size_t nl = m_buffer.find('\n');
    if (nl == std::string::npos) {
        // Without a line end, 4097 bytes are enough to give up before the time-out. The 60
        // characters shown are copied out first, because fail empties the buffer.
        if (m_buffer.size() > kMaxReply) {
            return fail(InstrumentError::Kind::NotANumber, m_command, m_buffer.substr(0, 60));
        }
        return;
    }
    std::string line = m_buffer.substr(0, nl);
    // Bytes after the line end stay in the buffer until the next query clears them, so a second
    // line is never handed on as a later answer.
    m_buffer.erase(0, nl + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    m_timer.stop();
    m_wait = Wait::None;
    // The handler is moved out before it is called, because it usually sends the next query, which
    // stores a new handler in m_reply.
    auto reply = std::move(m_reply);
    m_reply = nullptr;
    if (reply) reply(line);
}

void ScpiInstrument::onFailed(const std::string& reason) {
    const Wait wait = m_wait;
    m_connected = false;
    // No operation is running, so there is nobody to tell. With m_connected false, the next
    // setFrequency or measure fails until connect is called.
    if (!m_done) {
        m_channel.close();
        return;
    }
    if (wait == Wait::Open) return fail(InstrumentError::Kind::CannotConnect, {}, {}, reason);
    fail(InstrumentError::Kind::ConnectionLost, m_command, {}, reason);
}

void ScpiInstrument::onTimeout() {
    if (m_wait == Wait::Open) {
        return fail(InstrumentError::Kind::CannotConnect, {}, {},
                    "no connection within " + std::to_string(m_profile.timeoutMs) + " ms");
    }
    if (m_wait == Wait::Reply) return fail(InstrumentError::Kind::NoAnswer, m_command, {});
}

}  // namespace corvane
