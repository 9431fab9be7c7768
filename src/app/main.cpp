// Corvane Tune: the desktop tool. It reads no command-line arguments and no
// environment variables of its own.
#include <QApplication>
#include <cstdio>

#include "mainwin/frm_main.h"
#include "platform/qt_settings_backend.h"
#include "records/tuning_records.h"
#include "storage/own_files.h"

// Only the start-up benchmark's build of this program defines it.
#ifdef CORVANE_STARTUP_PROBE
#include "startup_probe.h"
#endif

int main(int argc, char** argv) {
    corvane::IgnoreFileSizeSignal();
    QApplication app(argc, argv);
#ifdef CORVANE_STARTUP_PROBE
    corvane::bench::InstallStartupProbe();
#endif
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
    options.afterFirstPaint = true;

    corvane::frmMain window(options);
    window.load();
    window.show();
    return app.exec();
}
