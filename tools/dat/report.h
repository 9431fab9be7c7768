#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/tuning_image.h"

namespace corvane {

// One value of an image as the technician reads it.
struct ReportValue {
    std::string item;      // stable name within its group: "point 3", "TX", "Nosize(Wide)"
    std::string label;     // the point's frequency, when it has one
    std::string value;     // the stored value as shown ("2600", "4660 (shows as 4095)")
    std::vector<int> offsets;  // the image bytes the value is held in
};

struct ReportGroup {
    std::string title;     // "High Power (GGL)"
    std::vector<ReportValue> values;
};

// The image grouped by parameter group, with the band, knob type, model and
// the six information texts first.
std::vector<ReportGroup> BuildReport(const TuningImage& image);

// The text of `corvane-dat show`.
std::string FormatShow(const TuningImage& image);

// The text of `corvane-dat diff`: only the values that differ, and carried
// bytes that differ; empty when the two images are equal.
std::string FormatDiff(const TuningImage& a, const TuningImage& b);

}  // namespace corvane
