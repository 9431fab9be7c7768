/*
 * Lays out the two calibration editors with their option buttons and keeps a hidden offset box
 * beside them. The transmit editor drives the receive editor through the follower link, and an
 * edited row checks its option through the marker callback. The refresh fills the editors and the
 * box from the image. A commit runs the editors first and then stores the offset by an edit of its
 * own, as that box has no slider to do it.
 */
#include "panels/sf_panel.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include "model/catalogue.h"
#include "model/named_values.h"
#include "panels/point_editor.h"
#include "panels/up_down.h"
#include "panels/value_text_box.h"
#include "model/tuning_document.h"

namespace corvane {

SfPanel::SfPanel(const ParameterGroup& group, const PanelContext& context, QWidget* parent)
    : QWidget(parent),
      m_group(group),
      m_context(context),
      m_offset(new ValueTextBox(kSfOffsetDigits, this)) {
    setObjectName(QString::fromStdString(PanelName(group)));

    // Labels 0 to 2 head the columns, 3 and 4 stand in the two rows, and 5 is the hidden offset
    // caption, which is not put in the grid.
    for (int i = 0; i < 6; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("LabSF_%1").arg(i));
        label->setTextFormat(Qt::PlainText);
        m_labels[static_cast<std::size_t>(i)] = label;
    }
    auto* options = new QButtonGroup(this);
    for (int row = 0; row < 2; ++row) {
        auto* option = new QRadioButton(this);
        option->setObjectName(QStringLiteral("OptSF_%1").arg(row));
        // They only show which value was edited last; clicking one does nothing more.
        option->setFocusPolicy(Qt::NoFocus);
        // The group is exclusive, so checking one row's option clears the other.
        options->addButton(option, row);
        m_options[static_cast<std::size_t>(row)] = option;
    }
    for (int row = 0; row < 2; ++row) {
        auto* editor = new PointEditor(group, row, context, this);
        editor->setMarker([this](int r) { selectRow(r); });
        m_editors[static_cast<std::size_t>(row)] = editor;
    }
    // Both editors must exist by now. With an offset of 10, a transmit value of 100 sets receive
    // to 110.
    m_editors[0]->setFollower(m_editors[1], kSfReceiveAboveTransmit);

    // Though hidden, the box still takes part: showOffset fills it and commitOffset reads it back.
    m_offset->setObjectName(QStringLiteral("TxtSF1"));
    m_offset->hide();
    m_labels[5]->hide();  // the offset's caption goes with the box

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->addWidget(m_labels[0], 0, 0);
    grid->addWidget(m_labels[1], 0, 1);
    // Spans the slider, up-down and text box columns.
    grid->addWidget(m_labels[2], 0, 2, 1, 3);
    for (int row = 0; row < 2; ++row) {
        const auto r = static_cast<std::size_t>(row);
        grid->addWidget(m_options[r], row + 1, 0);
        grid->addWidget(m_labels[3 + r], row + 1, 1);
        grid->addWidget(m_editors[r]->slider(), row + 1, 2);
        grid->addWidget(m_editors[r]->upDown(), row + 1, 3);
        grid->addWidget(m_editors[r]->textBox(), row + 1, 4);
    }
    grid->setColumnStretch(2, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addStretch(1);
}

void SfPanel::showCentre(const QString& text) {
    m_labels[3]->setText(text);
    m_labels[4]->setText(text);
}

void SfPanel::applyTexts(std::uint8_t languageId) {
    for (std::size_t row = 0; row < m_editors.size(); ++row) {
        const QString option = m_options[row]->text().trimmed();
        // A row whose option has no caption is named by its number, counted from 1.
        m_editors[row]->nameControls(option.isEmpty() ? QString::number(row + 1) : option,
                                     languageId);
    }
}

void SfPanel::selectRow(int row) { m_options.at(static_cast<std::size_t>(row))->setChecked(true); }

// Needs LiveTuneEnabled off. Otherwise the transmit slider's change would run the follower link
// and replace the stored receive value with one derived from transmit.
void SfPanel::showCalibration() {
    for (PointEditor* editor : m_editors) editor->showStoredValue();
}

void SfPanel::showOffset() {
    const int v = m_context.document.image().sfOffset();
    // Only the display is limited here and the image keeps its larger number; a later commitOffset
    // reads this text, not the image.
    m_offset->setText(v <= kSfOffsetMaximum ? QString::number(v)
                                            : QString::number(kSfOffsetMaximum));
}

void SfPanel::commitAll() {
    // Transmit commits first, so a changed transmit value has already set the receive value when
    // that editor's own commit runs.
    for (PointEditor* editor : m_editors) editor->commit();
    commitOffset();
}

void SfPanel::commitOffset() {
    const int v = CommittedValue(m_offset->text(), 0, kSfOffsetMaximum);
    // Written back so that the box shows the number being stored.
    m_offset->setText(QString::number(v));
    // Runs on every commit, even with an unchanged number, and starts no live tuning.
    m_context.document.edit({m_group.code, {}, -1}, [&](TuningImage& image) {
        image.setSfOffset(static_cast<std::uint16_t>(v));
    });
}

}  // namespace corvane
