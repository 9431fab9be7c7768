#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/qt_translations.h"

namespace corvane {

struct AppSettings;
class CommandActions;

// The window's language (LanguageId in the settings): the two menu items that
// choose it, Qt's own texts, and every part of the window that shows texts,
// each told the language on a switch in the order it was added.
class LanguageSwitch {
  public:
    using ApplyTexts = std::function<void(std::uint8_t languageId)>;

    LanguageSwitch(AppSettings& settings, CommandActions& commands);

    void addPart(ApplyTexts part);
    // Every part shows its texts in the language of the settings.
    void apply();
    // Switches to a language (0 English, 1 Chinese) when it is not the one on
    // show, and ticks its menu item.
    void choose(std::uint8_t languageId);
    // The menu item of the language on show ticked, the other not.
    void showChecks();

  private:
    AppSettings& m_settings;
    CommandActions& m_commands;
    QtTranslations m_qtTexts;  // Qt's own dialogs and buttons in the language on show
    std::vector<ApplyTexts> m_parts;
};

}  // namespace corvane
