#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "autotune/frm_auto_tune.h"
#include "control/link_controller.h"
#include "control/records_controller.h"
#include "mainwin/command_table.h"
#include "platform/qt_dialogs.h"
#include "mainwin/window_title.h"
#include "state/main_state.h"

class QSettings;

namespace corvane {

class FileCommands;
class FunctionTree;
class LanguageSwitch;
class MainPanels;
class LinkStatusBar;
class MainStatusBar;
struct StationSlotLink;
struct StationWindowHost;
class TrafficMonitor;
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

// The main window: owns the state of the run and composes the tree, the
// panels beside it, the link and the records controllers, the file commands,
// the language switch and the title, and routes the commands of its menus and
// toolbar (built from the command table) to them.
class frmMain : public QMainWindow, private CommandTarget {
    Q_OBJECT
public:
    explicit frmMain(MainWindowOptions options, QWidget* parent = nullptr);
    ~frmMain() override;

    // The start-up sequence: settings, tree, texts, the default file.
    void load();

    MainState& state() { return m_state; }
    LinkEngine& link() { return m_radio->engine(); }
    QtSerialLine& serialLine() { return m_radio->line(); }
    // What went over the line: the recorder between the link and the port.
    TrafficRecorder& traffic() { return m_radio->traffic(); }

    // Commits every half-typed value of the panel on show.
    void CommitPendingEdits();
    // Applies the current language to every caption.
    void Refreshface();
    // Loads a file at start-up (no message of its own).
    bool OpenCSWJFIle(const QString& path);
    // What station mode gets of the window: its link's read and write, its
    // auto-tune, its report and its records.
    StationWindowHost stationHost();

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void usePortMap();
    // The link's and the records' side of the window.
    void buildLink();
    void buildRecords();
    // File > Open and Save, and the default file at start-up.
    void buildFiles();
    // The parts that change their texts with the language.
    void buildLanguage();
    // The band panel's part in a run: its copy into the image, whether it is
    // on show, its check.
    BandLowCopy captureFreqSet();
    bool bandPanelOnShow() const;
    bool checkFreqSetBand();
    // A radio's image was read into the document: the panels and the tree show it.
    void imageRead();
    // The bench's records, opened first if they are still to be.
    BenchRecords& records() { return m_records->records(); }
    // Why the records are off, naming the file: as a message of the status
    // bar, and in the window's language.
    Message recordsOffMessage() const;
    // The records the History and the Line Figures show (every bench's when
    // they are shared: `shared` then holds them, `where` says where they
    // are), the pending edit committed first; nothing, said in a message,
    // while the records are not ready.
    TuningRecords* recordsToShow(TuningRecords& shared, QString& where);
    // The status bar's message: what the last command left to say, kept so
    // that it is said again in the other language after a switch.
    void showStatus(const TextPair& text, std::vector<std::string> args = {});
    void showStatus(Message message);
    // A command the technician starts: the words of the one before it go.
    void newCommand();
    // The records' field in the status bar: records that could not be
    // opened, or the records server's status.
    void showRecordsStatus();
    void chooseOperator() override;
    void showHistory() override;
    void showAutoTune() override;
    // What the Auto-Tune window and station mode's auto-tune get of the window.
    AutoTuneHost autoTuneHost();
    // What every auto-tune gets of the window beside its data and its link.
    AutoTuneHost autoTuneHost(AutoTuneWindow window);
    // A station slot's link of its own on the COM port `port`.
    StationSlotLink ownLink(const QString& port);
    void showStation() override;
    void showLineFigures() override;
    void setSafety(bool backup, bool verify);
    bool eventFilter(QObject* watched, QEvent* event) override;

    // CommandTarget: the commands of the menus and the toolbar.
    void commitPendingEdits() override { CommitPendingEdits(); }
    void exportValues() override;
    void importValues() override;
    void printReport() override;
    void fileExit() override { close(); }
    void backupBeforeWrite(bool on) override;
    void verifyAfterWrite(bool on) override;
    void showTraffic(bool shown) override;
    void aboutOwned() override { showAbout(true); }
    void aboutUnowned() override { showAbout(false); }

    void buildCommands();
    // The tree and, beside it, the panels.
    void buildPanels();
    void showLoadedImage();
    // The document changed: the title, the data-source notice, Undo and Redo;
    // after an undo or a redo also the panels and the radio.
    void documentChanged(const ChangeNotice& notice);
    void updateTitle();
    // Every command enabled as the document's state allows.
    void updateCommands();
    void editUndo() override;
    void editRedo() override;
    // File > Export, Import and Print Report: the values leave and come back.
    void buildValueExchange();

    void nodeClick(const QString& key);

    void fileOpen() override;
    void fileSave() override;
    void programRead() override;
    void programWrite() override;
    void setupCom() override;
    void languageEnglish() override;
    void languageChinese() override;
    void showAbout(bool owned);
    void runModal(QDialog& dialog);
    // The link on show: the traffic monitor, the status bar's link widgets.
    void buildLinkViews();
    TrafficMonitor& monitor();
    void showPortDevice();
    QString connectionCauses(CheckSituation situation);

    MainWindowOptions m_options;
    std::unique_ptr<QtDialogs> m_ownDialogs;
    std::unique_ptr<LanguageSwitch> m_language;  // Qt's own texts too
    Dialogs* m_dialogs = nullptr;
    MainState m_state;

    std::unique_ptr<LinkController> m_radio;  // the link to the radio on the cable

    FunctionTree* m_tree = nullptr;
    bool m_firstPaintPending = false;  // the records open after the first paint
    MainStatusBar* m_status = nullptr;
    LinkStatusBar* m_linkStatus = nullptr;
    TrafficMonitor* m_monitor = nullptr;  // made when first shown (monitor())
    std::unique_ptr<RecordsController> m_records;
    std::unique_ptr<FileCommands> m_files;
    std::unique_ptr<MainPanels> m_panels;  // LabBT over the tuning and band panels
    ValueExchange* m_exchange = nullptr;
    CommandActions m_commands;  // the menus and the toolbar
    WindowTitle m_windowTitle{*this, m_state.document};
};

}  // namespace corvane
