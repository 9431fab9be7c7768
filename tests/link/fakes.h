#pragma once

// Fakes of the link engine's platform: a serial line whose radio side the test
// plays, timers that the test fires by hand, a user that answers from a queue and
// a window side with a scripted capture. No real time passes and nothing is
// shown. Every fake writes one line per call into an optional shared journal, so
// a test can check the order of calls across them.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/link_engine.h"
#include "link/link_interfaces.h"
#include "model/tuning_image.h"
#include "storage/settings_store.h"

namespace corvane::fakes {

using Journal = std::vector<std::string>;

inline void note(Journal* journal, const std::string& entry) {
    if (journal) journal->push_back(entry);
}

// A serial line. The test puts bytes on it as the radio would (arrive); like the
// platform's port, it notifies once when at least `threshold` bytes wait, and
// again only after the waiting bytes were read or discarded or the threshold
// was set anew. Bytes that arrive while the port is closed are lost.
class FakeSerialLine : public SerialLine {
public:
    // ---- scripting ----
    void refuseOpen(std::string error) { m_openError = std::move(error); }
    void refuseConfigure(std::string error) { m_configureError = std::move(error); }
    void allowAll() {
        m_openError.reset();
        m_configureError.reset();
        m_writeFails = false;
    }
    void failWrites(bool fail) { m_writeFails = fail; }
    // The device goes away: an open port stays hung up (no longer connected,
    // writes fail) until it is closed, and opening fails with `error` until
    // the device is plugged in again.
    void unplug(std::string error) {
        m_hungUp = m_open;
        m_openError = std::move(error);
    }
    void plugIn() { m_openError.reset(); }

    // Bytes from the radio; calls onNotify(Receive) when they reach the threshold.
    void arrive(const ByteArray& bytes) {
        note(journal, "line.arrive(" + std::to_string(bytes.size()) + ")");
        if (!m_open || m_hungUp) return;
        m_waiting.insert(m_waiting.end(), bytes.begin(), bytes.end());
        if (wouldNotify() && !m_notified && !m_paused) {
            m_notified = true;
            ++notifications;
            if (onNotify) onNotify(CommEvent::Receive);
        }
    }
    // Bytes that came as the time-out expired: they wait in the system, and the
    // event loop has not told anyone yet.
    void arriveUnnoticed(const ByteArray& bytes) {
        note(journal, "line.arriveUnnoticed(" + std::to_string(bytes.size()) + ")");
        if (m_open && !m_hungUp) m_waiting.insert(m_waiting.end(), bytes.begin(), bytes.end());
    }
    // A threshold set while enough bytes already wait notifies from the event
    // loop, after the caller returned, as the real line does: deliver it here.
    bool deliverQueuedNotification() {
        if (!m_queued) return false;
        m_queued = false;
        if (!m_open || !wouldNotify() || m_notified || m_paused) return false;
        m_notified = true;
        ++notifications;
        if (onNotify) onNotify(CommEvent::Receive);
        return true;
    }
    // A notification of another kind (a modem line change, a line error).
    void lineEvent() {
        if (m_open && onNotify) onNotify(CommEvent::Other);
    }

    // Receives the notifications; the engine's onComm when connected.
    std::function<void(CommEvent)> onNotify;
    // Runs after every successful write: a radio that answers at once.
    std::function<void()> onWrite;
    Journal* journal = nullptr;

    // ---- inspection ----
    std::vector<std::string> calls;  // every call of the SerialLine interface but isOpen
    std::vector<ByteArray> written;  // frames that went out on an open port
    int notifications = 0;
    std::uint8_t portNumber = 0;
    std::size_t receiveBufferSize = 0;
    std::size_t transmitBufferSize = 0;

    std::size_t threshold() const { return m_threshold; }
    const ByteArray& waiting() const { return m_waiting; }
    // Whether the waiting bytes are enough for a notification.
    bool wouldNotify() const { return m_threshold > 0 && m_waiting.size() >= m_threshold; }
    int count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls) n += c == call ? 1 : 0;
        return n;
    }

    // ---- SerialLine ----
    void setPortNumber(std::uint8_t n) override {
        record("setPortNumber(" + std::to_string(n) + ")");
        portNumber = n;
    }
    PlainResult<void> open() override {
        record("open");
        if (m_openError) return PlainFailure{*m_openError};
        if (m_open) return PlainFailure{"already open"};
        m_open = true;
        rearm();
        return {};
    }
    void close() override {
        record("close");
        m_open = false;
        m_hungUp = false;
        m_waiting.clear();
        rearm();
    }
    bool isOpen() const override { return m_open; }
    bool isConnected() override {
        record("isConnected");
        return m_open && !m_hungUp;
    }
    void setBufferSizes(std::size_t receive, std::size_t transmit) override {
        record("setBufferSizes(" + std::to_string(receive) + "," + std::to_string(transmit) + ")");
        if (m_open) return;  // only while closed
        receiveBufferSize = receive;
        transmitBufferSize = transmit;
    }
    void discardReceived() override {
        record("discardReceived");
        m_waiting.clear();
        rearm();
    }
    void discardUnsent() override { record("discardUnsent"); }
    PlainResult<void> configure() override {
        record("configure");
        if (m_configureError) return PlainFailure{*m_configureError};
        if (!m_open) return PlainFailure{"port not open"};
        return {};
    }
    void setReceiveThreshold(std::size_t n) override {
        record("setReceiveThreshold(" + std::to_string(n) + ")");
        m_threshold = n;
        rearm();
        m_queued = wouldNotify();
    }
    bool write(std::span<const std::uint8_t> bytes) override {
        record("write(" + std::to_string(bytes.size()) + ")");
        if (!m_open || m_writeFails || m_hungUp) return false;
        written.emplace_back(bytes.begin(), bytes.end());
        if (onWrite) onWrite();
        return true;
    }
    ByteArray readAll() override {
        record("readAll");
        ByteArray out;
        out.swap(m_waiting);
        rearm();
        return out;
    }
    std::size_t bytesWaiting() override {
        record("bytesWaiting");
        return m_waiting.size();
    }
    void pauseReceiving(bool paused) override {
        record(paused ? "pauseReceiving" : "resumeReceiving");
        m_paused = paused;
    }
    bool paused() const { return m_paused; }

private:
    void record(const std::string& call) {
        calls.push_back(call);
        note(journal, "line." + call);
    }
    void rearm() { m_notified = false; }

    bool m_open = false;
    bool m_notified = false;
    bool m_queued = false;
    bool m_writeFails = false;
    bool m_hungUp = false;
    bool m_paused = false;
    std::size_t m_threshold = 0;
    ByteArray m_waiting;
    std::optional<std::string> m_openError;
    std::optional<std::string> m_configureError;
};

// A timer that expires only when the test fires it, and only while enabled.
class FakeTimer : public LinkTimer {
public:
    explicit FakeTimer(std::string name) : m_name(std::move(name)) {}

    // One expiry: calls onFire when enabled; false (and nothing happens) otherwise.
    bool fire() {
        if (!m_enabled) return false;
        ++fired;
        if (onFire) onFire();
        return true;
    }

    std::function<void()> onFire;
    Journal* journal = nullptr;
    int fired = 0;

    void setInterval(int ms) override {
        note(journal, m_name + ".setInterval(" + std::to_string(ms) + ")");
        m_interval = ms;
    }
    int interval() const override { return m_interval; }
    void setEnabled(bool enabled) override {
        note(journal, m_name + (enabled ? ".enable" : ".disable"));
        m_enabled = enabled;
    }
    bool isEnabled() const override { return m_enabled; }

private:
    std::string m_name;
    int m_interval = 0;
    bool m_enabled = false;
};

// The technician: records every box, answers the question from a queue (Cancel
// when it is empty) and lets a test act while a box is open, as the nested event
// loop of a modal box would.
class FakeUser : public LinkUser {
public:
    struct Box {
        enum class Kind { Warning, Information, Question };
        Kind kind;
        std::string title;  // empty for the question, which has no title of its own
        std::string text;
    };

    std::vector<Box> boxes;
    std::deque<bool> retryAnswers;  // true: Retry
    std::function<void(const Box&)> whileOpen;
    Journal* journal = nullptr;

    void warning(const std::string& title, const std::string& text) override {
        show({Box::Kind::Warning, title, text});
    }
    void information(const std::string& title, const std::string& text) override {
        show({Box::Kind::Information, title, text});
    }
    bool askRetry(const std::string& text) override {
        show({Box::Kind::Question, "", text});
        if (retryAnswers.empty()) return false;
        const bool retry = retryAnswers.front();
        retryAnswers.pop_front();
        return retry;
    }

private:
    void show(Box box) {
        static constexpr const char* kNames[] = {"warning", "information", "askRetry"};
        note(journal, std::string("user.") + kNames[static_cast<int>(box.kind)] + "(" + box.title +
                          "," + box.text + ")");
        boxes.push_back(box);
        if (whileOpen) whileOpen(box);
    }
};

// The window's side: a capture that returns the given band bytes, a counted
// read completion that copies the reply into `image`, a counted write
// completion and a scripted band check.
class FakeHost : public LinkHost {
public:
    BandLowCopy band{};
    bool panelOnShow = false;
    bool bandCheckPasses = true;
    TuningImage* image = nullptr;  // where a read reply goes

    int captures = 0;
    int readCompletions = 0;
    int writeCompletions = 0;
    int bandChecks = 0;
    std::function<void()> onReadCompleted;
    Journal* journal = nullptr;

    BandLowCopy captureFreqSet() override {
        note(journal, "host.captureFreqSet");
        ++captures;
        return band;
    }
    bool announce = true;  // what the completions return

    bool readCompleted(std::span<const std::uint8_t> reply) override {
        note(journal, "host.readCompleted");
        ++readCompletions;
        if (image != nullptr) CopyReadReply(reply, *image);
        if (onReadCompleted) onReadCompleted();
        return announce;
    }
    bool writeCompleted() override {
        note(journal, "host.writeCompleted");
        ++writeCompletions;
        return announce;
    }
    bool bandPanelOnShow() const override { return panelOnShow; }
    bool checkFreqSetBand() override {
        note(journal, "host.checkFreqSetBand");
        ++bandChecks;
        return bandCheckPasses;
    }
};

// All fakes of one engine, writing into one journal.
struct LinkFakes {
    Journal journal;
    FakeSerialLine line;
    FakeTimer tmrSend{"tmrSend"};
    FakeTimer tmrOvertime{"tmrOvertime"};
    FakeUser user;
    FakeHost host;

    LinkFakes() {
        line.journal = &journal;
        tmrSend.journal = &journal;
        tmrOvertime.journal = &journal;
        user.journal = &journal;
        host.journal = &journal;
    }
    LinkFakes(const LinkFakes&) = delete;
    LinkFakes& operator=(const LinkFakes&) = delete;

    // Routes the timers' expiries and the line's notifications to the engine.
    void connect(LinkEngine& engine) {
        tmrSend.onFire = [&engine] { engine.onSendTick(); };
        tmrOvertime.onFire = [this, &engine] {
            engine.onOvertime();
            settleIfDue(engine);
        };
        line.onNotify = [this, &engine](CommEvent e) {
            engine.onComm(e);
            settleIfDue(engine);
        };
    }

    // Unless a test ends it itself (settleAtOnce off), the wait after the
    // first bytes of an answer ends as soon as it has begun: the time-out
    // timer expires once, and the wait's length is kept in `settles`.
    bool settleAtOnce = true;
    std::vector<int> settles;
    void settleIfDue(const LinkEngine& engine) {
        if (!settleAtOnce || engine.phase() != LinkPhase::Settling) return;
        settles.push_back(tmrOvertime.interval());
        tmrOvertime.fire();
    }
};

// An engine with its own state, image and settings on the fakes, for tests of
// the engine and of the commands built on it.
struct EngineRig {
    AppSettings settings;
    LinkState state;
    TuningImage image;
    LinkFakes fake;
    LinkEngine engine{state,     image,    settings, fake.line, fake.tmrSend, fake.tmrOvertime,
                      fake.user, fake.host};

    EngineRig() {
        fake.connect(engine);
        fake.host.image = &image;
    }
    EngineRig(const EngineRig&) = delete;
    EngineRig& operator=(const EngineRig&) = delete;

    // One tick of the send timer, one expiry of the time-out; false when the
    // timer is off and nothing happened.
    bool tick() { return fake.tmrSend.fire(); }
    bool expire() { return fake.tmrOvertime.fire(); }
    std::size_t framesWritten() const { return fake.line.written.size(); }
};

}  // namespace corvane::fakes
