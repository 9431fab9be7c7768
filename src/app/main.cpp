// Corvane Tune: the desktop tool. It reads no command-line arguments and no
// environment variables of its own.
#include <QApplication>

#include "mainwin/frm_main.h"
#include "platform/qt_settings_backend.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Corvane");
    QApplication::setApplicationName("Corvane Tune");
    QApplication::setApplicationVersion("1.10");

    corvane::QtSettingsBackend settings;
    corvane::MainWindowOptions options;
    options.programDir = QCoreApplication::applicationDirPath();
    options.settings = &settings;
    options.portSettings = &settings.settings();

    corvane::frmMain window(options);
    window.load();
    window.show();
    return app.exec();
}
