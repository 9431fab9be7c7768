#include "portdlg/frm_com_port.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "portdlg/mod_comm.h"
#include "text/texts.h"

namespace corvane {

namespace {

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString caption(std::string_view element, std::uint8_t languageId) {
    const TextPair* pair = FindPortDialogCaption(element);
    return pair ? fromUtf8(Pick(*pair, languageId)) : QString();
}

// A control's place given in twips, in pixels.
QRect twips(int x, int y, int width, int height) {
    constexpr int k = frmComPort::kTwipsPerPixel;
    return QRect(x / k, y / k, width / k, height / k);
}

QComboBox* editableList(const char* name, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(true);
    // Typing neither adds entries to the list nor completes to one: OK reads
    // exactly the text the technician typed.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    return combo;
}

// The open list shows an entry's listing where it has one; the entry's text,
// which the text box takes, stays the bare port name.
class ListingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString listing = index.data(frmComPort::kListingRole).toString();
        if (!listing.isEmpty()) option->text = listing;
    }
};

}  // namespace

frmComPort::frmComPort(MainState& state, PortListProvider ports, StatusSink status, QWidget* parent)
    : QDialog(parent),
      m_state(state),
      m_ports(std::move(ports)),
      m_status(std::move(status)),
      m_label1(new QLabel(this)),
      m_combo1(editableList("Combo1", this)),
      m_note(new QLabel(this)),
      m_label2(new QLabel(this)),
      m_combo2(editableList("Combo2", this)),
      m_cmdOK(new QPushButton(this)),
      m_cmdCancel(new QPushButton(this)) {
    setObjectName("frmComPort");
    // A fixed dialog frame: title and close box only. With an owner the dialog
    // opens centred on it and has no taskbar entry of its own.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kWidthTwips / kTwipsPerPixel, kHeightTwips / kTwipsPerPixel);

    m_label1->setObjectName("Label1");
    m_label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_label1->setGeometry(twips(480, 570, 1095, 255));
    m_combo1->setGeometry(twips(1800, 480, 1335, 360));
    m_label1->setBuddy(m_combo1);
    m_note->setObjectName("LabPortNote");
    m_note->setTextFormat(Qt::PlainText);
    m_note->setGeometry(twips(480, 870, 3465, 300));
    m_note->hide();

    // The baud rate list is kept (its position is a setting) but not shown:
    // the link always runs at its own fixed line settings.
    m_label2->setObjectName("Label2");
    m_label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_label2->setGeometry(twips(480, 960, 1095, 255));
    m_label2->hide();
    m_combo2->setGeometry(twips(1800, 840, 1335, 360));
    m_combo2->hide();

    m_cmdOK->setObjectName("cmdOK");
    m_cmdOK->setGeometry(twips(780, 1200, 1095, 375));
    m_cmdOK->setDefault(true);
    m_cmdCancel->setObjectName("cmdCancel");
    m_cmdCancel->setGeometry(twips(2340, 1200, 1095, 375));

    connect(m_cmdOK, &QPushButton::clicked, this, [this] { confirm(); });
    // Cancel, Escape and the close box all reject: nothing changes.
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { reject(); });

    load();
    connect(m_combo1, &QComboBox::editTextChanged, this, [this] { showPortNote(); });
    showPortNote();
}

void frmComPort::load() {
    const std::uint8_t languageId = m_state.settings.languageId;
    const std::uint8_t savedPort = m_state.settings.gbPort;

    setWindowTitle(caption(kPortDialogTitle, languageId));
    m_label1->setText(caption("Label1", languageId));
    m_label2->setText(caption("Label2", languageId));
    m_cmdOK->setText(caption("cmdOK", languageId));
    m_cmdCancel->setText(caption("cmdCancel", languageId));

    const std::vector<std::string> portList = m_ports ? m_ports() : std::vector<std::string>{};
    // An empty first entry means there is no port: both lists stay empty.
    if (portList.empty() || portList.front().empty()) return;

    for (const std::string& name : portList) m_combo1->addItem(fromUtf8(name));

    // The port in use, or else the first one; then the setting is 1 at once,
    // even if the dialog is cancelled.
    const std::string inUse = "COM" + std::to_string(savedPort);
    int selected = -1;
    for (std::size_t i = 0; i < portList.size(); ++i) {
        if (portList[i] == inUse) {
            selected = static_cast<int>(i);
            break;
        }
    }
    if (selected >= 0) {
        m_combo1->setCurrentIndex(selected);
    } else {
        m_combo1->setCurrentIndex(0);
        m_state.settings.gbPort = 1;
    }

    for (std::string_view rate : kBaudRates) m_combo2->addItem(fromUtf8(rate));
    // A position beyond the list selects nothing; OK then keeps the setting.
    m_combo2->setCurrentIndex(m_state.settings.gbBTL);
}

void frmComPort::confirm() {
    const std::optional<int> port =
        PortNumberOfName(m_combo1->currentText().trimmed().toStdString());
    if (!port) {
        markPortField();
        return;
    }
    m_state.settings.gbPort = static_cast<std::uint8_t>(*port);
    if (m_status) m_status(QStringLiteral("COM") + QString::number(m_state.settings.gbPort));
    const int baudPosition = m_combo2->currentIndex();
    if (baudPosition >= 0 && baudPosition <= 255) {
        m_state.settings.gbBTL = static_cast<std::uint8_t>(baudPosition);
    }
    m_state.flags.PortConfirmed = true;
    accept();
}

void frmComPort::setListings(const std::map<std::string, std::string>& listings) {
    int widest = 0;
    const QFontMetrics metrics(m_combo1->view()->font());
    for (int i = 0; i < m_combo1->count(); ++i) {
        const auto it = listings.find(m_combo1->itemText(i).toStdString());
        if (it == listings.end()) continue;
        const QString listing = fromUtf8(it->second);
        m_combo1->setItemData(i, listing, kListingRole);
        m_combo1->setItemData(i, listing, Qt::ToolTipRole);
        widest = std::max(widest, metrics.horizontalAdvance(listing));
    }
    m_combo1->setItemDelegate(new ListingDelegate(m_combo1));
    // The open list is a window of its own: wide enough for the longest listing.
    m_combo1->view()->setMinimumWidth(widest + 32);
    auto showCurrent = [this] { m_combo1->setToolTip(m_combo1->currentData(Qt::ToolTipRole).toString()); };
    connect(m_combo1, &QComboBox::currentIndexChanged, this, showCurrent);
    showCurrent();
}

void frmComPort::showPortNote() {
    const std::optional<int> port =
        PortNumberOfName(m_combo1->currentText().trimmed().toStdString());
    QString note;
    if (port) {
        const QString name = QStringLiteral("COM") + QString::number(*port);
        if (m_combo1->findText(name, Qt::MatchFixedString) < 0) {
            note = fromUtf8(Pick(kPortNoDeviceNow, m_state.settings.languageId)).arg(name);
        }
    }
    const QString shown = m_note->fontMetrics().elidedText(note, Qt::ElideRight, m_note->width());
    m_note->setText(shown);
    m_note->setToolTip(shown == note ? QString() : note);
    m_note->setVisible(!note.isEmpty());
    // A screen reader says it with the box.
    m_combo1->setAccessibleDescription(note);
}

// The text names no port: keep everything as it was and hand the field back
// with its text selected, ready to be typed over.
void frmComPort::markPortField() {
    QApplication::beep();
    m_combo1->setFocus(Qt::OtherFocusReason);
    m_combo1->lineEdit()->selectAll();
}

}  // namespace corvane
