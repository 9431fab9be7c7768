#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "autotune/instrument_files.h"
#include "autotune/window_tune_radio.h"
#include "records/auto_tune_record.h"
#include "text/texts.h"
#include "tune/auto_tune.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class QSpinBox;
class QTableWidget;

namespace corvane {

class Dialogs;
class InstrumentChannel;
class QtInstrumentTimer;
class ScpiInstrument;
class BenchRecords;

// What the auto-tune window gets from the main window.
struct AutoTuneHost {
    AutoTuneHost(AutoTuneWindow w, Dialogs& d) : window(std::move(w)), dialogs(d) {}
    AutoTuneWindow window;
    Dialogs& dialogs;
    std::uint8_t languageId = 0;
    double bandLowerMhz = 0.0;
    double bandUpperMhz = 0.0;
    bool dataLoaded = false;  // a radio's data (or a file's) is on show, not the default data
    // A whole-image read or write, or a write command, is under way.
    std::function<bool()> linkBusy;
    BenchRecords* records = nullptr;  // may be closed; results go on to a shared server from there
    QSettings* settings = nullptr;     // the [AutoTune] group is kept there; may be null
    QString settingsFolder;            // profiles and targets; empty: none
};

// The Auto-Tune window: the instrument (SCPI over TCP or a serial port, its
// profile, its identity once connected), the groups and points to tune, the
// targets, Start and Stop, and a table of the results with pass or fail per
// point, which is stored in the records and exported as CSV.
class frmAutoTune : public QDialog {
public:
    explicit frmAutoTune(AutoTuneHost host, QWidget* parent = nullptr);
    ~frmAutoTune() override;

    bool running() const { return m_tune && m_tune->running(); }
    // The record of the last run, as stored; nothing before the first.
    const std::optional<AutoTuneRecord>& lastRecord() const { return m_record; }

    void reject() override;

private:
    void buildUi();
    void loadSettings();
    void saveSettings() const;
    void updateConnectionFields();
    void reloadProfiles();
    const ProfileEntry* currentProfile() const;
    // The instrument of the fields on show, made again when they changed;
    // nullptr after saying what is wrong.
    ScpiInstrument* instrument();
    void connectInstrument();
    void disconnectInstrument();
    // Moves a port typed into the Address field ("host:port") to the Port
    // box; false when that port is not one.
    bool takeAddressPort();
    void showIdentity();
    void editTargets();
    void start();
    void stop();
    void pointChanged(std::size_t index);
    void finished(const AutoTuneEnd& end);
    void showRow(std::size_t index);
    void setRunning(bool running);
    void storeRecord(const AutoTuneEnd& end, const QString& message);
    void exportCsv();
    void say(const QString& text);
    QString text(const TextPair& pair) const;
    QString groupName(const ParameterGroup& g) const;

    AutoTuneHost m_host;
    InstrumentFiles m_files;
    Targets m_targets;
    std::vector<ProfileEntry> m_profiles;

    std::unique_ptr<QtInstrumentTimer> m_queryTimer;
    std::unique_ptr<QtInstrumentTimer> m_settleTimer;
    std::unique_ptr<InstrumentChannel> m_channel;
    std::unique_ptr<ScpiInstrument> m_instrument;
    QString m_instrumentKey;  // the fields the instrument was made from
    std::unique_ptr<WindowTuneRadio> m_radio;
    std::unique_ptr<AutoTune> m_tune;
    QElapsedTimer m_clock;
    QString m_startedAt;
    std::optional<AutoTuneRecord> m_record;

    QComboBox* m_connection = nullptr;
    QLineEdit* m_hostEdit = nullptr;
    QSpinBox* m_port = nullptr;
    QLineEdit* m_device = nullptr;
    QLabel* m_hostLabel = nullptr;
    QLabel* m_portLabel = nullptr;
    QLabel* m_deviceLabel = nullptr;
    QComboBox* m_profile = nullptr;
    QPushButton* m_connect = nullptr;
    QLabel* m_identity = nullptr;
    std::map<std::string, QCheckBox*> m_groups;
    std::array<QCheckBox*, kPoints> m_points{};
    QPushButton* m_targetsButton = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_close = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_status = nullptr;
};

}  // namespace corvane
