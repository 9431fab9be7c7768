/*
 * Ties a caption and a numeric text box to one byte of the tuning image, in both directions.
 * showValue reads the byte and displays it; commit turns the text into a number, shows that number
 * and writes it through the document's edit. Typing alone changes no byte, and a showValue that
 * comes before the commit replaces what was typed.
 */
#include "panels/value_box.h"

#include <QLabel>
#include <algorithm>

#include "panels/live_tune.h"
#include "panels/value_text_box.h"
#include "model/tuning_document.h"

namespace corvane {

namespace {

// Text3 and Text4 are control arrays, Text5 stands alone.
QString boxName(const ValueBoxSpec& row) {
    const QString name =
        QString::fromLatin1(row.name.data(), static_cast<qsizetype>(row.name.size()));
    const auto rows = std::count_if(kValueBoxes.begin(), kValueBoxes.end(),
                                    [&](const ValueBoxSpec& b) { return b.name == row.name; });
    // Rows that share a name are told apart by their element: with several Text3 rows, element 2
    // becomes Text3_2, while a name used once stays bare.
    return rows > 1 ? name + u'_' + QString::number(row.element) : name;
}

}  // namespace

// m_spec refers to `row` without copying it, so the spec must outlive this object.
ValueBox::ValueBox(const ValueBoxSpec& row, const PanelContext& context, QWidget* panel)
    : QObject(panel),
      m_spec(row),
      m_context(context),
      m_caption(new QLabel(
          QString::fromUtf8(row.captionEn.data(), static_cast<qsizetype>(row.captionEn.size())),
          panel)),
      m_text(new ValueTextBox(kValueBoxDigits, panel)) {
    m_caption->setObjectName(QString::fromLatin1(row.captionLabel.data(),
                                                 static_cast<qsizetype>(row.captionLabel.size())));
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setBuddy(m_text);
    m_text->setObjectName(boxName(row));
    m_text->setMaxLength(kValueBoxDigits);
    m_text->setSelectAllOnFocus(true);
    m_text->setFixedWidth(TextBoxWidth(*m_text));
    connect(m_text, &ValueTextBox::focusLeft, this, [this] { commit(); });
}

void ValueBox::commit() {
    const int v = CommittedValue(m_text->text(), 0, kValueBoxMaximum);
    m_text->showText(QString::number(v));
    m_context.document.edit({m_spec.group, {}, -1}, [&](TuningImage& image) {
        image.setByte(static_cast<std::size_t>(m_spec.offset), static_cast<std::uint8_t>(v));
    });
}

void ValueBox::showValue() {
    const TuningImage& image = m_context.document.image();
    m_text->showText(QString::number(image.byte(static_cast<std::size_t>(m_spec.offset))));
}

}  // namespace corvane
