/*
 * Turns the phase of the radio link into a short status text and, for whole-image runs, a progress
 * bar with bytes and attempt number. Line events and run ends only request a refresh through a
 * zero-delay timer. The refresh then reads the engine's phase and the shared link state afresh,
 * and keeps a second timer polling until the phase is Idle. Device openings and calibration
 * results go out through optional handlers. A separate function words the likely causes of a
 * connection problem.
 */
#include "platform/qt_text.h"
#include "traffic/link_status.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

namespace corvane {

namespace {

// How often the state and the progress are looked at while a run is under way.
constexpr int kRunningRefreshMs = 50;
// Upper limit of the attempt number shown; the bar does not itself resend anything.
constexpr int kAttempts = 8;

QString fill(const TextPair& text, std::uint8_t lang,
             std::initializer_list<std::string_view> args) {
    return QString::fromStdString(FillText(Pick(text, lang), args));
}

// Only a whole-image command looks at the direction, and any direction other than kFromRadio
// counts as a write. Every command kind not tested here is named as live.
const TextPair& runName(const LinkState& s) {
    if (s.CommandKind == kind::WholeImage)
        return s.TransferDirection == kFromRadio ? kRunRead : kRunWrite;
    if (s.CommandKind == kind::CalibrateCPU) return kRunCalibration;
    return kRunLive;
}

}  // namespace

// The label and the progress bar are children of the status bar, the timers of this object, so Qt
// deletes each with its parent. The widgets are not placed in the bar's layout here.
LinkStatusBar::LinkStatusBar(QStatusBar* bar, const LinkEngine& engine, const LinkState& state,
                             TrafficRecorder& recorder, RunTracker& runs,
                             std::function<std::size_t()> bytesArrived,
                             std::function<std::string()> device, QObject* parent)
    : QObject(parent),
      m_engine(engine),
      m_link(state),
      m_bytesArrived(std::move(bytesArrived)),
      m_openedDevice(std::move(device)),
      m_state(new QLabel(bar)),
      m_progress(new QProgressBar(bar)),
      m_refreshSoon(new QTimer(this)),
      m_whileRunning(new QTimer(this)) {
    m_state->setObjectName("StatusLinkState");
    m_progress->setObjectName("StatusProgress");
    // The state is short and always shown whole.
    m_state->setTextFormat(Qt::PlainText);
    m_progress->setTextVisible(true);
    m_progress->setMinimumWidth(
        m_progress->fontMetrics().horizontalAdvance(QString(30, QLatin1Char('0'))));
    m_progress->setVisible(false);

    m_refreshSoon->setSingleShot(true);
    m_refreshSoon->setInterval(0);
    connect(m_refreshSoon, &QTimer::timeout, this, [this] { refresh(); });
    m_whileRunning->setInterval(kRunningRefreshMs);
    connect(m_whileRunning, &QTimer::timeout, this, [this] { refresh(); });
    // The handler is looked up at each event, so it may be set after construction, but an opening
    // that happens before then is not reported later.
    recorder.addListener([this](LineEvent event, const TrafficEntry*) {
        if (event == LineEvent::Opened && m_openedDevice && m_deviceOpened) {
            const std::string path = m_openedDevice();
            if (!path.empty()) m_deviceOpened(QString::fromStdString(path));
        }
        scheduleRefresh();
    });
    runs.addEndListener([this](const RunTally& run, RunEnd how) { runEnded(run, how); });
    // Also does the first refresh, so it comes last, once the widgets and timers are set up.
    setLanguage(0);
}

void LinkStatusBar::setLanguage(std::uint8_t languageId) {
    m_languageId = languageId;
    refresh();
}

void LinkStatusBar::setDeviceOpened(std::function<void(const QString&)> opened) {
    m_deviceOpened = std::move(opened);
}

void LinkStatusBar::setResultHandler(std::function<void(const TextPair&)> result) {
    m_result = std::move(result);
}

// A burst of line events leads to one refresh, run when control returns to the event loop.
void LinkStatusBar::scheduleRefresh() {
    if (!m_refreshSoon->isActive()) m_refreshSoon->start();
}

void LinkStatusBar::refresh() {
    const LinkPhase phase = m_engine.phase();
    const std::string run(Pick(runName(m_link), m_languageId));
    QString text;
    switch (phase) {
        case LinkPhase::Idle:
            text = q(Pick(kStatusIdle, m_languageId));
            break;
        case LinkPhase::Pending:
            text = fill(kStatusSending, m_languageId, {run});
            break;
        case LinkPhase::Awaiting:
        case LinkPhase::Settling:
        case LinkPhase::TimedOut:
            // Tested before the retry count: a command that expects no reply is shown as sent,
            // never as waiting or resent.
            if (m_link.ExpectedReplyLength == 0) {
                text = fill(kStatusSent, m_languageId, {run});
            } else if (m_link.RetryCount > 0) {
                text = fill(kStatusResent, m_languageId, {run, std::to_string(m_link.RetryCount)});
            } else {
                text = fill(kStatusWaiting, m_languageId, {run});
            }
            break;
        case LinkPhase::Asking:
            text = fill(kStatusAsking, m_languageId, {run});
            break;
        case LinkPhase::Completing:
            text = fill(kStatusCompleting, m_languageId, {run});
            break;
    }
    m_state->setText(text);

    // The link state still holds a command kind when idle, so the phase is tested too.
    const bool wholeImage = phase != LinkPhase::Idle && m_link.CommandKind == kind::WholeImage;
    if (wholeImage) {
        const std::size_t expected =
            m_link.TransferDirection == kFromRadio ? kReadReplyLength : kShortReplyLength;
        std::size_t received = 0;
        // Completing shows a full bar without asking for the byte count. Pending, Asking and
        // TimedOut show 0.
        if (phase == LinkPhase::Completing)
            received = expected;
        else if ((phase == LinkPhase::Awaiting || phase == LinkPhase::Settling) && m_bytesArrived)
            received = std::min(expected, m_bytesArrived());
        // The range goes first because QProgressBar ignores a value outside its current range,
        // which may be left from a run with a shorter reply.
        m_progress->setRange(0, static_cast<int>(expected));
        m_progress->setValue(static_cast<int>(received));
        // Retry 0 is attempt 1 and retry 7 is attempt 8; a higher count still shows 8.
        const int attempt = std::min<int>(m_link.RetryCount + 1, kAttempts);
        m_progress->setFormat(
            fill(kStatusProgress, m_languageId,
                 {std::to_string(received), std::to_string(expected), std::to_string(attempt)})
                .replace(QLatin1Char('%'), QStringLiteral("%%")));
    }
    m_progress->setVisible(wholeImage);
    // Started only when inactive, since starting a running timer would begin its 50 ms wait again.
    if (phase == LinkPhase::Idle)
        m_whileRunning->stop();
    else if (!m_whileRunning->isActive())
        m_whileRunning->start();
}

// The kind comes from the tally of the run that ended, not from the link state, which can change
// between runs.
void LinkStatusBar::runEnded(const RunTally& run, RunEnd how) {
    scheduleRefresh();
    if (run.commandKind != kind::CalibrateCPU || !m_result) return;
    // The Calibration button has no box of its own: its answer is told here.
    switch (how) {
        case RunEnd::Answered:
            m_result(kResultCalibrationAnswered);
            break;
        case RunEnd::InvalidAnswer:
            m_result(kResultCalibrationInvalid);
            break;
        case RunEnd::NoAnswer:
            m_result(kResultCalibrationNoAnswer);
            break;
        case RunEnd::NotSent:
        case RunEnd::Replaced:
        case RunEnd::OpenFailed:
            break;
    }
}

// Returns one cause per line without a trailing newline, or an empty string for an empty path, in
// which case no system facts are gathered.
QString ConnectionCauses(CheckSituation situation, const std::string& devicePath,
                         const RunTally& run, std::uint8_t languageId) {
    if (devicePath.empty()) return {};
    const SystemFacts facts = GatherSystemFacts(devicePath);
    QStringList lines;
    for (const std::string& line : DiagnoseConnection(situation, facts, run, languageId)) {
        lines << QString::fromStdString(line);
    }
    return lines.join('\n');
}

}  // namespace corvane
