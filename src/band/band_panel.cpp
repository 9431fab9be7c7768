#include "band/band_panel.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableWidget>
#include <optional>

#include "band/band_limits.h"
#include "model/named_values.h"
#include "platform/dialogs.h"
#include "model/tuning_document.h"
#include "state/main_state.h"
#include "text/texts.h"

namespace corvane {

namespace {

// The panel's sizes are given in twips, 15 to a pixel.
constexpr int TwipsToPixels(int twips) { return (twips + 7) / 15; }

constexpr int kGridRows = 2;
constexpr int kGridColumns = 3;
constexpr int kColumnTwips = 1600;
constexpr int kRowTwips = 400;
// The cell editor sits this far inside the cell, at the top and at the bottom.
constexpr int kEditorInsetTwips = 30;
const QColor kHeaderTextColour(19, 58, 149);

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The knob list's entry that shows the image's knob type (1 for the first
// entry); the first for a type the list does not hold.
int KnobEntry(const TuningImage& image) {
    const int knob = image.byte(kKnobTypeOffset);
    const int entries = static_cast<int>(ListEntries("Combo3").size());
    return knob >= 1 && knob <= entries ? knob - 1 : 0;
}

bool IsLimitCell(int row, int column) { return row == 1 && (column == 1 || column == 2); }

// The character a key press types, as the text boxes judge it: 13 Enter, 27
// Esc, 8 Backspace, a control code for Ctrl with a letter, 0 for another
// Ctrl or Alt combination, otherwise the typed character. -1 for a key that
// types nothing (arrows, Home, End, Delete, Tab, function keys, modifiers):
// the boxes leave those to the line edit or to focus navigation.
int TypedChar(const QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Escape:
            return 27;
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Delete:
            return -1;
        default:
            break;
    }
    const QString text = event->text();
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)) {
        if ((event->modifiers() & Qt::ControlModifier) && event->key() >= Qt::Key_A &&
            event->key() <= Qt::Key_Z) {
            return event->key() - Qt::Key_A + 1;
        }
        return text.isEmpty() ? -1 : 0;
    }
    if (text.isEmpty()) return -1;
    return text.at(0).unicode();
}

}  // namespace

namespace band_detail {

// GridFreqSet: reports key presses, focus gains and left mouse-ups to the panel.
class FreqGrid : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    std::function<bool(const QKeyEvent*)> onKeyPress;
    std::function<void()> onGotFocus;
    std::function<void()> onLeftMouseUp;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (onKeyPress && onKeyPress(event)) {
            event->accept();
            return;
        }
        QTableWidget::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override {
        QTableWidget::focusInEvent(event);
        if (onGotFocus) onGotFocus();
    }
    void mousePressEvent(QMouseEvent* event) override {
        // A click on a caption cell does nothing: the current cell stays, and
        // no cell editor opens when the button comes up.
        const QModelIndex index = indexAt(event->position().toPoint());
        m_pressOnCaption = index.isValid() && (index.row() == 0 || index.column() == 0);
        if (m_pressOnCaption) {
            event->accept();
            if (!hasFocus()) setFocus(Qt::MouseFocusReason);
            return;
        }
        QTableWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (m_pressOnCaption) {
            m_pressOnCaption = false;
            event->accept();
            return;
        }
        QTableWidget::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && onLeftMouseUp) onLeftMouseUp();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // A drag that started on a caption selects nothing either.
        if (m_pressOnCaption) {
            event->accept();
            return;
        }
        QTableWidget::mouseMoveEvent(event);
    }

private:
    bool m_pressOnCaption = false;
};

// TxtFreqSet: reports key presses and the loss of the focus to the panel.
class FreqEditor : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<bool(const QKeyEvent*)> onKeyPress;
    std::function<void(Qt::FocusReason)> onLostFocus;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (onKeyPress && onKeyPress(event)) {
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        if (onLostFocus) onLostFocus(event->reason());
    }
};

// Text2: four printable ASCII characters; Enter moves on as Tab does, and
// gaining the focus selects the whole text.
class ModelBox : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const int c = TypedChar(event);
        if (c == 13) {
            event->accept();
            focusNextPrevChild(true);
            return;
        }
        const bool passes = c == -1 || c == 8 ||
                            (c >= 32 && c <= 126 &&
                             (text().size() < static_cast<qsizetype>(kModelLength) ||
                              hasSelectedText()));
        if (passes) {
            QLineEdit::keyPressEvent(event);
        } else {
            event->accept();
        }
    }
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        selectAll();
    }
};

}  // namespace band_detail

using band_detail::FreqEditor;
using band_detail::FreqGrid;
using band_detail::ModelBox;

BandPanel::BandPanel(TuningDocument& document, StoredBand& band, const AppSettings& settings,
                     Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_document(document), m_band(band), m_settings(settings), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("PicCPU"));
    buildGrid();
    buildCellEditor();
    buildFields();
    buildIdentity();
    layOut();
    applyTexts(m_settings.languageId);
}

void BandPanel::buildGrid() {
    m_grid = new FreqGrid(kGridRows, kGridColumns, this);
    m_grid->setObjectName(QStringLiteral("GridFreqSet"));
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setMinimumSectionSize(1);
    m_grid->verticalHeader()->setMinimumSectionSize(1);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setTabKeyNavigation(false);  // Tab leaves the grid, as between other controls
    m_grid->setWordWrap(false);
    m_grid->onKeyPress = [this](const QKeyEvent* e) { return gridKeyPress(e); };
    m_grid->onGotFocus = [this] { gridGotFocus(); };
    m_grid->onLeftMouseUp = [this] { EditFreqSetCell(); };
    connect(m_grid, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { gridEnterCell(row, column); });
}

void BandPanel::buildCellEditor() {
    m_editor = new FreqEditor(this);
    m_editor->setObjectName(QStringLiteral("TxtFreqSet"));
    m_editor->hide();
    // Only typed keys reach it: no input method, no context menu paste.
    m_editor->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_editor->setContextMenuPolicy(Qt::NoContextMenu);
    m_editor->onKeyPress = [this](const QKeyEvent* e) { return editorKeyPress(e); };
    m_editor->onLostFocus = [this](Qt::FocusReason reason) { editorLostFocus(reason); };
}

void BandPanel::buildFields() {
    m_knobLabel = new QLabel(this);
    m_knobLabel->setObjectName(QStringLiteral("Label2"));
    m_knob = new QComboBox(this);  // a drop-down list: not editable
    m_knob->setObjectName(QStringLiteral("Combo3"));
    m_knob->setFixedWidth(TwipsToPixels(kColumnTwips));
    m_knobLabel->setBuddy(m_knob);

    m_modelLabel = new QLabel(this);
    m_modelLabel->setObjectName(QStringLiteral("Label3"));
    m_model = new ModelBox(this);
    m_model->setObjectName(QStringLiteral("Text2"));
    m_model->setMaxLength(static_cast<int>(kModelLength));
    m_model->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_model->setFixedWidth(TwipsToPixels(kColumnTwips));
    m_modelLabel->setBuddy(m_model);

    m_calibrationLabel = new QLabel(this);
    m_calibrationLabel->setObjectName(QStringLiteral("LabCPU"));
    m_calibrate = new QPushButton(this);
    m_calibrate->setObjectName(QStringLiteral("CmdCPU"));
    connect(m_calibrate, &QPushButton::clicked, this, [this] {
        if (m_calibrateHandler) m_calibrateHandler();
    });
}

// One row per identity text: its caption and its value, which the mouse may
// select but nothing edits.
void BandPanel::buildIdentity() {
    m_identity = new QGroupBox(this);
    m_identity->setObjectName(QStringLiteral("GrpIdentity"));
    auto* info = new QGridLayout(m_identity);
    for (std::size_t i = 0; i < kInfoFields.size(); ++i) {
        auto* caption = new QLabel(m_identity);
        caption->setObjectName(QStringLiteral("LabInfo_%1").arg(i));
        auto* value = new QLabel(m_identity);
        value->setObjectName(QStringLiteral("LabInfoValue_%1").arg(i));
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_infoCaptions[i] = caption;
        m_infoValues[i] = value;
        info->addWidget(caption, static_cast<int>(i), 0);
        info->addWidget(value, static_cast<int>(i), 1);
    }
    info->setColumnStretch(1, 1);
}

void BandPanel::layOut() {
    auto* layout = new QGridLayout(this);
    layout->addWidget(m_grid, 0, 0, 1, 2, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_knobLabel, 1, 0);
    layout->addWidget(m_knob, 1, 1, Qt::AlignLeft);
    layout->addWidget(m_modelLabel, 2, 0);
    layout->addWidget(m_model, 2, 1, Qt::AlignLeft);
    layout->addWidget(m_calibrationLabel, 3, 0);
    layout->addWidget(m_calibrate, 3, 1, Qt::AlignLeft);
    layout->addWidget(m_identity, 4, 0, 1, 3);
    layout->setRowStretch(5, 1);
    layout->setColumnStretch(2, 1);

    setTabOrder(m_grid, m_knob);
    setTabOrder(m_knob, m_model);
    setTabOrder(m_model, m_calibrate);
}

BandPanel::~BandPanel() {
    // The children outlive this object's members while QWidget deletes them;
    // focus changes during that must not call back into the panel.
    m_grid->onKeyPress = nullptr;
    m_grid->onGotFocus = nullptr;
    m_grid->onLeftMouseUp = nullptr;
    m_editor->onKeyPress = nullptr;
    m_editor->onLostFocus = nullptr;
}

void BandPanel::RefreshFreqSet() {
    const TuningImage& image = m_document.image();
    StoreImageBand(image, m_band);
    setCellText(1, 1, QString::fromStdString(m_band.StoredBandLow));
    setCellText(1, 2, QString::fromStdString(m_band.StoredBandHigh));

    m_knob->setCurrentIndex(m_knob->count() > 0 ? KnobEntry(image) : -1);

    QString model;
    for (std::size_t i = 0; i < kModelLength; ++i) {
        const std::uint8_t b = image.byte(kModelOffset + i);
        if (b == 0) {
            model.clear();
            break;
        }
        model += QChar::fromLatin1(static_cast<char>(b));
    }
    m_model->setText(model);

    for (std::size_t i = 0; i < kInfoFields.size(); ++i) {
        m_infoValues[i]->setText(
            QString::fromStdString(InfoFieldDisplayText(image, kInfoFields[i])).trimmed());
    }
}

namespace {

// The pairs of a limit cell that holds a number of 100 to 999.9 MHz with at
// most one decimal; nothing for anything else.
std::optional<BandPairs> EncodeCell(const QString& cell) {
    const std::optional<double> mhz = ParseBandLimit(cell.toStdString());
    if (!mhz || *mhz < kBandMinimumMhz) return std::nullopt;
    return EncodeBandLimit(*mhz);
}

}  // namespace

BandLowCopy CaptureBand(TuningDocument& document, StoredBand& band, const QString& lowText,
                        const QString& highText, int knob) {
    // A cell that does not hold a band limit the radio can take (empty before
    // the panel first showed an image, or a value below 100 or from 1000 MHz
    // that only a file can bring) leaves that limit's bytes as they were
    // rather than writing garbage into the image and the radio.
    const std::optional<BandPairs> low = EncodeCell(lowText);
    const std::optional<BandPairs> high = EncodeCell(highText);
    document.edit({"FreqSet", {}, -1}, [&](TuningImage& image) {
        if (low) {
            image.setByte(kBandLowHighPair, low->high);
            image.setByte(kBandLowHighPair + 1, low->low);
        }
        if (high) {
            image.setByte(kBandHighHighPair, high->high);
            image.setByte(kBandHighHighPair + 1, high->low);
        }
        image.setByte(kKnobTypeOffset, static_cast<std::uint8_t>(knob < 0 ? 1 : knob + 1));
        for (std::size_t i = 0; i < kModelLength; ++i) {
            image.setByte(kModelOffset + i, static_cast<std::uint8_t>(kModelText[i]));
        }
    });

    const TuningImage& image = document.image();
    band.StoredBandLow = low ? lowText.toStdString() : BandLimitText(image, BandEdge::Lower);
    band.StoredBandHigh = high ? highText.toStdString() : BandLimitText(image, BandEdge::Upper);
    return BandLowCopy{image.byte(kBandLowHighPair), image.byte(kBandLowLowPair)};
}

void StoreImageBand(const TuningImage& image, StoredBand& band) {
    band.StoredBandLow = BandLimitText(image, BandEdge::Lower);
    band.StoredBandHigh = BandLimitText(image, BandEdge::Upper);
}

BandLowCopy CaptureShownImage(TuningDocument& document, StoredBand& band) {
    const TuningImage& image = document.image();
    const QString low = QString::fromStdString(BandLimitText(image, BandEdge::Lower));
    const QString high = QString::fromStdString(BandLimitText(image, BandEdge::Upper));
    return CaptureBand(document, band, low, high, KnobEntry(image));
}

BandLowCopy BandPanel::CaptureFreqSet() {
    // Put back as the radio takes it; set only when it differs, as this runs
    // at the start of every link run.
    const QString modelText = FromUtf8(kModelText);
    if (m_model->text() != modelText) m_model->setText(modelText);
    return CaptureBand(m_document, m_band, cellText(1, 1), cellText(1, 2), m_knob->currentIndex());
}

bool BandPanel::CheckFreqSetBand() {
    const std::optional<double> low = ParseBandLimit(cellText(1, 1).toStdString());
    const std::optional<double> high = ParseBandLimit(cellText(1, 2).toStdString());
    // Limits carry one decimal at most: a billionth absorbs the binary rounding
    // of tenths, so a span of exactly 0 or 70 passes.
    constexpr double kSlack = 1e-9;
    if (low && high) {
        const double span = *high - *low;
        if (span >= -kSlack && span <= kBandMaximumSpanMhz + kSlack) return true;
    }
    setCellText(1, 1, QString::fromStdString(m_band.StoredBandLow));
    setCellText(1, 2, QString::fromStdString(m_band.StoredBandHigh));
    m_dialogs.message(Dialogs::Icon::Information, QStringLiteral("Corvane"),
                      FromUtf8(Pick(kBandCheckMessage, m_settings.languageId)));
    return false;
}

void BandPanel::EditFreqSetCell() {
    const int row = m_grid->currentRow();
    const int column = m_grid->currentColumn();
    if (row < 0 || column < 0) return;
    const QString remembered = cellText(row, column);
    m_freqSetRow = row;
    m_freqSetCol = column;
    if (column == 0 || column >= kGridColumns || row == 0) return;

    const QRect cell = m_grid->visualRect(m_grid->model()->index(row, column));
    const QPoint topLeft = m_grid->viewport()->mapTo(this, cell.topLeft());
    const int inset = TwipsToPixels(kEditorInsetTwips);
    m_editor->setGeometry(topLeft.x(), topLeft.y() + inset, cell.width(),
                          cell.height() - 2 * inset);
    m_editor->setText(remembered);
    m_editor->show();
    m_editor->raise();
    m_editor->selectAll();
    m_editor->setFocus(Qt::OtherFocusReason);
    m_cellOldText = remembered;
}

void BandPanel::ValidateFreqSet() {
    // A closed box holds nothing pending (after Esc its text is stale).
    if (m_editor->isHidden()) return;
    const QString text = m_editor->text();
    hideEditor();
    if (text == m_cellOldText) return;
    const QString result =
        text.isEmpty() ? m_cellOldText
                       : QString::fromStdString(
                             CommittedLimitText(text.toStdString(), m_freqSetRow == 1));
    setCellText(m_freqSetRow, m_freqSetCol, result);
}

bool BandPanel::freqSetEditorVisible() const { return !m_editor->isHidden(); }

void BandPanel::applyTexts(std::uint8_t languageId) {
    // Resetting the current cell below would retarget an open edit.
    ValidateFreqSet();

    m_grid->setRowCount(kGridRows);
    m_grid->setColumnCount(kGridColumns);
    for (int column = 0; column < kGridColumns; ++column) {
        m_grid->setColumnWidth(column, TwipsToPixels(kColumnTwips));
    }
    for (int row = 0; row < kGridRows; ++row) m_grid->setRowHeight(row, TwipsToPixels(kRowTwips));
    const int frame = 2 * m_grid->frameWidth();
    m_grid->setFixedSize(kGridColumns * TwipsToPixels(kColumnTwips) + frame,
                         kGridRows * TwipsToPixels(kRowTwips) + frame);

    const QBrush captionBackground = palette().brush(QPalette::Button);
    for (int row = 0; row < kGridRows; ++row) {
        for (int column = 0; column < kGridColumns; ++column) {
            QTableWidgetItem* item = m_grid->item(row, column);
            if (!item) {
                item = new QTableWidgetItem;
                m_grid->setItem(row, column, item);
            }
            item->setTextAlignment(Qt::AlignCenter);
            if (IsLimitCell(row, column)) {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                continue;
            }
            // Caption cells are fixed: never current, never selected, never edited.
            item->setFlags(Qt::NoItemFlags);
            item->setBackground(captionBackground);
            const TextPair* caption = FindGridHeaderText(row, column);
            item->setText(caption ? FromUtf8(Pick(*caption, languageId)) : QString());
            if (caption) item->setForeground(kHeaderTextColour);
        }
    }
    m_grid->setCurrentCell(1, 1);
    m_freqSetRow = 1;
    m_freqSetCol = 1;

    const auto caption = [languageId](std::string_view control) {
        const TextPair* pair = FindPanelCaption(control, kNoElement);
        return pair ? FromUtf8(Pick(*pair, languageId)) : QString();
    };
    m_knobLabel->setText(caption("Label2"));
    m_modelLabel->setText(caption("Label3"));
    m_calibrationLabel->setText(caption("LabCPU"));
    m_calibrate->setText(caption("CmdCPU"));
    m_identity->setTitle(FromUtf8(Pick(kIdentityTitle, languageId)));
    m_grid->setAccessibleName(FromUtf8(Pick(kBandGridName, languageId)));
    for (std::size_t i = 0; i < kInfoCaptions.size(); ++i) {
        m_infoCaptions[i]->setText(FromUtf8(Pick(kInfoCaptions[i], languageId)));
    }

    const int selected = m_knob->currentIndex();
    m_knob->clear();
    for (const std::string& entry : ListEntries("Combo3")) {
        m_knob->addItem(QString::fromStdString(entry));
    }
    m_knob->setCurrentIndex(selected < m_knob->count() ? selected : -1);
}

void BandPanel::setCalibrateHandler(std::function<void()> handler) {
    m_calibrateHandler = std::move(handler);
}

void BandPanel::gridEnterCell(int row, int column) {
    if (row < 0 || column < 0) return;
    m_freqSetRow = row;
    m_freqSetCol = column;
}

bool BandPanel::gridKeyPress(const QKeyEvent* event) {
    const int c = TypedChar(event);
    if (c == 13) {
        EditFreqSetCell();
        return true;
    }
    if (c >= '0' && c <= '9') {
        EditFreqSetCell();
        if (freqSetEditorVisible()) {
            m_editor->setText(QString(QChar(c)));
            m_editor->setCursorPosition(1);
        }
        return true;
    }
    // Navigation keys move the current cell; other characters do nothing (in
    // particular they must not start the view's search by first letter).
    return c != -1 && c != 27;
}

void BandPanel::gridGotFocus() {
    if (m_hidingEditor) return;
    if (freqSetEditorVisible()) ValidateFreqSet();
}

bool BandPanel::editorKeyPress(const QKeyEvent* event) {
    const int c = TypedChar(event);
    if (c == -1 || c == 8 || (c >= '0' && c <= '9') || c == '.' || c == ',') return false;
    if (c == 13) {
        ValidateFreqSet();
        const int row = m_grid->currentRow();
        const int column = m_grid->currentColumn();
        if (column == 1) {
            m_grid->setCurrentCell(row, 2);
        } else if (column == 2) {
            if (row + 1 < m_grid->rowCount()) {
                m_grid->setCurrentCell(row + 1, 1);
            } else {
                m_grid->setCurrentCell(1, 1);
            }
        }
        m_freqSetRow = m_grid->currentRow();
        m_freqSetCol = m_grid->currentColumn();
    } else if (c == 27) {
        setCellText(m_grid->currentRow(), m_grid->currentColumn(), m_cellOldText);
        hideEditor();
        m_grid->setFocus(Qt::OtherFocusReason);
    }
    return true;
}

void BandPanel::editorLostFocus(Qt::FocusReason reason) {
    // The box is left for another control: commit it, as leaving any text box
    // does. A menu, a popup or another window taking the focus is no commit.
    if (m_hidingEditor || reason == Qt::ActiveWindowFocusReason ||
        reason == Qt::PopupFocusReason) {
        return;
    }
    ValidateFreqSet();
}

void BandPanel::hideEditor() {
    if (m_editor->isHidden()) return;
    const QScopedValueRollback<bool> closing(m_hidingEditor, true);
    // Give the focus back to the grid first, so that it neither wanders to the
    // next control nor makes the grid commit the box a second time.
    if (m_editor->hasFocus()) m_grid->setFocus(Qt::OtherFocusReason);
    m_editor->hide();
}

QString BandPanel::cellText(int row, int column) const {
    const QTableWidgetItem* item = m_grid->item(row, column);
    return item ? item->text() : QString();
}

void BandPanel::setCellText(int row, int column, const QString& text) {
    // Only the two limit cells take values; the captions stay as applied.
    if (!IsLimitCell(row, column)) return;
    if (QTableWidgetItem* item = m_grid->item(row, column)) item->setText(text);
}

}  // namespace corvane
