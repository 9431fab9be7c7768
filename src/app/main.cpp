// Corvane Tune: the desktop tool. Of its command line it answers only --help
// and --version, and it reads no environment variables of its own.
#include <QApplication>
#include <cstdio>

#include "app/command_line.h"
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
    if (const auto status = corvane::AnswerInfoOptions(argc, argv)) return *status;
    QApplication app(argc, argv);
#ifdef CORVANE_STARTUP_PROBE
    corvane::bench::InstallStartupProbe();
#endif
    QApplication::setOrganizationName("Corvane");
    QApplication::setApplicationName("Corvane Tune");
    QApplication::setApplicationVersion(corvane::ProgramVersion());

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
