#include "panels/value_text_box.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace corvane {

namespace {

bool movesFocusWithin(Qt::FocusReason reason) {
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

}  // namespace

ValueTextBox::ValueTextBox(int digitLimit, QWidget* parent)
    : QLineEdit(parent), m_digitLimit(digitLimit) {
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void ValueTextBox::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (m_stepsOnArrows && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        event->accept();
        emit stepRequested(key == Qt::Key_Up ? 1 : -1);
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        event->accept();
        focusNextChild();
        return;
    }
    const QString typed = event->text();
    const bool shortcut =
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    if (key == Qt::Key_Backspace || typed.isEmpty() || shortcut || !typed.at(0).isPrint()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QChar c = typed.at(0);
    const bool digit = typed.size() == 1 && c >= u'0' && c <= u'9';
    if (digit && (text().size() < m_digitLimit || hasSelectedText())) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();  // refused
}

void ValueTextBox::showText(const QString& text) {
    setText(text);
    if (m_selectAllOnFocus && hasFocus()) selectAll();
}

void ValueTextBox::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // The focus coming back when a message box or another window closes
    // selects the text too, so that the digits typed next replace it. Only
    // a closing context menu leaves the selection as it was.
    if (m_selectAllOnFocus && event->reason() != Qt::PopupFocusReason) {
        selectAll();
        // The press that brought the focus goes on to place the caret; select
        // again when it is released.
        m_selectOnRelease = event->reason() == Qt::MouseFocusReason;
    }
}

void ValueTextBox::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    m_selectOnRelease = false;
    if (movesFocusWithin(event->reason())) emit focusLeft();
}

void ValueTextBox::mouseReleaseEvent(QMouseEvent* event) {
    QLineEdit::mouseReleaseEvent(event);
    if (m_selectOnRelease && !hasSelectedText()) selectAll();
    m_selectOnRelease = false;
}

int TextBoxWidth(const QLineEdit& box) {
    return box.fontMetrics().horizontalAdvance(u'0') * 6 + 12;
}

}  // namespace corvane
