/*
 * Lets the technician choose an instrument, parameter groups and frequency points, runs an
 * auto-tune over them and shows each point as it is tuned. The widgets hold the choices; start()
 * checks them, builds a plan and hands it to m_runner, which owns the instrument and the results.
 * Progress comes back through the events pointChanged and done, and the table is redrawn from
 * m_runner->results() rather than from a copy. The record of the last run stays in m_record for
 * the CSV export until the next start. Settings are loaded once when the window is built and saved
 * on connecting, starting and closing.
 */
#include "autotune/frm_auto_tune.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "autotune/auto_tune_setup.h"
#include "autotune/frm_targets.h"
#include "instrument/scpi.h"
#include "instrument/scpi_instrument.h"
#include "model/tuning_document.h"
#include "platform/dialogs.h"
#include "platform/qt_instrument_channel.h"
#include "platform/qt_text.h"
#include "records/serial_file_stem.h"
#include "text/auto_tune_texts.h"

namespace corvane {

// m_files and m_runner are built from m_host, since host has been moved from by then. buildUi()
// has to come before the first say(), which writes to a label made there.
frmAutoTune::frmAutoTune(AutoTuneHost host, QWidget* parent)
    : QDialog(parent),
      m_host(std::move(host)),
      m_files(m_host.settingsFolder),
      m_runner(std::make_unique<AutoTuneRunner>(m_host)) {
    setObjectName("frmAutoTune");
    setWindowTitle(text(kAutoTuneTitle));
    buildUi();
    if (const Result<void> shipped = m_files.shipProfiles(); !shipped) {
        say(text(kNoProfiles).arg(shipped.error()));
    }
    // The profile list must be filled before loadSettings(), which picks the saved profile by
    // searching the list's data.
    reloadProfiles();
    QString warning;
    m_targets = m_files.loadTargets(m_host.languageId, warning);
    // The name stays empty when loading gave a warning, so a run's record does not name a targets
    // file that was not read properly.
    if (warning.isEmpty()) m_targetsName = m_files.targetsName();
    loadSettings();
    updateConnectionFields();
    setRunning(false);
    // Told last, so that the warning is the line left in the status label and the message box
    // opens on a finished window.
    if (!warning.isEmpty()) {
        say(warning);
        m_host.dialogs.message(Dialogs::Icon::Warning, text(kAutoTuneTitle), warning);
    }
}

// The runner tells the end of an interrupted run through done, which leads to finished(). Here the
// labels and the table still exist; QWidget's own destructor deletes them only later.
frmAutoTune::~frmAutoTune() {
    // A run still under way ends as by Stop, its record kept.
    m_runner->interrupt();
}

QString frmAutoTune::text(const TextPair& pair) const { return q(Pick(pair, m_host.languageId)); }

QString frmAutoTune::groupName(const ParameterGroup& g) const {
    // Language id 1 takes the Chinese title; the other ids take the English one.
    return q(m_host.languageId == 1 ? g.titleZh : g.titleEn);
}

void frmAutoTune::say(const QString& line) { m_status->setText(line); }

void frmAutoTune::buildUi() {
    QWidget* instrumentBox = buildInstrumentBox();
    QWidget* groupsBox = buildGroupsBox();
    QWidget* pointsBox = buildPointsBox();
    QLayout* buttons = buildButtons();
    buildResultsTable();

    m_status = new QLabel(this);
    m_status->setObjectName("LabStatus");
    // Status lines can carry file names and error texts, so markup in them must show as typed and
    // not be rendered.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(instrumentBox);
    layout->addWidget(groupsBox);
    layout->addWidget(pointsBox);
    layout->addLayout(buttons);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_status);
    resize(900, 700);

    // Connected last on purpose: adding the first item to the connection box already emits
    // currentIndexChanged, and updateConnectionFields() needs labels and fields that do not exist
    // at that moment.
    connectUi();
}

QWidget* frmAutoTune::buildInstrumentBox() {
    auto* instrumentBox = new QGroupBox(text(kInstrumentBox), this);
    auto* grid = new QGridLayout(instrumentBox);
    // Each field is named by its label, for a screen reader too.
    const auto label = [instrumentBox](const QString& caption, QWidget* field) {
        auto* l = new QLabel(caption, instrumentBox);
        l->setBuddy(field);
        return l;
    };
    m_connection = new QComboBox(instrumentBox);
    m_connection->setObjectName("CmbConnection");
    // The item data, not the translated caption, is what settings and code compare, so a saved
    // choice survives a change of language.
    m_connection->addItem(text(kConnectionTcp), QStringLiteral("tcp"));
    m_connection->addItem(text(kConnectionSerial), QStringLiteral("serial"));
    m_hostEdit = new QLineEdit(QStringLiteral("127.0.0.1"), instrumentBox);
    m_hostEdit->setObjectName("TxtHost");
    m_hostLabel = label(text(kHostLabel), m_hostEdit);
    m_port = new QSpinBox(instrumentBox);
    m_port->setObjectName("SpnPort");
    m_port->setRange(1, 65535);
    m_port->setValue(QtTcpInstrumentChannel::kDefaultPort);
    m_portLabel = label(text(kPortLabel), m_port);
    m_device = new QLineEdit(QStringLiteral("/dev/ttyUSB1"), instrumentBox);
    m_device->setObjectName("TxtDevice");
    m_deviceLabel = label(text(kDeviceLabel), m_device);
    m_profile = new QComboBox(instrumentBox);
    m_profile->setObjectName("CmbProfile");
    m_connect = new QPushButton(text(kConnectButton), instrumentBox);
    m_connect->setObjectName("CmdConnect");
    m_identity = new QLabel(text(kNotConnected), instrumentBox);
    m_identity->setObjectName("LabInstrument");
    m_identity->setTextFormat(Qt::PlainText);
    grid->addWidget(label(text(kConnectionLabel), m_connection), 0, 0);
    grid->addWidget(m_connection, 0, 1);
    grid->addWidget(m_hostLabel, 0, 2);
    grid->addWidget(m_hostEdit, 0, 3);
    grid->addWidget(m_portLabel, 0, 4);
    grid->addWidget(m_port, 0, 5);
    grid->addWidget(m_deviceLabel, 1, 2);
    grid->addWidget(m_device, 1, 3, 1, 3);
    grid->addWidget(label(text(kProfileLabel), m_profile), 2, 0);
    grid->addWidget(m_profile, 2, 1, 1, 3);
    grid->addWidget(m_connect, 2, 5);
    grid->addWidget(m_identity, 3, 0, 1, 6);
    return instrumentBox;
}

QWidget* frmAutoTune::buildGroupsBox() {
    auto* groupsBox = new QGroupBox(text(kGroupsBox), this);
    auto* groupsLayout = new QGridLayout(groupsBox);
    int n = 0;
    for (const ParameterGroup* g : MeasurableGroups()) {
        auto* box = new QCheckBox(groupName(*g) + QStringLiteral(" (") +
                                      q(MeasurementUnit(g->measurement)) + u')',
                                  groupsBox);
        box->setObjectName("ChkGroup_" + q(g->code));
        // Three boxes to a row: the fifth group has n = 4 and lands in row 1, column 1.
        groupsLayout->addWidget(box, n / 3, n % 3);
        // start() looks the boxes up with at(), which throws for an unknown code, so each group of
        // MeasurableGroups() needs its entry here.
        m_groups[std::string(g->code)] = box;
        ++n;
    }
    return groupsBox;
}

QWidget* frmAutoTune::buildPointsBox() {
    auto* pointsBox = new QGroupBox(text(kPointsBox), this);
    auto* pointsLayout = new QHBoxLayout(pointsBox);
    for (int p = 0; p < kPoints; ++p) {
        auto* box = new QCheckBox(q(FormatFrequency(PointLabelValue(m_host.bandLowerMhz, p))), pointsBox);
        box->setObjectName("ChkPoint_" + QString::number(p));
        // Only the points the band shows can be tuned.
        const bool shown = PointShown(m_host.bandLowerMhz, m_host.bandUpperMhz, p);
        // The disabled state matters beyond looks: loadSettings() and start() read isEnabled() to
        // leave out points outside the band, even if the settings name them.
        box->setEnabled(shown);
        box->setVisible(shown);
        pointsLayout->addWidget(box);
        m_points[static_cast<std::size_t>(p)] = box;
    }
    pointsLayout->addStretch(1);
    return pointsBox;
}

QLayout* frmAutoTune::buildButtons() {
    m_targetsButton = new QPushButton(text(kTargetsButton), this);
    m_targetsButton->setObjectName("CmdTargets");
    m_start = new QPushButton(text(kStartButton), this);
    m_start->setObjectName("CmdStart");
    m_stop = new QPushButton(text(kStopButton), this);
    m_stop->setObjectName("CmdStop");
    m_export = new QPushButton(text(kExportButton), this);
    m_export->setObjectName("CmdExport");
    m_close = new QPushButton(text(kCloseButton), this);
    m_close->setObjectName("CmdClose");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_targetsButton);
    buttons->addStretch(1);
    buttons->addWidget(m_start);
    buttons->addWidget(m_stop);
    buttons->addWidget(m_export);
    buttons->addWidget(m_close);
    return buttons;
}

void frmAutoTune::buildResultsTable() {
    m_table = new QTableWidget(this);
    m_table->setObjectName("TblResults");
    // showRow() fills its cells by position, with the verdict at index 7, so kResultColumns must
    // keep the same order and number of columns.
    m_table->setColumnCount(static_cast<int>(kResultColumns.size()));
    QStringList headers;
    for (const TextPair& h : kResultColumns) headers << text(h);
    m_table->setHorizontalHeaderLabels(headers);
    m_table->verticalHeader()->setVisible(false);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Each column as wide as its widest text, its header included.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(false);
    // Rows as tall as their text, so that a whole run's results are on show at once.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->setWordWrap(false);
    m_table->setAccessibleName(text(kResultsName));
}

void frmAutoTune::connectUi() {
    connect(m_connection, &QComboBox::currentIndexChanged, this, [this] { updateConnectionFields(); });
    connect(m_connect, &QPushButton::clicked, this, [this] {
        if (ScpiInstrument* scpi = m_runner->currentInstrument(); scpi && scpi->connected()) {
            disconnectInstrument();
        } else {
            connectInstrument();
        }
    });
    // "host:port" typed in the Address field sets the Port box.
    connect(m_hostEdit, &QLineEdit::editingFinished, this, [this] { takeAddressPort(); });
    connect(m_targetsButton, &QPushButton::clicked, this, [this] { editTargets(); });
    connect(m_start, &QPushButton::clicked, this, [this] { start(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { stop(); });
    connect(m_export, &QPushButton::clicked, this, [this] { exportCsv(); });
    // Goes through reject(), as the Escape key does, so that each of these ways out stops a run
    // and saves the settings.
    connect(m_close, &QPushButton::clicked, this, [this] { reject(); });
}

void frmAutoTune::loadSettings() {
    const AutoTuneSetup setup = AutoTuneSetup::load(m_host.settings);
    // findData() gives -1 for a value the box does not offer; the box then keeps the item it has.
    const int at = m_connection->findData(setup.connection);
    if (at >= 0) m_connection->setCurrentIndex(at);
    m_hostEdit->setText(setup.host);
    m_port->setValue(setup.port);
    m_device->setText(setup.device);
    // The shipped virtual instrument's profile until another is chosen.
    const int profile = m_profile->findData(setup.profile);
    if (profile >= 0) m_profile->setCurrentIndex(profile);
    for (auto& [code, box] : m_groups) box->setChecked(setup.groups.contains(q(code)));
    for (int p = 0; p < kPoints; ++p) {
        QCheckBox* box = m_points[static_cast<std::size_t>(p)];
        // Depends on the enabled state set in buildPointsBox(), so this has to run while no
        // setRunning(true) is in force.
        box->setChecked(box->isEnabled() && setup.points.contains(QString::number(p)));
    }
}

void frmAutoTune::saveSettings() const {
    QSettings* s = m_host.settings;
    if (s == nullptr) return;
    AutoTuneSetup setup;
    setup.connection = m_connection->currentData().toString();
    setup.host = m_hostEdit->text();
    setup.port = m_port->value();
    setup.device = m_device->text();
    setup.profile = m_profile->currentData().toString();
    // A new AutoTuneSetup starts with default groups and points. Without clearing, defaults the
    // technician has unticked would be saved as chosen.
    setup.groups.clear();
    for (const auto& [code, box] : m_groups) {
        if (box->isChecked()) setup.groups << q(code);
    }
    setup.points.clear();
    for (int p = 0; p < kPoints; ++p) {
        if (m_points[static_cast<std::size_t>(p)]->isChecked()) setup.points << QString::number(p);
    }
    setup.save(*s);
}

void frmAutoTune::updateConnectionFields() {
    const bool tcp = m_connection->currentData().toString() == QLatin1String("tcp");
    m_hostLabel->setVisible(tcp);
    m_hostEdit->setVisible(tcp);
    m_portLabel->setVisible(tcp);
    m_port->setVisible(tcp);
    m_deviceLabel->setVisible(!tcp);
    m_device->setVisible(!tcp);
}

void frmAutoTune::reloadProfiles() {
    // The choice is remembered by file name because clear() drops the items with their data.
    // Replacing m_profiles also ends the life of ProfileEntry pointers taken earlier, so fetch
    // them again after a reload.
    const QString chosen = m_profile->currentData().toString();
    m_profiles = m_files.profiles();
    m_profile->clear();
    for (const ProfileEntry& e : m_profiles) {
        QString label = e.fileName;
        // A profile that could not be read is still listed, by file name alone, so that choosing
        // it lets CheckedProfile say what is wrong with it.
        if (e.profile) label += QStringLiteral(" (") + q(e.profile->name) + u')';
        m_profile->addItem(label, e.fileName);
    }
    const int at = m_profile->findData(chosen);
    if (at >= 0) m_profile->setCurrentIndex(at);
    if (m_profiles.empty()) say(text(kNoProfiles).arg(QDir::toNativeSeparators(m_files.profileFolder())));
}

const ProfileEntry* frmAutoTune::currentProfile() const {
    const QString name = m_profile->currentData().toString();
    for (const ProfileEntry& e : m_profiles) {
        if (e.fileName == name) return &e;
    }
    return nullptr;
}

// Moves a typed port into the Port box: "bench:6000" leaves "bench" in the field and 6000 in the
// box. Running it again changes nothing, since the remaining host names no port. False means the
// port was not valid; the text then stays as typed, for CheckedProfile to report.
bool frmAutoTune::takeAddressPort() {
    const auto address = SplitInstrumentAddress(m_hostEdit->text());
    if (!address) return false;
    if (address->port) {
        m_hostEdit->setText(address->host);
        m_port->setValue(*address->port);
    }
    return true;
}

// Gives the instrument for the fields on show, or nullptr after telling the technician why. The
// runner may drop a run when the setup has changed, so both callers return early while one is
// under way.
ScpiInstrument* frmAutoTune::instrument() {
    // The profile is read again each time, so that an edit of the file counts.
    reloadProfiles();
    // Makes the Port box agree with the address before the fields are read, whether or not the
    // field has reported the end of editing.
    if (m_connection->currentData().toString() == QLatin1String("tcp")) takeAddressPort();
    AutoTuneSetup setup;
    setup.connection = m_connection->currentData().toString();
    setup.host = m_hostEdit->text().trimmed();
    setup.port = m_port->value();
    setup.device = m_device->text().trimmed();
    setup.profile = m_profile->currentData().toString();
    QString why;
    const ProfileEntry* entry = CheckedProfile(setup, m_profiles, m_files.profileFolder(), m_host.languageId, why);
    if (entry == nullptr) {
        m_host.dialogs.message(Dialogs::Icon::Warning, text(kAutoTuneTitle), why);
        return nullptr;
    }
    bool made = false;
    ScpiInstrument& scpi = m_runner->instrument(setup, *entry, &made);
    // A new instrument replaces the one the label spoke of, so the identity line and the button
    // caption are brought up to date.
    if (made) showIdentity();
    return &scpi;
}

// Derives both the identity text and the caption of the Connect button from connected(), so the
// two cannot contradict each other. No instrument yet counts as not connected.
void frmAutoTune::showIdentity() {
    const ScpiInstrument* scpi = m_runner->currentInstrument();
    const bool connected = scpi && scpi->connected();
    if (connected) {
        m_identity->setText(text(kConnectedTo).arg(q(scpi->identity()), q(scpi->where())));
    } else {
        m_identity->setText(text(kNotConnected));
    }
    m_connect->setText(text(connected ? kDisconnectButton : kConnectButton));
}

void frmAutoTune::disconnectInstrument() {
    ScpiInstrument* scpi = m_runner->currentInstrument();
    if (running() || !scpi) return;
    scpi->cancel();
    showIdentity();
}

void frmAutoTune::connectInstrument() {
    if (running()) return;
    ScpiInstrument* scpi = instrument();
    if (scpi == nullptr) return;
    // Saved only after instrument() has accepted the fields, so a refused address is not stored by
    // this step.
    saveSettings();
    m_identity->setText(text(kConnecting).arg(q(scpi->where())));
    // Keeps a second click from starting another connection before the answer to this one.
    m_connect->setEnabled(false);
    scpi->connect([this, scpi](const InstrumentResult& r) {
        // Start stays usable while the connection is being made, so a run may have begun by now;
        // the button then has to stay disabled until finished().
        m_connect->setEnabled(!running());
        if (!r.ok()) {
            const QString why = q(DescribeInstrumentError(r.error, scpi->where(), m_host.languageId));
            m_identity->setText(text(kNotConnected));
            say(why);
            m_host.dialogs.message(Dialogs::Icon::Warning, text(kAutoTuneTitle), why);
            return;
        }
        showIdentity();
    });
}

void frmAutoTune::editTargets() {
    frmTargets dialog(m_targets, m_host.dialogs, m_host.languageId, this);
    if (dialog.exec() != QDialog::Accepted) return;
    // The new targets hold for the next run even when writing them to the file fails below.
    m_targets = dialog.targets();
    // Without a settings folder there is nowhere to write, and the default Result counts as
    // success, so no error is shown.
    const Result<void> saved =
        m_files.hasFolder() ? m_files.saveTargets(m_targets) : Result<void>();
    if (!saved) {
        say(text(kCsvFailed).arg(QDir::toNativeSeparators(m_files.targetsPath()), saved.error()));
        // start() passes this name on to the run's record, which must not name a file that does
        // not hold these targets.
        m_targetsName.clear();
    } else {
        m_targetsName = m_files.targetsName();
    }
}

// Makes every check before it changes anything: the runner's refusal, an empty choice, the
// instrument's fields, what it can measure and its calibration. Only then are the settings saved,
// the old record dropped and the controls locked, so a refused start leaves the last results on
// show and ready to export.
void frmAutoTune::start() {
    if (running()) return;
    const auto refuse = [this](const QString& why) {
        say(why);
        m_host.dialogs.message(Dialogs::Icon::Warning, text(kAutoTuneTitle), why);
    };
    if (const QString why = m_runner->refusal(); !why.isEmpty()) return refuse(why);
    std::vector<const ParameterGroup*> groups;
    // Goes through MeasurableGroups() and not the map, so that the groups reach TuneItems() in the
    // program's order instead of the order of the map's keys.
    for (const ParameterGroup* g : MeasurableGroups()) {
        if (m_groups.at(std::string(g->code))->isChecked()) groups.push_back(g);
    }
    std::array<bool, kPoints> points{};
    for (int p = 0; p < kPoints; ++p) {
        const QCheckBox* box = m_points[static_cast<std::size_t>(p)];
        points[static_cast<std::size_t>(p)] = box->isEnabled() && box->isChecked();
    }
    std::vector<TuneItem> items = TuneItems(groups, points, m_host.bandLowerMhz, m_host.bandUpperMhz);
    if (items.empty()) return refuse(text(kNothingChosen));
    ScpiInstrument* scpi = instrument();
    if (scpi == nullptr) return;
    for (const ParameterGroup* g : groups) {
        if (!scpi->canMeasure(g->measurement)) {
            return refuse(text(kNoMeasurement).arg(q(scpi->profile().name), groupName(*g)));
        }
    }
    // The last check, because it may ask the technician for a note; nobody is asked for one when
    // the run would be refused anyway. An empty note means none was needed.
    const Result<QString> note = m_runner->calibrationNote(scpi->profile());
    if (!note) return refuse(note.error());
    saveSettings();

    // The items are moved into the plan here, so the row count below has to come from plan.items.
    TunePlan plan = AutoTuneRunner::planOf(std::move(items), m_targets, scpi->profile());

    m_record.reset();
    // The rows must exist before the run starts, since pointChanged() writes to them by index.
    m_table->setRowCount(static_cast<int>(plan.items.size()));
    m_clock.start();
    // Locked before the runner starts, so that an end told during that call is not undone by
    // locking the window afterwards.
    setRunning(true);
    say(text(kConnecting).arg(q(scpi->where())));
    AutoTuneRunner::Events events;
    events.pointChanged = [this](std::size_t i) { pointChanged(i); };
    events.completed = [this](int passed, int done) {
        // Elapsed time is given in seconds with one decimal: 12345 ms reads as 12.3.
        return text(kRunCompleted)
            .arg(passed)
            .arg(done)
            .arg(QString::number(static_cast<double>(m_clock.elapsed()) / 1000.0, 'f', 1));
    };
    events.done = [this](const AutoTuneRunner::End& end) { finished(end); };
    m_runner->start(std::move(plan), std::move(events), {m_targetsName, *note});
    // Fills the rows of waiting points too, so that their targets and limits can be seen from the
    // beginning.
    for (std::size_t i = 0; i < m_runner->results().size(); ++i) showRow(i);
}

// Leaves the controls alone: the runner tells the end through done, and finished() unlocks the
// window.
void frmAutoTune::stop() { m_runner->interrupt(); }

void frmAutoTune::pointChanged(std::size_t index) {
    // The run may have made the connection itself, so the identity is refreshed with each event.
    showIdentity();
    showRow(index);
    const PointResult& r = m_runner->results().at(index);
    // The status line follows readings only; when a point ends, its row alone shows the verdict.
    if (r.verdict == PointVerdict::Running && !r.samples.empty()) {
        const TuneSample& s = r.samples.back();
        say(text(kProgressStep)
                .arg(groupName(*r.item.group), QString::number(r.item.frequencyMhz, 'f', 3))
                .arg(r.steps())
                .arg(s.value)
                .arg(QString::number(s.reading, 'f',
                                     MeasurementDecimals(r.item.group->measurement)) +
                     u' ' + q(MeasurementUnit(r.item.group->measurement))));
    }
    // showRow() has just made sure that this item exists.
    m_table->scrollToItem(m_table->item(static_cast<int>(index), 0));
}

void frmAutoTune::showRow(std::size_t index) {
    const PointResult& r = m_runner->results().at(index);
    const Measurement m = r.item.group->measurement;
    const int decimals = MeasurementDecimals(m);
    const QString unit = q(MeasurementUnit(m));
    // A waiting point shows its target and limits, but its values and step count stay blank, so
    // that a zero there is not taken for a result.
    const bool begun = r.verdict != PointVerdict::Pending;
    QString verdict;
    // Left invalid for waiting and running points, which makes the loop below clear a background
    // left from an earlier run.
    QColor colour;
    switch (r.verdict) {
        case PointVerdict::Pending:
            break;
        case PointVerdict::Running:
            verdict = text(kVerdictRunning);
            break;
        case PointVerdict::Pass:
            verdict = text(kVerdictPass);
            colour = QColor(198, 239, 206);
            break;
        case PointVerdict::Fail:
            verdict = text(kVerdictFail);
            colour = QColor(255, 199, 206);
            break;
        case PointVerdict::Stopped:
            verdict = text(kVerdictStopped);
            colour = QColor(255, 235, 156);
            break;
        case PointVerdict::Error:
            verdict = text(kVerdictError);
            colour = QColor(255, 235, 156);
            break;
    }
    const QStringList cells{
        groupName(*r.item.group),
        QString::number(r.item.frequencyMhz, 'f', 3),
        begun ? QString::number(r.startValue) : QString(),
        begun ? QString::number(r.finalValue) : QString(),
        r.reading ? QString::number(*r.reading, 'f', decimals) + u' ' + unit : QString(),
        q(FormatDecimal(r.limits.target)) + u' ' + unit,
        q(FormatDecimal(r.limits.lower)) + QStringLiteral(" .. ") +
            q(FormatDecimal(r.limits.upper)) + u' ' + unit,
        verdict,
        begun ? QString::number(r.steps()) : QString(),
        r.offTarget() ? OffTargetText(*r.offTarget(), decimals, unit) : QString(),
    };
    const int row = static_cast<int>(index);
    for (int c = 0; c < cells.size(); ++c) {
        // Items are made once and then reused, as rows are redrawn at each reading and keep their
        // items from one run to the next.
        QTableWidgetItem* item = m_table->item(row, c);
        if (item == nullptr) {
            item = new QTableWidgetItem;
            m_table->setItem(row, c, item);
        }
        item->setText(cells[c]);
        // Right-aligns the columns from the start value on, except the verdict at index 7, which
        // is a word.
        if (c >= 2 && c != 7) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        item->setBackground(colour.isValid() ? QBrush(colour) : QBrush());
        if (c == 7 && colour.isValid()) {
            QFont f = item->font();
            f.setBold(true);
            item->setFont(f);
        }
    }
}

void frmAutoTune::finished(const AutoTuneRunner::End& end) {
    setRunning(false);
    showIdentity();
    for (std::size_t i = 0; i < m_runner->results().size(); ++i) showRow(i);
    m_record = end.record;
    // Set again here because setRunning(false) above ran before m_record was filled and could not
    // yet enable the export.
    m_export->setEnabled(m_record && !m_record->rows.empty());
    QString line = end.message;
    if (end.stored) {
        // Relies on the runner setting stored only together with a record, since m_record is read
        // without a test.
        line += u' ' + text(kResultsStored).arg(m_record->id);
    } else if (end.storeFailed) {
        line += u' ' + q(Pick(kRecordsFailed, m_host.languageId)).arg(end.storeError);
    }
    say(line);
    // Only a failed run opens a message box. A stopped run, or a completed one with points outside
    // their limits, is told in the status line and the table.
    if (end.outcome == AutoTuneOutcome::Failed) {
        m_host.dialogs.message(Dialogs::Icon::Warning, text(kAutoTuneTitle), end.message);
    }
}

void frmAutoTune::exportCsv() {
    if (!m_record) return;
    // The proposed name carries the local time of the export to the minute, not the time of the
    // run, so two exports within a minute propose the same name.
    const QString name = SerialFileStem(m_record->serial) + QStringLiteral("-autotune-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm")) +
                         QStringLiteral(".csv");
    const auto path = m_host.dialogs.saveFileName(text(kCsvFilter), QDir(QDir::homePath()).filePath(name));
    // No path means that the dialog was cancelled, which is not reported as an error.
    if (!path) return;
    if (const Result<void> written =
            WriteWholeFile(*path, AutoTuneCsv(*m_record).toUtf8(), m_host.languageId);
        !written) {
        const QString why = text(kCsvFailed).arg(QDir::toNativeSeparators(*path), written.error());
        say(why);
        m_host.dialogs.message(Dialogs::Icon::Critical, text(kAutoTuneTitle), why);
        return;
    }
    say(text(kCsvSaved).arg(QDir::toNativeSeparators(*path)));
}

// The one place that locks and unlocks the controls. Stop is enabled exactly when the others are
// not, and Export also needs a record with at least one row.
void frmAutoTune::setRunning(bool on) {
    m_start->setEnabled(!on);
    m_stop->setEnabled(on);
    m_connect->setEnabled(!on);
    m_targetsButton->setEnabled(!on);
    m_connection->setEnabled(!on);
    m_hostEdit->setEnabled(!on);
    m_port->setEnabled(!on);
    m_device->setEnabled(!on);
    m_profile->setEnabled(!on);
    for (auto& [code, box] : m_groups) box->setEnabled(!on);
    for (int p = 0; p < kPoints; ++p) {
        // The band is tested again because enabling all points would turn on the hidden ones too,
        // and start() takes a point that is both enabled and ticked.
        m_points[static_cast<std::size_t>(p)]->setEnabled(
            !on && PointShown(m_host.bandLowerMhz, m_host.bandUpperMhz, p));
    }
    m_export->setEnabled(!on && m_record && !m_record->rows.empty());
}

// QDialog sends the Escape key and the closing of a visible window through here, so the steps
// below cover those ways out as well as the Close button.
void frmAutoTune::reject() {
    // Closing the window stops a run first, as Stop does.
    stop();
    // Comes before the base call, so the choices on show are kept even when no run was started.
    saveSettings();
    QDialog::reject();
}

}  // namespace corvane
