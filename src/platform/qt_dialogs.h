/*
 * Implements the dialog interface with modal Qt boxes. Each call waits in a nested event loop
 * until the technician answers, so timers and other signals can still run code in the meantime,
 * and then returns the choice directly.
 */
#pragma once

#include <cstdint>

#include "platform/dialogs.h"

class QWidget;

namespace corvane {

// Dialogs on QMessageBox and QFileDialog, owned by `parent`'s window.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent) : m_parent(parent) {}
    // The language of the boxes' buttons (0 English, 1 Chinese).
    void setLanguage(std::uint8_t languageId) { m_languageId = languageId; }
    void message(Icon icon, const QString& title, const QString& text) override;
    // Asks through askRetryCancelWithCauses with empty causes, so both questions share one box.
    bool askRetryCancel(const QString& title, const QString& text) override;
    bool askRetryCancelWithCauses(const QString& title, const QString& text,
                                  const QString& causes) override;
    // Escape counts as `cancel` and returns false.
    bool askConfirm(Icon icon, const QString& title, const QString& text, const QString& confirm,
                    const QString& cancel) override;
    std::optional<QString> openFileName(const QString& filter) override;
    // Hides the one-argument form of Dialogs; call that one through a Dialogs pointer or
    // reference.
    std::optional<QString> saveFileName(const QString& filter,
                                        const QString& suggestedPath) override;
    std::optional<QString> askText(const QString& title, const QString& label,
                                   const QString& initial) override;
    std::optional<QString> chooseFolder(const QString& title, const QString& initial) override;

private:
    QWidget* m_parent;
    std::uint8_t m_languageId = 0;
};

}  // namespace corvane
