#pragma once

#include <QDialog>
#include <array>
#include <optional>
#include <utility>
#include <vector>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "autotune/frm_auto_tune.h"
#include "control/write_command.h"
#include "station/station_slots.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSettings;
class QShortcut;
class QSpinBox;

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
// step's state; a failed step waits for Repeat step or Skip radio. With one
// cable slot the radio is on the main window's cable; with 2..8 slots each
// slot has a link of its own on its own COM port and a card of its own, the
// scan goes to the next free slot (or the one chosen), and the slots share
// the instrument one auto-tune at a time. The sequence, the slots and the
// shift's counters are kept in the settings' [Station] group.
class frmStation : public QDialog {
public:
    explicit frmStation(StationWindowHost host, QWidget* parent = nullptr);
    ~frmStation() override;

    // The sequence of slot 1, the only one with one slot.
    const StationSequence& sequence() const { return m_slots->sequence(1); }
    const StationSlots& stationSlots() const { return *m_slots; }
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // One cable slot as the window drives it: its link, its auto-tune, its card.
    struct Slot {
        int number = 1;
        QString port;
        StationSlotLink link;
        std::unique_ptr<AutoTuneRunner> runner;
        TargetSet runTargets;  // the set its radio under way was auto-tuned with
        QGroupBox* card = nullptr;
        QLabel* serial = nullptr;  // several slots: the serial scanned
        QListWidget* steps = nullptr;
        QLabel* result = nullptr;    // several slots: the last radio's result and time
        QLabel* reason = nullptr;
        QPushButton* repeat = nullptr;
        QPushButton* skip = nullptr;
        QLabel* counters = nullptr;  // several slots: its own shift counters
    };

    void buildUi();
    QPushButton* button(const TextPair& caption, const QString& name);
    QLayout* buildSerialRow();
    QWidget* buildSequenceBox();
    QWidget* buildSlotsBox();
    QWidget* buildShiftBox();
    QLayout* buildBottomRow();
    QGroupBox* buildCard(Slot& slot, bool several);
    void connectUi();
    void loadSettings();
    void saveSequence() const;
    void saveSlots() const;
    void saveCounters() const;
    // The slots as the settings and the host allow: one on the main
    // window's cable, or 2..8 each on a link of its own.
    int slotCountWanted() const;
    // Makes the slots, their links and their cards anew (no radio is under way).
    void setUpSlots();
    std::vector<SlotHost> makeSlots(int count);
    void loadSlotCounters(int count);
    void showSlotControls(int count, int columns);
    void setUpShortcuts();
    StationPlan plan() const;
    QStringList chosenGroups() const;
    std::optional<int> chosenSlot() const;
    void chooseSlot(std::optional<int> slot);
    // The slot Alt+R / Alt+K act on: the chosen one, else the one failed slot.
    std::optional<int> actedOnSlot() const;
    // The first two slots set to one COM port, if any.
    std::optional<std::pair<int, int>> sharedPort() const;
    void startRadio();
    void startAutoTune(int slot);
    void startWrite(int slot);
    void startReport(int slot);
    void stopStep(int slot, StationStep step);
    void storeRun(int slot, const StationRun& run);
    void chooseFolder();
    void changed();
    // Shows the slots' state: the steps, the reason lines, what can be
    // pressed, the shift's counters and the serial field.
    void refresh();
    // A step's state as shown: before the first radio, as `shownPlan` would run it.
    StepState shownState(const StationSequence& sequence, StationStep step, const StationPlan& shownPlan) const;
    void refreshCard(const Slot& slot, const StationPlan& shownPlan);
    void refreshControls();
    void refreshCounters();
    void refreshInstrument();
    void refreshSerialField();
    bool several() const { return m_slotList.size() > 1; }
    QString slotList(const std::vector<int>& numbers) const;
    // Runs `f` on the next turn of the event loop, while this window and
    // its slots as they are now live.
    void post(std::function<void()> f);
    QString text(const TextPair& pair) const;
    Slot& slotAt(int slot) { return *m_slotList.at(static_cast<std::size_t>(slot - 1)); }

    StationWindowHost m_host;
    std::vector<std::unique_ptr<Slot>> m_slotList;
    std::unique_ptr<StationSlots> m_slots;
    int m_generation = 0;       // counts the slots made anew: a late end of an old one is dropped
    bool m_closing = false;     // Close waits for a write under way
    bool m_destroying = false;
    QString m_calibrationNote;  // the last note given for an instrument past its date
    QString m_status;           // the report saved, a record not stored
    QString m_scanLine;         // several slots: where the last scan went, or why not

    QLineEdit* m_serial = nullptr;
    QComboBox* m_slotChoice = nullptr;
    QPushButton* m_start = nullptr;
    QLabel* m_scanLabel = nullptr;
    QLabel* m_instrument = nullptr;
    QWidget* m_cards = nullptr;
    QGridLayout* m_cardGrid = nullptr;
    std::map<std::string, QCheckBox*> m_groups;
    QCheckBox* m_write = nullptr;
    QLineEdit* m_folder = nullptr;
    QPushButton* m_folderButton = nullptr;
    QPushButton* m_folderClear = nullptr;
    QWidget* m_sequenceBox = nullptr;
    QWidget* m_slotsBox = nullptr;
    QSpinBox* m_slotCount = nullptr;
    std::array<QSpinBox*, SlotScheduler::kMaxSlots> m_ports{};
    std::array<QLabel*, SlotScheduler::kMaxSlots> m_portLabels{};
    QLabel* m_passed = nullptr;
    QLabel* m_failed = nullptr;
    QLabel* m_average = nullptr;
    QPushButton* m_newShift = nullptr;
    QLabel* m_statusLine = nullptr;
    QPushButton* m_close = nullptr;
    std::vector<QShortcut*> m_slotShortcuts;  // several slots only
};

}  // namespace corvane
