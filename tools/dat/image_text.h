#pragma once

#include <string>

#include "model/tuning_image.h"
#include "result/result.h"

namespace corvane {

// Builds an image from the human-readable description of data/default_image.txt
// (directives byte, word, wordbe, text). A failure with "line N: reason" on error.
PlainResult<void> ParseImageText(const std::string& text, TuningImage& image);
// The same directives applied over what `image` holds already (an image made
// from one description and changed by another).
PlainResult<void> ApplyImageText(const std::string& text, TuningImage& image);

}  // namespace corvane
