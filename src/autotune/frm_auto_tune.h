#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "autotune/auto_tune_runner.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QSettings;
class QSpinBox;
class QTableWidget;

namespace corvane {

class ScpiInstrument;

// The Auto-Tune window: the instrument (SCPI over TCP or a serial port, its
// profile, its identity once connected), the groups and points to tune, the
// targets, Start and Stop, and a table of the results with pass or fail per
// point, which is stored in the records and exported as CSV. The run itself
// is an AutoTuneRunner's.
class frmAutoTune : public QDialog {
public:
    explicit frmAutoTune(AutoTuneHost host, QWidget* parent = nullptr);
    ~frmAutoTune() override;

    bool running() const { return m_runner->running(); }
    // The record of the last run, as stored; nothing before the first.
    const std::optional<AutoTuneRecord>& lastRecord() const { return m_record; }

    void reject() override;

private:
    void buildUi();
    QWidget* buildInstrumentBox();
    QWidget* buildGroupsBox();
    QWidget* buildPointsBox();
    QLayout* buildButtons();
    void buildResultsTable();
    void connectUi();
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
    void finished(const AutoTuneRunner::End& end);
    void showRow(std::size_t index);
    void setRunning(bool running);
    void exportCsv();
    void say(const QString& text);
    QString text(const TextPair& pair) const;
    QString groupName(const ParameterGroup& g) const;

    AutoTuneHost m_host;
    InstrumentFiles m_files;
    Targets m_targets;
    QString m_targetsName;  // the file they came from; empty: the built-in defaults
    std::vector<ProfileEntry> m_profiles;

    std::unique_ptr<AutoTuneRunner> m_runner;
    QElapsedTimer m_clock;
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
