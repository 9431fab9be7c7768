#pragma once

#include <functional>
#include <string>
#include <vector>

#include "model/tuning_image.h"

namespace corvane {

// Loads a tuning data file; false with a one-line problem naming it.
using DatLoader =
    std::function<bool(const std::string& path, TuningImage& image, std::string& problem)>;

// `corvane-dat report [--page A4|Letter] [--language en|zh] FILE.dat OUT.pdf`:
// the window's printable tuning report as a PDF file, made on the offscreen
// platform. Only this command starts Qt's GUI; the exit status is 0, or 2 with
// a line on standard error.
int RunReportCommand(const std::vector<std::string>& args, const DatLoader& load);

}  // namespace corvane
