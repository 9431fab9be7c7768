/*
 * Stacks two arrow buttons and wires their clicks to the press methods, which can also be called
 * directly with the same effect. All of them work on one stored integer and its inclusive bounds,
 * both 0 until setRange is called, so a press before that is reported but cannot move the value.
 * setRange and setValue emit no signal.
 */
#include "panels/up_down.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace corvane {

namespace {

QToolButton* makeArrow(QWidget* parent, Qt::ArrowType arrow, const char* name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(arrow);
    button->setFocusPolicy(Qt::ClickFocus);
    button->setFixedSize(18, 11);
    return button;
}

}  // namespace

UpDown::UpDown(QWidget* parent)
    : QWidget(parent),
      m_up(makeArrow(this, Qt::UpArrow, "up")),
      m_down(makeArrow(this, Qt::DownArrow, "down")) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_up, &QToolButton::clicked, this, &UpDown::pressUp);
    connect(m_down, &QToolButton::clicked, this, &UpDown::pressDown);
}

void UpDown::setRange(int minimum, int maximum) {
    m_minimum = minimum;
    // An inverted range collapses to its minimum, because std::clamp needs ordered bounds:
    // setRange(5, 2) gives 5..5 and the value becomes 5.
    m_maximum = std::max(minimum, maximum);
    m_value = std::clamp(m_value, m_minimum, m_maximum);
}

bool UpDown::setValue(int value) {
    if (value < m_minimum || value > m_maximum) return false;
    m_value = value;
    return true;
}

void UpDown::pressUp() {
    if (m_value < m_maximum) ++m_value;
    emit upPressed();
}

void UpDown::pressDown() {
    if (m_value > m_minimum) --m_value;
    emit downPressed();
}

}  // namespace corvane
