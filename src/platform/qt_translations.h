#pragma once

#include <QString>
#include <QTranslator>
#include <cstdint>
#include <memory>

namespace corvane {

// Qt's own texts (the file dialogs, the standard buttons, the print preview)
// in the language on show, from the translations Qt installs beside itself
// (Debian's qt6-translations-l10n). Installed into the application while the
// window speaks Chinese, taken out again for English.
class QtTranslations {
public:
    QtTranslations() = default;
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;
    ~QtTranslations();

    // 1: Chinese; any other value: Qt's own English. False when Qt's Chinese
    // translation cannot be loaded (Qt's texts then stay English).
    bool apply(std::uint8_t languageId);
    // Where Qt's translations are looked for.
    static QString folder();

private:
    void remove();

    std::unique_ptr<QTranslator> m_translator;
};

}  // namespace corvane
