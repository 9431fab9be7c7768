#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "control/write_command.h"
#include "diagnosis/connection_check.h"
#include "link/link_engine.h"
#include "link/link_interfaces.h"
#include "link/run_tracker.h"
#include "link/traffic_recorder.h"
#include "platform/qt_link_timer.h"
#include "platform/qt_serial_line.h"

namespace corvane {

class Dialogs;
class TuningDocument;
struct AppSettings;

// What the link controller needs of the window it serves: the band panel,
// the status bar's result field, the records, and the window's answer to a
// completed read. Every function but captureFreqSet may be left empty.
struct LinkControllerHost {
    // The band panel into the image at a run's start; its copies of bytes 149 and 150.
    std::function<BandLowCopy()> captureFreqSet;
    // Whether the band panel is on show, and its band check (which shows its
    // own message when it fails).
    std::function<bool()> bandPanelOnShow;
    std::function<bool()> checkFreqSetBand;
    // A radio's image read into the document: the window shows it.
    std::function<void()> imageRead;
    // The last result of the link ("Read", "Written", ...) with its argument.
    std::function<void(const TextPair& result, const QString& argument)> report;
    // The link's view shows the run's state now (a box is about to open).
    std::function<void()> refresh;
    // A status-bar message of a write command's step.
    std::function<void(const Message&)> status;
    // A command the technician starts: the words of the one before it go.
    std::function<void()> newCommand;
    // What the port's field says: the argument of a failed open's result.
    std::function<QString()> portText;
    // The likely causes of a failed open or a run without reply, one a line.
    std::function<QString(CheckSituation)> connectionCauses;
    // A snapshot for the records (the read, the write's backup and check).
    std::function<void(SnapshotEvent, const TuningImage&, const QString& note,
                       std::optional<bool> replyChecksumOk, std::optional<bool> verified)>
        record;
    // No box opens (a station slot's link of its own): a run that gets no
    // answer gives up after its attempts as Cancel would, a port that cannot
    // be opened ends the run, and the read's or the write's caller is told why.
    bool silent = false;
};

// The link to one radio: the serial line with its traffic recorder, the two
// timers, the run tracker and one link engine, and the runs the technician
// starts on it (a read, a write with its backup and check, a live change, the
// calibration), with station mode's quiet reads. It owns no window: several
// can serve several cables.
class LinkController : public QObject, private LinkHost, private LinkUser {
  public:
    // Station mode's read ended: ok with the radio's serial number and
    // machine identification, or not with why.
    using ReadDone = std::function<void(bool ok, const QString& serial, const QString& machineId,
                                        const QString& reason)>;

    LinkController(LinkState& link, TuningDocument& document, const AppSettings& settings,
                   Dialogs& dialogs, PortResolver resolver, LinkControllerHost host,
                   QObject* parent = nullptr);
    ~LinkController() override;

    LinkEngine& engine() { return *m_engine; }
    const LinkEngine& engine() const { return *m_engine; }
    QtSerialLine& line() { return *m_line; }
    // What went over the line: the recorder between the engine and the port.
    TrafficRecorder& traffic() { return *m_traffic; }
    RunTracker& runs() { return *m_runs; }
    LinkPhase phase() const { return m_engine->phase(); }

    // The run of a kind the technician starts (a live change, an undo, a
    // read, the calibration): a write command under way ends first, and so
    // does station mode's read. A live change's frame is written before this
    // returns when the line is free.
    void startOwnRun(CommandKind commandKind, std::uint8_t direction);
    // Device > Read.
    void read();
    // Device > Write: the band check when the band panel is on show, then the
    // write command with its backup, its question and its check.
    void write();
    // A write for a caller that goes on once it has ended (station mode);
    // false when one is under way or the band check fails.
    bool write(WriteEnded ended);
    // Ends a write command under way.
    void stopWrite();
    bool writing() const { return m_write->busy(); }
    // A whole-image read or write, or a write command, is under way.
    bool busy() const;

    // Station mode's read: Device > Read without its completion box, its end
    // told to `done` (at once when it could not start).
    void quietRead(ReadDone done);
    // Station mode no longer waits for its read.
    void forgetQuietRead() { m_quietDone = nullptr; }

    // The backup before a write and the check after it.
    const SafetySettings& safety() const { return m_safety; }
    void setSafety(bool backup, bool verify);

    // The device the port of the settings names; nullopt when it names none.
    std::optional<std::string> portDevice() const;
    // The device the check looks at: the one opened last, or for a failed
    // open the one the port names.
    std::string checkedDevice(CheckSituation situation) const;

    // Stops both timers and closes the port.
    void shutDown();
    // Stops both timers.
    void stopTimers();

  private:
    // LinkHost
    BandLowCopy captureFreqSet() override;
    bool readCompleted(std::span<const std::uint8_t> reply) override;
    bool writeCompleted() override;
    bool bandPanelOnShow() const override;
    bool checkFreqSetBand() override;
    // LinkUser
    void warning(const std::string& title, const std::string& text) override;
    void information(const std::string& title, const std::string& text) override;
    bool askRetry(const std::string& text) override;

    std::uint8_t language() const;
    void report(const TextPair& result, const QString& argument = {});
    void refreshView();
    void newCommand();
    QString causes(CheckSituation situation) const;
    // Tells station mode's read, if one waits, that it ended without a radio.
    void endQuietRead(const QString& reason);
    // A run that could not go on ends a write command under way and station
    // mode's read, telling each why.
    void endForCaller(const TextPair& status, const QString& writeReason,
                      const QString& readReason);

    LinkState& m_link;
    TuningDocument& m_document;
    const AppSettings& m_settings;
    Dialogs& m_dialogs;
    PortResolver m_resolver;
    LinkControllerHost m_host;
    SafetySettings m_safety;

    std::unique_ptr<QtSerialLine> m_line;
    std::unique_ptr<TrafficRecorder> m_traffic;  // the engine's line: m_line, recorded
    std::unique_ptr<RunTracker> m_runs;
    std::unique_ptr<QtLinkTimer> m_tmrSend;
    std::unique_ptr<QtLinkTimer> m_tmrOvertime;
    std::unique_ptr<LinkEngine> m_engine;
    std::unique_ptr<WriteCommand> m_write;
    // Station mode's read under way: told how it ends. While m_quietRead is
    // set a completed read shows no completion box (station mode goes on by itself).
    ReadDone m_quietDone;
    bool m_quietRead = false;
    QString m_lastWarning;  // the link's last warning (a port that could not be opened)
};

}  // namespace corvane
