#pragma once

#include <QString>
#include <optional>

namespace corvane {

// Every message box and file dialog of the window goes through this, so that
// tests answer them without a modal loop.
class Dialogs {
public:
    enum class Icon { Information, Warning, Critical };
    virtual ~Dialogs() = default;
    // A box with one OK button.
    virtual void message(Icon icon, const QString& title, const QString& text) = 0;
    // The error question with Retry and Cancel; true for Retry.
    virtual bool askRetryCancel(const QString& title, const QString& text) = 0;
    // The same question with the likely causes of the failure below its text;
    // one that shows no causes asks the plain question.
    virtual bool askRetryCancelWithCauses(const QString& title, const QString& text,
                                          const QString& causes) {
        (void)causes;
        return askRetryCancel(title, text);
    }
    // A question with a button that goes ahead (`confirm`, "Write") and one
    // that does not (`cancel`, the default); true for the first.
    virtual bool askConfirm(Icon icon, const QString& title, const QString& text,
                            const QString& confirm, const QString& cancel) = 0;
    // The open and save dialogs with a filter ("FPU Data Files (*.dat)");
    // nullopt when cancelled. The save dialog asks before replacing a file,
    // proposes `suggestedPath` (a folder and a file name), when one is given,
    // and adds the filter's extension to a name typed without one.
    virtual std::optional<QString> openFileName(const QString& filter) = 0;
    virtual std::optional<QString> saveFileName(const QString& filter,
                                                const QString& suggestedPath) = 0;
    std::optional<QString> saveFileName(const QString& filter) { return saveFileName(filter, {}); }
    // A line of text typed by the technician, `initial` proposed; nullopt
    // when cancelled.
    virtual std::optional<QString> askText(const QString& /*title*/, const QString& /*label*/,
                                           const QString& /*initial*/) {
        return std::nullopt;
    }
    // An existing folder chosen by the technician, `initial` proposed;
    // nullopt when cancelled.
    virtual std::optional<QString> chooseFolder(const QString& /*title*/, const QString& /*initial*/) {
        return std::nullopt;
    }
};

}  // namespace corvane
