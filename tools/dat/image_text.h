#pragma once

#include <string>

#include "model/tuning_image.h"

namespace corvane {

// Builds an image from the human-readable description of data/default_image.txt
// (directives byte, word, wordbe, text). False with "line N: reason" on error.
bool ParseImageText(const std::string& text, TuningImage& image, std::string& error);
// The same directives applied over what `image` holds already (an image made
// from one description and changed by another).
bool ApplyImageText(const std::string& text, TuningImage& image, std::string& error);

}  // namespace corvane
