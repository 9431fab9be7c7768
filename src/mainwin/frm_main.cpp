#include "mainwin/frm_main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <utility>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

#include "autotune/frm_auto_tune.h"
#include "band/band_panel.h"
#include "control/slot_link.h"
#include "link/radio_commands.h"
#include "mainwin/file_commands.h"
#include "mainwin/frm_about.h"
#include "mainwin/frm_history.h"
#include "mainwin/frm_line_figures.h"
#include "mainwin/function_tree.h"
#include "mainwin/language_switch.h"
#include "mainwin/main_panels.h"
#include "mainwin/station_report.h"
#include "mainwin/status_bar.h"
#include "mainwin/value_exchange.h"
#include "model/catalogue.h"
#include "model/named_values.h"
#include "platform/qt_text.h"
#include "portdlg/frm_com_port.h"
#include "portdlg/mod_comm.h"
#include "station/frm_station.h"
#include "storage/data_file.h"
#include "text/station_texts.h"
#include "text/texts.h"
#include "traffic/link_status.h"
#include "traffic/traffic_monitor.h"

namespace corvane {

frmMain::frmMain(MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent), m_options(std::move(options)) {
    setObjectName("frmMain");
    if (m_options.dialogs) {
        m_dialogs = m_options.dialogs;
    } else {
        m_ownDialogs = std::make_unique<QtDialogs>(this);
        m_dialogs = m_ownDialogs.get();
    }
    usePortMap();

    buildLink();
    buildValueExchange();
    buildCommands();
    buildPanels();
    m_status = new MainStatusBar(statusBar());
    buildLinkViews();
    resize(1020, 660);

    buildRecords();
    buildFiles();
    buildLanguage();

    m_state.document.addObserver([this](const ChangeNotice& n) { documentChanged(n); });
    // The About, Undo and Redo shortcuts must work while a text box has the focus.
    qApp->installEventFilter(this);
}

frmMain::~frmMain() {
    qApp->removeEventFilter(this);
    // A window destroyed while on show hides its docks after its members are
    // gone: the monitor's visibility no longer reaches the View menu.
    if (m_monitor) disconnect(m_monitor, nullptr, this, nullptr);
    m_radio->shutDown();
}

// What the options leave unset of the ports comes from the port map.
void frmMain::usePortMap() {
    if (!m_options.portList && m_options.portSettings) {
        QSettings* s = m_options.portSettings;
        m_options.portList = [s] { return EnumSerialPorts(*s); };
    }
    if (!m_options.portListings && m_options.portSettings) {
        QSettings* s = m_options.portSettings;
        m_options.portListings = [this, s] { return PortListings(*s, m_state.languageId()); };
    }
    if (!m_options.portResolver && m_options.portSettings) {
        QSettings* s = m_options.portSettings;
        m_options.portResolver = [this, s](std::uint8_t n, std::string& why) {
            return ResolvePort(n, *s, why, m_state.languageId());
        };
    }
}

void frmMain::buildLink() {
    LinkControllerHost host;
    host.captureFreqSet = [this] { return captureFreqSet(); };
    host.bandPanelOnShow = [this] { return bandPanelOnShow(); };
    host.checkFreqSetBand = [this] { return checkFreqSetBand(); };
    host.imageRead = [this] { imageRead(); };
    host.report = [this](const TextPair& result, const QString& argument) {
        m_status->report(result, argument);
    };
    host.refresh = [this] { m_linkStatus->refresh(); };
    host.status = [this](const Message& message) { showStatus(message); };
    host.newCommand = [this] { newCommand(); };
    host.portText = [this] { return m_status->port(); };
    host.connectionCauses = [this](CheckSituation situation) { return connectionCauses(situation); };
    host.record = [this](SnapshotEvent e, const TuningImage& image, const QString& note,
                         std::optional<bool> ok, std::optional<bool> verified) {
        m_records->storeSnapshot(e, image, note, ok, verified);
    };
    m_radio = std::make_unique<LinkController>(m_state.link, m_state.document, m_state.settings, *m_dialogs,
                                               m_options.portResolver, std::move(host));
    m_radio->engine().setTimeouts(m_options.linkTimeouts);
}

void frmMain::buildRecords() {
    RecordsOptions where{m_options.recordsPath, m_options.portSettings, m_options.recordsRetryMs,
                         m_options.recordsCheckGate};
    RecordsControllerHost host;
    host.language = [this] { return m_state.languageId(); };
    host.status = [this](const Message& message) { showStatus(message); };
    host.changed = [this] { showRecordsStatus(); };
    m_records = std::make_unique<RecordsController>(std::move(where), *m_dialogs, std::move(host));
}

void frmMain::buildCommands() {
    menuBar()->setObjectName("menuBar");
    QToolBar* toolbar = addToolBar(QString());
    toolbar->setObjectName("tlbActions");
    toolbar->setMovable(false);
    m_commands.build(MainCommands(), menuBar(), toolbar, static_cast<CommandTarget&>(*this), this);
    m_commands.action("mnuSafetyBackup")->setChecked(m_radio->safety().backupBeforeWrite);
    m_commands.action("mnuSafetyVerify")->setChecked(m_radio->safety().verifyAfterWrite);
}

void frmMain::buildFiles() {
    FileCommands::Host host;
    host.languageId = [this] { return m_state.languageId(); };
    host.loaded = [this] { showLoadedImage(); };
    host.report = [this](const TextPair& result, const QString& argument) { m_status->report(result, argument); };
    m_files = std::make_unique<FileCommands>(m_state.document, *m_dialogs, *m_records, m_options.portSettings,
                                             std::move(host));
}

// Every part that shows texts, in the order a switch tells them.
void frmMain::buildLanguage() {
    m_language = std::make_unique<LanguageSwitch>(m_state.settings, m_commands);
    m_language->addPart([this](std::uint8_t lang) { m_tree->applyTexts(lang); });
    m_language->addPart([this](std::uint8_t lang) { m_commands.applyTexts(lang); });
    m_language->addPart([this](std::uint8_t lang) { m_panels->applyTexts(lang); });
    m_language->addPart([this](std::uint8_t lang) {
        m_status->setLanguage(lang);
        showRecordsStatus();
    });
    m_language->addPart([this](std::uint8_t lang) {
        if (m_monitor) m_monitor->applyTexts(lang);
    });
    m_language->addPart([this](std::uint8_t lang) { m_linkStatus->setLanguage(lang); });
    m_language->addPart([this](std::uint8_t lang) {
        if (m_ownDialogs) m_ownDialogs->setLanguage(lang);
    });
    m_language->addPart([this](std::uint8_t) { updateTitle(); });
}

void frmMain::buildValueExchange() {
    m_exchange = new ValueExchange(
        {m_state.document, *m_dialogs, [this] { return m_state.languageId(); },
         [this] {
             // As for Save: what the window shows is what leaves it.
             CommitPendingEdits();
             return m_panels->takeBandPanel();
         },
         [this] { m_panels->refresh(); },
         [this](const Message& message) { showStatus(message); }, [this](QDialog& d) { runModal(d); },
         // Every bench's work on the radio when the records are shared.
         [this] {
             TuningRecords shared;
             return LastWriteOf(records().forReading(shared).records, m_state.image());
         },
         [this] {
             TuningRecords shared;
             return LastAutoTuneOf(records().forReading(shared).records, m_state.image());
         }},
        this);
}

void frmMain::buildPanels() {
    auto* splitter = new QSplitter(this);
    m_tree = new FunctionTree(splitter);
    connect(m_tree, &FunctionTree::nodeClick, this, [this](const QString& key) { nodeClick(key); });
    m_panels = std::make_unique<MainPanels>(
        m_state, *m_dialogs, *m_tree, [this](CommandKind kind) { m_radio->startOwnRun(kind, kToRadio); },
        splitter);
    splitter->setStretchFactor(1, 1);
    splitter->setCollapsible(0, false);
    setCentralWidget(splitter);

    m_firstPaintPending = m_options.afterFirstPaint;
    if (!m_options.afterFirstPaint) m_panels->build();
}

void frmMain::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    if (!std::exchange(m_firstPaintPending, false)) return;
    // Once this first paint has reached the screen.
    QMetaObject::invokeMethod(this, [this] { records(); }, Qt::QueuedConnection);
}

void frmMain::buildLinkViews() {
    m_linkStatus = new LinkStatusBar(statusBar(), m_radio->engine(), m_state.link, m_radio->traffic(),
                                     m_radio->runs(), [this] { return m_radio->line().bytesBuffered(); },
                                     [this] { return m_radio->line().devicePath(); }, this);
    m_status->attachLink(*m_linkStatus);
}

// The traffic monitor's dock, made when it is first shown: the recorder
// keeps the traffic from the start, the view is only needed to look at it.
TrafficMonitor& frmMain::monitor() {
    if (m_monitor) return *m_monitor;
    m_monitor = new TrafficMonitor(m_radio->traffic(), *m_dialogs, this);
    m_monitor->portText = [this] { return m_status->portAndDevice(); };
    m_monitor->onSaved = [this](const QString& path) { m_status->report(kResultTrafficSaved, path); };
    m_monitor->applyTexts(m_state.languageId());
    addDockWidget(Qt::BottomDockWidgetArea, m_monitor);
    m_monitor->hide();
    // The menu item is the connection's context and the lambda holds only the
    // item and the dock: QWidget's destructor closes a window still on show,
    // hiding the dock after the members of frmMain are gone.
    QAction* view = m_commands.action("mnuViewTraffic");
    TrafficMonitor* dock = m_monitor;
    connect(m_monitor, &QDockWidget::visibilityChanged, view,
            [view, dock] { view->setChecked(dock->isVisible()); });
    return *m_monitor;
}

void frmMain::showPortDevice() {
    const auto path = m_radio->portDevice();
    m_status->setDevice(path ? QString::fromStdString(*path) : QString());
}

QString frmMain::connectionCauses(CheckSituation situation) {
    return ConnectionCauses(situation, m_radio->checkedDevice(situation), m_radio->runs().tally(),
                            m_state.languageId());
}

void frmMain::load() {
    m_commands.applyColours();
    setWindowTitle(q(kWindowCaption));
    if (m_options.settings) m_state.settings = ReadAppSettings(*m_options.settings);
    m_radio->stopTimers();
    m_language->showChecks();
    m_tree->build();
    m_panels->hideTitle();
    m_status->setPort("COM" + QString::number(m_state.settings.gbPort));
    showPortDevice();
    m_state.flags.LiveTuneEnabled = true;
    m_state.document.replace(TuningImage{}, DataSource{});
    Refreshface();
    m_tree->setEnabled(false);
    if (QSettings* s = m_options.portSettings) {
        setSafety(s->value("Safety/BackupBeforeWrite", true).toBool(),
                  s->value("Safety/VerifyAfterWrite", true).toBool());
    }
    m_files->restoreLastFolder();
    // The records (a database driver, a file checked whole) open once the
    // window has painted, or when first needed before that.
    m_records->openWhenNeeded();
    if (!m_options.afterFirstPaint) records();
    OpenCSWJFIle(QDir(m_options.programDir).filePath("CSWJ.dat"));
    // Keyboard users start in the tree: the arrow keys choose the panels.
    if (m_tree->isEnabled()) m_tree->setFocus();
}

void frmMain::closeEvent(QCloseEvent* event) {
    // Closing asks nothing, and yet changed data is kept.
    if (m_state.document.modified()) {
        m_records->storeSnapshot(SnapshotEvent::Closed, m_state.image(), QString());
    }
    if (m_options.settings) WriteAppSettings(*m_options.settings, m_state.settings);
    m_radio->shutDown();
    event->accept();
}

void frmMain::Refreshface() { m_language->apply(); }

bool frmMain::OpenCSWJFIle(const QString& path) { return m_files->openStartUp(path); }

void frmMain::showLoadedImage() { m_panels->showImage(); }

void frmMain::documentChanged(const ChangeNotice& notice) {
    if (notice.cause == ChangeCause::Undo || notice.cause == ChangeCause::Redo) {
        // The panels show the image again, and a live-tuned group is sent so
        // that the radio follows the screen; the selector names the point.
        m_panels->ensure();
        m_panels->refresh();
        if (const ParameterGroup* g = FindGroup(notice.edit.group);
            g != nullptr && !g->live.block.empty()) {
            m_radio->startOwnRun(g->live.kind, kToRadio);
        }
    }
    updateTitle();
    updateCommands();
}

void frmMain::updateCommands() {
    CommandState state;
    state.hasData = m_state.document.source().origin != DataOrigin::None;
    state.canUndo = m_state.document.canUndo();
    state.canRedo = m_state.document.canRedo();
    m_commands.applyState(state);
}

void frmMain::updateTitle() {
    if (!m_windowTitle.update(m_state.languageId())) return;
    m_status->showDefaultDataNotice(m_state.document.source().origin == DataOrigin::DefaultFile);
}

void frmMain::editUndo() {
    CommitPendingEdits();
    m_state.document.undo();
}

void frmMain::editRedo() {
    CommitPendingEdits();
    m_state.document.redo();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride) return QMainWindow::eventFilter(watched, event);
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit == nullptr || edit->window() != this) return QMainWindow::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // A text box would take some keys as its own select-all, undo and redo;
    // the command table says which of them go to the window instead.
    if (m_commands.takesKey(QKeySequence(key->keyCombination()), edit->isUndoAvailable(),
                            edit->isRedoAvailable())) {
        event->ignore();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::CommitPendingEdits() { m_panels->commitPending(); }

void frmMain::nodeClick(const QString& key) { m_panels->choose(key); }

void frmMain::imageRead() {
    const bool first = !m_tree->isEnabled();
    showLoadedImage();
    if (first) m_tree->setFocus();
}

void frmMain::setSafety(bool backup, bool verify) {
    m_radio->setSafety(backup, verify);
    m_commands.action("mnuSafetyBackup")->setChecked(backup);
    m_commands.action("mnuSafetyVerify")->setChecked(verify);
    if (QSettings* s = m_options.portSettings) {
        s->setValue("Safety/BackupBeforeWrite", backup);
        s->setValue("Safety/VerifyAfterWrite", verify);
        s->sync();
    }
}

Message frmMain::recordsOffMessage() const {
    return m_records->offMessage();
}

void frmMain::showStatus(const TextPair& text, std::vector<std::string> args) {
    showStatus(Message{&text, std::move(args)});
}

void frmMain::showStatus(Message message) { m_status->showMessage(std::move(message)); }

void frmMain::newCommand() { m_status->newCommand(); }

void frmMain::showRecordsStatus() { m_status->showRecords(m_records->current(), recordsOffMessage()); }

void frmMain::chooseOperator() {
    CommitPendingEdits();
    m_records->chooseOperator();
}

TuningRecords* frmMain::recordsToShow(TuningRecords& shared, QString& where) {
    CommitPendingEdits();
    if (!m_records->ready()) {
        m_dialogs->message(Dialogs::Icon::Information, q(kWindowCaption), m_status->messageText());
        return nullptr;
    }
    return &m_records->forHistory(shared, where);
}

void frmMain::showHistory() {
    TuningRecords shared;
    QString where;
    TuningRecords* shown = recordsToShow(shared, where);
    if (!shown) return;
    frmHistory history(
        *shown, *m_dialogs, m_state.languageId(), [this] { return m_state.image(); },
        [this](const Snapshot& s) { m_files->openSnapshot(s); }, this);
    history.showWhere(where);
    runModal(history);
}

// The line's figures from the records the History shows: every bench's
// when they are shared.
void frmMain::showLineFigures() {
    TuningRecords shared;
    QString where;
    const TuningRecords* shown = recordsToShow(shared, where);
    if (!shown) return;
    frmLineFigures figures(*shown, m_state.languageId(), ShiftsSetting(m_options.portSettings), this);
    runModal(figures);
}

AutoTuneHost frmMain::autoTuneHost() {
    AutoTuneWindow window{
        m_state.document,
        [this](const ParameterGroup& g, int element) { return m_panels->editor(g, element); },
        [this] { return m_radio->phase(); },
        [this](const TuningImage& image) { return m_records->storeBeforeAutoTune(image); }};
    AutoTuneHost host = autoTuneHost(std::move(window));
    host.bandLowerMhz = LeadingNumber(m_state.band.StoredBandLow);
    host.bandUpperMhz = LeadingNumber(m_state.band.StoredBandHigh);
    // The default data is no radio's: its other points would go to the radio too.
    host.dataLoaded = m_tree->isEnabled() && m_state.document.source().origin != DataOrigin::DefaultFile;
    host.linkBusy = [this] { return m_radio->busy(); };
    return host;
}

AutoTuneHost frmMain::autoTuneHost(AutoTuneWindow window) {
    AutoTuneHost host{std::move(window), *m_dialogs};
    host.languageId = m_state.languageId();
    // The results are kept in the bench's own records file, beside the
    // snapshot, and sent on to a shared server like it.
    host.records = &records();
    host.settings = m_options.portSettings;
    if (m_options.portSettings && !m_options.portSettings->fileName().isEmpty()) {
        host.settingsFolder = QFileInfo(m_options.portSettings->fileName()).absolutePath();
    }
    return host;
}

// The Auto-Tune window, run modal: the panels behind it show the values it
// sets, and nothing else can change them meanwhile.
void frmMain::showAutoTune() {
    CommitPendingEdits();
    if (!m_panels->takeBandPanel()) return;
    frmAutoTune dialog(autoTuneHost(), this);
    runModal(dialog);
}

// Station mode, run modal as the Auto-Tune window: while its steps run,
// nothing else starts a read, a write or a live change.
void frmMain::showStation() {
    CommitPendingEdits();
    if (!m_panels->takeBandPanel()) return;
    frmStation dialog(stationHost(), this);
    runModal(dialog);
    m_radio->forgetQuietRead();
}

StationWindowHost frmMain::stationHost() {
    StationWindowHost host(*m_dialogs);
    host.languageId = m_state.languageId();
    host.settings = m_options.portSettings;
    StationSlotLink& link = host.mainLink;
    link.read = [this](StationWindowHost::ReadDone done) { m_radio->quietRead(std::move(done)); };
    link.stopRead = [this] { m_radio->forgetQuietRead(); };
    link.write = [this](WriteEnded ended) { return m_radio->write(std::move(ended)); };
    link.stopWrite = [this] { m_radio->stopWrite(); };
    link.autoTune = [this] { return autoTuneHost(); };
    link.writeReport = [this](const QString& folder, QString& path, QString& error) {
        return WriteStationReport(m_state.document, records(), m_state.languageId(), folder, path, error);
    };
    host.mainPort = m_status->port();
    host.ownLink = [this](const QString& port) { return ownLink(port); };
    host.storeRun = [this](const StationRun& run) { return m_records->storeRun(run); };
    return host;
}

namespace {

// What a slot's link of its own lives in: the link, and the band limits its
// runs capture as the band panel would show its data.
struct OwnSlot {
    StoredBand band;
    std::unique_ptr<SlotLink> link;
};

}  // namespace

// A link of its own on `port` for one of several station slots: its data
// starts as the window's, its snapshots go to the window's records, and its
// auto-tune sets each value straight into its data.
StationSlotLink frmMain::ownLink(const QString& port) {
    auto own = std::make_shared<OwnSlot>();
    OwnSlot* slot = own.get();
    LinkControllerHost linkHost;
    linkHost.captureFreqSet = [slot] { return CaptureShownImage(slot->link->document(), slot->band); };
    linkHost.portText = [port] { return port; };
    linkHost.record = [this](SnapshotEvent e, const TuningImage& image, const QString& note,
                             std::optional<bool> ok, std::optional<bool> verified) {
        m_records->storeSnapshot(e, image, note, ok, verified);
    };
    const auto n =
        static_cast<std::uint8_t>(PortNumberOfName(port.trimmed().toStdString()).value_or(0));
    PortResolver resolver = m_options.portResolver;
    // A text that names no COM port opens none: every run fails, saying so.
    if (n == 0) {
        resolver = [this, port](std::uint8_t, std::string& why) -> std::optional<std::string> {
            why = q(Pick(kStationNoComPort, m_state.languageId())).arg(port).toStdString();
            return std::nullopt;
        };
    }
    slot->link = std::make_unique<SlotLink>(m_state.document, m_state.settings, n, *m_dialogs,
                                            std::move(resolver), std::move(linkHost),
                                            m_options.linkTimeouts);
    SlotLink* mine = slot->link.get();

    StationSlotLink link;
    link.read = [mine](StationWindowHost::ReadDone done) { mine->link().quietRead(std::move(done)); };
    link.stopRead = [mine] { mine->link().forgetQuietRead(); };
    link.write = [mine](WriteEnded ended) { return mine->link().write(std::move(ended)); };
    link.stopWrite = [mine] { mine->link().stopWrite(); };
    link.autoTune = [this, mine] {
        TuningDocument& document = mine->document();
        AutoTuneWindow window{document, {}, [mine] { return mine->link().phase(); },
                              [this](const TuningImage& image) { return m_records->storeBeforeAutoTune(image); }};
        window.startLiveTune = [mine](CommandKind kind) { mine->link().startOwnRun(kind, kToRadio); };
        AutoTuneHost host = autoTuneHost(std::move(window));
        host.bandLowerMhz = ImageBandLowerMhz(document.image());
        host.bandUpperMhz = ImageBandUpperMhz(document.image());
        host.dataLoaded = document.source().origin == DataOrigin::Radio;
        host.linkBusy = [mine] { return mine->link().busy(); };
        return host;
    };
    link.writeReport = [this, mine](const QString& folder, QString& path, QString& error) {
        return WriteStationReport(mine->document(), records(), m_state.languageId(), folder, path, error);
    };
    link.keep = std::move(own);
    return link;
}

BandLowCopy frmMain::captureFreqSet() { return m_panels->captureFreqSet(); }

bool frmMain::bandPanelOnShow() const { return m_panels->bandPanelOnShow(); }

bool frmMain::checkFreqSetBand() { return m_panels->checkFreqSetBand(); }

void frmMain::fileOpen() {
    CommitPendingEdits();
    m_files->open();
}

void frmMain::fileSave() {
    CommitPendingEdits();
    if (!m_panels->takeBandPanel()) return;
    m_files->save();
}

// Both commands first commit a half-typed value, so that what goes to the
// radio is what the screen shows.
void frmMain::programRead() {
    CommitPendingEdits();
    m_radio->read();
}

// Write: the band check when the band panel is on show, then the write command
// with its backup, its question and its check.
void frmMain::programWrite() {
    CommitPendingEdits();
    m_radio->write();
}

void frmMain::setupCom() {
    CommitPendingEdits();
    frmComPort dialog(m_state, m_options.portList,
                      [this](const QString& text) {
                          m_status->setPort(text);
                          showPortDevice();
                      },
                      this);
    if (m_options.portListings) dialog.setListings(m_options.portListings());
    runModal(dialog);
}

void frmMain::languageEnglish() {
    CommitPendingEdits();
    m_language->choose(0);
}

void frmMain::languageChinese() { m_language->choose(1); }

void frmMain::exportValues() { m_exchange->exportValues(); }

void frmMain::importValues() { m_exchange->importValues(); }

void frmMain::printReport() { m_exchange->printReport(); }

void frmMain::backupBeforeWrite(bool on) { setSafety(on, m_radio->safety().verifyAfterWrite); }

void frmMain::verifyAfterWrite(bool on) { setSafety(m_radio->safety().backupBeforeWrite, on); }

void frmMain::showTraffic(bool shown) { monitor().setVisible(shown); }

void frmMain::showAbout(bool owned) {
    frmAbout about(m_state.languageId(), owned ? this : nullptr);
    runModal(about);
}

void frmMain::runModal(QDialog& dialog) {
    if (m_options.runModal) m_options.runModal(dialog);
    else dialog.exec();
}

}  // namespace corvane
