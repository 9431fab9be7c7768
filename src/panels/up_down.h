#pragma once

#include <QWidget>

class QToolButton;

namespace corvane {

// A pair of spin buttons without a display of its own: a value, a range and
// step 1. A press first steps the value by one within the range (it stays at
// the bound when it is there already), then reports the press, so the editor
// that owns it reads the stepped value. The buttons take the focus when they
// are clicked, which lets a half-typed text box commit before the step.
class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);

    int value() const { return m_value; }
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }

    // Sets the range and moves the value into it.
    void setRange(int minimum, int maximum);
    // A value outside the range is refused: the up-down keeps its value and
    // the call returns false.
    bool setValue(int value);

    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }

    // What a press of each button does.
    void pressUp();
    void pressDown();

signals:
    void upPressed();
    void downPressed();

private:
    QToolButton* m_up;
    QToolButton* m_down;
    int m_value = 0;
    int m_minimum = 0;
    int m_maximum = 0;
};

}  // namespace corvane
