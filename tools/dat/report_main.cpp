// corvane-dat-report: `corvane-dat report`, which corvane-dat starts with its
// own command line ("report" and what follows it).
#include <string>
#include <vector>

#include "dat_load.h"
#include "pdf_report_command.h"
#include "storage/own_files.h"

int main(int argc, char** argv) {
    corvane::IgnoreFileSizeSignal();
    const std::vector<std::string> args(argc > 2 ? argv + 2 : argv + argc, argv + argc);
    return corvane::RunReportCommand(args, corvane::LoadDatFile);
}
