/*
 * Adds a caption and four radio buttons to a point panel and turns a click into one edit of the
 * image, followed by a live-tuning start. The checked option changes in two ways: a click arrives
 * at choose through the button group, while select only moves the check mark. A choice is stored
 * only when the port is confirmed and LiveTuneEnabled is set.
 */
#include "panels/send_signal.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScopedValueRollback>

#include "model/catalogue.h"
#include "panels/point_panel.h"
#include "model/tuning_document.h"
#include "panels/editor_flags.h"

namespace corvane {

SendSignalChoice::SendSignalChoice(const PanelContext& context, PointPanel* panel)
    : QObject(panel),
      m_stGroup(panel->group()),
      m_context(context),
      m_group(new QButtonGroup(this)) {
    auto* row = new QHBoxLayout;
    auto* caption = new QLabel(panel);
    caption->setObjectName(QStringLiteral("LabST_10"));
    caption->setTextFormat(Qt::PlainText);
    row->addWidget(caption);
    for (int i = 0; i < 4; ++i) {
        auto* option = new QRadioButton(panel);
        option->setObjectName(QStringLiteral("OptST_%1").arg(i));
        const auto text = kSendSignalEn[static_cast<std::size_t>(i)];
        option->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        // The button's id is its index, which choose receives and stores as index + 1.
        m_group->addButton(option, i);
        m_options[static_cast<std::size_t>(i)] = option;
        row->addWidget(option);
    }
    row->addStretch(1);
    panel->addSection(row);
    // clicked, not toggled: a selection made by the program runs no choice.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { choose(id); });
}

// The index must be 0 to 3; option() throws std::out_of_range for others.
void SendSignalChoice::select(int index) { option(index)->setChecked(true); }

void SendSignalChoice::choose(int index) {
    const TuningImage& image = m_context.document.image();
    if (!m_context.flags.PortConfirmed) {
        // Nothing is stored or sent before the port was confirmed, so the
        // options go back to showing the choice the image holds.
        select(SendSignalDisplayIndex(image.byte(kSendSignalOffset)));
        return;
    }
    EditorFlags& flags = m_context.flags;
    if (!flags.LiveTuneEnabled) return;
    // While the edit and the start run, control changes they set off are not taken for new edits.
    // The rollback restores the flag on leaving.
    const QScopedValueRollback quiet(flags.LiveTuneEnabled, false);
    if (option(index)->isChecked()) {
        // Clearing the bytes and storing the choice form a single edit. Option 2 is stored as 3,
        // and the refresh subtracts the 1 again to select it.
        m_context.document.edit({m_stGroup.code, {}, -1}, [index](TuningImage& next) {
            for (int b : kSendSignalClearedBytes) next.setByte(static_cast<std::size_t>(b), 0);
            next.setByte(kSendSignalOffset, static_cast<std::uint8_t>(index + 1));
        });
        // Comes after the edit, so the image already holds the new choice. The starter may be
        // empty, and a group of kind None has nothing to run.
        if (m_context.startLiveTune && m_stGroup.live.kind != kind::None) {
            m_context.startLiveTune(m_stGroup.live.kind);
        }
    }
}

}  // namespace corvane
