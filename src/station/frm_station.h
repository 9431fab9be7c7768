#pragma once

#include <QDialog>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "autotune/frm_auto_tune.h"
#include "control/write_command.h"
#include "station/station_slots.h"

class QCheckBox;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSettings;

namespace corvane {

class AutoTuneRunner;
class Dialogs;

// One cable slot's radio as the station window drives it: its whole-image
// read and write, what its auto-tune and its report are made from.
struct StationSlotLink {
    // A whole-image read; `done` is told the radio's serial number and
    // machine identification, or why the read failed. stopRead forgets it.
    using ReadDone = std::function<void(bool ok, const QString& serial, const QString& machineId,
                                        const QString& reason)>;
    std::function<void(ReadDone done)> read;
    std::function<void()> stopRead;
    // The write command with its backup and check; false when it cannot start.
    std::function<bool(WriteEnded ended)> write;
    std::function<void()> stopWrite;
    // What the Auto-Tune window would get now (after the read: the radio's data).
    std::function<AutoTuneHost()> autoTune;
    // The tuning report of the slot's radio as <serial>.pdf in `folder`: the
    // path written, or the path and why it failed.
    std::function<bool(const QString& folder, QString& path, QString& error)> writeReport;
    // What the link lives in (its engine, its port, its data), when it is
    // one of its own: the station window holds it as long as it lives.
    std::shared_ptr<void> keep;
};

// What the station window gets from the main window: the main window's own
// cable as the one slot, links of their own for several slots, and the records.
struct StationWindowHost {
    explicit StationWindowHost(Dialogs& d) : dialogs(d) {}
    Dialogs& dialogs;
    std::uint8_t languageId = 0;
    QSettings* settings = nullptr;  // the [Station] group is kept there; may be null
    using ReadDone = StationSlotLink::ReadDone;
    // The main window's cable, through the window's one link engine, and its
    // COM port as the status bar shows it.
    StationSlotLink mainLink;
    QString mainPort;
    // A link of its own on the COM port `port` (through the port map), with
    // its own link engine and data, for one of several slots; a radio that
    // does not answer fails the step with why, without a box. Empty: the
    // station has the one slot.
    std::function<StationSlotLink(const QString& port)> ownLink;
    // Stores a radio's run (its slot and port filled in); the reason when it
    // could not be stored.
    std::function<QString(const StationRun& run)> storeRun;
};

// Station mode: the operator scans a radio's serial number and the window
// runs the line's sequence on it (read and check the serial, auto-tune the
// chosen groups, write with backup and check, the report), showing each
// step's state; a failed step waits for Repeat step or Skip radio. The
// sequence and the shift's counters are kept in the settings' [Station] group.
class frmStation : public QDialog {
public:
    explicit frmStation(StationWindowHost host, QWidget* parent = nullptr);
    ~frmStation() override;

    const StationSequence& sequence() const { return m_slots.sequence(kSlot); }
    void reject() override;

private:
    void buildUi();
    QPushButton* button(const TextPair& caption, const char* name);
    QLayout* buildSerialRow();
    QWidget* buildStepsBox();
    QWidget* buildSequenceBox();
    QWidget* buildShiftBox();
    QLayout* buildBottomRow();
    void connectUi();
    void loadSettings();
    void saveSequence() const;
    void saveCounters() const;
    StationPlan plan() const;
    QStringList chosenGroups() const;
    void startRadio();
    void startAutoTune();
    void startWrite();
    void startReport();
    void stopStep(StationStep step);
    void chooseFolder();
    // Shows the sequence's state: the steps, the reason line, what can be
    // pressed, the shift's counters and the serial field.
    void refresh();
    // A step's state as shown: before the first radio, as `shownPlan` would run it.
    StepState shownState(StationStep step, const StationPlan& shownPlan) const;
    void refreshSteps();
    void refreshReason();
    void refreshControls();
    void refreshCounters();
    void refreshSerialField();
    // Runs `f` on the next turn of the event loop, while this window lives.
    void post(std::function<void()> f);
    QString text(const TextPair& pair) const;

    // The window's one cable slot.
    static constexpr int kSlot = 1;

    StationWindowHost m_host;
    StationSlots m_slots;
    std::unique_ptr<AutoTuneRunner> m_runner;
    TargetSet m_runTargets;      // the set the radio under way was auto-tuned with
    QString m_calibrationNote;   // the last note given for an instrument past its date
    QString m_status;  // the report saved, a record not stored

    QLineEdit* m_serial = nullptr;
    QPushButton* m_start = nullptr;
    QListWidget* m_steps = nullptr;
    QLabel* m_reason = nullptr;
    QPushButton* m_repeat = nullptr;
    QPushButton* m_skip = nullptr;
    std::map<std::string, QCheckBox*> m_groups;
    QCheckBox* m_write = nullptr;
    QLineEdit* m_folder = nullptr;
    QPushButton* m_folderButton = nullptr;
    QPushButton* m_folderClear = nullptr;
    QWidget* m_sequenceBox = nullptr;
    QLabel* m_passed = nullptr;
    QLabel* m_failed = nullptr;
    QLabel* m_average = nullptr;
    QPushButton* m_newShift = nullptr;
    QLabel* m_statusLine = nullptr;
    QPushButton* m_close = nullptr;
};

}  // namespace corvane
