#include "station/frm_station.h"

#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "autotune/auto_tune_runner.h"
#include "instrument/scpi.h"
#include "platform/dialogs.h"
#include "platform/qt_text.h"
#include "text/auto_tune_texts.h"
#include "text/station_texts.h"
#include "tune/tune_items.h"

namespace corvane {

namespace {

constexpr const char* kKey = "Station/";

}  // namespace

frmStation::frmStation(StationWindowHost host, QWidget* parent)
    : QDialog(parent),
      m_host(std::move(host)),
      m_slots({SlotHost{m_host.mainPort,
                        [this] {
                            m_host.mainLink.read([this](bool ok, const QString& serial, const QString& machineId,
                                               const QString& reason) {
                                post([=, this] { m_slots.readFinished(kSlot, ok, serial, machineId, reason); });
                            });
                        },
                        [this] { startAutoTune(); },
                        [this] { startWrite(); },
                        [this](const QString&) { startReport(); },
                        [this](StationStep step) { stopStep(step); }}},
              StationSlotsHost{
                  [this](int, const StationRun& run) {
                      saveCounters();
                      StationRun stored = run;
                      stored.targets = m_runTargets;
                      const QString error = m_host.storeRun ? m_host.storeRun(stored) : QString();
                      m_status = error.isEmpty() ? QString() : q(Pick(kRecordsFailed, m_host.languageId)).arg(error);
                  },
                  [] { return QDateTime::currentDateTimeUtc(); },
                  [this](const QString& scanned, const QString& read) {
                      return text(kStationSerialMismatch).arg(scanned, read.isEmpty() ? QStringLiteral("\"\"") : read);
                  },
                  [this](int) { refresh(); }}) {
    setObjectName("frmStation");
    setWindowTitle(text(kStationTitle));
    buildUi();
    loadSettings();
    refresh();
    m_serial->setFocus();
}

frmStation::~frmStation() {
    // Nothing of a radio's sequence outlives the window.
    if (sequence().active()) m_slots.skip(kSlot, text(kStationClosed));
    m_runner.reset();
}

QString frmStation::text(const TextPair& pair) const { return q(Pick(pair, m_host.languageId)); }

void frmStation::post(std::function<void()> f) { QTimer::singleShot(0, this, std::move(f)); }

// Return belongs to the serial field (a scanner ends with it): no button is the default.
QPushButton* frmStation::button(const TextPair& caption, const char* name) {
    auto* b = new QPushButton(text(caption), this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

void frmStation::buildUi() {
    QLayout* serialRow = buildSerialRow();
    QWidget* stepsBox = buildStepsBox();
    QWidget* sequenceBox = buildSequenceBox();
    QWidget* shiftBox = buildShiftBox();
    QLayout* bottom = buildBottomRow();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(serialRow);
    layout->addWidget(stepsBox);
    layout->addWidget(sequenceBox);
    layout->addWidget(shiftBox);
    layout->addLayout(bottom);
    resize(720, 600);

    connectUi();
}

QLayout* frmStation::buildSerialRow() {
    auto* serialLabel = new QLabel(text(kStationSerialLabel), this);
    m_serial = new QLineEdit(this);
    m_serial->setObjectName("TxtStationSerial");
    m_serial->setPlaceholderText(text(kStationSerialHint));
    m_serial->setAccessibleDescription(text(kStationSerialHint));
    serialLabel->setBuddy(m_serial);
    m_start = button(kStationStartButton, "BtnStationStart");
    auto* serialRow = new QHBoxLayout;
    serialRow->addWidget(serialLabel);
    serialRow->addWidget(m_serial, 1);
    serialRow->addWidget(m_start);
    return serialRow;
}

QWidget* frmStation::buildStepsBox() {
    auto* stepsBox = new QGroupBox(text(kStationStepsBox), this);
    auto* stepsLayout = new QVBoxLayout(stepsBox);
    m_steps = new QListWidget(stepsBox);
    m_steps->setObjectName("LstStationSteps");
    m_steps->setAccessibleName(text(kStationStepsBox));
    m_steps->setFocusPolicy(Qt::NoFocus);
    m_steps->setSelectionMode(QAbstractItemView::NoSelection);
    QFont big = m_steps->font();
    big.setPointSize(big.pointSize() + 2);
    m_steps->setFont(big);
    // Every step on show at once, each row as tall as its text or its state's
    // icon, whichever is the taller.
    const int iconSide = QFontMetrics(big).height();
    m_steps->setIconSize(QSize(iconSide, iconSide));
    const int rowHeight = iconSide + 6;
    for (std::size_t i = 0; i < kStationSteps; ++i) {
        auto* item = new QListWidgetItem(m_steps);
        item->setSizeHint(QSize(0, rowHeight));
    }
    m_steps->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_steps->setFixedHeight(rowHeight * static_cast<int>(kStationSteps) + 2 * m_steps->frameWidth() + 4);
    m_reason = new QLabel(stepsBox);
    m_reason->setObjectName("LblStationReason");
    m_reason->setTextFormat(Qt::PlainText);
    m_reason->setWordWrap(true);
    m_repeat = button(kStationRepeatButton, "BtnStationRepeat");
    m_skip = button(kStationSkipButton, "BtnStationSkip");
    auto* stepButtons = new QHBoxLayout;
    stepButtons->addStretch(1);
    stepButtons->addWidget(m_repeat);
    stepButtons->addWidget(m_skip);
    stepsLayout->addWidget(m_steps);
    stepsLayout->addWidget(m_reason);
    stepsLayout->addLayout(stepButtons);
    return stepsBox;
}

QWidget* frmStation::buildSequenceBox() {
    auto* sequenceBox = new QGroupBox(text(kStationSequenceBox), this);
    m_sequenceBox = sequenceBox;
    auto* sequence = new QGridLayout(sequenceBox);
    sequence->addWidget(new QLabel(text(kStationGroupsLabel), sequenceBox), 0, 0, 1, 4);
    int n = 0;
    for (const ParameterGroup* g : MeasurableGroups()) {
        auto* box = new QCheckBox(q(m_host.languageId == 1 ? g->titleZh : g->titleEn) + QStringLiteral(" (") +
                                      q(MeasurementUnit(g->measurement)) + u')',
                                  sequenceBox);
        box->setObjectName("ChkStationGroup_" + q(g->code));
        sequence->addWidget(box, 1 + n / 3, n % 3);
        m_groups[std::string(g->code)] = box;
        connect(box, &QCheckBox::toggled, this, [this] { saveSequence(); refresh(); });
        ++n;
    }
    const int row = 2 + (n - 1) / 3;
    m_write = new QCheckBox(text(kStationWriteCheck), sequenceBox);
    m_write->setObjectName("ChkStationWrite");
    connect(m_write, &QCheckBox::toggled, this, [this] { saveSequence(); refresh(); });
    sequence->addWidget(m_write, row, 0, 1, 4);
    sequence->addWidget(new QLabel(text(kStationFolderLabel), sequenceBox), row + 1, 0, 1, 4);
    m_folder = new QLineEdit(sequenceBox);
    m_folder->setObjectName("TxtStationFolder");
    m_folder->setReadOnly(true);
    m_folder->setAccessibleName(text(kStationFolderTitle));
    m_folderButton = button(kStationFolderButton, "BtnStationFolder");
    m_folderClear = button(kStationFolderClear, "BtnStationFolderClear");
    sequence->addWidget(m_folder, row + 2, 0, 1, 2);
    sequence->addWidget(m_folderButton, row + 2, 2);
    sequence->addWidget(m_folderClear, row + 2, 3);
    return sequenceBox;
}

QWidget* frmStation::buildShiftBox() {
    auto* shiftBox = new QGroupBox(text(kStationShiftBox), this);
    auto* shift = new QHBoxLayout(shiftBox);
    m_passed = new QLabel(shiftBox);
    m_passed->setObjectName("LblStationPassed");
    m_failed = new QLabel(shiftBox);
    m_failed->setObjectName("LblStationFailed");
    m_average = new QLabel(shiftBox);
    m_average->setObjectName("LblStationAverage");
    m_newShift = button(kStationNewShift, "BtnStationNewShift");
    shift->addWidget(m_passed);
    shift->addWidget(m_failed);
    shift->addWidget(m_average);
    shift->addStretch(1);
    shift->addWidget(m_newShift);
    return shiftBox;
}

QLayout* frmStation::buildBottomRow() {
    m_statusLine = new QLabel(this);
    m_statusLine->setObjectName("LblStationStatus");
    m_statusLine->setTextFormat(Qt::PlainText);
    m_statusLine->setWordWrap(true);
    m_close = button(kStationCloseButton, "BtnStationClose");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_statusLine, 1);
    bottom->addWidget(m_close);
    return bottom;
}

void frmStation::connectUi() {
    connect(m_serial, &QLineEdit::returnPressed, this, [this] { startRadio(); });
    connect(m_start, &QPushButton::clicked, this, [this] { startRadio(); });
    connect(m_repeat, &QPushButton::clicked, this, [this] { m_slots.repeat(kSlot); });
    connect(m_skip, &QPushButton::clicked, this, [this] { m_slots.skip(kSlot, text(kStationStopped)); });
    connect(m_folderButton, &QPushButton::clicked, this, [this] { chooseFolder(); });
    connect(m_folderClear, &QPushButton::clicked, this, [this] {
        m_folder->clear();
        saveSequence();
        refresh();
    });
    connect(m_newShift, &QPushButton::clicked, this, [this] {
        m_slots.newShift();
        saveCounters();
    });
    connect(m_close, &QPushButton::clicked, this, [this] { reject(); });
}

void frmStation::loadSettings() {
    QSettings* s = m_host.settings;
    const QString key = kKey;
    const QStringList groups = s ? s->value(key + "Groups").toStringList() : QStringList();
    for (auto& [code, box] : m_groups) {
        const QSignalBlocker quiet(box);
        box->setChecked(groups.contains(q(code)));
    }
    {
        const QSignalBlocker quiet(m_write);
        m_write->setChecked(s ? s->value(key + "Write", true).toBool() : true);
    }
    m_folder->setText(s ? s->value(key + "ReportFolder").toString() : QString());
    ShiftCounters counters;
    if (s) {
        counters.passed = std::max(0, s->value(key + "Passed", 0).toInt());
        counters.failed = std::max(0, s->value(key + "Failed", 0).toInt());
        counters.totalMs = std::max<qint64>(0, s->value(key + "TotalMs", 0).toLongLong());
    }
    m_slots.setCounters(kSlot, counters);
}

void frmStation::saveSequence() const {
    QSettings* s = m_host.settings;
    if (s == nullptr) return;
    const QString key = kKey;
    s->setValue(key + "Groups", chosenGroups());
    s->setValue(key + "Write", m_write->isChecked());
    s->setValue(key + "ReportFolder", m_folder->text());
    s->sync();
}

void frmStation::saveCounters() const {
    QSettings* s = m_host.settings;
    if (s == nullptr) return;
    const QString key = kKey;
    const ShiftCounters& c = sequence().counters();
    s->setValue(key + "Passed", c.passed);
    s->setValue(key + "Failed", c.failed);
    s->setValue(key + "TotalMs", c.totalMs);
    s->sync();
}

QStringList frmStation::chosenGroups() const {
    QStringList groups;
    for (const ParameterGroup* g : MeasurableGroups()) {
        if (m_groups.at(std::string(g->code))->isChecked()) groups << q(g->code);
    }
    return groups;
}

StationPlan frmStation::plan() const {
    return {!chosenGroups().isEmpty(), m_write->isChecked(), !m_folder->text().isEmpty()};
}

void frmStation::startRadio() {
    if (sequence().active()) return;
    const QString serial = m_serial->text().trimmed();
    if (serial.isEmpty()) {
        m_statusLine->setText(text(kStationNoSerial));
        m_serial->setFocus();
        return;
    }
    m_status.clear();
    m_runTargets = {};
    m_slots.setPlan(plan());
    m_slots.start(serial, kSlot);
}

void frmStation::startAutoTune() {
    m_runner.reset();
    AutoTuneHost host = m_host.mainLink.autoTune();
    host.calibrationNote = m_calibrationNote;
    m_runner = std::make_unique<AutoTuneRunner>(std::move(host));
    QString why;
    const bool started = m_runner->start(chosenGroups(), [this](const AutoTuneRunner::End& end) {
        if (end.record) {
            m_runTargets = end.record->targets;
            if (!end.record->calibrationNote.isEmpty()) m_calibrationNote = end.record->calibrationNote;
        }
        post([this, end] {
            // The shared instrument's fault fails every slot that needs it;
            // the radio's own fails its slot alone.
            if (end.instrumentFailed) {
                m_slots.instrumentFailed(end.reason);
            } else {
                m_slots.stepFinished(kSlot, end.passed, end.reason);
            }
        });
    }, why);
    if (!started) post([this, why] { m_slots.stepFinished(kSlot, false, why); });
}

void frmStation::startWrite() {
    const bool started = m_host.mainLink.write([this](WriteEnd how, const QString& detail) {
        post([this, how, detail] {
            switch (how) {
                case WriteEnd::Verified:
                    m_slots.stepFinished(kSlot, true, {});
                    break;
                case WriteEnd::NotVerified:
                    m_slots.stepFinished(kSlot, false, text(kStationNotVerified).arg(detail));
                    break;
                case WriteEnd::Stopped:
                    m_slots.stepFinished(kSlot, false, detail.isEmpty() ? text(kStationWriteUnchecked) : detail);
                    break;
            }
        });
    });
    if (!started) post([this] { m_slots.stepFinished(kSlot, false, text(kLinkBusy)); });
}

void frmStation::startReport() {
    post([this] {
        QString path, error;
        const bool ok = m_host.mainLink.writeReport(m_folder->text(), path, error);
        const QString shown = QDir::toNativeSeparators(path);
        if (ok) m_status = text(kStationReportSaved).arg(shown);
        m_slots.stepFinished(kSlot, ok, ok ? QString() : text(kStationReportFailed).arg(shown, error));
    });
}

void frmStation::stopStep(StationStep step) {
    switch (step) {
        case StationStep::Read:
            if (m_host.mainLink.stopRead) m_host.mainLink.stopRead();
            break;
        case StationStep::AutoTune:
            if (m_runner) m_runner->stop();
            break;
        case StationStep::Write:
            if (m_host.mainLink.stopWrite) m_host.mainLink.stopWrite();
            break;
        case StationStep::Report:
            break;
    }
}

void frmStation::chooseFolder() {
    const QString initial = m_folder->text().isEmpty() ? QDir::homePath() : m_folder->text();
    const auto folder = m_host.dialogs.chooseFolder(text(kStationFolderTitle), initial);
    if (!folder) return;
    m_folder->setText(QDir::cleanPath(*folder));
    saveSequence();
    refresh();
}

void frmStation::refresh() {
    refreshSteps();
    refreshReason();
    refreshControls();
    refreshCounters();
    refreshSerialField();
}

namespace {

// How a step's row looks in one state: its word, its icon, its colour.
struct StepLook {
    const TextPair* word = &kStepWaiting;
    QStyle::StandardPixmap icon = QStyle::SP_CustomBase;  // none
    QColor colour;
    bool bold = false;
};

StepLook stepLook(StepState state) {
    StepLook look;
    switch (state) {
        case StepState::Waiting:
            break;
        case StepState::Running:
            look.word = &kStepRunning;
            look.icon = QStyle::SP_MediaPlay;
            look.bold = true;
            break;
        case StepState::Done:
            look.word = &kStepDone;
            look.icon = QStyle::SP_DialogApplyButton;
            look.colour = QColor(0, 110, 0);
            break;
        case StepState::Failed:
            look.word = &kStepFailed;
            look.icon = QStyle::SP_MessageBoxCritical;
            look.colour = QColor(200, 0, 0);
            look.bold = true;
            break;
        case StepState::Skipped:
            look.word = &kStepSkipped;
            look.colour = QColor(120, 120, 120);
            break;
    }
    return look;
}

}  // namespace

StepState frmStation::shownState(StationStep step, const StationPlan& shownPlan) const {
    // Before a radio, the steps as the sequence is set up now.
    if (sequence().active() || sequence().lastRun()) return sequence().state(step);
    const bool in = step == StationStep::Read || (step == StationStep::AutoTune && shownPlan.autoTune) ||
                    (step == StationStep::Write && shownPlan.write) ||
                    (step == StationStep::Report && shownPlan.report);
    return in ? StepState::Waiting : StepState::Skipped;
}

void frmStation::refreshSteps() {
    const std::uint8_t lang = m_host.languageId;
    const StationPlan shownPlan = plan();
    for (std::size_t i = 0; i < kStationSteps; ++i) {
        const StepState state = shownState(static_cast<StationStep>(i), shownPlan);
        const StepLook look = stepLook(state);
        QListWidgetItem* item = m_steps->item(static_cast<int>(i));
        item->setText(q(Pick(kStationStepNames[i], lang)) + QStringLiteral(": ") + q(Pick(*look.word, lang)));
        item->setIcon(look.icon == QStyle::SP_CustomBase ? QIcon() : style()->standardIcon(look.icon));
        item->setForeground(look.colour.isValid() ? QBrush(look.colour) : QBrush());
        QFont f = m_steps->font();
        f.setBold(look.bold);
        item->setFont(f);
        item->setData(Qt::UserRole, static_cast<int>(state));
    }
}

void frmStation::refreshReason() {
    const std::uint8_t lang = m_host.languageId;
    const QString serial = sequence().serial();
    QString line;
    if (sequence().failed()) {
        const auto index = static_cast<std::size_t>(*sequence().current());
        line = text(kStationStepFailedText)
                   .arg(serial, q(Pick(kStationStepNames[index], lang)), sequence().reason());
    } else if (sequence().active()) {
        line = text(kStationWorking).arg(serial);
    } else if (const auto& run = sequence().lastRun()) {
        line = run->outcome == StationOutcome::Passed ? text(kStationPassedRadio).arg(run->serial)
                                                      : text(kStationSkippedRadio).arg(run->serial);
    } else {
        line = text(kStationReady);
    }
    m_reason->setText(line);
    m_reason->setStyleSheet(sequence().failed() ? QStringLiteral("QLabel { color: rgb(200, 0, 0); font-weight: bold; }")
                                                : QString());
}

void frmStation::refreshControls() {
    const bool active = sequence().active();
    m_repeat->setEnabled(sequence().failed());
    m_skip->setEnabled(active);
    m_sequenceBox->setEnabled(!active);
    m_newShift->setEnabled(!active);
    m_start->setEnabled(!active);
    m_folderClear->setEnabled(!m_folder->text().isEmpty());
}

void frmStation::refreshCounters() {
    const ShiftCounters& c = sequence().counters();
    m_passed->setText(text(kStationPassed).arg(c.passed));
    m_failed->setText(text(kStationFailed).arg(c.failed));
    const auto average = c.averageMs();
    m_average->setText(
        average ? text(kStationAverage)
                      .arg(QString::number(static_cast<double>(*average) / 1000.0, 'f', 1))
                : text(kStationAverageNone));
    m_statusLine->setText(m_status);
}

void frmStation::refreshSerialField() {
    // Ready for the next scan: the field cleared and focused.
    const bool active = sequence().active();
    const bool wasEnabled = m_serial->isEnabled();
    m_serial->setEnabled(!active);
    if (!active && wasEnabled != m_serial->isEnabled()) {
        m_serial->clear();
        m_serial->setFocus();
    }
}

void frmStation::reject() {
    // Closing ends a radio under way cleanly: its step is stopped and it is counted.
    if (sequence().active()) m_slots.skip(kSlot, text(kStationClosed));
    m_runner.reset();
    QDialog::reject();
}

}  // namespace corvane
