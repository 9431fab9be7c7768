#include "mainwin/language_switch.h"

#include <QAction>
#include <utility>

#include "mainwin/command_table.h"
#include "storage/settings_store.h"

namespace corvane {

LanguageSwitch::LanguageSwitch(AppSettings& settings, CommandActions& commands)
    : m_settings(settings), m_commands(commands) {}

void LanguageSwitch::addPart(ApplyTexts part) { m_parts.push_back(std::move(part)); }

void LanguageSwitch::apply() {
    const std::uint8_t lang = m_settings.languageId;
    m_qtTexts.apply(lang);
    for (const ApplyTexts& part : m_parts) part(lang);
}

void LanguageSwitch::choose(std::uint8_t languageId) {
    // Only from the other language: the one on show is not set up again.
    if (m_settings.languageId == (languageId == 1 ? 0 : 1)) {
        m_settings.languageId = languageId;
        apply();
    }
    showChecks();
}

void LanguageSwitch::showChecks() {
    m_commands.action("mnuLan_Eng")->setChecked(m_settings.languageId != 1);
    m_commands.action("mnuLan_CHS")->setChecked(m_settings.languageId == 1);
}

}  // namespace corvane
