/*
 * A serial typed or scanned here starts a radio on a slot, and the radio is then read, auto-tuned,
 * written and reported on as the ticked boxes ask. StationSlots decides what runs when; this
 * window hands it callbacks that do the work through the slot's link and bring the end back
 * through post(), as readFinished(), stepFinished() or instrumentFailed(). A change there comes
 * back through changed(), and refresh() redraws the window from the current state. setUpSlots()
 * throws the slots away and makes them anew, so it must run while no radio is under way, and
 * m_generation drops calls still queued for the old ones. Closing goes through reject(), which
 * waits for a write to end.
 */
#include "station/frm_station.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "autotune/auto_tune_runner.h"
#include "instrument/scpi.h"
#include "platform/dialogs.h"
#include "platform/qt_text.h"
#include "text/auto_tune_texts.h"
#include "text/station_texts.h"
#include "tune/tune_items.h"

namespace corvane {

namespace {

// Prefix of the keys this window keeps in QSettings, such as Station/Slots, Station/Port2 or
// Station/Slot2Passed.
constexpr const char* kKey = "Station/";
// The COM numbers a port field offers, as the port setting allows them.
constexpr int kFirstPort = 1;
constexpr int kLastPort = 255;

// "COMn" as its number; nullopt for anything else.
std::optional<int> comNumber(const QString& port) {
    // Upper or lower case and spaces around are allowed, so " com7 " gives 7. At most three digits
    // match, which keeps toInt() from overflowing; "COM300" matches and is then turned away by the
    // range, "COM1234" does not match at all.
    static const QRegularExpression com(QStringLiteral("^\\s*COM(\\d{1,3})\\s*$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = com.match(port);
    if (!m.hasMatch()) return std::nullopt;
    const int n = m.captured(1).toInt();
    if (n < kFirstPort || n > kLastPort) return std::nullopt;
    return n;
}

// A slot's widgets are named as slot 1's with "_<slot>" behind, slot 1's
// as the window with one slot names them.
QString slotName(const char* name, int slot) {
    return slot == 1 ? QString::fromLatin1(name) : QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(slot);
}

// A caption without its Alt key: on the cards, Alt+R and Alt+K act on the
// slot chosen, not on one card's button.
QString withoutMnemonic(QString caption) {
    // The bracketed form goes first, whole: "Skip(&K)" becomes "Skip". With the ampersand removed
    // first the pattern would find nothing and "(K)" would stay. The second step handles a key
    // inside the word, "S&kip".
    static const QRegularExpression bracketed(QStringLiteral("\\(&.\\)"));
    caption.remove(bracketed);
    caption.remove(u'&');
    return caption;
}

// Milliseconds as seconds with one decimal: 83400 gives "83.4".
QString seconds(qint64 ms) { return QString::number(static_cast<double>(ms) / 1000.0, 'f', 1); }

}  // namespace

// The order matters: loadSettings() fills the widgets buildUi() made, setUpSlots() takes the slot
// count and ports from those fields, and refresh() does nothing until m_slots exists.
frmStation::frmStation(StationWindowHost host, QWidget* parent) : QDialog(parent), m_host(std::move(host)) {
    setObjectName("frmStation");
    setWindowTitle(text(kStationTitle));
    buildUi();
    loadSettings();
    setUpSlots();
    refresh();
    m_serial->setFocus();
}

frmStation::~frmStation() {
    // Nothing of a radio's sequence outlives the window: the line first (no
    // auto-tune is handed the instrument), then whatever still runs, a
    // write included, which is stopped as the window goes.
    m_destroying = true;
    // m_destroying is already set, so whatever these calls report back through changed() or post()
    // draws nothing and starts nothing in a window that is going.
    if (m_slots) {
        m_slots->stopAll(text(kStationClosed));
        for (int slot = 1; slot <= m_slots->slotCount(); ++slot) m_slots->skip(slot, text(kStationClosed));
    }
    // The scheduler goes before the list, because the callbacks it holds look their slot up in
    // m_slotList.
    m_slots.reset();
    m_slotList.clear();
}

QString frmStation::text(const TextPair& pair) const { return q(Pick(pair, m_host.languageId)); }

// Runs `f` from the event loop instead of inside the caller, so that a step which ends within its
// own start does not call back into m_slots while m_slots is still starting it. The generation is
// noted now and compared later: after setUpSlots() the same number means another slot, and the
// queued call is dropped. The timer is tied to this window and goes with it.
void frmStation::post(std::function<void()> f) {
    const int generation = m_generation;
    QTimer::singleShot(0, this, [this, generation, f = std::move(f)] {
        if (generation == m_generation && m_slots && !m_destroying) f();
    });
}

// Return belongs to the serial field (a scanner ends with it): no button is the default.
QPushButton* frmStation::button(const TextPair& caption, const QString& name) {
    auto* b = new QPushButton(text(caption), this);
    b->setObjectName(name);
    // A push button in a QDialog is auto-default unless told otherwise, and Return in the serial
    // field would then click one besides starting the radio.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

void frmStation::buildUi() {
    QLayout* serialRow = buildSerialRow();
    m_scanLabel = new QLabel(this);
    m_scanLabel->setObjectName("LblStationScan");
    // Plain text, because the line shows scanned serials, and a label left to itself would render
    // one that looks like markup.
    m_scanLabel->setTextFormat(Qt::PlainText);
    m_scanLabel->setWordWrap(true);
    m_instrument = new QLabel(this);
    m_instrument->setObjectName("LblStationInstrument");
    m_instrument->setTextFormat(Qt::PlainText);
    m_cards = new QWidget(this);
    // The grid stays empty here; setUpSlots() puts the cards in and takes them out again whenever
    // the slots change.
    m_cardGrid = new QGridLayout(m_cards);
    m_cardGrid->setContentsMargins(0, 0, 0, 0);
    QWidget* sequenceBox = buildSequenceBox();
    QWidget* slotsBox = buildSlotsBox();
    QWidget* shiftBox = buildShiftBox();
    QLayout* bottom = buildBottomRow();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(serialRow);
    layout->addWidget(m_scanLabel);
    layout->addWidget(m_instrument);
    layout->addWidget(m_cards);
    layout->addWidget(sequenceBox);
    layout->addWidget(slotsBox);
    layout->addWidget(shiftBox);
    layout->addLayout(bottom);
    resize(720, 600);

    // Connected once all widgets exist, since the handlers reach across the boxes. It also comes
    // after the spin boxes' setRange(), which can move a value and would otherwise save settings
    // and make slots while the window is being built.
    connectUi();
    setUpShortcuts();
}

QLayout* frmStation::buildSerialRow() {
    auto* serialLabel = new QLabel(text(kStationSerialLabel), this);
    m_serial = new QLineEdit(this);
    m_serial->setObjectName("TxtStationSerial");
    m_serial->setPlaceholderText(text(kStationSerialHint));
    m_serial->setAccessibleDescription(text(kStationSerialHint));
    serialLabel->setBuddy(m_serial);
    m_slotChoice = new QComboBox(this);
    m_slotChoice->setObjectName("CmbStationSlot");
    m_slotChoice->setToolTip(text(kStationSlotChoiceHint));
    m_slotChoice->setAccessibleDescription(text(kStationSlotChoiceHint));
    m_start = button(kStationStartButton, "BtnStationStart");
    auto* serialRow = new QHBoxLayout;
    serialRow->addWidget(serialLabel);
    serialRow->addWidget(m_serial, 1);
    serialRow->addWidget(m_slotChoice);
    serialRow->addWidget(m_start);
    return serialRow;
}

// Builds one of two forms. With several slots the card also gets labels for serial, result and
// counters; with one slot it has none of these, and refreshCard() tells the forms apart by
// slot.serial being null.
QGroupBox* frmStation::buildCard(Slot& slot, bool several) {
    const int n = slot.number;
    auto* card = new QGroupBox(several ? text(kStationSlotCard).arg(n).arg(slot.port) : text(kStationStepsBox), m_cards);
    card->setObjectName(slotName("GrpStationSlot", n));
    auto* cardLayout = new QVBoxLayout(card);
    const auto label = [&](const char* name) {
        auto* l = new QLabel(card);
        l->setObjectName(slotName(name, n));
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        return l;
    };
    if (several) {
        slot.serial = label("LblStationSlotSerial");
        cardLayout->addWidget(slot.serial);
    }
    slot.steps = new QListWidget(card);
    slot.steps->setObjectName(slotName("LstStationSteps", n));
    slot.steps->setAccessibleName(several ? card->title() : text(kStationStepsBox));
    // The list is for reading. Taking neither focus nor selection, it leaves the cursor in the
    // serial field when it is clicked, ready for the next scan.
    slot.steps->setFocusPolicy(Qt::NoFocus);
    slot.steps->setSelectionMode(QAbstractItemView::NoSelection);
    QFont big = slot.steps->font();
    big.setPointSize(big.pointSize() + 2);
    slot.steps->setFont(big);
    // Every step on show at once, each row as tall as its text or its state's
    // icon, whichever is the taller.
    const int iconSide = QFontMetrics(big).height();
    slot.steps->setIconSize(QSize(iconSide, iconSide));
    const int rowHeight = iconSide + 6;
    // The rows are made empty and in step order; refreshCard() later fills row i with the state of
    // step i, so their number must stay kStationSteps.
    for (std::size_t i = 0; i < kStationSteps; ++i) {
        auto* item = new QListWidgetItem(slot.steps);
        item->setSizeHint(QSize(0, rowHeight));
    }
    slot.steps->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // There is no scroll bar, so the height has to hold every row, the frame at top and bottom and
    // a little slack: four rows of 26 with a frame of 1 need 104 + 2 + 4 = 110.
    slot.steps->setFixedHeight(rowHeight * static_cast<int>(kStationSteps) + 2 * slot.steps->frameWidth() + 4);
    cardLayout->addWidget(slot.steps);
    if (several) {
        slot.result = label("LblStationSlotResult");
        cardLayout->addWidget(slot.result);
    }
    slot.reason = label("LblStationReason");
    // A card is narrow: room for a failed step's reason (both serials of a
    // mismatch, say), so that the wrapped lines never run into the buttons.
    if (several) slot.reason->setMinimumHeight(6 * slot.reason->fontMetrics().lineSpacing());
    cardLayout->addWidget(slot.reason);
    slot.repeat = button(kStationRepeatButton, slotName("BtnStationRepeat", n));
    slot.skip = button(kStationSkipButton, slotName("BtnStationSkip", n));
    // button() makes them children of the window. As children of the card they are deleted with it
    // when the slots are made anew.
    slot.repeat->setParent(card);
    slot.skip->setParent(card);
    if (several) {
        slot.repeat->setText(withoutMnemonic(slot.repeat->text()));
        slot.skip->setText(withoutMnemonic(slot.skip->text()));
        slot.repeat->setToolTip(text(kStationRepeatHint));
        slot.skip->setToolTip(text(kStationSkipHint));
    }
    connect(slot.repeat, &QPushButton::clicked, this, [this, n] { m_slots->repeat(n); });
    connect(slot.skip, &QPushButton::clicked, this, [this, n] { m_slots->skip(n, text(kStationStopped)); });
    auto* stepButtons = new QHBoxLayout;
    stepButtons->addStretch(1);
    stepButtons->addWidget(slot.repeat);
    stepButtons->addWidget(slot.skip);
    cardLayout->addLayout(stepButtons);
    if (several) {
        slot.counters = label("LblStationSlotCounters");
        cardLayout->addWidget(slot.counters);
    }
    return card;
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
        // chosenGroups() looks the boxes up with at(), which throws for a missing code, so each
        // group of MeasurableGroups() must be entered here.
        m_groups[std::string(g->code)] = box;
        connect(box, &QCheckBox::toggled, this, [this] { saveSequence(); refresh(); });
        ++n;
    }
    // The first row below the check boxes, which stand three to a row from row 1. Seven groups
    // fill rows 1 to 3, and 2 + 6 / 3 gives row 4.
    const int row = 2 + (n - 1) / 3;
    m_write = new QCheckBox(text(kStationWriteCheck), sequenceBox);
    m_write->setObjectName("ChkStationWrite");
    connect(m_write, &QCheckBox::toggled, this, [this] { saveSequence(); refresh(); });
    sequence->addWidget(m_write, row, 0, 1, 4);
    sequence->addWidget(new QLabel(text(kStationFolderLabel), sequenceBox), row + 1, 0, 1, 4);
    m_folder = new QLineEdit(sequenceBox);
    m_folder->setObjectName("TxtStationFolder");
    // The path comes from the folder dialog or the settings, not from typing. An empty field means
    // that no report is made, see plan().
    m_folder->setReadOnly(true);
    m_folder->setAccessibleName(text(kStationFolderTitle));
    m_folderButton = button(kStationFolderButton, "BtnStationFolder");
    m_folderClear = button(kStationFolderClear, "BtnStationFolderClear");
    sequence->addWidget(m_folder, row + 2, 0, 1, 2);
    sequence->addWidget(m_folderButton, row + 2, 2);
    sequence->addWidget(m_folderClear, row + 2, 3);
    return sequenceBox;
}

QWidget* frmStation::buildSlotsBox() {
    auto* box = new QGroupBox(text(kStationSlotsBox), this);
    m_slotsBox = box;
    box->setObjectName("GrpStationSlots");
    box->setToolTip(text(kStationSlotPortsHint));
    auto* grid = new QGridLayout(box);
    auto* countLabel = new QLabel(text(kStationSlotCountLabel), box);
    m_slotCount = new QSpinBox(box);
    m_slotCount->setObjectName("SpnStationSlots");
    m_slotCount->setRange(SlotScheduler::kMinSlots, SlotScheduler::kMaxSlots);
    m_slotCount->setKeyboardTracking(false);
    countLabel->setBuddy(m_slotCount);
    grid->addWidget(countLabel, 0, 0);
    grid->addWidget(m_slotCount, 0, 1);
    // Fields for the greatest number of slots are made once; showSlotControls() then shows those
    // in use. A hidden field keeps its port for when the count is raised again.
    for (int i = 0; i < SlotScheduler::kMaxSlots; ++i) {
        auto* portLabel = new QLabel(text(kStationSlotPortLabel).arg(i + 1), box);
        auto* port = new QSpinBox(box);
        port->setObjectName(QStringLiteral("SpnStationPort_%1").arg(i + 1));
        port->setPrefix(QStringLiteral("COM"));
        port->setRange(kFirstPort, kLastPort);
        // Without keyboard tracking valueChanged comes when the entry is finished, not at each
        // digit. Typing 12 would otherwise save COM1 and make the slots anew for it on the way.
        port->setKeyboardTracking(false);
        portLabel->setBuddy(port);
        m_portLabels[static_cast<std::size_t>(i)] = portLabel;
        m_ports[static_cast<std::size_t>(i)] = port;
        // Four pairs of label and field to a row, below the count: the sixth port (i = 5) has its
        // label in row 2, column 2 and its field in column 3. Columns 0 to 7 are taken so, and
        // column 8 stretches to hold the spare width.
        grid->addWidget(portLabel, 1 + i / 4, 2 * (i % 4));
        grid->addWidget(port, 1 + i / 4, 2 * (i % 4) + 1);
    }
    grid->setColumnStretch(8, 1);
    return box;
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
    // Plain text here too, since the status can carry a folder's path or the words of an error.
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
    connect(m_folderButton, &QPushButton::clicked, this, [this] { chooseFolder(); });
    connect(m_folderClear, &QPushButton::clicked, this, [this] {
        m_folder->clear();
        saveSequence();
        refresh();
    });
    connect(m_newShift, &QPushButton::clicked, this, [this] {
        m_slots->newShift();
        // The counters of slots not in use now start the new shift at nought too.
        if (QSettings* s = m_host.settings) {
            for (int slot = m_slots->slotCount() + 1; slot <= SlotScheduler::kMaxSlots; ++slot) {
                // A removed key reads as 0 in loadSlotCounters(), so a slot brought back later
                // begins the shift at nought. The loop starts above the slots in use, whose
                // counters saveCounters() writes just after.
                for (const char* name : {"Passed", "Failed", "TotalMs"})
                    s->remove(QStringLiteral("%1Slot%2%3").arg(QLatin1String(kKey)).arg(slot).arg(QLatin1String(name)));
            }
        }
        saveCounters();
    });
    connect(m_close, &QPushButton::clicked, this, [this] { reject(); });
    // The slots and their ports change only while no radio is under way
    // (the boxes are disabled then): the slots are made anew with them.
    connect(m_slotCount, &QSpinBox::valueChanged, this, [this] {
        // setUpSlots() reads the spin boxes and not the settings, so the save here is for the next
        // run of the program. The counters do come back from the settings, where storeRun() put
        // them.
        saveSlots();
        setUpSlots();
        refresh();
    });
    for (QSpinBox* port : m_ports) {
        connect(port, &QSpinBox::valueChanged, this, [this] {
            saveSlots();
            setUpSlots();
            refresh();
        });
    }
}

void frmStation::setUpShortcuts() {
    // The shortcuts are kept in m_slotShortcuts so that showSlotControls() can switch them all off
    // when there is one slot.
    const auto shortcut = [this](QKeySequence keys, std::function<void()> f) {
        auto* s = new QShortcut(keys, this);
        connect(s, &QShortcut::activated, this, std::move(f));
        m_slotShortcuts.push_back(s);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { chooseSlot(std::nullopt); });
    for (int n = 1; n <= SlotScheduler::kMaxSlots; ++n) {
        // The digit keys follow one another from Qt::Key_0, so slot 3 is on Ctrl+3. This works for
        // up to nine slots. A key exists for slots not in use as well, hence the validSlot() test.
        shortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + n)), [this, n] {
            if (m_slots->validSlot(n)) chooseSlot(n);
        });
    }
    shortcut(QKeySequence(Qt::ALT | Qt::Key_R), [this] {
        // Repeats the slot chosen or, with none chosen, the one failed slot. Afterwards the
        // chooser goes back to the next free slot, so that the following scan is not tied to this
        // one.
        const std::optional<int> slot = actedOnSlot();
        if (!slot || !m_slots->sequence(*slot).failed()) return;
        m_slots->repeat(*slot);
        chooseSlot(std::nullopt);
    });
    // A slot that is running has to be chosen before this key skips it: with none chosen,
    // actedOnSlot() offers just a lone failed slot.
    shortcut(QKeySequence(Qt::ALT | Qt::Key_K), [this] {
        const std::optional<int> slot = actedOnSlot();
        if (!slot || !m_slots->sequence(*slot).active()) return;
        m_slots->skip(*slot, text(kStationStopped));
        chooseSlot(std::nullopt);
    });
}

// Works without settings too: no group ticked, write ticked, no report folder, the smallest slot
// count and ports counted up from the main window's.
void frmStation::loadSettings() {
    QSettings* s = m_host.settings;
    const QString key = kKey;
    const QStringList groups = s ? s->value(key + "Groups").toStringList() : QStringList();
    for (auto& [code, box] : m_groups) {
        // Signals are held back, because toggled would call saveSequence() and write fields not
        // loaded yet over their stored values.
        const QSignalBlocker quiet(box);
        box->setChecked(groups.contains(q(code)));
    }
    {
        const QSignalBlocker quiet(m_write);
        m_write->setChecked(s ? s->value(key + "Write", true).toBool() : true);
    }
    m_folder->setText(s ? s->value(key + "ReportFolder").toString() : QString());

    // The slot count, read as the nearest that can be: not a number is one slot.
    int count = SlotScheduler::kMinSlots;
    if (s) {
        bool ok = false;
        const double wanted = s->value(key + "Slots").toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(wanted)) {
            count = static_cast<int>(std::clamp<double>(std::round(wanted), SlotScheduler::kMinSlots,
                                                        SlotScheduler::kMaxSlots));
        }
    }
    {
        const QSignalBlocker quiet(m_slotCount);
        m_slotCount->setValue(count);
    }
    // Slot 1 is on the main window's port unless set, the others on the numbers after it.
    const int first = comNumber(m_host.mainPort).value_or(kFirstPort);
    for (int i = 0; i < SlotScheduler::kMaxSlots; ++i) {
        const QString stored = s ? s->value(key + QStringLiteral("Port%1").arg(i + 1)).toString() : QString();
        // With the main window on COM4 and nothing stored, slot 3 (i = 2) gets COM6. Numbers past
        // the last port are held at it, so several slots may end up on COM255; sharedPort() then
        // stops the scan. A main port that is not a COM number counts as COM1.
        const int port = comNumber(stored).value_or(std::min(first + i, kLastPort));
        QSpinBox* box = m_ports[static_cast<std::size_t>(i)];
        const QSignalBlocker quiet(box);
        box->setValue(port);
    }
}

void frmStation::saveSequence() const {
    QSettings* s = m_host.settings;
    if (s == nullptr) return;
    const QString key = kKey;
    s->setValue(key + "Groups", chosenGroups());
    s->setValue(key + "Write", m_write->isChecked());
    s->setValue(key + "ReportFolder", m_folder->text());
    // Written out now and not when QSettings next gets to it, so the choice is kept even if the
    // program ends abruptly.
    s->sync();
}

void frmStation::saveSlots() const {
    QSettings* s = m_host.settings;
    if (s == nullptr) return;
    const QString key = kKey;
    s->setValue(key + "Slots", m_slotCount->value());
    // Ports of slots not in use are saved as well, in the "COMn" form that comNumber() reads back.
    for (int i = 0; i < SlotScheduler::kMaxSlots; ++i) {
        s->setValue(key + QStringLiteral("Port%1").arg(i + 1),
                    QStringLiteral("COM%1").arg(m_ports[static_cast<std::size_t>(i)]->value()));
    }
    s->sync();
}

// Each slot's counters under keys of its own; Passed, Failed and TotalMs
// hold the slots' total (with one slot, its own).
void frmStation::saveCounters() const {
    QSettings* s = m_host.settings;
    if (s == nullptr || !m_slots) return;
    const QString key = kKey;
    const auto put = [&](const QString& prefix, const ShiftCounters& c) {
        s->setValue(prefix + "Passed", c.passed);
        s->setValue(prefix + "Failed", c.failed);
        s->setValue(prefix + "TotalMs", c.totalMs);
    };
    // Slots above the present count keep the keys they have, and loadSlotCounters() picks them up
    // when the count is raised again.
    for (int slot = 1; slot <= m_slots->slotCount(); ++slot) {
        put(key + QStringLiteral("Slot%1").arg(slot), m_slots->counters(slot));
    }
    put(key, m_slots->totalCounters());
    s->sync();
}

int frmStation::slotCountWanted() const {
    // Without links of their own there is the main window's cable alone.
    if (!m_host.ownLink) return SlotScheduler::kMinSlots;
    return m_slotCount->value();
}

// The slots' links and what each asks of this window, for `count` slots.
std::vector<SlotHost> frmStation::makeSlots(int count) {
    // Fills m_slotList and returns the hosts in the same slot order. The callbacks carry the
    // slot's number and look the Slot up when they are called, so the list must be complete before
    // StationSlots starts anything.
    const bool many = count > 1;
    std::vector<SlotHost> hosts;
    for (int n = 1; n <= count; ++n) {
        auto slot = std::make_unique<Slot>();
        slot->number = n;
        // A single slot works over the main window's port and link, whatever its own port field
        // holds. Several slots each take a link from ownLink, which is set whenever the count can
        // exceed the minimum (slotCountWanted()).
        if (many) {
            slot->port = QStringLiteral("COM%1").arg(m_ports[static_cast<std::size_t>(n - 1)]->value());
            slot->link = m_host.ownLink(slot->port);
        } else {
            slot->port = m_host.mainPort;
            slot->link = m_host.mainLink;
        }
        // The host callbacks are held by m_slots and may use `this`. What is handed on to a link
        // can be called after the window has gone, so it carries a QPointer, which reads null by
        // then.
        QPointer<frmStation> self(this);
        SlotHost h;
        h.port = slot->port;
        h.startRead = [this, self, n] {
            slotAt(n).link.read([self, n](bool ok, const QString& serial, const QString& machineId,
                                          const QString& reason) {
                if (!self) return;
                self->post([self, n, ok, serial, machineId, reason] {
                    self->m_slots->readFinished(n, ok, serial, machineId, reason);
                });
            });
        };
        h.startAutoTune = [this, n] { startAutoTune(n); };
        h.startWrite = [this, n] { startWrite(n); };
        h.startReport = [this, n](const QString&) { startReport(n); };
        h.stopStep = [this, n](StationStep step) { stopStep(n, step); };
        hosts.push_back(std::move(h));
        m_slotList.push_back(std::move(slot));
    }
    return hosts;
}

void frmStation::setUpSlots() {
    // Raised before anything is taken down, so that calls already queued for the old slots no
    // longer match and do nothing.
    ++m_generation;
    m_slots.reset();
    // Slot does not own its card, so the card is deleted here. That takes it out of the grid and
    // deletes its list, labels and buttons with it; the pointers in Slot are gone one line later
    // with the list.
    for (auto& slot : m_slotList) delete slot->card;
    m_slotList.clear();
    const int count = slotCountWanted();
    const bool many = count > 1;
    m_slots = std::make_unique<StationSlots>(
        makeSlots(count),
        StationSlotsHost{[this](int slot, const StationRun& run) { storeRun(slot, run); },
                         [] { return QDateTime::currentDateTimeUtc(); },
                         [this](const QString& scanned, const QString& read) {
                             // An empty serial is shown as "" so that the message has no hole in
                             // it. Both texts go in through one arg() call, so a "%2" inside the
                             // first is not taken for a place to fill.
                             return text(kStationSerialMismatch)
                                 .arg(scanned, read.isEmpty() ? QStringLiteral("\"\"") : read);
                         },
                         [this](int) { changed(); }});

    // Up to three cards in a row, four as two by two, more in two rows of four.
    const int columns = count <= 3 ? count : (count == 4 ? 2 : 4);
    // Five slots use four columns: slot 5 (i = 4) opens the second row at column 0. With four
    // slots there are two columns, and slot 3 opens the second row.
    for (auto& slot : m_slotList) {
        const int i = slot->number - 1;
        slot->card = buildCard(*slot, many);
        m_cardGrid->addWidget(slot->card, i / columns, i % columns);
    }

    // Comes after the cards: should a change be announced from here on, refresh() writes into
    // widgets that already exist.
    loadSlotCounters(count);
    showSlotControls(count, columns);
}

void frmStation::loadSlotCounters(int count) {
    QSettings* s = m_host.settings;
    const QString key = kKey;
    for (int n = 1; n <= count; ++n) {
        // Settings from before the slots had their own keys: the total is slot 1's.
        const QString own = key + QStringLiteral("Slot%1").arg(n);
        // When the settings hold Station/Passed = 12 but no Station/Slot1Passed, slot 1 starts at
        // 12. Once saveCounters() has written slot 1's own keys, those are read instead. Other
        // slots without keys start at 0.
        const QString prefix = s && !s->contains(own + "Passed") && n == 1 ? key : own;
        ShiftCounters counters;
        if (s) {
            // Text that is no number reads as 0, and a negative value is raised to 0, so a damaged
            // entry cannot make the counts go below nought.
            counters.passed = std::max(0, s->value(prefix + "Passed", 0).toInt());
            counters.failed = std::max(0, s->value(prefix + "Failed", 0).toInt());
            counters.totalMs = std::max<qint64>(0, s->value(prefix + "TotalMs", 0).toLongLong());
        }
        m_slots->setCounters(n, counters);
    }
}

// The chooser, the instrument line, the ports and the slot keys for `count`
// slots, and a window wide enough for their cards.
void frmStation::showSlotControls(int count, int columns) {
    const bool many = count > 1;
    {
        const QSignalBlocker quiet(m_slotChoice);
        m_slotChoice->clear();
        // The next free slot is entry 0, so entry n is slot n; chosenSlot() and chooseSlot() use
        // the index as the slot number without converting it.
        m_slotChoice->addItem(text(kStationNextFreeSlot));
        for (int n = 1; n <= count; ++n) m_slotChoice->addItem(text(kStationSlotName).arg(n));
    }
    m_slotChoice->setVisible(many);
    m_scanLabel->setVisible(many);
    m_instrument->setVisible(many);
    m_scanLine.clear();
    // Shown with one slot as well when slots can have links of their own, since this is where the
    // count is raised. The port fields appear with several slots, because a single one uses the
    // main window's port.
    m_slotsBox->setVisible(static_cast<bool>(m_host.ownLink));
    for (int i = 0; i < SlotScheduler::kMaxSlots; ++i) {
        const bool shown = many && i < count;
        m_portLabels[static_cast<std::size_t>(i)]->setVisible(shown);
        m_ports[static_cast<std::size_t>(i)]->setVisible(shown);
    }
    // With one slot its buttons keep the Alt keys in their captions. The same key on a shortcut
    // too would be ambiguous, and Qt would then trigger neither outright.
    for (QShortcut* s : m_slotShortcuts) s->setEnabled(many);
    // Grows the window where needed and leaves a larger one as it is. Two slots ask for 640 by
    // 720; five stand in four columns and two rows and ask for 1280 by 900.
    if (many) resize(std::max(width(), 320 * columns), std::max(height(), count > columns ? 900 : 720));
}

// The codes come in the order of MeasurableGroups(), not in the order they were ticked. The
// auto-tune is started with this list.
QStringList frmStation::chosenGroups() const {
    QStringList groups;
    for (const ParameterGroup* g : MeasurableGroups()) {
        if (m_groups.at(std::string(g->code))->isChecked()) groups << q(g->code);
    }
    return groups;
}

StationPlan frmStation::plan() const {
    // A step is planned when it has something to work with: a ticked group, the write box, a
    // folder. The values are given by position, so their order must follow StationPlan's fields:
    // autoTune, write, report.
    return {!chosenGroups().isEmpty(), m_write->isChecked(), !m_folder->text().isEmpty()};
}

std::optional<int> frmStation::chosenSlot() const {
    const int index = m_slotChoice->currentIndex();
    // Index 0 is "next free" and -1 an empty chooser; both mean that no slot was chosen.
    if (!several() || index < 1) return std::nullopt;
    return index;
}

void frmStation::chooseSlot(std::optional<int> slot) {
    // nullopt, or a number that is no slot at present, puts the chooser back on the next free
    // slot.
    m_slotChoice->setCurrentIndex(slot && m_slots->validSlot(*slot) ? *slot : 0);
}

std::optional<int> frmStation::actedOnSlot() const {
    // A slot chosen by the operator wins, failed or not, and the callers test its state
    // themselves. Otherwise a single failed slot is meant; with slots 2 and 5 both failed the
    // answer is nullopt and the key does nothing.
    if (const auto chosen = chosenSlot()) return chosen;
    std::optional<int> failed;
    for (int slot = 1; slot <= m_slots->slotCount(); ++slot) {
        if (!m_slots->sequence(slot).failed()) continue;
        if (failed) return std::nullopt;  // more than one: the operator chooses
        failed = slot;
    }
    return failed;
}

std::optional<std::pair<int, int>> frmStation::sharedPort() const {
    // Compares each pair once and stops at the first match: COM3, COM4, COM3 gives slots 1 and 3.
    for (std::size_t a = 0; a < m_slotList.size(); ++a) {
        for (std::size_t b = a + 1; b < m_slotList.size(); ++b) {
            if (m_slotList[a]->port.compare(m_slotList[b]->port, Qt::CaseInsensitive) == 0)
                return std::pair{m_slotList[a]->number, m_slotList[b]->number};
        }
    }
    return std::nullopt;
}

void frmStation::startRadio() {
    if (m_closing) return;
    const QString serial = m_serial->text().trimmed();
    if (!several()) {
        if (sequence().active()) return;
        if (serial.isEmpty()) {
            // Put on the label and not into m_status, so the hint disappears with the next
            // refresh().
            m_statusLine->setText(text(kStationNoSerial));
            m_serial->setFocus();
            return;
        }
        m_status.clear();
        // storeRun() adds these targets to the radio's record. Emptied here, they cannot carry
        // over from the radio before when this one ends without an auto-tune.
        slotAt(1).runTargets = {};
        m_slots->setPlan(plan());
        m_slots->start(serial, 1);
        return;
    }
    // Several slots: a refused scan starts nothing and leaves the serial in
    // the field, so that Return tries it again.
    const auto refuse = [this](const QString& why) {
        m_scanLine = why;
        refresh();
        m_serial->setFocus();
    };
    if (serial.isEmpty()) return refuse(text(kStationNoSerial));
    // All slots' ports are compared, not just that of the slot about to start, so a shared port is
    // refused even while the slots sharing it are idle.
    if (const auto shared = sharedPort()) {
        return refuse(text(kStationPortShared).arg(shared->first).arg(shared->second).arg(slotAt(shared->first).port));
    }
    const std::optional<int> chosen = chosenSlot();
    // A busy slot that was chosen by hand refuses the scan; the radio is not quietly moved to
    // another slot.
    if (chosen && m_slots->sequence(*chosen).active()) return refuse(text(kStationSlotBusy).arg(*chosen));
    const std::optional<int> slot = m_slots->slotForScan(chosen);
    if (!slot) return refuse(text(kStationAllSlotsBusy));
    slotAt(*slot).runTargets = {};
    m_slots->setPlan(plan());
    if (!m_slots->start(serial, *slot)) return refuse(text(kStationAllSlotsBusy));
    // The radio has started from here on. The field is emptied, the chooser returns to the next
    // free slot and the focus stays, so the next radio can be scanned at once.
    m_scanLine = text(kStationScanStarted).arg(serial).arg(*slot);
    m_serial->clear();
    chooseSlot(std::nullopt);
    refresh();
    m_serial->setFocus();
}

void frmStation::startAutoTune(int n) {
    Slot& slot = slotAt(n);
    // The runner of the radio before goes first, and with it its connection to the instrument,
    // before a new one is set up.
    slot.runner.reset();
    AutoTuneHost host = slot.link.autoTune();
    // The note from the latest auto-tune that brought one is handed to the next, whichever slot it
    // runs on.
    host.calibrationNote = m_calibrationNote;
    slot.runner = std::make_unique<AutoTuneRunner>(std::move(host));
    QString why;
    const bool started = slot.runner->start(chosenGroups(), [this, n](const AutoTuneRunner::End& end) {
        // Kept at once, before the end of the step is posted, because that end can finish the run,
        // and storeRun() then reads runTargets.
        if (end.record) {
            slotAt(n).runTargets = end.record->targets;
            if (!end.record->calibrationNote.isEmpty()) m_calibrationNote = end.record->calibrationNote;
        }
        // Posted, because the runner is still inside its own call at this point and the posted
        // part may destroy it.
        post([this, n, end] {
            // With several slots the instrument's connection goes with the
            // auto-tune, before the next slot is given the instrument: an
            // instrument may serve only one client at a time.
            if (m_slots->slotCount() > 1) slotAt(n).runner.reset();
            // The shared instrument's fault fails every slot that needs it;
            // the radio's own fails its slot alone.
            if (end.instrumentFailed) {
                m_slots->instrumentFailed(end.reason);
            } else {
                m_slots->stepFinished(n, end.passed, end.reason);
            }
        });
    }, why);
    // A refused start is reported as a failed step. It is posted because m_slots is itself still
    // in the call that started the step.
    if (!started) post([this, n, why] { m_slots->stepFinished(n, false, why); });
}

void frmStation::startWrite(int n) {
    QPointer<frmStation> self(this);
    const bool started = slotAt(n).link.write([self, n](WriteEnd how, const QString& detail) {
        if (!self) return;
        self->post([self, n, how, detail] {
            StationSlots& all = *self->m_slots;
            // Verified alone passes the step. A write that was stopped fails it as well, with the
            // link's own words or, when there are none, the text saying that the write was not
            // checked.
            switch (how) {
                case WriteEnd::Verified:
                    all.stepFinished(n, true, {});
                    break;
                case WriteEnd::NotVerified:
                    all.stepFinished(n, false, self->text(kStationNotVerified).arg(detail));
                    break;
                case WriteEnd::Stopped:
                    all.stepFinished(n, false, detail.isEmpty() ? self->text(kStationWriteUnchecked) : detail);
                    break;
            }
        });
    });
    // The link refuses a write with false and no reason of its own, so it is shown as busy.
    if (!started) post([this, n] { m_slots->stepFinished(n, false, text(kLinkBusy)); });
}

void frmStation::startReport(int n) {
    post([this, n] {
        // Skipped meanwhile (the window closing): no report for it.
        const StationSequence& sequence = m_slots->sequence(n);
        if (!sequence.running() || sequence.current() != StationStep::Report) return;
        QString path, error;
        // `path` and `error` are filled in by the link. The path is shown on failure too, so that
        // the operator can see which file could not be written.
        const bool ok = slotAt(n).link.writeReport(m_folder->text(), path, error);
        const QString shown = QDir::toNativeSeparators(path);
        if (ok) {
            const QString saved = text(kStationReportSaved).arg(shown);
            m_status = several() ? text(kStationSlotStatus).arg(n).arg(saved) : saved;
        }
        m_slots->stepFinished(n, ok, ok ? QString() : text(kStationReportFailed).arg(shown, error));
    });
}

void frmStation::stopStep(int n, StationStep step) {
    Slot& slot = slotAt(n);
    switch (step) {
        case StationStep::Read:
            // A link may leave stopRead or stopWrite empty, and an empty one must not be called;
            // the request to stop is then passed over.
            if (slot.link.stopRead) slot.link.stopRead();
            break;
        case StationStep::AutoTune:
            if (slot.runner) slot.runner->stop();
            break;
        case StationStep::Write:
            if (slot.link.stopWrite) slot.link.stopWrite();
            break;
        // Nothing to stop midway: the report is made within one posted call, which first checks
        // that it is still wanted.
        case StationStep::Report:
            break;
    }
}

void frmStation::storeRun(int n, const StationRun& run) {
    // Saved before the record is stored, so that a failure of the record store does not keep the
    // counters from being written.
    saveCounters();
    StationRun stored = run;
    // StationSlots does not know the targets, so they are added to a copy of its run here.
    stored.targets = slotAt(n).runTargets;
    // Without a storeRun callback the run counts as stored. An error is shown in the status line
    // and leaves the radio's result as it was.
    const QString error = m_host.storeRun ? m_host.storeRun(stored) : QString();
    if (error.isEmpty()) {
        if (!several()) m_status.clear();
        return;
    }
    const QString failed = text(kRecordsFailed).arg(error);
    m_status = several() ? text(kStationSlotStatus).arg(n).arg(failed) : failed;
}

void frmStation::chooseFolder() {
    const QString initial = m_folder->text().isEmpty() ? QDir::homePath() : m_folder->text();
    const auto folder = m_host.dialogs.chooseFolder(text(kStationFolderTitle), initial);
    // Cancelled: the folder chosen before stays.
    if (!folder) return;
    // Setting the text triggers no handler here, so saving and redrawing are called by hand below.
    m_folder->setText(QDir::cleanPath(*folder));
    saveSequence();
    refresh();
}

void frmStation::changed() {
    if (m_destroying) return;
    refresh();
    // Close waited for a write: the window goes once no write is under way.
    if (m_closing && !m_slots->writing()) {
        // changed() is called from inside m_slots, so the close is left to the event loop. The
        // conditions are asked again there, because the window may have closed or the slots may
        // have been made anew in between.
        QTimer::singleShot(0, this, [this] {
            if (m_closing && m_slots && !m_slots->writing()) reject();
        });
    }
}

void frmStation::refresh() {
    if (!m_slots || m_destroying) return;
    // Taken once and given to every card, so that all of them show the same plan. The cards hold
    // no state of their own: a caller changes the sequences, the fields, m_status or m_scanLine
    // first and calls refresh() afterwards.
    const StationPlan shownPlan = plan();
    for (const auto& slot : m_slotList) refreshCard(*slot, shownPlan);
    refreshControls();
    refreshCounters();
    refreshInstrument();
    refreshSerialField();
}

namespace {

// How a step's row looks in one state: its word, its icon, its colour.
struct StepLook {
    const TextPair* word = &kStepWaiting;
    QStyle::StandardPixmap icon = QStyle::SP_CustomBase;  // none
    // Left invalid, it lets the row keep the list's own text colour.
    QColor colour;
    bool bold = false;
};

StepLook stepLook(StepState state) {
    StepLook look;
    switch (state) {
        // The defaults of StepLook are already the look of a waiting step.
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

StepState frmStation::shownState(const StationSequence& sequence, StationStep step,
                                 const StationPlan& shownPlan) const {
    // Before a radio, the steps as the sequence is set up now.
    if (sequence.active() || sequence.lastRun()) return sequence.state(step);
    // Reading is part of every plan and the other three follow the boxes, so with no group ticked
    // the auto-tune row reads as skipped before a radio arrives. After a radio its own states stay
    // on show, whatever is ticked then, until the next one starts.
    const bool in = step == StationStep::Read || (step == StationStep::AutoTune && shownPlan.autoTune) ||
                    (step == StationStep::Write && shownPlan.write) ||
                    (step == StationStep::Report && shownPlan.report);
    return in ? StepState::Waiting : StepState::Skipped;
}

void frmStation::refreshCard(const Slot& slot, const StationPlan& shownPlan) {
    const std::uint8_t lang = m_host.languageId;
    const StationSequence& sequence = m_slots->sequence(slot.number);
    for (std::size_t i = 0; i < kStationSteps; ++i) {
        // The row number is cast to the step, so StationStep must count from 0 in the same order
        // as kStationStepNames.
        const StepState state = shownState(sequence, static_cast<StationStep>(i), shownPlan);
        const StepLook look = stepLook(state);
        QListWidgetItem* item = slot.steps->item(static_cast<int>(i));
        item->setText(q(Pick(kStationStepNames[i], lang)) + QStringLiteral(": ") + q(Pick(*look.word, lang)));
        item->setIcon(look.icon == QStyle::SP_CustomBase ? QIcon() : style()->standardIcon(look.icon));
        item->setForeground(look.colour.isValid() ? QBrush(look.colour) : QBrush());
        // Begun from the list's font every time, so that bold from an earlier state does not stay
        // on the row.
        QFont f = slot.steps->font();
        f.setBold(look.bold);
        item->setFont(f);
        // The state as a number, for reading a row without depending on the language of its text.
        item->setData(Qt::UserRole, static_cast<int>(state));
    }

    const QString serial = sequence.serial();
    QString line;
    // The narrower cases are asked first, since a radio that waits for the instrument is under way
    // too and would otherwise be shown as working. The last run counts once nothing is active.
    if (sequence.failed()) {
        // A failed sequence still stands at the step that failed, so current() holds a value here.
        const auto index = static_cast<std::size_t>(*sequence.current());
        line = text(kStationStepFailedText).arg(serial, q(Pick(kStationStepNames[index], lang)), sequence.reason());
    } else if (const auto holder = m_slots->waitsForInstrumentOf(slot.number)) {
        line = text(kStationWaitsInstrument).arg(serial).arg(*holder);
    } else if (sequence.active()) {
        line = text(kStationWorking).arg(serial);
    } else if (const auto& run = sequence.lastRun()) {
        line = run->outcome == StationOutcome::Passed ? text(kStationPassedRadio).arg(run->serial)
                                                      : text(kStationSkippedRadio).arg(run->serial);
    } else {
        line = text(kStationReady);
    }
    slot.reason->setText(line);
    slot.reason->setStyleSheet(sequence.failed() ? QStringLiteral("QLabel { color: rgb(200, 0, 0); font-weight: bold; }")
                                                 : QString());
    if (slot.serial == nullptr) return;

    // The card of one of several slots: the serial, the result and its time, the counters.
    const bool shownRadio = sequence.active() || sequence.lastRun();
    slot.serial->setText(shownRadio ? text(kStationSlotSerial).arg(serial) : text(kStationSlotFree));
    QString result;
    if (const auto& run = sequence.lastRun(); run && !sequence.active()) {
        const QDateTime started = QDateTime::fromString(run->startedAt, Qt::ISODateWithMs);
        const QDateTime ended = QDateTime::fromString(run->endedAt, Qt::ISODateWithMs);
        // From 10:00:00.000 to 10:01:23.400 this shows 83.4. Should the clock have been set back
        // during the run, the time is shown as 0.0 and not as a negative number.
        const QString time = seconds(std::max<qint64>(0, started.msecsTo(ended)));
        switch (run->outcome) {
            case StationOutcome::Passed:
                result = text(kStationSlotPassed).arg(time);
                break;
            case StationOutcome::Failed:
                result = text(kStationSlotFailed).arg(time);
                break;
            case StationOutcome::Skipped:
                result = text(kStationSlotSkipped).arg(time);
                break;
        }
    }
    slot.result->setText(result);
    const ShiftCounters& c = m_slots->counters(slot.number);
    slot.counters->setText(text(kStationSlotCounters).arg(c.passed).arg(c.failed));
}

void frmStation::refreshControls() {
    bool anyActive = false;
    for (const auto& slot : m_slotList) {
        const StationSequence& sequence = m_slots->sequence(slot->number);
        anyActive = anyActive || sequence.active();
        slot->repeat->setEnabled(sequence.failed() && !m_closing);
        slot->skip->setEnabled(sequence.active() && !m_closing);
    }
    // A change to the count or a port calls setUpSlots(), which would throw a running radio's slot
    // away, so these boxes are locked while any slot is active. They are locked during closing as
    // well.
    const bool settable = !anyActive && !m_closing;
    m_sequenceBox->setEnabled(settable);
    m_slotsBox->setEnabled(settable);
    m_newShift->setEnabled(settable);
    // With several slots another radio can start while some are running, and startRadio() refuses
    // the scans it cannot place. With one slot Start waits until that slot is idle.
    m_start->setEnabled(several() ? !m_closing : settable);
    m_slotChoice->setEnabled(!m_closing);
    // Within the sequence box, so it stays disabled while the box is, whatever is set here.
    m_folderClear->setEnabled(!m_folder->text().isEmpty());
    m_close->setEnabled(!m_closing);
}

void frmStation::refreshCounters() {
    const ShiftCounters c = m_slots->totalCounters();
    m_passed->setText(text(kStationPassed).arg(c.passed));
    m_failed->setText(text(kStationFailed).arg(c.failed));
    const auto average = c.averageMs();
    m_average->setText(average ? text(kStationAverage).arg(seconds(*average)) : text(kStationAverageNone));
    // While the window waits to close, the slots whose write holds it up are named in place of
    // m_status, which is left unchanged.
    if (m_closing) {
        std::vector<int> writing;
        for (int slot = 1; slot <= m_slots->slotCount(); ++slot) {
            const StationSequence& s = m_slots->sequence(slot);
            if (s.running() && s.current() == StationStep::Write) writing.push_back(slot);
        }
        m_statusLine->setText(text(kStationClosingWaits).arg(slotList(writing)));
    } else {
        m_statusLine->setText(m_status);
    }
}

QString frmStation::slotList(const std::vector<int>& numbers) const {
    QStringList names;
    for (int slot : numbers) names << text(kStationSlotInList).arg(slot);
    return names.join(text(kStationSlotListSeparator));
}

void frmStation::refreshInstrument() {
    if (!several()) return;
    const std::optional<int> holder = m_slots->instrumentHolder();
    QString line = holder ? text(kStationInstrumentHeld).arg(*holder) : text(kStationInstrumentFree);
    const std::vector<int> waiting = m_slots->instrumentLine();
    if (!waiting.empty()) line += text(kStationInstrumentWaiting).arg(slotList(waiting));
    m_instrument->setText(line);
}

void frmStation::refreshSerialField() {
    if (several()) {
        // The field takes the next scan while slots run; it says when none is free.
        m_serial->setEnabled(!m_closing);
        // Asks whether a scan without a chosen slot would find one. The field itself stays open
        // when none is free, so a serial can wait there and be tried again with Return.
        m_serial->setPlaceholderText(m_slots->slotForScan() ? text(kStationSerialHint) : text(kStationAllSlotsBusy));
        m_scanLabel->setText(m_scanLine);
        return;
    }
    // Ready for the next scan: the field cleared and focused.
    const bool active = sequence().active();
    const bool wasEnabled = m_serial->isEnabled();
    m_serial->setEnabled(!active && !m_closing);
    // Done just at the change from disabled to enabled. refresh() also runs when a box is ticked,
    // and clearing each time would wipe a serial that is half typed. The field is enabled first
    // because a disabled widget does not take the focus.
    if (!active && !m_closing && wasEnabled != m_serial->isEnabled()) {
        m_serial->clear();
        m_serial->setFocus();
    }
}

// The Close button comes here and, by way of QDialog, so does Escape. With a write under way the
// first call stops the slots and leaves the window open; when the write has ended, changed() calls
// this again, and m_closing keeps the slots from being stopped a second time.
void frmStation::reject() {
    if (m_destroying || !m_slots) return QDialog::reject();
    // Closing stops every slot; a write under way is left to end (a radio
    // is never left half-written) and the window waits for it.
    if (!m_closing) {
        m_closing = true;
        m_slots->stopAll(text(kStationClosed));
    }
    if (m_slots->writing()) {
        refresh();
        return;
    }
    // Reset before refresh(), so that the controls are usable when the window is shown again. The
    // runners go too, so that a hidden window does not hold on to the instrument.
    m_closing = false;
    for (auto& slot : m_slotList) slot->runner.reset();
    refresh();
    QDialog::reject();
}

void frmStation::showEvent(QShowEvent* event) {
    // Shown again after it was closed: the stopped slots are made anew.
    if (m_slots && m_slots->closing()) {
        setUpSlots();
        refresh();
    }
    QDialog::showEvent(event);
}

}  // namespace corvane
