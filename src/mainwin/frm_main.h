#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/link_engine.h"
#include "link/link_interfaces.h"
#include "link/run_tracker.h"
#include "link/traffic_recorder.h"
#include "autotune/frm_auto_tune.h"
#include "diagnosis/connection_check.h"
#include "mainwin/write_command.h"
#include "platform/dialogs.h"
#include "platform/qt_link_timer.h"
#include "platform/qt_serial_line.h"
#include "platform/qt_translations.h"
#include "records/bench_records.h"
#include "state/main_state.h"

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QSettings;

namespace corvane {

class BandPanel;
class ElidedLabel;
struct ParameterGroup;
class FunctionTree;
class LinkStatusBar;
class TrafficMonitor;
class TuningPanels;
class ValueExchange;

// What the main window needs from outside: where the program lies, the
// settings, the dialogs and the serial ports. Tests replace any of them.
struct MainWindowOptions {
    QString programDir;                 // holds CSWJ.dat
    SettingsBackend* settings = nullptr;  // the three settings; not owned
    QSettings* portSettings = nullptr;  // the [SerialPorts] map; not owned
    Dialogs* dialogs = nullptr;         // nullptr: real message boxes and file dialogs
    // The port dialog's list and COMn -> device; default: the port map.
    std::function<std::vector<std::string>()> portList;
    PortResolver portResolver;
    // What the port dialog shows of each port ("COM33 — /dev/ttyUSB0 — ..."),
    // by name; default: the port map and what the system knows of its devices.
    std::function<std::map<std::string, std::string>()> portListings;
    // The about box and the port dialog run modal; tests may replace how.
    std::function<void(QDialog&)> runModal;
    // The tuning records file; empty: no records are kept. The [Records]
    // group of portSettings may name a server every bench shares.
    QString recordsPath;
    // How often sending to an absent records server is tried again; 0: every 30 s.
    int recordsRetryMs = 0;
    // Run on the records' check thread before it reads the file (tests hold it there).
    std::function<void()> recordsCheckGate;
    // Builds the tuning and band panels only when first needed (a node
    // chosen, an undo, the Auto-Tune window), and opens the records once the
    // window has painted for the first time, or as soon as something needs
    // them before that: the window appears sooner and a read keeps no panel
    // it did not show. The program sets it; tests that look panels or
    // records up right after load() leave it off.
    bool afterFirstPaint = false;
    // The link's waits; tests shorten them.
    LinkTimeouts linkTimeouts;
};

// The main window: owns the state of the run, builds the tree, the panels, the
// band panel and the link, and routes the menus and the toolbar to them.
class frmMain : public QMainWindow, private LinkHost, private LinkUser {
    Q_OBJECT
public:
    explicit frmMain(MainWindowOptions options, QWidget* parent = nullptr);
    ~frmMain() override;

    // The start-up sequence: settings, tree, texts, the default file.
    void load();

    MainState& state() { return m_state; }
    LinkEngine& link() { return *m_engine; }
    QtSerialLine& serialLine() { return *m_line; }
    // What went over the line: the recorder between the link and the port.
    TrafficRecorder& traffic() { return *m_traffic; }

    // Commits every half-typed value of the panel on show.
    void CommitPendingEdits();
    // Applies the current language to every caption.
    void Refreshface();
    // Loads a file at start-up (no message of its own).
    bool OpenCSWJFIle(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // LinkHost
    BandLowCopy captureFreqSet() override;
    bool readCompleted(std::span<const std::uint8_t> reply) override;
    bool writeCompleted() override;
    bool bandPanelOnShow() const override;
    bool checkFreqSetBand() override;
    // The link run of a kind the technician starts (a live change, an undo, a
    // read, the calibration): a write command under way ends first. A live
    // change's frame is written before this returns when the line is free.
    void startOwnRun(CommandKind kind, std::uint8_t direction);
    void openRecords();
    // Says that the records file was found damaged and kept as `aside`.
    void showRecordsDamaged(const QString& aside);
    // The bench's records, opened first if they are still to be.
    BenchRecords& records();
    // The records open to store in: opened again first when they are off
    // for a cause that may have passed (a lock, a full disk).
    bool recordsReady();
    // Why the records are off, naming the file: as a message of the status
    // bar, and in the window's language.
    Message recordsOffMessage() const;
    QString recordsOffText() const;
    void recordSnapshot(SnapshotEvent event, const TuningImage& image, const QString& note,
                        std::optional<bool> replyChecksumOk = std::nullopt,
                        std::optional<bool> verified = std::nullopt);
    // The status bar's message: what the last command left to say, kept so
    // that it is said again in the other language after a switch.
    void showStatus(const TextPair& text, std::vector<std::string> args = {});
    void showStatus(Message message);
    void showStatusMessage();
    // A command the technician starts: the words of the one before it go.
    void newCommand();
    // The records' field in the status bar: records that could not be
    // opened, or the records server's status.
    void showRecordsStatus();
    void chooseOperator();
    void showHistory();
    void showAutoTune();
    // What the Auto-Tune window and station mode's auto-tune get of the window.
    AutoTuneHost autoTuneHost();
    void showStation();
    // Station mode's read: the Device > Read run, its end told to `done`.
    void stationRead(std::function<void(bool ok, const QString& serial, const QString& machineId,
                                        const QString& reason)>
                         done);
    bool writeStationReport(const QString& folder, QString& path, QString& error);
    void openSnapshot(const Snapshot& snapshot);
    void setSafety(bool backup, bool verify);
    QString suggestedSavePath() const;
    // LinkUser
    void warning(const std::string& title, const std::string& text) override;
    void information(const std::string& title, const std::string& text) override;
    bool askRetry(const std::string& text) override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    void buildMenus();
    void buildToolbar();
    void buildPanels();
    void buildTuningPanels();
    // Builds the panels if they are not yet, with the texts and data they
    // would have had from the start.
    void ensurePanels();
    void applyColours();
    void setLanguageChecks();
    void showLoadedImage();
    // The document changed: the title, the data-source notice, Undo and Redo;
    // after an undo or a redo also the panels and the radio.
    void documentChanged(const ChangeNotice& notice);
    void updateTitle();
    // What the title was last made of, and the title made of it.
    struct TitleParts {
        DataSource source;
        bool modified = false;
        std::uint8_t language = 0;
        std::string serial;  // the radio's serial number field, for a read
    };
    void updateEditActions();
    void editUndo();
    void editRedo();
    void fitTreeWidth();
    // File > Export, Import and Print Report: the values leave and come back.
    void buildValueExchange();

    void nodeClick(const QString& key);
    void showPanel(const ParameterGroup& group, QWidget* panel);
    // The title of the panel on show, in the language on show.
    void showPanelTitle();

    void fileOpen();
    void fileSave();
    void programRead();
    void programWrite();
    void setupCom();
    void languageEnglish();
    void languageChinese();
    void showAbout(bool owned);
    void toolbarButton(const QString& key);
    void runModal(QDialog& dialog);
    // The link on show: the traffic monitor, the status bar's link widgets.
    void buildLinkViews();
    TrafficMonitor& monitor();
    void showPortDevice();
    QString connectionCauses(CheckSituation situation);

    MainWindowOptions m_options;
    std::unique_ptr<QtDialogs> m_ownDialogs;
    QtTranslations m_qtTexts;  // Qt's own dialogs and buttons in the language on show
    Dialogs* m_dialogs = nullptr;
    MainState m_state;

    std::unique_ptr<QtSerialLine> m_line;
    std::unique_ptr<TrafficRecorder> m_traffic;  // the engine's line: m_line, recorded
    std::unique_ptr<RunTracker> m_runs;
    std::unique_ptr<QtLinkTimer> m_tmrSend;
    std::unique_ptr<QtLinkTimer> m_tmrOvertime;
    std::unique_ptr<LinkEngine> m_engine;

    FunctionTree* m_tree = nullptr;
    QWidget* m_frame = nullptr;
    QLabel* m_title = nullptr;  // LabBT
    QWidget* m_panelArea = nullptr;
    bool m_firstPaintPending = false;  // the records open after the first paint
    QLabel* m_statusPort = nullptr;
    ElidedLabel* m_statusSource = nullptr;  // the default-data notice
    LinkStatusBar* m_linkStatus = nullptr;
    TrafficMonitor* m_monitor = nullptr;  // made when first shown (monitor())
    ElidedLabel* m_statusMessage = nullptr;  // what the last command left to say
    Message m_message;                       // what it says
    ElidedLabel* m_statusRecords = nullptr;  // records off for now, or the records server
    std::unique_ptr<BenchRecords> m_records;  // through records()
    bool m_recordsPending = false;
    QString m_recordsError;  // why the last open of the records failed
    SafetySettings m_safety;
    std::unique_ptr<WriteCommand> m_write;
    // Station mode's read under way: told how it ends. While m_quietRead is
    // set a completed read shows no completion box (station mode goes on by itself).
    std::function<void(bool, const QString&, const QString&, const QString&)> m_stationRead;
    bool m_quietRead = false;
    QString m_lastWarning;  // the link's last warning (a port that could not be opened)
    QString m_lastFolder;  // of the last Open or Save
    BandPanel* m_band = nullptr;
    std::unique_ptr<TuningPanels> m_panels;
    ValueExchange* m_exchange = nullptr;
    std::vector<QWidget*> m_panelOrder;  // PicSF ... Pic1846, the order of every switch
    std::map<QString, QAction*> m_actions;  // menu items by name
    std::map<QString, QMenu*> m_menus;
    TitleParts m_titleParts;
    QString m_titleText;
    QToolBar* m_toolbar = nullptr;
    std::map<QString, QAction*> m_buttons;  // toolbar buttons by key
};

}  // namespace corvane
