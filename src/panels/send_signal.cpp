#include "panels/send_signal.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

#include "model/catalogue.h"
#include "panels/point_panel.h"
#include "state/main_state.h"

namespace corvane {

namespace {

// The choice at the end of the ST block; a change zeroes the two bytes before it.
constexpr std::size_t kChoiceByte = 123;
constexpr std::size_t kClearedBytes[] = {121, 122};

}  // namespace

SendSignalChoice::SendSignalChoice(MainState& state, LiveTuneStarter startLiveTune,
                                   PointPanel* panel)
    : QObject(panel),
      m_state(state),
      m_startLiveTune(std::move(startLiveTune)),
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
        m_group->addButton(option, i);
        m_options[static_cast<std::size_t>(i)] = option;
        row->addWidget(option);
    }
    row->addStretch(1);
    panel->addSection(row);
    // clicked, not toggled: a selection made by the program runs no choice.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { choose(id); });
}

void SendSignalChoice::select(int index) { option(index)->setChecked(true); }

void SendSignalChoice::choose(int index) {
    if (!m_state.PortConfirmed) {
        // Nothing is stored or sent before the port was confirmed, so the
        // options go back to showing the choice the image holds.
        select(SendSignalDisplayIndex(m_state.image.byte(kChoiceByte)));
        return;
    }
    if (!m_state.LiveTuneEnabled) return;
    m_state.LiveTuneEnabled = false;
    if (option(index)->isChecked()) {
        for (std::size_t b : kClearedBytes) m_state.image.setByte(b, 0);
        m_state.image.setByte(kChoiceByte, static_cast<std::uint8_t>(index + 1));
        if (m_startLiveTune) m_startLiveTune(kind::TuneST);
    }
    m_state.LiveTuneEnabled = true;
}

}  // namespace corvane
