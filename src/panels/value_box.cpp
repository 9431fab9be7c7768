#include "panels/value_box.h"

#include <QLabel>
#include <algorithm>

#include "panels/live_tune.h"
#include "panels/value_text_box.h"
#include "state/main_state.h"

namespace corvane {

namespace {

// Text3 and Text4 are control arrays, Text5 stands alone.
QString boxName(const ValueBoxSpec& row) {
    const QString name =
        QString::fromLatin1(row.name.data(), static_cast<qsizetype>(row.name.size()));
    const auto rows = std::count_if(kValueBoxes.begin(), kValueBoxes.end(),
                                    [&](const ValueBoxSpec& b) { return b.name == row.name; });
    return rows > 1 ? name + u'_' + QString::number(row.element) : name;
}

// The caption label beside each box.
struct BoxCaption {
    int offset;
    const char* label;
};
constexpr BoxCaption kBoxCaptions[] = {
    {179, "Label5_0"}, {180, "Label6_0"}, {181, "Label5_1"}, {182, "Label6_1"}, {183, "Label5_2"},
};

QString captionName(const ValueBoxSpec& row) {
    for (const auto& c : kBoxCaptions) {
        if (c.offset == row.offset) return QString::fromLatin1(c.label);
    }
    return {};
}

}  // namespace

const ValueBoxSpec* FindValueBox(int offset) {
    for (const auto& box : kValueBoxes) {
        if (box.offset == offset) return &box;
    }
    return nullptr;
}

ValueBox::ValueBox(const ValueBoxSpec& row, MainState& state, QWidget* panel)
    : QObject(panel),
      m_spec(row),
      m_state(state),
      m_caption(new QLabel(
          QString::fromUtf8(row.captionEn.data(), static_cast<qsizetype>(row.captionEn.size())),
          panel)),
      m_text(new ValueTextBox(kValueBoxDigits, panel)) {
    m_caption->setObjectName(captionName(row));
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setBuddy(m_text);
    m_text->setObjectName(boxName(row));
    m_text->setMaxLength(kValueBoxDigits);
    m_text->setFixedWidth(TextBoxWidth(*m_text));
    connect(m_text, &ValueTextBox::focusLeft, this, [this] { commit(); });
}

void ValueBox::commit() {
    const int v = CommittedValue(m_text->text(), 0, kValueBoxMaximum);
    m_text->setText(QString::number(v));
    m_state.image.setByte(static_cast<std::size_t>(m_spec.offset), static_cast<std::uint8_t>(v));
}

void ValueBox::showValue() {
    m_text->setText(QString::number(m_state.image.byte(static_cast<std::size_t>(m_spec.offset))));
}

}  // namespace corvane
