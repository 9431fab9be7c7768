// Corvane Tune: the desktop tool. It reads no command-line arguments and no
// environment variables of its own.
#include <QApplication>
#include <cstdio>

#include "mainwin/frm_main.h"
#include "platform/qt_settings_backend.h"
#include "records/tuning_records.h"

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
    options.recordsPath = corvane::TuningRecords::defaultPath();
    if (options.recordsPath.isEmpty()) {
        std::fprintf(stderr,
                     "corvane-tune: neither XDG_DATA_HOME nor HOME names a folder, so no tuning "
                     "records are kept in this session.\n");
    }

    corvane::frmMain window(options);
    window.load();
    window.show();
    return app.exec();
}
