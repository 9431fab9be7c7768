// Opens a serial port as the window's link does and prints what the window
// would tell the technician: the line's error and the connection check's causes. The fault tests run it as a user without rights
// to the port: permission checks do not apply to the tests' own user, root.
//
// usage: port_open_probe N PATH   (COMn and the device it names)
// Exit 0 and "opened" when the port opened, 1 with the message when it did not.

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "diagnosis/connection_check.h"
#include "platform/qt_serial_line.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: port_open_probe N PATH\n");
        return 2;
    }
    const auto n = static_cast<std::uint8_t>(std::atoi(argv[1]));
    const std::string path = argv[2];
    corvane::QtSerialLine line(
        [path](std::uint8_t, std::string&) { return std::optional<std::string>(path); });
    line.setPortNumber(n);
    const corvane::PlainResult<void> opened = line.open();
    if (opened) {
        std::printf("opened\n");
        return 0;
    }
    std::printf("%s\n", opened.error().c_str());
    const auto facts = corvane::GatherSystemFacts(path);
    for (const std::string& line :
         corvane::DiagnoseConnection(corvane::CheckSituation::OpenFailed, facts, {}, 0)) {
        std::printf("%s\n", line.c_str());
    }
    return 1;
}
