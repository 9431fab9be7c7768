#pragma once

#include <QString>
#include <optional>

class QWidget;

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
    // The open and save dialogs with a filter ("FPU Data Files (*.dat)");
    // nullopt when cancelled. The save dialog asks before replacing a file.
    virtual std::optional<QString> openFileName(const QString& filter) = 0;
    virtual std::optional<QString> saveFileName(const QString& filter) = 0;
};

// Dialogs on QMessageBox and QFileDialog, owned by `parent`'s window.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent) : m_parent(parent) {}
    void message(Icon icon, const QString& title, const QString& text) override;
    bool askRetryCancel(const QString& title, const QString& text) override;
    std::optional<QString> openFileName(const QString& filter) override;
    std::optional<QString> saveFileName(const QString& filter) override;

private:
    QWidget* m_parent;
};

}  // namespace corvane
