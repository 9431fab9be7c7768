/*
 * Keeps at most one translator for the application: apply() loads and installs it, remove() takes
 * it out, and m_translator tells both whether there is one.
 */
#include "platform/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

#include "platform/log_categories.h"

namespace corvane {

namespace {

// Qt's own Chinese texts: the Simplified Chinese catalogue of Qt's base modules.
constexpr const char* kChineseCatalogue = "qtbase_zh_CN";

}  // namespace

QtTranslations::~QtTranslations() { remove(); }

QString QtTranslations::folder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool QtTranslations::apply(std::uint8_t languageId) {
    if (languageId != 1) {
        remove();
        return true;
    }
    if (m_translator) return true;
    // Held locally until the load succeeds: a failure leaves m_translator empty, so the next call
    // with 1 tries again.
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QString::fromLatin1(kChineseCatalogue), folder())) {
        qCWarning(lcTexts, "Qt's Chinese texts (%s.qm) are not in %s", kChineseCatalogue,
                  qPrintable(folder()));
        return false;
    }
    // The application does not take ownership, so the object must live on in m_translator.
    QCoreApplication::installTranslator(translator.get());
    m_translator = std::move(translator);
    return true;
}

void QtTranslations::remove() {
    // Nothing to take out, as when English is chosen twice.
    if (!m_translator) return;
    QCoreApplication::removeTranslator(m_translator.get());
    m_translator.reset();
}

}  // namespace corvane
