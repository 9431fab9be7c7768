#pragma once

#include <QLineEdit>

namespace corvane {

// The single-line text box of every numeric editor. It filters what is typed:
// a digit is taken while the text is shorter than the digit limit or part of it
// is selected, Backspace is taken, Enter moves the focus on as Tab would, and
// every other character is refused. Editing keys (Delete, the cursor keys) and
// shortcuts such as paste pass on: a pasted text is corrected when the box is
// committed. Input methods are off, so every character arrives as a key.
//
// It reports the focus leaving it (the commit) only when the focus moves to
// another control: not when the window loses the activation or a context menu
// opens, so a paste from the menu is not committed half-way.
class ValueTextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit ValueTextBox(int digitLimit, QWidget* parent = nullptr);

    int digitLimit() const { return m_digitLimit; }
    // Up and down arrows are swallowed and reported as stepRequested.
    void setStepsOnArrows(bool on) { m_stepsOnArrows = on; }
    // Sets the text as the program shows a value (a refresh, a commit, a slider
    // change). A box with the focus that selects on focus keeps all of it
    // selected, so that the digits typed next replace it rather than being
    // refused by a full box.
    void showText(const QString& text);
    // The whole text is selected when the box gets the focus, by a click, by
    // the keyboard or when its window is active again (not after a context menu).
    void setSelectAllOnFocus(bool on) { m_selectAllOnFocus = on; }

signals:
    void stepRequested(int direction);  // +1 up arrow, -1 down arrow
    void focusLeft();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_digitLimit;
    bool m_stepsOnArrows = false;
    bool m_selectAllOnFocus = false;
    bool m_selectOnRelease = false;  // focus came with a mouse press
};

// One width for every numeric box, room for five digits.
int TextBoxWidth(const QLineEdit& box);

}  // namespace corvane
