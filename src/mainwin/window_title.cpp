/*
 * Builds the window's title from the source of the document's data, its modified flag, the
 * language and, for a read of a radio, the serial number. Each update compares these parts with
 * those of the last title made and returns early when none differs, so it can be called after
 * every edit.
 */
#include "mainwin/window_title.h"

#include <QFileInfo>
#include <QWidget>
#include <utility>

#include "model/tuning_image.h"
#include "platform/qt_text.h"
#include "text/texts.h"

namespace corvane {

WindowTitle::WindowTitle(QWidget& window, const TuningDocument& document)
    : m_window(window), m_document(document) {}

bool WindowTitle::update(std::uint8_t languageId) {
    const std::uint8_t lang = languageId;
    const DataSource& source = m_document.source();
    const bool modified = m_document.modified();
    const InfoField& serialField = kInfoFields[0];
    // Read just for data from a radio; for other sources it stays empty, so an edit of that field
    // does not count as a change of the title.
    std::string serial = source.origin == DataOrigin::Radio
                             ? m_document.image().textField(serialField.offset, serialField.length)
                             : std::string();
    // The window's own title is compared too, so that one set elsewhere is replaced at the next
    // update.
    if (source == m_titleParts.source && modified == m_titleParts.modified &&
        lang == m_titleParts.language && serial == m_titleParts.serial &&
        m_window.windowTitle() == m_titleText) {
        return false;
    }
    QString title = q(kWindowCaption);
    QString what;
    switch (source.origin) {
        case DataOrigin::None:
            break;
        case DataOrigin::DefaultFile:
            what = q(Pick(kTitleDefaultData, lang));
            break;
        case DataOrigin::File:
            what = QFileInfo(QString::fromStdString(source.path)).fileName();
            break;
        case DataOrigin::Snapshot:
            what = QString::fromStdString(source.path);
            break;
        case DataOrigin::Radio: {
            // The serial number as the radio keeps it; a blank one names just "radio".
            const std::string raw =
                m_document.image().textField(serialField.offset, serialField.length);
            QString serial;
            // Keeps printable ASCII and spaces and drops every other byte: 41 31 00 FF gives "A1",
            // and a field full of FF gives an empty text.
            for (char c : raw) {
                const auto b = static_cast<unsigned char>(c);
                if (b >= 0x21 && b <= 0x7E)
                    serial += QChar(b);
                else if (b == 0x20)
                    serial += u' ';
            }
            serial = serial.trimmed();
            what = q(Pick(kTitleRadio, lang));
            if (!serial.isEmpty()) what += u' ' + serial;
            what += q(Pick(kTitleReadAt, lang)).arg(QString::fromStdString(source.readTime));
            break;
        }
    }
    if (!what.isEmpty()) title += q(kTitleSeparator) + what;
    // Without a data source the title has no mark, even when the document is modified.
    if (source.origin != DataOrigin::None && m_document.modified()) {
        title += q(kTitleModifiedMark);
    }
    m_window.setWindowTitle(title);
    m_titleText = title;
    // This is the field's raw text, not the cleaned one of the Radio case, because the comparison
    // above reads it raw as well.
    m_titleParts = TitleParts{source, modified, lang, std::move(serial)};
    return true;
}

}  // namespace corvane
