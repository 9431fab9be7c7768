/*
 * Shows the volume settings as drop-down lists and keeps one byte of the tuning image in step with
 * each. A selection change reaches listSelection, which turns the current item into a byte and
 * writes it to the document. showStoredValues goes the other way, from byte to item, then stores
 * through the same listSelection; m_refreshing makes those writes amend the document instead of
 * making an edit. The lists must be filled before a refresh, since an empty list has no item to
 * select and nothing is stored for it.
 */
#include "panels/volume_panel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "model/catalogue.h"
#include "panels/wheel_guard.h"
#include "model/tuning_document.h"
#include "text/texts.h"

namespace corvane {

namespace {

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

VolumePanel::VolumePanel(const PanelContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("PicVO"));
    // The first three labels form row 0 of the grid. Each list picks its caption from this array
    // by captionLabel, which must therefore stay below 8.
    std::array<QLabel*, 8> labels{};
    for (int i = 0; i < 8; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("LabVO_%1").arg(i));
        label->setTextFormat(Qt::PlainText);
        labels[static_cast<std::size_t>(i)] = label;
    }
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->addWidget(labels[0], 0, 0);
    grid->addWidget(labels[1], 0, 1);
    grid->addWidget(labels[2], 0, 2);
    for (std::size_t k = 0; k < kVolumeLists.size(); ++k) {
        const VolumeListSpec& list = kVolumeLists[k];
        auto* combo = new QComboBox(this);
        combo->setObjectName(toQString(list.name));
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        combo->setFocusPolicy(Qt::StrongFocus);
        IgnoreWheelUnlessFocused(combo);
        m_lists[k] = combo;
        QLabel* caption = labels[static_cast<std::size_t>(list.captionLabel)];
        caption->setBuddy(combo);
        const int row = static_cast<int>(k) + 1;
        grid->addWidget(caption, row, 0);
        grid->addWidget(combo, row, 1);
    }
    grid->setColumnStretch(2, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addStretch(1);

    fillLists();
    for (std::size_t k = 0; k < m_lists.size(); ++k) {
        connect(m_lists[k], &QComboBox::currentIndexChanged, this,
                [this, k] { listSelection(static_cast<int>(k)); });
    }
}

void VolumePanel::listSelection(int index) {
    const auto k = static_cast<std::size_t>(index);
    const int item = m_lists.at(k)->currentIndex();
    if (item < 0) return;
    const VolumeListSpec& list = kVolumeLists.at(k);
    const auto write = [&](TuningImage& image) {
        image.setByte(static_cast<std::size_t>(list.offset), VolumeListByte(list, item));
    };
    if (m_refreshing) {
        m_context.document.amend(write);
    } else {
        m_context.document.edit({"VO", {}, -1}, write);
    }
}

void VolumePanel::showStoredValues() {
    // The rollback restores the flag on every way out, an exception included, so later selections
    // count as edits again.
    const QScopedValueRollback<bool> refreshing(m_refreshing, true);
    for (std::size_t k = 0; k < m_lists.size(); ++k) {
        const VolumeListSpec& list = kVolumeLists[k];
        const std::uint8_t stored =
            m_context.document.image().byte(static_cast<std::size_t>(list.offset));
        const int item = VolumeListDisplayIndex(list, stored);
        // A list that stands at the item already raises no change: store anyway.
        m_lists[k]->setCurrentIndex(item);
        // After a real change this repeats the write that the signal has already made, with the
        // same byte.
        listSelection(static_cast<int>(k));
    }
}

void VolumePanel::fillLists() {
    for (std::size_t k = 0; k < m_lists.size(); ++k) {
        QComboBox* combo = m_lists[k];
        const QSignalBlocker blocker(combo);
        // Read before clear(), which drops the selection. The first addItem would then select item
        // 0, so the old index is put back at the end; on the first fill it is -1 and no item stays
        // selected.
        const int selected = combo->currentIndex();
        combo->clear();
        for (const std::string& entry : ListEntries(kVolumeLists[k].name)) {
            combo->addItem(QString::fromStdString(entry));
        }
        combo->setCurrentIndex(selected);
    }
}

}  // namespace corvane
