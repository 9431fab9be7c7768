#pragma once

#include <cstdint>
#include <string>

#include "link/frames.h"
#include "link/link_interfaces.h"
#include "model/catalogue.h"
#include "model/tuning_image.h"
#include "storage/settings_store.h"

namespace corvane {

// LastSentKind while the current request has not been sent yet.
inline constexpr CommandKind kNotYetSent = CommandKind::NotYetSent;

// How long the link waits at each step, in ms. The defaults are what the
// radio needs; a test shortens them so that a silent radio costs it
// milliseconds, not seconds.
struct LinkTimeouts {
    // An answer to a request; after a live-tuning frame, which awaits none, it
    // is how long the port stays open.
    int replyMs = 300;
    int writeReplyMs = 1000;  // a whole-image write: its 207-byte frame takes about 40 ms on the line
    int settleMs = 30;        // lets the rest of an answer arrive before it is read
};

// The link state of the application, owned by the window's state object. Every
// value is zero at start, so a tick or an expiry before the first run does nothing.
struct LinkState {
    corvane::CommandKind CommandKind = kind::None;   // operation of the current (or last) run
    std::uint8_t TransferDirection = 0;    // kFromRadio or kToRadio
    corvane::CommandKind LastSentKind = kind::None;  // kind last sent; kNotYetSent: request pending
    std::uint8_t ExpectedReplyLength = 0;  // 0 (no reply), 9 or 207
    bool ReceiveClosed = false;            // notifications are ignored while set
    std::uint8_t RetryCount = 0;           // re-sends since the start or the last Retry, 0..7
    ByteArray RequestFrame;                // the frame last built by the send step
    corvane::BandLowCopy BandLowCopy{};    // image bytes 149 and 150 as captured for this run
};

// Where a run stands, named after its lifecycle. Read-only view for the window
// and the tests.
//
// How a run moves between them:
//   Idle -> Pending       TransferDatas opened the port and enabled the send
//                         timer (a failure shows a warning and stays Idle).
//   Pending -> Awaiting   the next 1 ms send tick wrote the request and armed
//                         the time-out: 300 ms, 1000 ms for a whole-image write.
//                         A live run of startLiveRun may pass Pending within
//                         its start, its frame written there.
//   Awaiting -> Settling  the first bytes of an answer came; the time-out
//                         timer now waits 30 ms for the rest (the event loop
//                         turns meanwhile), then the answer is read.
//   Settling -> Idle      a short run (live tuning, calibration) ends at its
//                         first answer, or (from Awaiting) at its time-out,
//                         without a message.
//   Settling -> Completing  a whole-image run got a reply with its markers;
//                         -> Idle once the completion message is closed.
//   Settling -> TimedOut  a whole-image reply was refused; 1 ms later it is
//                         handled as a time-out.
//   Awaiting, TimedOut -> Pending  a whole-image time-out re-sends the request,
//                         up to seven times in a row.
//   -> Asking             the eighth attempt timed out too; Retry grants eight
//                         more (-> Pending), Cancel ends the run (-> Idle).
//                         Late bytes waiting then get their 30 ms first
//                         (-> Settling), and are dropped before the question.
// A run started during a wait replaces the run at once: the wait's timer is
// stopped with the rest, and an expiry already on its way finds it off.
enum class LinkPhase {
    Idle,        // no run, or the run has ended; the port is closed
    Pending,     // port open, the next send tick sends the request
    Awaiting,    // request sent, time-out armed
    Settling,    // an answer has begun; read when the rest has had 30 ms to arrive
    TimedOut,    // a whole-image reply was refused; the 1 ms time-out re-sends it
    Asking,      // the Retry or Cancel question is open; the line reads nothing
    Completing,  // the completion message of a whole-image run is open
};

// The timer-driven engine that runs one LinkRun at a time: TransferDatas starts a
// run, and the three steps are the handlers of the send timer, the time-out timer
// and the serial notification. Everything runs on the event thread.
//
// Re-entry: a message box runs a nested event loop, and the window's refresh after
// a read may raise control events. While the engine is inside one of its own
// calls, a nested step is ignored, and a nested TransferDatas is remembered and
// carried out as soon as the outer call has returned: the new run replaces the
// interrupted one, which does nothing more once its box has closed (a read whose
// refresh started a run still shows its completion message). A notification
// ignored there loses nothing: the next send sets the receive threshold anew,
// which re-arms the port's notification.
class LinkEngine {
public:
    LinkEngine(LinkState& state, const TuningImage& image, const AppSettings& settings,
               SerialLine& line,
               LinkTimer& tmrSend, LinkTimer& tmrOvertime, LinkUser& user, LinkHost& host);

    LinkEngine(const LinkEngine&) = delete;
    LinkEngine& operator=(const LinkEngine&) = delete;

    // Starts a run: sets CommandKind and TransferDirection, marks the request as
    // not yet sent and calls TransferDatas.
    void startRun(CommandKind commandKind, std::uint8_t direction);

    // Starts a live-tuning run towards the radio whose frame leaves within
    // this call: when the run it takes over from awaits no answer (or there
    // is none) and no frame was written this way since the send timer last
    // ticked, the request is built and written at once, the port opened first
    // when it is closed. A run started before that tick waits for it, and the
    // tick sends it with the image as it is then: a burst of changes costs one
    // frame at once and one more with the last value. Otherwise, and for the
    // kinds that await an answer, the same as startRun(commandKind, kToRadio).
    void startLiveRun(CommandKind commandKind);

    // Captures the band panel, makes sure the port is open and enables the send
    // timer. A port still open from the run before is used as it is when it is
    // the same port and its device is still there; otherwise it is closed,
    // opened and set up. A failure is shown in a warning box and leaves no run:
    // nothing will be sent.
    void TransferDatas();

    // Handler of tmrSend: sends the pending request, if there is one.
    void onSendTick();
    // Handler of tmrOvertime: re-sends a whole-image request or ends the run.
    void onOvertime();
    // Both timer handlers ignore an expiry of their timer while it is off (one
    // that was already on its way when the timer was stopped): a stale time-out
    // must not re-send or ask again once a run has ended.
    // Handler of the serial notification; only CommEvent::Receive reads the port.
    void onComm(CommEvent event);

    LinkPhase phase() const { return m_phase; }

    // Takes effect from the next wait on.
    void setTimeouts(const LinkTimeouts& timeouts) { m_timeouts = timeouts; }

private:
    void transferStep();
    void failTransfer(const std::string& error);
    void sendStep();
    void receiveStep(CommEvent event);
    void overtimeStep();
    // What the wait after the first bytes of an answer leads to.
    enum class AfterSettle { ReadReply, AskRetry };
    void settle(AfterSettle next);
    void settledStep();
    void readReply();
    void askRetry();
    // Leaves the link so that no tick, expiry or notification does anything.
    void stopRun();
    void resend();
    void reopenPort();
    PlainResult<void> openPort();
    bool replyAccepted(const ByteArray& reply) const;
    std::string resourceText(int base) const;
    template <typename Step>
    void guarded(Step step);

    LinkState& m_state;
    const TuningImage& m_image;  // read by the send step; a read reply goes to the host
    const AppSettings& m_settings;
    SerialLine& m_line;
    LinkTimer& m_tmrSend;
    LinkTimer& m_tmrOvertime;
    LinkUser& m_user;
    LinkHost& m_host;
    LinkTimeouts m_timeouts;

    LinkPhase m_phase = LinkPhase::Idle;
    AfterSettle m_afterSettle = AfterSettle::ReadReply;
    bool m_busy = false;               // inside TransferDatas or a step
    bool m_transferRequested = false;  // TransferDatas was called while busy
    std::uint8_t m_linePort = 0;       // the n of COMn last given to the line
    int m_openedPort = -1;             // the n of COMn the line was last opened on
    // The run kept the port of the run before: what is still leaving the port
    // is that run's frame, which must reach the radio whole (a close would have
    // waited for it too), so its first send discards nothing unsent.
    bool m_portKept = false;
    bool m_sendAtOnce = false;  // the run being started is to be sent within its start
    // A frame was written within a run's start, and the send timer, left on
    // for that, has not ticked since: a run started meanwhile waits for the tick.
    bool m_sentAtOnce = false;
};

}  // namespace corvane
