#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/tuning_image.h"

namespace corvane {

// One value that differs between two images, named as the technician knows it.
struct ValueDifference {
    std::string groupCode;  // catalogue group ("GGL"); empty for a byte of no value
    std::string itemEn;     // "point 3", "Mod2 point 2", "TX", "Nosize(Wide)", "byte 150"
    std::string itemZh;
    std::string before;     // the value in the first image, as shown ("2600")
    std::string after;
    // The byte that says which point a panel stood on when it was left: where
    // the technician was, not a value of the radio.
    bool pointSelector = false;
};

// Every value whose bytes differ between `a` and `b` within the image offsets
// first..last, in catalogue order: the editors' values, the value boxes, the
// volume lists, the SF offset, the send-signal choice, the band, the knob and
// the model; bytes that belong to no value follow as "byte N".
std::vector<ValueDifference> DifferingValues(const TuningImage& a, const TuningImage& b,
                                             std::size_t first = 0,
                                             std::size_t last = TuningImage::kSize - 1);

}  // namespace corvane
