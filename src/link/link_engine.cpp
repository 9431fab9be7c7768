#include "link/link_engine.h"

#include "model/catalogue.h"
#include "text/texts.h"

namespace corvane {

namespace {

constexpr const char* kBoxTitle = "Corvane";

constexpr std::size_t kReceiveBufferSize = 1024;
constexpr std::size_t kTransmitBufferSize = 512;
constexpr int kSendTickMs = 1;
constexpr int kResendNowMs = 1;  // a refused reply is re-sent at once
constexpr std::uint8_t kMaxResends = 7;

bool isWholeImage(const LinkState& s) { return s.CommandKind == kind::WholeImage; }

bool isWholeImageWrite(const LinkState& s) {
    return isWholeImage(s) && s.TransferDirection == kToRadio;
}

// Bytes the radio answers a request with; 0 when no answer is awaited, which is
// also the case when no frame could be built (nothing was asked).
std::uint8_t expectedReplyLength(const LinkState& s) {
    if (s.RequestFrame.empty()) return 0;
    if (isWholeImage(s)) {
        return s.TransferDirection == kFromRadio ? std::uint8_t{kReadReplyLength}
                                                 : std::uint8_t{kShortReplyLength};
    }
    if (s.CommandKind == kind::CalibrateCPU) return kShortReplyLength;
    return 0;
}

// Marks the engine busy for the length of one outer call.
class BusyScope {
public:
    explicit BusyScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~BusyScope() { m_flag = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& m_flag;
};

}  // namespace

LinkEngine::LinkEngine(LinkState& state, const TuningImage& image, const AppSettings& settings,
                       SerialLine& line, LinkTimer& tmrSend, LinkTimer& tmrOvertime, LinkUser& user,
                       LinkHost& host)
    : m_state(state),
      m_image(image),
      m_settings(settings),
      m_line(line),
      m_tmrSend(tmrSend),
      m_tmrOvertime(tmrOvertime),
      m_user(user),
      m_host(host) {}

template <typename Step>
void LinkEngine::guarded(Step step) {
    {
        BusyScope busy(m_busy);
        step();
    }
    // A run started while the engine was busy replaces the one it was working on.
    if (m_transferRequested) {
        m_transferRequested = false;
        TransferDatas();
    }
}

void LinkEngine::startRun(CommandKind commandKind, std::uint8_t direction) {
    m_sendAtOnce = false;
    m_state.CommandKind = commandKind;
    m_state.TransferDirection = direction;
    m_state.LastSentKind = kNotYetSent;
    TransferDatas();
}

void LinkEngine::startLiveRun(CommandKind commandKind) {
    m_sendAtOnce = true;
    m_state.CommandKind = commandKind;
    m_state.TransferDirection = kToRadio;
    m_state.LastSentKind = kNotYetSent;
    TransferDatas();
}

void LinkEngine::TransferDatas() {
    if (m_busy) {
        m_transferRequested = true;
        return;
    }
    guarded([this] { transferStep(); });
}

void LinkEngine::onSendTick() {
    if (m_busy || !m_tmrSend.isEnabled()) return;
    guarded([this] { sendStep(); });
}

void LinkEngine::onOvertime() {
    if (m_busy || !m_tmrOvertime.isEnabled()) return;
    guarded([this] { overtimeStep(); });
}

void LinkEngine::onComm(CommEvent event) {
    if (m_busy) return;
    guarded([this, event] { receiveStep(event); });
}

void LinkEngine::transferStep() {
    // A live run goes out at once only when it takes over from a run that
    // awaits no answer (a whole-image or calibration run keeps its turn), and
    // only one frame a turn: the run started after one waits for the tick.
    const bool lineFree = m_phase == LinkPhase::Idle ||
                          ((m_phase == LinkPhase::Awaiting || m_phase == LinkPhase::Settling) &&
                           m_state.ExpectedReplyLength == 0);
    const bool sendAtOnce = m_sendAtOnce && lineFree && !isWholeImage(m_state) &&
                            m_state.CommandKind != kind::CalibrateCPU &&
                            !(m_sentAtOnce && m_tmrSend.isEnabled());
    m_sendAtOnce = false;
    m_state.BandLowCopy = m_host.captureFreqSet();

    m_linePort = m_settings.gbPort;
    m_line.setPortNumber(m_linePort);
    // Back-to-back runs (a slider drag, a read after a change) share the port.
    m_portKept = m_line.isOpen() && m_openedPort == m_linePort && m_line.isConnected();
    if (!m_portKept) {
        if (m_line.isOpen()) m_line.close();
        if (const PlainResult<void> opened = openPort(); !opened)
            return failTransfer(opened.error());
    }
    m_line.setReceiveThreshold(0);

    m_state.LastSentKind = kNotYetSent;
    m_state.ReceiveClosed = false;
    m_state.RetryCount = 0;

    m_tmrOvertime.setEnabled(false);
    m_phase = LinkPhase::Pending;
    if (sendAtOnce) {
        sendStep();
        // The send timer stays on until its next tick, on the next turn of
        // the event loop: a run started before then is sent by that tick,
        // with every change made meanwhile; when none came, the tick only
        // ends the wait.
        m_sentAtOnce = true;
    }
    m_tmrSend.setInterval(kSendTickMs);
    m_tmrSend.setEnabled(true);
}

PlainResult<void> LinkEngine::openPort() {
    m_line.setBufferSizes(kReceiveBufferSize, kTransmitBufferSize);
    if (PlainResult<void> opened = m_line.open(); !opened) return opened;
    m_openedPort = m_linePort;
    m_line.discardReceived();
    m_line.discardUnsent();
    return m_line.configure();
}

void LinkEngine::failTransfer(const std::string& error) {
    // The caller has already marked its request as not yet sent; a send timer
    // still ticking from an earlier run must not send it now.
    stopRun();
    m_user.warning(kBoxTitle, error);
}

void LinkEngine::stopRun() {
    m_sentAtOnce = false;
    m_tmrSend.setEnabled(false);
    m_tmrOvertime.setEnabled(false);
    m_state.LastSentKind = m_state.CommandKind;
    m_state.ReceiveClosed = true;
    if (m_line.isOpen()) m_line.close();
    m_phase = LinkPhase::Idle;
}

void LinkEngine::sendStep() {
    const bool sentAtOnce = m_sentAtOnce;
    m_sentAtOnce = false;
    if (m_state.LastSentKind == m_state.CommandKind) {
        // Nothing came after the frame sent at once: the timer's turn is over.
        if (sentAtOnce) m_tmrSend.setEnabled(false);
        return;
    }

    m_tmrSend.setEnabled(false);
    if (!m_portKept) m_line.discardUnsent();
    m_portKept = false;
    // Bytes received so far are dropped before the request goes out, not
    // after: a radio that answers at once (a virtual radio on a
    // pseudo-terminal does, within microseconds) would otherwise lose its
    // answer and be asked again.
    m_line.discardReceived();
    m_state.RequestFrame = BuildRequestFrame(m_state.CommandKind, m_state.TransferDirection,
                                             m_image, m_state.BandLowCopy);
    // A failed write is not reported: the run ends by its time-out.
    if (!m_state.RequestFrame.empty()) m_line.write(m_state.RequestFrame);

    m_state.ExpectedReplyLength = expectedReplyLength(m_state);
    m_line.setReceiveThreshold(m_state.ExpectedReplyLength);
    m_state.LastSentKind = m_state.CommandKind;

    m_tmrOvertime.setInterval(isWholeImageWrite(m_state) ? m_timeouts.writeReplyMs
                                                       : m_timeouts.replyMs);
    m_tmrOvertime.setEnabled(true);
    m_phase = LinkPhase::Awaiting;
}

bool LinkEngine::replyAccepted(const ByteArray& reply) const {
    // A read reply must also be long enough to fill the image's block.
    const std::size_t minimum =
        m_state.TransferDirection == kFromRadio ? kReadReplyLength : kShortReplyLength;
    return reply.size() >= minimum && ReplyHasMarkers(reply);
}

void LinkEngine::receiveStep(CommEvent event) {
    if (m_state.ReceiveClosed) return;

    if (event == CommEvent::Receive) {
        // The answer has begun; it is read once the rest has had time to
        // arrive. Further notifications meanwhile change nothing.
        if (m_phase != LinkPhase::Settling) settle(AfterSettle::ReadReply);
        return;
    }

    // Once the run has ended, LastSentKind equals CommandKind and the ticks do nothing.
    m_tmrSend.setEnabled(true);
}

void LinkEngine::settle(AfterSettle next) {
    // The wait runs on the time-out timer, with the event loop turning: the
    // reply came, so no time-out is due, and a run started meanwhile stops
    // the timer with everything else of the run it replaces.
    m_afterSettle = next;
    m_phase = LinkPhase::Settling;
    m_tmrOvertime.setInterval(m_timeouts.settleMs);
    m_tmrOvertime.setEnabled(true);
}

void LinkEngine::settledStep() {
    m_tmrOvertime.setEnabled(false);
    if (m_afterSettle == AfterSettle::AskRetry) {
        // Late bytes have had their time: they go, and the question follows.
        if (m_line.isOpen()) m_line.discardReceived();
        askRetry();
        return;
    }
    readReply();
}

void LinkEngine::readReply() {
    const ByteArray reply = m_line.readAll();

    if (!isWholeImage(m_state)) {
        // The calibration answer (or anything else) ends a short run at once.
        stopRun();
    } else if (!replyAccepted(reply)) {
        // Treated like a time-out, 1 ms from now.
        m_state.ReceiveClosed = true;
        m_tmrSend.setEnabled(false);
        m_tmrOvertime.setInterval(kResendNowMs);
        m_tmrOvertime.setEnabled(true);
        m_phase = LinkPhase::TimedOut;
        return;
    } else {
        // The run is over: nothing is re-sent, even when a re-send was already
        // pending, and neither timer runs while the message is open.
        m_tmrSend.setEnabled(false);
        m_state.LastSentKind = m_state.CommandKind;
        m_state.ReceiveClosed = true;
        m_phase = LinkPhase::Completing;

        const bool read = m_state.TransferDirection == kFromRadio;
        const bool announce = read ? m_host.readCompleted(reply) : m_host.writeCompleted();
        if (announce) {
            m_user.information(kBoxTitle,
                               resourceText(read ? res::ReadingCompleted : res::WritingCompleted));
        }
        if (m_transferRequested) return;  // replaced while the message was open

        m_tmrOvertime.setEnabled(false);
        m_state.ReceiveClosed = true;
        if (m_line.isOpen()) m_line.close();
        m_phase = LinkPhase::Idle;
    }

    // Once the run has ended, LastSentKind equals CommandKind and the ticks do nothing.
    m_tmrSend.setEnabled(true);
}

void LinkEngine::overtimeStep() {
    if (m_phase == LinkPhase::Settling) {
        settledStep();
        return;
    }
    m_tmrOvertime.setEnabled(false);

    if (!isWholeImage(m_state)) {
        // Live tuning and calibration end silently.
        stopRun();
        return;
    }

    if (m_state.RetryCount < kMaxResends) {
        ++m_state.RetryCount;
        m_state.ReceiveClosed = false;
        resend();
        return;
    }
    if (!m_line.isOpen()) reopenPort();
    m_tmrSend.setEnabled(false);
    // Bytes that came after the last wait ended (unread when it expired) are
    // no answer now, but they show that the radio did answer, only late: the
    // rest of a reply gets the receive step's time to arrive, then they are
    // dropped through the line, so the traffic log and the causes shown with
    // the question have them.
    if (m_line.isOpen() && m_line.bytesWaiting() > 0) {
        settle(AfterSettle::AskRetry);
        return;
    }
    askRetry();
}

void LinkEngine::askRetry() {
    m_phase = LinkPhase::Asking;
    // Nothing is read while the question is open: a line that never falls
    // silent would keep the event thread busy for nothing. What comes
    // meanwhile answers no request; the next attempt drops it first.
    m_line.pauseReceiving(true);
    const bool retry = m_user.askRetry(resourceText(res::CheckConnection));
    m_line.pauseReceiving(false);
    if (m_transferRequested) return;  // replaced while the question was open
    m_state.ReceiveClosed = false;
    if (!retry) {
        stopRun();
        return;
    }
    m_state.RetryCount = 0;
    resend();
}

void LinkEngine::resend() {
    m_line.discardReceived();
    m_line.discardUnsent();
    m_state.LastSentKind = kNotYetSent;
    m_tmrSend.setEnabled(true);
    m_phase = LinkPhase::Pending;
}

void LinkEngine::reopenPort() {
    // Failures are not reported here: the re-sent request then times out again.
    m_line.setBufferSizes(kReceiveBufferSize, kTransmitBufferSize);
    if (!m_line.open()) return;
    m_openedPort = m_linePort;
    (void)m_line.configure();
}

std::string LinkEngine::resourceText(int base) const {
    return std::string(ResString(base, m_settings.languageId));
}

}  // namespace corvane
