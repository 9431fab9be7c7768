#pragma once

#include <QDialog>
#include <cstdint>

namespace corvane {

// The about box: the program icon, the name and version (Label1), a rule, a
// one-line notice (Label2) and OK (Command1). Its texts are those of the
// language it is built with, so the window builds a new one at each opening.
// It opens in the centre of the screen, with or without an owner (the Help
// menu passes the main window, the toolbar's Help button none).
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(std::uint8_t languageId, QWidget* owner = nullptr);
};

}  // namespace corvane
