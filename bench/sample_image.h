#pragma once

// What the benchmarks write into the images they make: identity texts and
// the band, at the image's named offsets.
#include <cstdint>
#include <string_view>

#include "model/catalogue.h"
#include "model/named_values.h"
#include "model/tuning_image.h"

namespace corvane::bench {

// Writes `text` into the identity field `field` from its start, cut to the
// field's length; the rest of the field stays as it was.
inline void setInfoText(TuningImage& image, const InfoField& field, std::string_view text) {
    for (std::size_t i = 0; i < text.size() && i < field.length; ++i)
        image.setByte(field.offset + i, static_cast<std::uint8_t>(text[i]));
}

// The band's limits in tens of megahertz, their other bytes as they were:
// (40, 47) for 400 to 470 MHz.
inline void setBandTensOfMhz(TuningImage& image, std::uint8_t lower, std::uint8_t upper) {
    image.setByte(kBandLowHighPair, lower);
    image.setByte(kBandHighHighPair, upper);
}

// The image offset of element `element` of the value editor of `group`.
inline std::size_t editorOffset(std::string_view group, int element) {
    return static_cast<std::size_t>(EditorValueOffset(*FindEditor(group), element));
}

}  // namespace corvane::bench
