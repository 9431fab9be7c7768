#pragma once

#include <QLabel>
#include <QString>

namespace corvane {

// A one-line label that gives way when its row is full: it shows as much of
// its text as fits, with an ellipsis where the text is cut (in the middle for
// a path, at the end for a message), and keeps the whole text in its tooltip
// and its accessible description. It gives way down to `keepChars`
// characters (less only for a text that short). Its size hint is the whole
// text, or at most `hintChars` characters when given: such a label takes more
// only from the room its stretch gives it, after the others have their whole texts.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    ElidedLabel(Qt::TextElideMode mode, int keepChars, int hintChars = 0,
                QWidget* parent = nullptr);

    // The whole text; `toolTip`, when given, stands in the tooltip instead of it.
    void setText(const QString& text, const QString& toolTip = {});
    // The text as it is painted at the label's width now.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The label's width less the text's: frame, margins and padding.
    int chrome() const;
    // The width of `chars` characters of the label's text, with its chrome.
    int widthOf(int chars) const;

    Qt::TextElideMode m_mode;
    int m_keepChars;
    int m_hintChars;
};

}  // namespace corvane
