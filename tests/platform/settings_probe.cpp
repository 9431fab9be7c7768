// Opens the user's settings store as the program does, twice, reads the three
// settings, prints where the file is and what was read, and writes them
// changed. The settings test runs it with the environment of each case.
#include <QCoreApplication>
#include <cstdio>

#include "platform/qt_settings_backend.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    corvane::QtSettingsBackend store;
    corvane::QtSettingsBackend again;  // a second store in the same run says nothing more
    const corvane::AppSettings read = corvane::ReadAppSettings(store);
    std::printf("file=%s\nkeeps=%d\nlanguage=%d\n", qPrintable(store.fileName()),
                store.keepsSettings() ? 1 : 0, read.languageId);
    corvane::WriteAppSettings(store, corvane::AppSettings{1, 7, 2});
    corvane::WriteAppSettings(again, corvane::AppSettings{1, 7, 2});
    return 0;
}
