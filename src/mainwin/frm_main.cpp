#include "mainwin/frm_main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QDateTime>
#include <QSettings>
#include <algorithm>
#include <utility>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "autotune/frm_auto_tune.h"
#include "band/band_panel.h"
#include "link/radio_commands.h"
#include "mainwin/frm_about.h"
#include "mainwin/frm_history.h"
#include "mainwin/function_tree.h"
#include "mainwin/status_bar.h"
#include "mainwin/value_exchange.h"
#include "model/catalogue.h"
#include "panels/tuning_panels.h"
#include "portdlg/frm_com_port.h"
#include "portdlg/mod_comm.h"
#include "report/tuning_report.h"
#include "station/frm_station.h"
#include "storage/data_file.h"
#include "text/station_texts.h"
#include "text/texts.h"
#include "traffic/link_status.h"
#include "traffic/traffic_monitor.h"

namespace corvane {

namespace {

constexpr const char* kFileFilter = "FPU Data Files (*.dat)";
// The menu bar and the toolbar share one background colour. On it, the item
// under the pointer or the keyboard is a dark bar with white text (about 7:1),
// and a disabled item grey text that no bar covers (about 3.5:1, against 12:1
// for the enabled ones).
constexpr const char* kBarStyle =
    "QMenuBar, QMenuBar::item, QToolBar { background-color: rgb(171, 200, 247); }"
    "QMenuBar::item:selected, QMenuBar::item:pressed { background-color: rgb(0, 84, 166); color: white; }"
    "QMenuBar::item:disabled { color: rgb(96, 110, 135); }"
    "QMenu { background-color: rgb(171, 200, 247); }"
    "QMenu::item:selected { background-color: rgb(0, 84, 166); color: white; }"
    "QMenu::item:disabled { color: rgb(96, 110, 135); }"
    "QMenu::item:disabled:selected { background-color: transparent; }";

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A radio's serial number as the start of a file name: letters, digits and
// '-' as they are, anything else '_'; "radio" for a blank one.
QString SerialFileStem(const QString& serial) {
    QString stem;
    for (const QChar c : serial) stem += (c.isLetterOrNumber() || c == u'-') ? c : u'_';
    return stem.isEmpty() ? QStringLiteral("radio") : stem;
}

}  // namespace

frmMain::frmMain(MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent), m_options(std::move(options)) {
    setObjectName("frmMain");
    if (m_options.dialogs) {
        m_dialogs = m_options.dialogs;
    } else {
        m_ownDialogs = std::make_unique<QtDialogs>(this);
        m_dialogs = m_ownDialogs.get();
    }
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

    buildLink();
    buildValueExchange();
    buildCommands();
    buildPanels();
    m_status = new MainStatusBar(statusBar());
    buildLinkViews();
    resize(1020, 660);

    buildRecords();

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
    m_toolbar = addToolBar(QString());
    m_toolbar->setObjectName("tlbActions");
    m_toolbar->setMovable(false);
    m_commands.build(MainCommands(), menuBar(), m_toolbar, static_cast<CommandTarget&>(*this), this);
    m_commands.action("mnuSafetyBackup")->setChecked(m_radio->safety().backupBeforeWrite);
    m_commands.action("mnuSafetyVerify")->setChecked(m_radio->safety().verifyAfterWrite);
}

void frmMain::buildValueExchange() {
    m_exchange = new ValueExchange(
        {m_state.document, *m_dialogs, [this] { return m_state.languageId(); },
         [this] {
             // As for Save: what the window shows is what leaves it.
             CommitPendingEdits();
             if (m_state.CurrentPanel != panel::FreqSet) return true;
             if (!m_band->CheckFreqSetBand()) return false;
             m_band->CaptureFreqSet();
             return true;
         },
         [this] {
             // Panels still to be built show the image when they are.
             if (!m_panels) return;
             m_panels->Refreshdata();
             m_band->RefreshFreqSet();
         },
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

    m_frame = new QWidget(splitter);
    m_frame->setObjectName("Frame1");
    auto* frameLayout = new QVBoxLayout(m_frame);
    m_title = new QLabel(m_frame);
    m_title->setObjectName("LabBT");
    QFont titleFont = m_title->font();
    titleFont.setPointSize(titleFont.pointSize() + 3);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    frameLayout->addWidget(m_title);
    m_panelArea = new QWidget(m_frame);
    m_panelArea->setObjectName("PanelArea");
    auto* stack = new QGridLayout(m_panelArea);
    stack->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(m_panelArea, 1);
    splitter->setStretchFactor(1, 1);
    splitter->setCollapsible(0, false);
    setCentralWidget(splitter);

    m_firstPaintPending = m_options.afterFirstPaint;
    if (!m_options.afterFirstPaint) buildTuningPanels();
}

void frmMain::buildTuningPanels() {
    QWidget* area = m_panelArea;
    auto* stack = static_cast<QGridLayout*>(area->layout());
    const PanelContext context{m_state.document, m_state.flags,
                               [this](std::int16_t kind) { m_radio->startOwnRun(kind, kToRadio); }};
    m_panels = std::make_unique<TuningPanels>(context, m_state.languageId(), area);
    m_band = new BandPanel(m_state.document, m_state.band, m_state.settings, *m_dialogs, area);
    m_band->setCalibrateHandler([this] { m_radio->startOwnRun(kind::CalibrateCPU, kToRadio); });

    // Every switch sets the visibility of all panels in the catalogue's order.
    for (const ParameterGroup& g : Groups()) {
        QWidget* p = g.panelKind == PanelKind::Band ? m_band : m_panels->panel(g.panelCode);
        if (p != nullptr) m_panelOrder.push_back(p);
    }
    for (QWidget* p : m_panelOrder) {
        stack->addWidget(p, 0, 0, Qt::AlignTop | Qt::AlignLeft);
        p->setVisible(false);
    }
}

void frmMain::ensurePanels() {
    if (m_panels) return;
    buildTuningPanels();
    // What Refreshface and showLoadedImage did for the other parts of the window.
    m_band->applyTexts(m_state.languageId());
    m_panels->applyTexts(m_state.languageId());
    if (m_tree->isEnabled()) {
        m_panels->Refreshdata();
        m_band->RefreshFreqSet();
    }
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

void frmMain::applyColours() {
    menuBar()->setStyleSheet(kBarStyle);
    m_toolbar->setStyleSheet(kBarStyle);
    for (auto& [name, m] : m_commands.menus()) m->setStyleSheet(kBarStyle);
}

void frmMain::load() {
    applyColours();
    setWindowTitle(q(kWindowCaption));
    if (m_options.settings) m_state.settings = ReadAppSettings(*m_options.settings);
    m_radio->stopTimers();
    setLanguageChecks();
    m_tree->build();
    m_title->setVisible(false);
    m_status->setPort("COM" + QString::number(m_state.settings.gbPort));
    showPortDevice();
    m_state.flags.LiveTuneEnabled = true;
    m_state.document.replace(TuningImage{}, DataSource{});
    Refreshface();
    m_tree->setEnabled(false);
    if (QSettings* s = m_options.portSettings) {
        setSafety(s->value("Safety/BackupBeforeWrite", true).toBool(),
                  s->value("Safety/VerifyAfterWrite", true).toBool());
        m_lastFolder = s->value("Files/LastFolder").toString();
    }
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

void frmMain::setLanguageChecks() {
    m_commands.action("mnuLan_Eng")->setChecked(m_state.languageId() != 1);
    m_commands.action("mnuLan_CHS")->setChecked(m_state.languageId() == 1);
}

void frmMain::Refreshface() {
    const std::uint8_t lang = m_state.languageId();
    m_qtTexts.apply(lang);
    for (const auto& t : TreeTexts()) m_tree->setNodeText(q(t.key), q(Pick(t.text, lang)));
    m_tree->setAccessibleName(q(Pick(kFunctionTreeName, lang)));
    if (m_band) m_band->applyTexts(lang);
    m_commands.applyTexts(lang);
    if (m_panels) m_panels->applyTexts(lang);
    showPanelTitle();
    m_status->setLanguage(lang);
    showRecordsStatus();
    if (m_monitor) m_monitor->applyTexts(lang);
    m_linkStatus->setLanguage(lang);
    if (m_ownDialogs) m_ownDialogs->setLanguage(lang);
    fitTreeWidth();
    updateTitle();
}

void frmMain::fitTreeWidth() {
    // Wide enough for the longest node caption in the language on show (made
    // again when it changes), so that a panel with two columns cannot squeeze
    // the names. The other language's captions are not measured: in English
    // that would load a Chinese font (megabytes, and time at start) for text
    // that is not on screen.
    const QFontMetrics metrics(m_tree->font());
    int widest = 0;
    for (const TreeNode& n : TreeNodes()) {
        const TreeText* text = nullptr;
        for (const auto& t : TreeTexts()) {
            if (t.key == n.key) text = &t;
        }
        if (text == nullptr) continue;
        int depth = 0;
        for (std::string_view parent = n.parentKey; !parent.empty(); ++depth) {
            std::string_view next;
            for (const TreeNode& p : TreeNodes()) {
                if (p.key == parent) next = p.parentKey;
            }
            parent = next;
        }
        {
            const std::string_view caption = m_state.languageId() == 1 ? text->text.zh : text->text.en;
            const int w = metrics.horizontalAdvance(q(caption)) + m_tree->indentation() * (depth + 1) +
                          m_tree->iconSize().width() + 16;
            widest = std::max(widest, w);
        }
    }
    m_tree->setMinimumWidth(widest + 2 * m_tree->frameWidth() +
                            m_tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

bool frmMain::OpenCSWJFIle(const QString& path) {
    const LoadResult r = LoadTuningFile(path.toStdString(), LoadForm::StartUp);
    if (!r.ok()) return false;  // start without data: zero image, tree disabled
    m_state.document.replace(r.image, DataSource{DataOrigin::DefaultFile, path.toStdString(), {}, {}});
    showLoadedImage();
    return true;
}

void frmMain::showLoadedImage() {
    if (m_panels) {
        m_panels->Refreshdata();
        m_band->RefreshFreqSet();
    } else {
        StoreImageBand(m_state.image(), m_state.band);  // what the band panel would keep
    }
    m_tree->setEnabled(true);
    if (QTreeWidgetItem* root = m_tree->node("Root")) root->setExpanded(true);
}

void frmMain::documentChanged(const ChangeNotice& notice) {
    if (notice.cause == ChangeCause::Undo || notice.cause == ChangeCause::Redo) {
        // The panels show the image again, and a live-tuned group is sent so
        // that the radio follows the screen; the selector names the point.
        ensurePanels();
        m_panels->Refreshdata();
        m_band->RefreshFreqSet();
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
    const std::uint8_t lang = m_state.languageId();
    const DataSource& source = m_state.document.source();
    // Most changes are edits that leave every part of the title as it was:
    // nothing is built again for them.
    const bool modified = m_state.document.modified();
    std::string serial =
        source.origin == DataOrigin::Radio ? m_state.image().textField(9, 5) : std::string();
    if (source == m_titleParts.source && modified == m_titleParts.modified &&
        lang == m_titleParts.language && serial == m_titleParts.serial &&
        windowTitle() == m_titleText) {
        return;
    }
    QString title = q(kWindowCaption);
    QString what;
    switch (source.origin) {
        case DataOrigin::None:
            break;
        case DataOrigin::DefaultFile:
            what = q(Pick(kTitleDefaultData, lang));
            break;
        case DataOrigin::File:
            what = QFileInfo(QString::fromStdString(source.path)).fileName();
            break;
        case DataOrigin::Snapshot:
            what = QString::fromStdString(source.path);
            break;
        case DataOrigin::Radio: {
            // The serial number as the radio keeps it; a blank one names just "radio".
            const std::string raw = m_state.image().textField(9, 5);
            QString serial;
            for (char c : raw) {
                const auto b = static_cast<unsigned char>(c);
                if (b >= 0x21 && b <= 0x7E) serial += QChar(b);
                else if (b == 0x20) serial += u' ';
            }
            serial = serial.trimmed();
            what = q(Pick(kTitleRadio, lang));
            if (!serial.isEmpty()) what += u' ' + serial;
            what += q(Pick(kTitleReadAt, lang)).arg(QString::fromStdString(source.readTime));
            break;
        }
    }
    if (!what.isEmpty()) title += q(kTitleSeparator) + what;
    if (source.origin != DataOrigin::None && m_state.document.modified()) {
        title += q(kTitleModifiedMark);
    }
    setWindowTitle(title);
    m_titleText = title;
    m_titleParts = TitleParts{source, modified, lang, std::move(serial)};
    m_status->showDefaultDataNotice(source.origin == DataOrigin::DefaultFile);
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

void frmMain::CommitPendingEdits() {
    if (!m_panels) return;  // nothing typed into panels not yet built
    if (m_band->freqSetEditorVisible()) m_band->ValidateFreqSet();
    m_panels->commitPanel(m_state.CurrentPanel);
}

void frmMain::nodeClick(const QString& key) {
    ensurePanels();
    CommitPendingEdits();
    if (m_state.CurrentPanel == panel::FreqSet) {
        if (!m_band->CheckFreqSetBand()) {
            // The band panel stays on show, and so does its node.
            m_tree->selectQuietly("Freq");
            return;
        }
        m_band->CaptureFreqSet();
    }
    const ParameterGroup* g = FindGroupByTreeKey(key.toStdString());
    if (!g) return;  // Root, FS, JS
    QWidget* panelWidget = g->panelCode == panel::FreqSet
                               ? static_cast<QWidget*>(m_band)
                               : m_panels->panel(g->panelCode);
    showPanel(*g, panelWidget);
    const double lower = LeadingNumber(m_state.band.StoredBandLow);
    const double upper = LeadingNumber(m_state.band.StoredBandHigh);
    if (g->panelCode == panel::SF) {
        m_panels->showSfCentre(q(SfCentreFrequency(lower, upper)));
    } else if (g->pointLabels) {
        m_panels->showPointLabels(g->panelCode, lower, upper);
    }
}

void frmMain::showPanel(const ParameterGroup& group, QWidget* panelWidget) {
    m_state.CurrentPanel = group.panelCode;
    showPanelTitle();
    m_title->setVisible(true);
    for (QWidget* p : m_panelOrder) p->setVisible(p == panelWidget);
}

void frmMain::showPanelTitle() {
    if (const ParameterGroup* g = FindGroupByPanel(m_state.CurrentPanel)) {
        m_title->setText(q(m_state.languageId() == 1 ? g->titleZh : g->titleEn));
    }
}

void frmMain::imageRead() {
    const bool first = !m_tree->isEnabled();
    showLoadedImage();
    if (first) m_tree->setFocus();
}

BandLowCopy frmMain::captureFreqSet() {
    // A read or a write from the menu before any panel was shown leaves the
    // panels unbuilt: the capture is then of the image as the band panel would show it.
    if (!m_band) return CaptureShownImage(m_state.document, m_state.band);
    return m_band->CaptureFreqSet();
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

void frmMain::showHistory() {
    CommitPendingEdits();
    if (!m_records->ready()) {
        m_dialogs->message(Dialogs::Icon::Information, q(kWindowCaption), m_status->messageText());
        return;
    }
    TuningRecords shared;
    QString where;
    TuningRecords& shown = m_records->forHistory(shared, where);
    frmHistory history(
        shown, *m_dialogs, m_state.languageId(), [this] { return m_state.image(); },
        [this](const Snapshot& s) { openSnapshot(s); }, this);
    history.showWhere(where);
    runModal(history);
}

AutoTuneHost frmMain::autoTuneHost() {
    AutoTuneWindow window{
        m_state.document,
        [this](const ParameterGroup& g, int element) {
            ensurePanels();
            return m_panels->editor(g.code, element);
        },
        [this] { return m_radio->phase(); },
        [this](const TuningImage& image) { return m_records->storeBeforeAutoTune(image); }};
    AutoTuneHost host{std::move(window), *m_dialogs};
    host.languageId = m_state.languageId();
    host.bandLowerMhz = LeadingNumber(m_state.band.StoredBandLow);
    host.bandUpperMhz = LeadingNumber(m_state.band.StoredBandHigh);
    // The default data is no radio's: its other points would go to the radio too.
    host.dataLoaded = m_tree->isEnabled() && m_state.document.source().origin != DataOrigin::DefaultFile;
    host.linkBusy = [this] { return m_radio->busy(); };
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
    if (m_state.CurrentPanel == panel::FreqSet) {
        if (!m_band->CheckFreqSetBand()) return;
        m_band->CaptureFreqSet();
    }
    frmAutoTune dialog(autoTuneHost(), this);
    runModal(dialog);
}

// Station mode, run modal as the Auto-Tune window: while its steps run,
// nothing else starts a read, a write or a live change.
void frmMain::showStation() {
    CommitPendingEdits();
    if (m_state.CurrentPanel == panel::FreqSet) {
        if (!m_band->CheckFreqSetBand()) return;
        m_band->CaptureFreqSet();
    }
    const std::uint8_t lang = m_state.languageId();
    StationWindowHost host(*m_dialogs);
    host.languageId = lang;
    host.settings = m_options.portSettings;
    host.read = [this](StationWindowHost::ReadDone done) { m_radio->quietRead(std::move(done)); };
    host.stopRead = [this] { m_radio->forgetQuietRead(); };
    host.write = [this](WriteEnded ended) { return m_radio->write(std::move(ended)); };
    host.stopWrite = [this] { m_radio->stopWrite(); };
    host.autoTune = [this] { return autoTuneHost(); };
    host.writeReport = [this](const QString& folder, QString& path, QString& error) {
        return writeStationReport(folder, path, error);
    };
    host.storeRun = [this](const StationRun& run) { return m_records->storeRun(run); };
    frmStation dialog(std::move(host), this);
    runModal(dialog);
    m_radio->forgetQuietRead();
}

bool frmMain::writeStationReport(const QString& folder, QString& path, QString& error) {
    const std::uint8_t lang = m_state.languageId();
    path = QDir(folder).filePath(SerialFileStem(RadioIdentity::of(m_state.image()).serial) +
                                 QStringLiteral(".pdf"));
    // What File > Print Report shows of the data on show.
    ReportInput input;
    input.image = m_state.image();
    input.languageId = lang;
    input.printedAt = QDateTime::currentDateTime();
    input.source = DataSourceText(m_state.document.source(), lang);
    if (records().isOpen()) {
        TuningRecords shared;
        const TuningRecords& from = records().forReading(shared).records;
        if (const auto last = LastWriteOf(from, m_state.image())) {
            input.before = last->before;
            input.beforeTaken = last->taken;
        }
        input.autoTune = LastAutoTuneOf(from, m_state.image());
    }
    if (!QDir().mkpath(folder)) {
        error = q(Pick(kStationFolderMissing, lang));
        return false;
    }
    const SaveResult r =
        WriteReportPdf(QFile::encodeName(path).toStdString(), input, QPageSize(QPageSize::A4));
    if (!r.ok) error = q(SaveFailureReason(r, lang));
    return r.ok;
}

void frmMain::openSnapshot(const Snapshot& snapshot) {
    const QString what = q(Pick(kSnapshotSource, m_state.languageId()))
                             .arg(QString::number(snapshot.id),
                                  snapshot.serial.isEmpty() ? QStringLiteral("\"\"") : snapshot.serial,
                                  snapshot.takenAt);
    m_state.document.replace(snapshot.image,
                             DataSource{DataOrigin::Snapshot, what.toStdString(), {}, {}});
    showLoadedImage();
}

QString frmMain::suggestedSavePath() const {
    const QString serial = SerialFileStem(RadioIdentity::of(m_state.image()).serial);
    const QString name =
        serial + u'-' + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm")) +
        QStringLiteral(".dat");
    const QString folder = m_lastFolder.isEmpty() ? QDir::homePath() : m_lastFolder;
    return QDir(folder).filePath(name);
}

bool frmMain::bandPanelOnShow() const { return m_state.CurrentPanel == panel::FreqSet; }

bool frmMain::checkFreqSetBand() {
    ensurePanels();
    return m_band->CheckFreqSetBand();
}

void frmMain::fileOpen() {
    CommitPendingEdits();
    const auto path = m_dialogs->openFileName(kFileFilter);
    if (!path) return;
    const LoadResult r = LoadTuningFile(path->toStdString(), LoadForm::Open);
    if (r.status == LoadStatus::CannotRead) {
        m_dialogs->message(Dialogs::Icon::Warning, "Error",
                           QDir::toNativeSeparators(*path) + ": " + q(r.detail));
        return;
    }
    if (!r.ok()) {
        m_dialogs->message(Dialogs::Icon::Critical, "Error",
                           q(ResString(res::IncorrectFileType, m_state.languageId())));
        return;
    }
    m_state.document.replace(r.image, DataSource{DataOrigin::File, path->toStdString(), {}, {}});
    m_lastFolder = QFileInfo(*path).absolutePath();
    m_records->storeSnapshot(SnapshotEvent::Opened, r.image, *path);
    showLoadedImage();
}

void frmMain::fileSave() {
    CommitPendingEdits();
    if (m_state.CurrentPanel == panel::FreqSet) {
        if (!m_band->CheckFreqSetBand()) return;
        m_band->CaptureFreqSet();
    }
    const auto path = m_dialogs->saveFileName(kFileFilter, suggestedSavePath());
    if (!path) return;
    const SaveResult r = SaveTuningFile(path->toStdString(), m_state.image());
    // A save that fails must not look like one that worked: the technician
    // would leave believing the tuning is kept.
    if (!r.ok) {
        m_dialogs->message(Dialogs::Icon::Critical, "Error",
                           q(SaveFailureText(r, m_state.languageId())));
        return;
    }
    m_state.document.markSaved(path->toStdString());
    m_status->report(kResultSaved, QDir::toNativeSeparators(*path));
    m_lastFolder = QFileInfo(*path).absolutePath();
    if (QSettings* s = m_options.portSettings) s->setValue("Files/LastFolder", m_lastFolder);
    m_records->storeSnapshot(SnapshotEvent::Saved, m_state.image(), *path);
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
    if (m_state.settings.languageId == 1) {
        m_state.settings.languageId = 0;
        Refreshface();
    }
    setLanguageChecks();
}

void frmMain::languageChinese() {
    if (m_state.settings.languageId == 0) {
        m_state.settings.languageId = 1;
        Refreshface();
    }
    setLanguageChecks();
}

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
