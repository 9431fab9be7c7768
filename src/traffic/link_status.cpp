#include "traffic/link_status.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

#include "widgets/elided_label.h"

namespace corvane {

namespace {

// How often the state and the progress are looked at while a run is under way.
constexpr int kRunningRefreshMs = 50;
constexpr int kAttempts = 8;
// What the device and the result keep when the bar is full: "/dev/ttyUSB0"
// whole, and "Read 10:42:03" or "Saved …/radio.dat 10:42:03".
constexpr int kDeviceKeeps = 16;
constexpr int kResultKeeps = 24;

QString q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString fill(const TextPair& text, std::uint8_t lang,
             std::initializer_list<std::string_view> args) {
    return QString::fromStdString(FillText(Pick(text, lang), args));
}

const TextPair& runName(const LinkState& s) {
    if (s.CommandKind == kind::WholeImage)
        return s.TransferDirection == kFromRadio ? kRunRead : kRunWrite;
    if (s.CommandKind == kind::CalibrateCPU) return kRunCalibration;
    return kRunLive;
}

}  // namespace

LinkStatusBar::LinkStatusBar(QStatusBar* bar, const LinkEngine& engine, const LinkState& state,
                             TrafficRecorder& recorder, RunTracker& runs,
                             std::function<std::size_t()> bytesArrived,
                             std::function<std::string()> device, QObject* parent)
    : QObject(parent),
      m_engine(engine),
      m_link(state),
      m_bytesArrived(std::move(bytesArrived)),
      m_openedDevice(std::move(device)),
      m_device(new ElidedLabel(Qt::ElideMiddle, kDeviceKeeps, 0, bar)),
      m_state(new QLabel(bar)),
      m_progress(new QProgressBar(bar)),
      m_result(new ElidedLabel(Qt::ElideMiddle, kResultKeeps, 0, bar)),
      m_refreshSoon(new QTimer(this)),
      m_whileRunning(new QTimer(this)) {
    m_device->setObjectName("StatusPortDevice");
    m_state->setObjectName("StatusLinkState");
    m_progress->setObjectName("StatusProgress");
    m_result->setObjectName("StatusLastResult");
    // The state is short and always shown whole; a long device path or saved
    // file must not widen the window: they give way when the bar is full,
    // and their tooltips hold the whole text.
    m_state->setTextFormat(Qt::PlainText);
    m_progress->setTextVisible(true);
    m_progress->setMinimumWidth(
        m_progress->fontMetrics().horizontalAdvance(QString(30, QLatin1Char('0'))));
    m_progress->setVisible(false);
    // Right after the port's own panel, so that they read as one: "COM33 — /dev/ttyUSB0".
    bar->insertWidget(1, m_device);
    bar->addPermanentWidget(m_state);
    bar->addPermanentWidget(m_progress);
    bar->addPermanentWidget(m_result);

    m_refreshSoon->setSingleShot(true);
    m_refreshSoon->setInterval(0);
    connect(m_refreshSoon, &QTimer::timeout, this, [this] { refresh(); });
    m_whileRunning->setInterval(kRunningRefreshMs);
    connect(m_whileRunning, &QTimer::timeout, this, [this] { refresh(); });
    recorder.addListener([this](LineEvent event, const TrafficEntry*) {
        if (event == LineEvent::Opened && m_openedDevice) {
            const std::string path = m_openedDevice();
            if (!path.empty() && (!m_hasDevice || m_devicePath != QString::fromStdString(path))) {
                setDevice(QString::fromStdString(path));
            }
        }
        scheduleRefresh();
    });
    runs.addEndListener([this](const RunTally& run, RunEnd how) { runEnded(run, how); });
    setLanguage(0);
}

void LinkStatusBar::setLanguage(std::uint8_t languageId) {
    m_languageId = languageId;
    setDevice(m_hasDevice ? m_devicePath : QString());
    showResult();
    refresh();
}

void LinkStatusBar::setDevice(const QString& path) {
    m_hasDevice = !path.isEmpty();
    m_devicePath = path;
    const QString shown = m_hasDevice ? path : q(Pick(kStatusNoDevice, m_languageId));
    m_device->setText(q(kTitleSeparator).trimmed() + ' ' + shown, shown);
}

void LinkStatusBar::report(const TextPair& result, const QString& argument) {
    m_resultText = &result;
    m_resultArgument = argument;
    m_resultTime = QTime::currentTime();
    showResult();
}

void LinkStatusBar::clearResult() {
    m_resultText = nullptr;
    m_resultArgument.clear();
    showResult();
}

void LinkStatusBar::showResult() {
    if (m_resultText == nullptr) {
        m_result->setText(QString());
        return;
    }
    const QString at = m_resultTime.toString(QStringLiteral("HH:mm:ss"));
    m_result->setText(m_resultArgument.isEmpty()
                          ? fill(*m_resultText, m_languageId, {at.toStdString()})
                          : fill(*m_resultText, m_languageId,
                                 {m_resultArgument.toStdString(), at.toStdString()}));
}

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

    const bool wholeImage = phase != LinkPhase::Idle && m_link.CommandKind == kind::WholeImage;
    if (wholeImage) {
        const std::size_t expected =
            m_link.TransferDirection == kFromRadio ? kReadReplyLength : kShortReplyLength;
        std::size_t received = 0;
        if (phase == LinkPhase::Completing)
            received = expected;
        else if ((phase == LinkPhase::Awaiting || phase == LinkPhase::Settling) && m_bytesArrived)
            received = std::min(expected, m_bytesArrived());
        m_progress->setRange(0, static_cast<int>(expected));
        m_progress->setValue(static_cast<int>(received));
        const int attempt = std::min<int>(m_link.RetryCount + 1, kAttempts);
        m_progress->setFormat(
            fill(kStatusProgress, m_languageId,
                 {std::to_string(received), std::to_string(expected), std::to_string(attempt)})
                .replace(QLatin1Char('%'), QStringLiteral("%%")));
    }
    m_progress->setVisible(wholeImage);
    if (phase == LinkPhase::Idle)
        m_whileRunning->stop();
    else if (!m_whileRunning->isActive())
        m_whileRunning->start();
}

void LinkStatusBar::runEnded(const RunTally& run, RunEnd how) {
    scheduleRefresh();
    if (run.commandKind != kind::CalibrateCPU) return;
    // The Calibration button has no box of its own: its answer is told here.
    switch (how) {
        case RunEnd::Answered:
            report(kResultCalibrationAnswered);
            break;
        case RunEnd::InvalidAnswer:
            report(kResultCalibrationInvalid);
            break;
        case RunEnd::NoAnswer:
            report(kResultCalibrationNoAnswer);
            break;
        case RunEnd::NotSent:
        case RunEnd::Replaced:
        case RunEnd::OpenFailed:
            break;
    }
}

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
