#pragma once

#include <functional>
#include <string>

#include "instrument/instrument.h"
#include "instrument/instrument_profile.h"

namespace corvane {

// An instrument that speaks SCPI over a channel, one line per command, as its
// profile says: the identity query on connect, the frequency command, the
// measurement queries, and after each the error query. Every query waits at
// most the profile's time-out. Any failure closes the line, so that a late
// answer can never be taken for the answer to a later query; the next
// operation starts with a connect.
class ScpiInstrument : public Instrument {
public:
    ScpiInstrument(InstrumentChannel& channel, InstrumentTimer& timer, InstrumentProfile profile);
    ~ScpiInstrument() override;
    ScpiInstrument(const ScpiInstrument&) = delete;
    ScpiInstrument& operator=(const ScpiInstrument&) = delete;

    void connect(Done done) override;
    void setFrequency(double mhz, Done done) override;
    void measure(Measurement m, Done done) override;
    void cancel() override;
    bool connected() const override { return m_connected; }
    std::string identity() const override { return m_identity; }
    bool canMeasure(Measurement m) const override { return !m_profile.measureCommand(m).empty(); }
    std::string where() const override { return m_channel.where(); }

    const InstrumentProfile& profile() const { return m_profile; }

    // The longest answer line taken.
    static constexpr std::size_t kMaxReply = 4096;

private:
    using Then = std::function<void()>;
    void begin(Done done);
    void finish(InstrumentResult result);
    void fail(InstrumentError::Kind kind, std::string command, std::string reply,
              std::string detail = {});
    void fail(InstrumentError error);
    void query(const std::string& command, std::function<void(const std::string&)> then);
    // Sends a command that has no answer, then asks the error query.
    void command(const std::string& command, Then then);
    void checkErrors(const std::string& after, Then then);
    bool sendLine(const std::string& command);

    void onOpened();
    void onReceived(std::string_view bytes);
    void onFailed(const std::string& reason);
    void onTimeout();

    enum class Wait { None, Open, Reply };

    InstrumentChannel& m_channel;
    InstrumentTimer& m_timer;
    InstrumentProfile m_profile;
    Done m_done;
    Wait m_wait = Wait::None;
    std::function<void(const std::string&)> m_reply;
    std::string m_command;  // the query whose answer is awaited
    std::string m_buffer;
    bool m_connected = false;
    std::string m_identity;
};

}  // namespace corvane
