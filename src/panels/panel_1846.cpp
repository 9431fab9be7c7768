/*
 * Lays out one point editor and one value box in a shared grid and passes each request of the
 * window on to both. The panel keeps no values itself: showing reads them through the two
 * children, and committing goes the other way, the editor before the box.
 */
#include "panels/panel_1846.h"

#include <QGridLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include "model/catalogue.h"
#include "panels/point_editor.h"
#include "panels/up_down.h"
#include "panels/value_box.h"
#include "panels/value_text_box.h"

namespace corvane {

Panel1846::Panel1846(const ParameterGroup& group, const PanelContext& context, QWidget* parent)
    : QWidget(parent),
      m_editor(new PointEditor(group, 0, context, this)),
      m_echo(new ValueBox(*ValueBoxesOf(group.code).at(0), context, this)) {
    setObjectName(QString::fromStdString(PanelName(group)));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    for (int i = 0; i < 2; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("Lab1846_%1").arg(i));
        label->setTextFormat(Qt::PlainText);
        // Label 0 sits in column 0; label 1 spans columns 1..3, above the slider, the up-down and
        // the text box.
        grid->addWidget(label, 0, i == 0 ? 0 : 1, 1, i == 0 ? 1 : 3);
    }
    grid->addWidget(m_editor->slider(), 1, 1);
    grid->addWidget(m_editor->upDown(), 1, 2);
    grid->addWidget(m_editor->textBox(), 1, 3);
    grid->addWidget(m_echo->caption(), 2, 0);
    grid->addWidget(m_echo->textBox(), 2, 3);
    grid->setColumnStretch(1, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addStretch(1);
}

// The empty detail leaves the group's title alone as the name, as this panel has a single editor.
void Panel1846::applyTexts(std::uint8_t languageId) { m_editor->nameControls({}, languageId); }

void Panel1846::showStoredValues() {
    m_editor->showStoredValue();
    m_echo->showValue();
}

void Panel1846::commitAll() {
    m_editor->commit();
    m_echo->commit();
}

}  // namespace corvane
