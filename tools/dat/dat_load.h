#pragma once

#include <string>

#include "model/tuning_image.h"

namespace corvane {

// Loads the tuning data file at `path` as the tool opens one; false with a
// one-line problem that names the file.
bool LoadDatFile(const std::string& path, TuningImage& image, std::string& problem);

}  // namespace corvane
