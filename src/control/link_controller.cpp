/*
 * Runs one radio's link: reads, writes, live changes and calibration start here, go through the
 * engine and the traffic recorder to the serial line, and come back as completions, warnings or
 * retry questions. A completion is offered to the write command first, which claims the runs that
 * are its own steps; what it leaves is handled as a plain read or write. A write command and a
 * quiet read can each have a caller waiting, so a run that fails or is given up has to end them as
 * well as show its message. A silent link takes the same paths without opening a box.
 */
#include "control/link_controller.h"

#include <QTime>
#include <QTimer>
#include <utility>

#include "link/frames.h"
#include "link/radio_commands.h"
#include "model/tuning_document.h"
#include "platform/dialogs.h"
#include "platform/link_log.h"
#include "platform/qt_text.h"
#include "storage/settings_store.h"
#include "text/station_texts.h"
#include "text/texts.h"

namespace corvane {

LinkController::LinkController(LinkState& link, TuningDocument& document,
                               const AppSettings& settings, Dialogs& dialogs, PortResolver resolver,
                               LinkControllerHost host, QObject* parent)
    : QObject(parent),
      m_link(link),
      m_document(document),
      m_settings(settings),
      m_dialogs(dialogs),
      m_resolver(std::move(resolver)),
      m_host(std::move(host)) {
    // The order is fixed: the recorder needs the line, the tracker the recorder, and the engine
    // the recorder and both timers. The members are declared in the same order, so the engine goes
    // before the parts it was given.
    m_line = std::make_unique<QtSerialLine>(m_resolver);
    m_line->setLanguage([this] { return language(); });
    m_traffic = std::make_unique<TrafficRecorder>(*m_line);
    m_runs = std::make_unique<RunTracker>(m_link, *m_traffic);
    // The label is built anew at each call, so it follows a changed port: COM3 while no path is
    // known, COM3 (/dev/ttyUSB0) once the line has that path.
    LogRuns(*m_runs, [this] {
        const std::string device = m_line->devicePath();
        const std::string com = "COM" + std::to_string(m_settings.gbPort);
        return device.empty() ? com : com + " (" + device + ")";
    });
    m_tmrSend = std::make_unique<QtLinkTimer>(nullptr);
    m_tmrOvertime = std::make_unique<QtLinkTimer>(nullptr);
    m_engine = std::make_unique<LinkEngine>(
        m_link, m_document.image(), m_settings, *m_traffic, *m_tmrSend, *m_tmrOvertime,
        static_cast<LinkUser&>(*this), static_cast<LinkHost&>(*this));
    // The handlers use m_engine without a test, so they are set only now that it exists.
    m_tmrSend->setHandler([this] { m_engine->onSendTick(); });
    m_tmrOvertime->setHandler([this] { m_engine->onOvertime(); });
    m_line->setNotificationHandler([this](CommEvent e) { m_engine->onComm(e); });

    WriteCommandHost writeHost;
    writeHost.startWholeImageRun = [this](std::uint8_t direction) {
        m_engine->startRun(kind::WholeImage, direction);
    };
    // A delay of zero runs the step from the event loop, after the callback that posted it has
    // returned. With this object as the timer's context, a step still waiting when the controller
    // is destroyed is dropped.
    writeHost.post = [this](std::function<void()> step) {
        QTimer::singleShot(0, this, std::move(step));
    };
    writeHost.status = [this](const Message& message) {
        if (m_host.status) m_host.status(message);
    };
    writeHost.language = [this] { return language(); };
    writeHost.captureBand = [this] { captureFreqSet(); };
    writeHost.silent = m_host.silent;
    writeHost.record = [this](SnapshotEvent e, const TuningImage& image, const QString& note,
                              std::optional<bool> ok, std::optional<bool> verified) {
        if (m_host.record) m_host.record(e, image, note, ok, verified);
    };
    m_write = std::make_unique<WriteCommand>(m_document, m_dialogs, m_safety, std::move(writeHost));
}

// Runs while the members still exist: the engine is destroyed before the timers and the line,
// whose handlers call it, so these have to be stopped first.
LinkController::~LinkController() { shutDown(); }

std::uint8_t LinkController::language() const { return m_settings.languageId; }

void LinkController::stopTimers() {
    m_tmrSend->setEnabled(false);
    m_tmrOvertime->setEnabled(false);
}

void LinkController::shutDown() {
    stopTimers();
    m_line->close();
}

void LinkController::report(const TextPair& result, const QString& argument) {
    if (m_host.report) m_host.report(result, argument);
}

void LinkController::refreshView() {
    if (m_host.refresh) m_host.refresh();
}

void LinkController::newCommand() {
    if (m_host.newCommand) m_host.newCommand();
}

// An empty string means that there is nothing to add below a message.
QString LinkController::causes(CheckSituation situation) const {
    return m_host.connectionCauses ? m_host.connectionCauses(situation) : QString();
}

// The resolver's reason is dropped here; the caller learns only that no device was found.
std::optional<std::string> LinkController::portDevice() const {
    std::string why;
    return m_resolver ? m_resolver(m_settings.gbPort, why) : std::nullopt;
}

std::string LinkController::checkedDevice(CheckSituation situation) const {
    // The line keeps the last path it opened; a failed open may not have got one.
    if (situation == CheckSituation::OpenFailed) return portDevice().value_or(std::string());
    return m_line->devicePath();
}

void LinkController::setSafety(bool backup, bool verify) {
    m_safety.backupBeforeWrite = backup;
    m_safety.verifyAfterWrite = verify;
}

// The write command is asked separately because it stays busy between its runs, when the engine
// may be Idle. The phase is tested because CommandKind alone could be left from a run that has
// ended. A live change under way does not count as busy.
bool LinkController::busy() const {
    return m_write->busy() ||
           (m_engine->phase() != LinkPhase::Idle && m_link.CommandKind == kind::WholeImage);
}

// The callback is taken out of the member before it is called, so it is told once and may itself
// start another quiet read.
void LinkController::endQuietRead(const QString& reason) {
    if (auto done = std::exchange(m_quietDone, nullptr)) done(false, {}, {}, reason);
}

// The two callers get separate reasons, since each words the failure in its own way. Clearing
// m_quietRead keeps the next ordinary read from being taken for a quiet one.
void LinkController::endForCaller(const TextPair& status, const QString& writeReason,
                                  const QString& readReason) {
    if (m_write->busy()) m_write->stop(&status, writeReason);
    if (m_quietDone) {
        m_quietRead = false;
        endQuietRead(readReason);
    }
}

void LinkController::startOwnRun(CommandKind commandKind, std::uint8_t direction) {
    if (commandKind == kind::WholeImage || commandKind == kind::CalibrateCPU) newCommand();
    // Must come before the engine starts: a write command still in its backup or check step would
    // claim the new run's reply as its own.
    stopWrite();
    // A run of another kind replaces station mode's read.
    endQuietRead(q(Pick(kWriteStopped, language())));
    // Cleared even when nobody was waiting, because forgetQuietRead() empties the callback but
    // leaves this flag set.
    m_quietRead = false;
    // A live change goes to the radio within its own handling; the rest of
    // the window catches up afterwards.
    if (direction == kToRadio && commandKind != kind::WholeImage &&
        commandKind != kind::CalibrateCPU) {
        m_engine->startLiveRun(commandKind);
    } else {
        m_engine->startRun(commandKind, direction);
    }
}

void LinkController::read() { startOwnRun(kind::WholeImage, kFromRadio); }

// Both refusals return before newCommand(), so a write that does not start leaves the words of the
// last command standing.
void LinkController::write() {
    if (bandPanelOnShow() && !checkFreqSetBand()) return;
    if (m_write->busy()) return;
    newCommand();
    m_write->start();
}

// After false, `ended` is not called. After true it may already have been called, since a first
// run that cannot start ends the command through warning() before start() returns.
bool LinkController::write(WriteEnded ended) {
    if (m_write->busy()) return false;
    if (bandPanelOnShow() && !checkFreqSetBand()) return false;
    newCommand();
    return m_write->start(std::move(ended));
}

void LinkController::stopWrite() {
    if (m_write->busy()) m_write->stop(&kWriteStopped);
}

// The callback is stored only after read() has returned, because startOwnRun() ends whichever
// caller is waiting and would end this one too. A start that fails therefore finds no new caller
// in warning(), and `done` is told here from m_lastWarning.
void LinkController::quietRead(ReadDone done) {
    read();
    // A run that could not start has already said why (warning()).
    if (m_engine->phase() == LinkPhase::Idle) {
        done(false, {}, {}, q(Pick(kStationReadFailed, language())).arg(m_lastWarning));
        return;
    }
    m_quietDone = std::move(done);
    m_quietRead = true;
}

BandLowCopy LinkController::captureFreqSet() {
    return m_host.captureFreqSet ? m_host.captureFreqSet() : BandLowCopy{};
}

bool LinkController::bandPanelOnShow() const {
    return m_host.bandPanelOnShow && m_host.bandPanelOnShow();
}

// Without a check from the host the band counts as good, and the write goes ahead.
bool LinkController::checkFreqSetBand() {
    return !m_host.checkFreqSetBand || m_host.checkFreqSetBand();
}

// The result says whether the completion box is wanted: false for a step of a write command, which
// goes on by itself, and for a quiet read.
bool LinkController::readCompleted(std::span<const std::uint8_t> reply) {
    if (m_write->readCompleted(reply)) return false;
    // Taken and cleared before the callbacks below, since one of them may start another read that
    // sets the flag for itself.
    const bool quiet = std::exchange(m_quietRead, false);
    // The reply goes into a copy, so the record gets the finished image and the document changes
    // in one step, at replace().
    TuningImage read = m_document.image();
    CopyReadReply(reply, read);
    if (m_host.record)
        m_host.record(SnapshotEvent::Read, read, QString(), FrameChecksumValid(reply),
                      std::nullopt);
    const QString at = QTime::currentTime().toString(QStringLiteral("HH:mm"));
    // The radio's key is kept with the data: a later write compares it with the radio it finds,
    // and asks nothing when they match.
    m_document.replace(
        read,
        DataSource{DataOrigin::Radio, {}, at.toStdString(), RadioKey(RadioIdentity::of(read))});
    if (m_host.imageRead) m_host.imageRead();
    report(kResultRead);
    // Told last, when the document already holds the new image, so the caller can work with it or
    // start a write at once.
    if (auto done = std::exchange(m_quietDone, nullptr)) {
        const RadioIdentity who = RadioIdentity::of(read);
        done(true, who.serial, who.machineId, {});
    }
    return !quiet;
}

// The write command returns true when its check is still to come, and the document then stays
// unsaved until checkReadBack() finds no difference. False also covers a write command without a
// check, which is finished here like any other write.
bool LinkController::writeCompleted() {
    if (m_write->writeCompleted(m_link.RequestFrame)) return false;
    m_document.markClean();
    report(kResultWritten);
    return true;
}

void LinkController::warning(const std::string& title, const std::string& text) {
    // Kept before anything else, because quietRead() reads it once read() has returned with the
    // engine Idle.
    m_lastWarning = q(text);
    if (m_host.silent) {
        // A port that could not be opened is recognised by its text alone, by comparing it with
        // the recorder's last open error. The test for an empty text keeps a warning without words
        // from matching when there was no such error.
        if (!text.empty() && text == m_traffic->lastOpenError()) {
            report(kResultOpenFailed, m_host.portText ? m_host.portText() : QString());
        }
        endForCaller(kWriteStopped, q(text), q(Pick(kStationReadFailed, language())).arg(q(text)));
        return;
    }
    // A run that could not start ends a write command under way.
    stopWrite();
    if (m_quietDone) {
        m_quietRead = false;
        endQuietRead(q(Pick(kStationReadFailed, language())).arg(q(text)));
    }
    QString shown = q(text);
    // The link warns of a port it could not open; the check adds why.
    if (!text.empty() && text == m_traffic->lastOpenError()) {
        report(kResultOpenFailed, m_host.portText ? m_host.portText() : QString());
        const QString found = causes(CheckSituation::OpenFailed);
        if (!found.isEmpty()) shown += "\n\n" + found;
    }
    m_dialogs.message(Dialogs::Icon::Warning, q(title), shown);
}

void LinkController::information(const std::string& title, const std::string& text) {
    refreshView();
    if (m_host.silent) return;
    m_dialogs.message(Dialogs::Icon::Information, q(title), q(text));
}

bool LinkController::askRetry(const std::string& text) {
    refreshView();
    if (m_host.silent) {
        // Given up as Cancel would, without the question.
        report(m_link.TransferDirection == kFromRadio ? kResultReadCancelled
                                                      : kResultWriteCancelled);
        const QString reason = q(Pick(kStationNoAnswer, language()));
        endForCaller(kStationNoAnswer, reason, reason);
        return false;
    }
    // The question has no title of its own: the program's name stands there.
    // Its text stays as it is; the likely causes go below it.
    const bool retry = m_dialogs.askRetryCancelWithCauses(q(kWindowCaption), q(text),
                                                          causes(CheckSituation::NoReply));
    if (!retry) {
        report(m_link.TransferDirection == kFromRadio ? kResultReadCancelled
                                                      : kResultWriteCancelled);
    }
    // A Cancel in any step of a write ends the whole command.
    if (!retry) stopWrite();
    // Only a cancelled read concerns the quiet read's caller; in the other direction it is left
    // waiting as it was.
    if (!retry && m_link.TransferDirection == kFromRadio) {
        m_quietRead = false;
        endQuietRead(q(Pick(kStationReadCancelled, language())));
    }
    return retry;
}

}  // namespace corvane
