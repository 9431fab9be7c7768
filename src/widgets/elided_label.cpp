/*
 * Paints one line of text, cut with an ellipsis to the room there is, while QLabel keeps the whole
 * text. The cut is computed at each paint, so a resize leaves nothing stale; the size hints only
 * cap the width a layout is told.
 */
#include "widgets/elided_label.h"

#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace corvane {

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, int keepChars, int hintChars, QWidget* parent)
    : QLabel(parent), m_mode(mode), m_keepChars(keepChars), m_hintChars(hintChars) {
    // Without this QLabel would guess the format and could take a text with tags for rich text.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void ElidedLabel::setText(const QString& text, const QString& toolTip) {
    QLabel::setText(text);
    setToolTip(toolTip.isEmpty() ? text : toolTip);
    setAccessibleDescription(text);
}

int ElidedLabel::chrome() const {
    const QMargins m = contentsMargins();
    return m.left() + m.right() + 2 * margin();
}

QString ElidedLabel::shownText() const {
    const int room = contentsRect().width() - 2 * margin();
    const QString whole = text();
    return fontMetrics().horizontalAdvance(whole) <= room ? whole
                                                          : fontMetrics().elidedText(whole, m_mode, room);
}

// Counts in widths of the digit 0, so in a proportional font the number of characters is
// approximate.
int ElidedLabel::widthOf(int chars) const {
    return fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0'))) + chrome();
}

QSize ElidedLabel::sizeHint() const {
    QSize hint = QLabel::sizeHint();
    if (m_hintChars > 0) hint.setWidth(std::min(hint.width(), widthOf(m_hintChars)));
    return hint;
}

QSize ElidedLabel::minimumSizeHint() const {
    QSize hint = QLabel::minimumSizeHint();
    // The smaller width wins, so a short text asks for no spare room.
    hint.setWidth(std::min(hint.width(), widthOf(m_keepChars)));
    return hint;
}

// Goes to QFrame's painting, past QLabel's, which would draw the uncut text as well.
void ElidedLabel::paintEvent(QPaintEvent* event) {
    // The frame and a style sheet's background as a label paints them, then the text.
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()) | Qt::TextSingleLine,
                          palette(), isEnabled(), shownText(), foregroundRole());
}

}  // namespace corvane
