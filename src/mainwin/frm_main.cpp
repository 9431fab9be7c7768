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
#include <QTime>
#include <QTimer>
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
#include "mainwin/drawn_icons.h"
#include "mainwin/value_exchange.h"
#include "model/catalogue.h"
#include "panels/tuning_panels.h"
#include "platform/link_log.h"
#include "platform/log_categories.h"
#include "portdlg/frm_com_port.h"
#include "portdlg/mod_comm.h"
#include "report/tuning_report.h"
#include "station/frm_station.h"
#include "storage/data_file.h"
#include "text/station_texts.h"
#include "text/texts.h"
#include "traffic/link_status.h"
#include "traffic/traffic_monitor.h"
#include "widgets/elided_label.h"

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

    m_line = std::make_unique<QtSerialLine>(m_options.portResolver);
    m_line->setLanguage([this] { return m_state.languageId(); });
    m_traffic = std::make_unique<TrafficRecorder>(*m_line);
    m_runs = std::make_unique<RunTracker>(m_state.link, *m_traffic);
    LogRuns(*m_runs, [this] {
        const std::string device = m_line->devicePath();
        const std::string com = "COM" + std::to_string(m_state.settings.gbPort);
        return device.empty() ? com : com + " (" + device + ")";
    });
    m_tmrSend = std::make_unique<QtLinkTimer>(nullptr);
    m_tmrOvertime = std::make_unique<QtLinkTimer>(nullptr);
    m_engine = std::make_unique<LinkEngine>(m_state.link, m_state.document.image(), m_state.settings, *m_traffic,
                                            *m_tmrSend, *m_tmrOvertime, static_cast<LinkUser&>(*this),
                                            static_cast<LinkHost&>(*this));
    m_engine->setTimeouts(m_options.linkTimeouts);
    m_tmrSend->setHandler([this] { m_engine->onSendTick(); });
    m_tmrOvertime->setHandler([this] { m_engine->onOvertime(); });
    m_line->setNotificationHandler([this](CommEvent e) { m_engine->onComm(e); });

    buildValueExchange();
    buildMenus();
    buildToolbar();
    buildPanels();
    statusBar()->setObjectName("StatusBar1");
    m_statusPort = new QLabel(this);
    m_statusPort->setObjectName("StatusBar1_Panel1");
    statusBar()->addWidget(m_statusPort);
    // The notice takes the room the port, its device and the messages leave
    // (asking for no more than 40 characters of its own); every field gives
    // way when the bar is full, keeping its first words.
    m_statusSource = new ElidedLabel(Qt::ElideRight, 12, 40, this);
    m_statusSource->setObjectName("StatusDataSource");
    // Seen at a glance: the values on show are not this radio's.
    m_statusSource->setStyleSheet(
        "QLabel { color: rgb(128, 0, 0); background-color: rgb(255, 236, 150); padding: 0 6px; "
        "font-weight: bold; }");
    m_statusSource->setVisible(false);
    statusBar()->addWidget(m_statusSource, 1);
    m_statusMessage = new ElidedLabel(Qt::ElideRight, 24, 0, this);
    m_statusMessage->setObjectName("StatusMessage");
    statusBar()->addPermanentWidget(m_statusMessage);
    m_statusRecords = new ElidedLabel(Qt::ElideRight, 16, 0, this);
    m_statusRecords->setObjectName("StatusRecords");
    m_statusRecords->setVisible(false);
    statusBar()->addPermanentWidget(m_statusRecords);
    buildLinkViews();
    resize(1020, 660);

    m_records = std::make_unique<BenchRecords>();
    connect(m_records.get(), &BenchRecords::statusChanged, this, [this] { showRecordsStatus(); });
    connect(m_records.get(), &BenchRecords::damaged, this, [this](const QString& aside, const QString& error) {
        m_recordsError = error;
        showRecordsStatus();
        showRecordsDamaged(aside);
    });
    WriteCommandHost writeHost;
    writeHost.startWholeImageRun = [this](std::uint8_t direction) {
        m_engine->startRun(kind::WholeImage, direction);
    };
    writeHost.post = [this](std::function<void()> step) {
        QTimer::singleShot(0, this, std::move(step));
    };
    writeHost.status = [this](const Message& message) { showStatus(message); };
    writeHost.language = [this] { return m_state.languageId(); };
    writeHost.captureBand = [this] { captureFreqSet(); };
    writeHost.record = [this](SnapshotEvent e, const TuningImage& image, const QString& note,
                              std::optional<bool> ok, std::optional<bool> verified) {
        recordSnapshot(e, image, note, ok, verified);
    };
    m_write = std::make_unique<WriteCommand>(m_state.document, *m_dialogs, m_safety,
                                             std::move(writeHost));

    m_state.document.addObserver([this](const ChangeNotice& n) { documentChanged(n); });
    // The About, Undo and Redo shortcuts must work while a text box has the focus.
    qApp->installEventFilter(this);
}

frmMain::~frmMain() {
    qApp->removeEventFilter(this);
    // A window destroyed while on show hides its docks after its members are
    // gone: the monitor's visibility no longer reaches the View menu.
    if (m_monitor) disconnect(m_monitor, nullptr, this, nullptr);
    m_tmrSend->setEnabled(false);
    m_tmrOvertime->setEnabled(false);
    m_line->close();
}

void frmMain::buildMenus() {
    auto menu = [this](const char* name) {
        QMenu* m = menuBar()->addMenu(QString());
        m->setObjectName(name);
        m->menuAction()->setObjectName(name);
        m_menus[name] = m;
        return m;
    };
    auto item = [this](QMenu* m, const char* name, QKeySequence key, auto slot) {
        QAction* a = m->addAction(QString());
        a->setObjectName(name);
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        m_actions[name] = a;
        return a;
    };
    menuBar()->setObjectName("menuBar");
    QMenu* file = menu("mnuFile");
    item(file, "mnuFileNew", QKeySequence("Ctrl+N"), [] {})->setEnabled(false);
    item(file, "mnuFileOpen", QKeySequence("Ctrl+O"), [this] { fileOpen(); });
    item(file, "mnuFileSave", QKeySequence("Ctrl+S"), [this] { fileSave(); });
    item(file, "mnuFileSaveAS", QKeySequence(), [] {})->setEnabled(false);
    item(file, "mnuFileHistory", QKeySequence("Ctrl+H"), [this] { showHistory(); });
    item(file, "mnuFileOperator", QKeySequence(), [this] { chooseOperator(); });
    file->addSeparator();
    for (QAction* a : m_exchange->addTo(file)) m_actions[a->objectName()] = a;
    file->addSeparator();
    item(file, "mnuFileExit", QKeySequence("Ctrl+Q"), [this] { close(); });

    QMenu* edit = menu("mnuEdit");
    item(edit, "mnuEditUndo", QKeySequence("Ctrl+Z"), [this] { editUndo(); })->setEnabled(false);
    QAction* redo = item(edit, "mnuEditRedo", QKeySequence(), [this] { editRedo(); });
    redo->setShortcuts({QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")});
    redo->setEnabled(false);

    QMenu* program = menu("mnuProgram");
    item(program, "mnuSetup_COM", QKeySequence(), [this] { setupCom(); });
    item(program, "mnuProgram_Read", QKeySequence("Ctrl+R"), [this] { programRead(); });
    item(program, "mnuProgram_Write", QKeySequence("Ctrl+W"), [this] { programWrite(); });
    item(program, "mnuProgram_Result", QKeySequence(), [] {})->setEnabled(false);
    program->addSeparator();
    QAction* backup = item(program, "mnuSafetyBackup", QKeySequence(), [this](bool on) {
        setSafety(on, m_safety.verifyAfterWrite);
    });
    backup->setCheckable(true);
    backup->setChecked(m_safety.backupBeforeWrite);
    QAction* verify = item(program, "mnuSafetyVerify", QKeySequence(), [this](bool on) {
        setSafety(m_safety.backupBeforeWrite, on);
    });
    verify->setCheckable(true);
    verify->setChecked(m_safety.verifyAfterWrite);

    QMenu* view = menu("mnuView");
    item(view, "mnuViewTraffic", QKeySequence(Qt::Key_F12), [this](bool shown) {
        monitor().setVisible(shown);
    })->setCheckable(true);
    QMenu* tools = menu("mnuTools");
    item(tools, "mnuToolsAutoTune", QKeySequence(), [this] { showAutoTune(); });
    item(tools, "mnuToolsStation", QKeySequence(), [this] { showStation(); });

    menu("mnuSetup")->menuAction()->setEnabled(false);

    QMenu* lan = menu("mnuLan");
    item(lan, "mnuLan_Eng", QKeySequence(), [this] { languageEnglish(); })->setCheckable(true);
    item(lan, "mnuLan_CHS", QKeySequence(), [this] { languageChinese(); })->setCheckable(true);

    QMenu* help = menu("mnuHelp");
    item(help, "mnuHelp_About", QKeySequence("Ctrl+A"), [this] { showAbout(true); });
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
             QString away;
             return LastWriteOf(records().forReading(shared, away), m_state.image());
         },
         [this] {
             TuningRecords shared;
             QString away;
             return LastAutoTuneOf(records().forReading(shared, away), m_state.image());
         }},
        this);
}

void frmMain::buildToolbar() {
    m_toolbar = addToolBar(QString());
    m_toolbar->setObjectName("tlbActions");
    m_toolbar->setMovable(false);
    struct Button {
        const char* key;
        DrawnIcon icon;
    };
    const Button buttons[] = {
        {"New", DrawnIcon::Page},          {nullptr, {}},
        {"Open", DrawnIcon::OpenFolder},   {"Save", DrawnIcon::Disk},
        {nullptr, {}},                     {"Read", DrawnIcon::Read},
        {"Write", DrawnIcon::Write},       {nullptr, {}},
        {"Tunning", DrawnIcon::Start},     {"Help", DrawnIcon::Help},
    };
    for (const auto& b : buttons) {
        if (!b.key) {
            m_toolbar->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(b.key);
        QAction* a = m_toolbar->addAction(MakeDrawnIcon(b.icon), QString());
        a->setObjectName("tlbActions_" + key);
        connect(a, &QAction::triggered, this, [this, key] { toolbarButton(key); });
        m_buttons[key] = a;
    }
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
                               [this](CommandKind kind) { startOwnRun(kind, kToRadio); }};
    m_panels = std::make_unique<TuningPanels>(context, m_state.languageId(), area);
    m_band = new BandPanel(m_state.document, m_state.band, m_state.settings, *m_dialogs, area);
    m_band->setCalibrateHandler([this] { startOwnRun(kind::CalibrateCPU, kToRadio); });

    // Every switch sets the visibility of all panels in the catalogue's order.
    for (const ParameterGroup& g : kGroups) {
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
    m_linkStatus = new LinkStatusBar(statusBar(), *m_engine, m_state.link, *m_traffic, *m_runs,
                                     [this] { return m_line->bytesBuffered(); },
                                     [this] { return m_line->devicePath(); }, this);
}

// The traffic monitor's dock, made when it is first shown: the recorder
// keeps the traffic from the start, the view is only needed to look at it.
TrafficMonitor& frmMain::monitor() {
    if (m_monitor) return *m_monitor;
    m_monitor = new TrafficMonitor(*m_traffic, *m_dialogs, this);
    m_monitor->portText = [this] {
        return m_statusPort->text() + ' ' + m_linkStatus->deviceLabel()->text();
    };
    m_monitor->onSaved = [this](const QString& path) { m_linkStatus->report(kResultTrafficSaved, path); };
    m_monitor->applyTexts(m_state.languageId());
    addDockWidget(Qt::BottomDockWidgetArea, m_monitor);
    m_monitor->hide();
    // The menu item is the connection's context and the lambda holds only the
    // item and the dock: QWidget's destructor closes a window still on show,
    // hiding the dock after the members of frmMain are gone.
    QAction* view = m_actions.at("mnuViewTraffic");
    TrafficMonitor* dock = m_monitor;
    connect(m_monitor, &QDockWidget::visibilityChanged, view,
            [view, dock] { view->setChecked(dock->isVisible()); });
    return *m_monitor;
}

void frmMain::showPortDevice() {
    std::string why;
    const auto path = m_options.portResolver ? m_options.portResolver(m_state.settings.gbPort, why)
                                             : std::nullopt;
    m_linkStatus->setDevice(path ? QString::fromStdString(*path) : QString());
}

QString frmMain::connectionCauses(CheckSituation situation) {
    std::string path = m_line->devicePath();
    if (situation == CheckSituation::OpenFailed) {
        // The line keeps the last path it opened; a failed open may not have got one.
        std::string why;
        const auto resolved = m_options.portResolver
                                  ? m_options.portResolver(m_state.settings.gbPort, why)
                                  : std::nullopt;
        path = resolved.value_or(std::string());
    }
    return ConnectionCauses(situation, path, m_runs->tally(), m_state.languageId());
}

void frmMain::applyColours() {
    menuBar()->setStyleSheet(kBarStyle);
    m_toolbar->setStyleSheet(kBarStyle);
    for (auto& [name, m] : m_menus) m->setStyleSheet(kBarStyle);
}

void frmMain::load() {
    applyColours();
    setWindowTitle(q(kWindowCaption));
    if (m_options.settings) m_state.settings = ReadAppSettings(*m_options.settings);
    m_tmrSend->setEnabled(false);
    m_tmrOvertime->setEnabled(false);
    setLanguageChecks();
    m_tree->build();
    m_title->setVisible(false);
    m_statusPort->setText("COM" + QString::number(m_state.settings.gbPort));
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
    m_recordsPending = true;
    if (!m_options.afterFirstPaint) records();
    OpenCSWJFIle(QDir(m_options.programDir).filePath("CSWJ.dat"));
    // Keyboard users start in the tree: the arrow keys choose the panels.
    if (m_tree->isEnabled()) m_tree->setFocus();
}

void frmMain::closeEvent(QCloseEvent* event) {
    // Closing asks nothing, and yet changed data is kept.
    if (m_state.document.modified()) {
        recordSnapshot(SnapshotEvent::Closed, m_state.image(), QString());
    }
    if (m_options.settings) WriteAppSettings(*m_options.settings, m_state.settings);
    m_tmrSend->setEnabled(false);
    m_tmrOvertime->setEnabled(false);
    m_line->close();
    event->accept();
}

void frmMain::setLanguageChecks() {
    m_actions["mnuLan_Eng"]->setChecked(m_state.languageId() != 1);
    m_actions["mnuLan_CHS"]->setChecked(m_state.languageId() == 1);
}

void frmMain::Refreshface() {
    const std::uint8_t lang = m_state.languageId();
    m_qtTexts.apply(lang);
    for (const auto& t : kTreeTexts) m_tree->setNodeText(q(t.key), q(Pick(t.text, lang)));
    m_tree->setAccessibleName(q(Pick(kFunctionTreeName, lang)));
    if (m_band) m_band->applyTexts(lang);
    for (auto& [name, menu] : m_menus) {
        if (auto text = MenuCaptionText(name.toStdString(), lang)) menu->setTitle(q(*text));
    }
    for (auto& [name, action] : m_actions) {
        if (auto text = MenuCaptionText(name.toStdString(), lang)) action->setText(q(*text));
    }
    // The result item has no caption of its own in the table.
    m_actions["mnuProgram_Result"]->setText(lang == 1 ? "结果" : "Result");
    for (auto& [key, button] : m_buttons) {
        if (const TextPair* t = FindToolbarTooltip(key.toStdString())) button->setToolTip(q(Pick(*t, lang)));
        button->setText(button->toolTip().isEmpty() ? key : button->toolTip());
    }
    if (m_panels) m_panels->applyTexts(lang);
    showPanelTitle();
    showStatusMessage();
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
        for (const auto& t : kTreeTexts) {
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
    m_actions["mnuProgram_Read"]->setEnabled(true);
    m_actions["mnuProgram_Write"]->setEnabled(true);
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
            startOwnRun(g->live.kind, kToRadio);
        }
    }
    updateTitle();
    updateEditActions();
}

void frmMain::updateEditActions() {
    m_actions["mnuEditUndo"]->setEnabled(m_state.document.canUndo());
    m_actions["mnuEditRedo"]->setEnabled(m_state.document.canRedo());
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
    m_statusSource->setText(q(Pick(kDefaultDataNotice, lang)));
    m_statusSource->setVisible(source.origin == DataOrigin::DefaultFile);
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
    const QKeySequence pressed(key->keyCombination());
    const auto matches = [&](const char* name) {
        for (const QKeySequence& s : m_actions[name]->shortcuts()) {
            if (s.matches(pressed) == QKeySequence::ExactMatch) return true;
        }
        return false;
    };
    // A text box would take these keys as its own select-all, undo and redo.
    // About always wins; Undo and Redo go to the box only while it has typing
    // of its own to take back.
    const bool toWindow = matches("mnuHelp_About") ||
                          (matches("mnuEditUndo") && !edit->isUndoAvailable()) ||
                          (matches("mnuEditRedo") && !edit->isRedoAvailable());
    if (toWindow) {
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

BandLowCopy frmMain::captureFreqSet() {
    // A read or a write from the menu before any panel was shown leaves the
    // panels unbuilt: the capture is then of the image as the band panel would show it.
    if (!m_band) return CaptureShownImage(m_state.document, m_state.band);
    return m_band->CaptureFreqSet();
}

bool frmMain::readCompleted(std::span<const std::uint8_t> reply) {
    if (m_write->readCompleted(reply)) return false;
    const bool quiet = std::exchange(m_quietRead, false);
    const bool first = !m_tree->isEnabled();
    TuningImage read = m_state.image();
    CopyReadReply(reply, read);
    recordSnapshot(SnapshotEvent::Read, read, QString(), FrameChecksumValid(reply));
    const QString at = QTime::currentTime().toString(QStringLiteral("HH:mm"));
    m_state.document.replace(read, DataSource{DataOrigin::Radio, {}, at.toStdString(),
                                              RadioKey(RadioIdentity::of(read))});
    showLoadedImage();
    if (first) m_tree->setFocus();
    m_linkStatus->report(kResultRead);
    if (auto done = std::exchange(m_stationRead, nullptr)) {
        const RadioIdentity who = RadioIdentity::of(read);
        done(true, who.serial, who.machineId, {});
    }
    return !quiet;
}

bool frmMain::writeCompleted() {
    if (m_write->writeCompleted(m_state.link.RequestFrame)) return false;
    m_state.document.markClean();
    m_linkStatus->report(kResultWritten);
    return true;
}

void frmMain::startOwnRun(CommandKind commandKind, std::uint8_t direction) {
    if (commandKind == kind::WholeImage || commandKind == kind::CalibrateCPU) newCommand();
    if (m_write->busy()) m_write->stop(&kWriteStopped);
    // A run of another kind replaces station mode's read.
    if (auto done = std::exchange(m_stationRead, nullptr)) {
        done(false, {}, {}, q(Pick(kWriteStopped, m_state.languageId())));
    }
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

void frmMain::setSafety(bool backup, bool verify) {
    m_safety.backupBeforeWrite = backup;
    m_safety.verifyAfterWrite = verify;
    m_actions["mnuSafetyBackup"]->setChecked(backup);
    m_actions["mnuSafetyVerify"]->setChecked(verify);
    if (QSettings* s = m_options.portSettings) {
        s->setValue("Safety/BackupBeforeWrite", backup);
        s->setValue("Safety/VerifyAfterWrite", verify);
        s->sync();
    }
}

BenchRecords& frmMain::records() {
    if (std::exchange(m_recordsPending, false)) openRecords();
    return *m_records;
}

void frmMain::openRecords() {
    if (m_options.recordsPath.isEmpty()) return;
    std::optional<RecordsLocation> server;
    if (QSettings* s = m_options.portSettings) {
        QString why, warning;
        server = RecordsLocation::fromSettings(*s, why, warning);
        if (!why.isEmpty()) showStatus(kRecordsServerSettings, {why.toStdString()});
        if (!warning.isEmpty()) showStatus(kRecordsServerPassword);
    }
    if (m_options.recordsRetryMs > 0) m_records->setRetryInterval(m_options.recordsRetryMs);
    m_records->setCheckGate(m_options.recordsCheckGate);
    QString notice;
    m_recordsError.clear();
    // A lock, a full disk or another program's file: said in the status bar,
    // not in a box, so that a key pressed meanwhile still reaches the window.
    if (!m_records->open(m_options.recordsPath, server, m_recordsError, notice)) {
        showStatus(recordsOffMessage());
        qCWarning(lcRecords, "no records are kept%s: %s: %s",
                  m_records->offForNow() ? " for now" : "",
                  qPrintable(QDir::toNativeSeparators(m_options.recordsPath)),
                  qPrintable(m_recordsError));
    }
    showRecordsStatus();
    // A damaged file was moved aside, even if no fresh one could be made.
    if (!notice.isEmpty()) showRecordsDamaged(notice);
}

void frmMain::showRecordsDamaged(const QString& aside) {
    const QString kept = QDir::toNativeSeparators(aside);
    const std::uint8_t lang = m_state.languageId();
    m_dialogs->message(Dialogs::Icon::Warning, q(kWindowCaption),
                       m_records->isOpen()
                           ? q(Pick(kRecordsDamaged, lang)).arg(kept)
                           : q(Pick(kRecordsDamagedNoNew, lang)).arg(kept, m_recordsError));
}

bool frmMain::recordsReady() {
    if (records().isOpen()) return true;
    if (!m_records->offForNow()) return false;
    openRecords();
    if (!m_records->isOpen()) return false;
    showStatus(kRecordsBack, {QDir::toNativeSeparators(m_records->local().path()).toStdString()});
    return true;
}

Message frmMain::recordsOffMessage() const {
    const std::string file = QDir::toNativeSeparators(m_options.recordsPath).toStdString();
    const std::string error = m_recordsError.toStdString();
    switch (m_records->trouble()) {
        case RecordsTrouble::Busy:
            return {&kRecordsBusy, {file}};
        case RecordsTrouble::Unwritable:
            return {&kRecordsUnwritable, {file, error}};
        case RecordsTrouble::Foreign:
            return {&kRecordsForeign, {file, error}};
        default:
            return {&kRecordsOff, {error}};
    }
}

QString frmMain::recordsOffText() const {
    return QString::fromStdString(MessageText(recordsOffMessage(), m_state.languageId()));
}

void frmMain::recordSnapshot(SnapshotEvent event, const TuningImage& image, const QString& note,
                             std::optional<bool> replyChecksumOk, std::optional<bool> verified) {
    if (!recordsReady()) return;
    NewSnapshot s;
    s.event = event;
    s.image = image;
    s.note = note;
    s.replyChecksumOk = replyChecksumOk;
    s.verified = verified;
    QString error;
    // A record that cannot be stored never stops the tuning: it is reported.
    if (!records().store(s, error)) {
        showStatus(kRecordsFailed, {error.toStdString()});
    }
}

void frmMain::showStatus(const TextPair& text, std::vector<std::string> args) {
    showStatus(Message{&text, std::move(args)});
}

void frmMain::showStatus(Message message) {
    m_message = std::move(message);
    showStatusMessage();
}

void frmMain::showStatusMessage() {
    m_statusMessage->setText(QString::fromStdString(MessageText(m_message, m_state.languageId())));
}

void frmMain::newCommand() {
    showStatus(Message{});
    m_linkStatus->clearResult();
}

void frmMain::showRecordsStatus() {
    // Says how the records fare; records still to be opened have nothing to say.
    const std::uint8_t lang = m_state.languageId();
    const auto show = [this](const QString& text, const QString& tip, bool alert) {
        m_statusRecords->setText(text, tip);
        // Seen at a glance, as the default-data notice: the snapshots wait on this bench.
        m_statusRecords->setStyleSheet(
            alert ? "QLabel { color: rgb(128, 0, 0); background-color: rgb(255, 236, 150); padding: 0 6px; }"
                  : QString());
        m_statusRecords->setVisible(true);
    };
    if (!m_records->isOpen() && m_records->trouble() != RecordsTrouble::None) {
        show(q(Pick(m_records->offForNow() ? kRecordsOffForNow : kRecordsOffField, lang)),
             recordsOffText(), true);
        return;
    }
    const ServerStatus& st = m_records->status();
    if (st.state == ServerStatus::State::None || !m_records->server()) {
        m_statusRecords->setVisible(false);
        return;
    }
    const QString where = m_records->server()->display();
    QString text;
    bool alert = false;
    switch (st.state) {
        case ServerStatus::State::None:
        case ServerStatus::State::Connecting:
            text = q(Pick(kRecordsServerConnecting, lang)).arg(where);
            break;
        case ServerStatus::State::Reachable:
            if (st.waiting > 0 && !st.reason.isEmpty()) {
                text = q(Pick(kRecordsServerRefused, lang)).arg(where).arg(st.waiting).arg(st.reason);
                alert = true;
            } else if (st.sentSinceAway > 0) {
                text = q(Pick(kRecordsServerBack, lang)).arg(where).arg(st.sentSinceAway);
            } else {
                text = q(Pick(kRecordsServerShared, lang)).arg(where);
            }
            break;
        case ServerStatus::State::Unreachable:
            text = q(Pick(kRecordsServerAway, lang)).arg(where).arg(st.waiting);
            alert = true;
            break;
    }
    show(text,
         st.reason.isEmpty() ? QString()
                             : q(Pick(kRecordsServerReason, lang)).arg(st.reason) + u'\n' + text,
         alert);
}

void frmMain::chooseOperator() {
    CommitPendingEdits();
    const std::uint8_t lang = m_state.languageId();
    const auto name = m_dialogs->askText(q(Pick(kOperatorTitle, lang)),
                                         q(Pick(kOperatorLabel, lang)).arg(DefaultOperator()),
                                         records().operatorName());
    if (!name) return;
    records().setOperatorName(*name);
    showStatus(kOperatorSet, {records().operatorName().toStdString()});
}

void frmMain::showHistory() {
    CommitPendingEdits();
    if (!recordsReady()) {
        m_dialogs->message(Dialogs::Icon::Information, q(kWindowCaption), m_statusMessage->text());
        return;
    }
    const std::uint8_t lang = m_state.languageId();
    const QString file = QDir::toNativeSeparators(records().local().path());
    // With a server: every bench's records, read from it while the window is
    // open; without it, or while it is away, this bench's own.
    TuningRecords shared;
    QString away;
    TuningRecords& shown = records().forReading(shared, away);
    QString where = q(Pick(kHistoryWhereFile, lang)).arg(file);
    if (&shown == &shared) {
        where = q(Pick(kHistoryWhereServer, lang)).arg(records().server()->display());
    } else if (records().server()) {
        where = q(Pick(kHistoryServerAway, lang)).arg(away, file);
    }
    frmHistory history(
        shown, *m_dialogs, lang, [this] { return m_state.image(); },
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
        [this] { return m_engine->phase(); },
        [this](const TuningImage& image) -> qint64 {
            if (!recordsReady()) return 0;
            NewSnapshot s;
            s.event = SnapshotEvent::BeforeAutoTune;
            s.image = image;
            QString error;
            // The bench's records, sent on to a shared server like every snapshot.
            const auto id = records().store(s, error);
            if (!id) showStatus(kRecordsFailed, {error.toStdString()});
            return id.value_or(0);
        }};
    AutoTuneHost host{std::move(window), *m_dialogs};
    host.languageId = m_state.languageId();
    host.bandLowerMhz = LeadingNumber(m_state.band.StoredBandLow);
    host.bandUpperMhz = LeadingNumber(m_state.band.StoredBandHigh);
    // The default data is no radio's: its other points would go to the radio too.
    host.dataLoaded = m_tree->isEnabled() && m_state.document.source().origin != DataOrigin::DefaultFile;
    host.linkBusy = [this] {
        return m_write->busy() || (m_engine->phase() != LinkPhase::Idle &&
                                   m_state.link.CommandKind == kind::WholeImage);
    };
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
    host.read = [this](StationWindowHost::ReadDone done) { stationRead(std::move(done)); };
    host.stopRead = [this] { m_stationRead = nullptr; };
    host.write = [this](WriteEnded ended) {
        if (m_write->busy()) return false;
        if (bandPanelOnShow() && !checkFreqSetBand()) return false;
        newCommand();
        return m_write->start(std::move(ended));
    };
    host.stopWrite = [this] {
        if (m_write->busy()) m_write->stop(&kWriteStopped);
    };
    host.autoTune = [this] { return autoTuneHost(); };
    host.writeReport = [this](const QString& folder, QString& path, QString& error) {
        return writeStationReport(folder, path, error);
    };
    host.storeRun = [this](const StationRun& run) -> QString {
        if (!recordsReady()) return {};
        QString error;
        // A record that cannot be stored never stops the line: it is reported.
        if (records().storeRun(run, error)) return {};
        if (error.isEmpty()) error = QStringLiteral("-");
        showStatus(kRecordsFailed, {error.toStdString()});
        return error;
    };
    frmStation dialog(std::move(host), this);
    runModal(dialog);
    m_stationRead = nullptr;
}

void frmMain::stationRead(std::function<void(bool, const QString&, const QString&, const QString&)> done) {
    startOwnRun(kind::WholeImage, kFromRadio);
    // A run that could not start has already said why (warning()).
    if (m_engine->phase() == LinkPhase::Idle) {
        done(false, {}, {}, q(Pick(kStationReadFailed, m_state.languageId())).arg(m_lastWarning));
        return;
    }
    m_stationRead = std::move(done);
    m_quietRead = true;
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
        QString away;
        const TuningRecords& from = records().forReading(shared, away);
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

void frmMain::warning(const std::string& title, const std::string& text) {
    // A run that could not start ends a write command under way.
    if (m_write->busy()) m_write->stop(&kWriteStopped);
    m_lastWarning = q(text);
    if (auto done = std::exchange(m_stationRead, nullptr)) {
        m_quietRead = false;
        done(false, {}, {}, q(Pick(kStationReadFailed, m_state.languageId())).arg(q(text)));
    }
    QString shown = q(text);
    // The link warns of a port it could not open; the check adds why.
    if (!text.empty() && text == m_traffic->lastOpenError()) {
        m_linkStatus->report(kResultOpenFailed, m_statusPort->text());
        const QString causes = connectionCauses(CheckSituation::OpenFailed);
        if (!causes.isEmpty()) shown += "\n\n" + causes;
    }
    m_dialogs->message(Dialogs::Icon::Warning, q(title), shown);
}

void frmMain::information(const std::string& title, const std::string& text) {
    m_linkStatus->refresh();
    m_dialogs->message(Dialogs::Icon::Information, q(title), q(text));
}

bool frmMain::askRetry(const std::string& text) {
    m_linkStatus->refresh();
    // The question has no title of its own: the program's name stands there.
    // Its text stays as it is; the likely causes go below it.
    const bool retry = m_dialogs->askRetryCancelWithCauses(q(kWindowCaption), q(text),
                                                           connectionCauses(CheckSituation::NoReply));
    if (!retry) {
        m_linkStatus->report(m_state.link.TransferDirection == kFromRadio ? kResultReadCancelled
                                                                          : kResultWriteCancelled);
    }
    // A Cancel in any step of a write ends the whole command.
    if (!retry && m_write->busy()) m_write->stop(&kWriteStopped);
    if (!retry && m_state.link.TransferDirection == kFromRadio) {
        m_quietRead = false;
        if (auto done = std::exchange(m_stationRead, nullptr)) {
            done(false, {}, {}, q(Pick(kStationReadCancelled, m_state.languageId())));
        }
    }
    return retry;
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
    recordSnapshot(SnapshotEvent::Opened, r.image, *path);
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
    m_linkStatus->report(kResultSaved, QDir::toNativeSeparators(*path));
    m_lastFolder = QFileInfo(*path).absolutePath();
    if (QSettings* s = m_options.portSettings) s->setValue("Files/LastFolder", m_lastFolder);
    recordSnapshot(SnapshotEvent::Saved, m_state.image(), *path);
}

// Both commands first commit a half-typed value, so that what goes to the
// radio is what the screen shows.
void frmMain::programRead() {
    CommitPendingEdits();
    startOwnRun(kind::WholeImage, kFromRadio);
}

// Write: the band check when the band panel is on show, then the write command
// with its backup, its question and its check.
void frmMain::programWrite() {
    CommitPendingEdits();
    if (bandPanelOnShow() && !checkFreqSetBand()) return;
    if (m_write->busy()) return;
    newCommand();
    m_write->start();
}

void frmMain::setupCom() {
    CommitPendingEdits();
    frmComPort dialog(m_state, m_options.portList,
                      [this](const QString& text) {
                          m_statusPort->setText(text);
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

void frmMain::showAbout(bool owned) {
    frmAbout about(m_state.languageId(), owned ? this : nullptr);
    runModal(about);
}

void frmMain::toolbarButton(const QString& key) {
    CommitPendingEdits();
    if (key == "Open") fileOpen();
    else if (key == "Save") fileSave();
    else if (key == "Read") programRead();
    else if (key == "Write") programWrite();
    else if (key == "Help") showAbout(false);
}

void frmMain::runModal(QDialog& dialog) {
    if (m_options.runModal) m_options.runModal(dialog);
    else dialog.exec();
}

}  // namespace corvane
