/*
 * Turns chosen groups and points into a flat list of values to tune, each with its element and
 * frequency. A two-row group counts as one point at the middle of the band, any other as kPoints
 * points. A point for which the band gives no frequency drops out of the list.
 */
#include "tune/tune_items.h"

#include <cmath>

namespace corvane {

int TunePointCount(const ParameterGroup& group) {
    return group.editor.layout == EditorLayout::TwoRows ? 1 : kPoints;
}

int TunedElement(const ParameterGroup& group, int point) {
    const EditorSpec& e = group.editor;
    // Searches upwards, so the lowest element wins where several share a point.
    for (int element = 0; element < e.elements; ++element) {
        if (EditorPoint(e, element) == point) return element;
    }
    return 0;
}

std::optional<double> TunePointFrequency(const ParameterGroup& group, int point, double lowerMhz,
                                         double upperMhz) {
    if (point < 0 || point >= TunePointCount(group)) return std::nullopt;
    // Both limits are cut to whole MHz first: 400.5 and 470 give (470 + 400) / 2 = 435.
    if (group.editor.layout == EditorLayout::TwoRows) {
        // The calibration panel's centre frequency.
        return (std::trunc(upperMhz) + std::trunc(lowerMhz)) / 2.0;
    }
    if (!PointShown(lowerMhz, upperMhz, point)) return std::nullopt;
    return PointLabelValue(lowerMhz, point);
}

std::vector<const ParameterGroup*> MeasurableGroups() {
    std::vector<const ParameterGroup*> out;
    for (const ParameterGroup& g : Groups()) {
        if (IsMeasured(g)) out.push_back(&g);
    }
    return out;
}

std::vector<TuneItem> TuneItems(std::span<const ParameterGroup* const> groups,
                                const std::array<bool, kPoints>& points, double lowerMhz,
                                double upperMhz) {
    std::vector<TuneItem> items;
    for (const ParameterGroup* g : groups) {
        if (g == nullptr || g->measurement == Measurement::None) continue;
        const bool pair = TunePointCount(*g) == 1;
        for (int p = 0; p < TunePointCount(*g); ++p) {
            // A one-point group ignores the choice of points, so it is listed even when points[0]
            // is off.
            if (!pair && !points[static_cast<std::size_t>(p)]) continue;
            const auto f = TunePointFrequency(*g, p, lowerMhz, upperMhz);
            if (!f) continue;
            items.push_back({g, TunedElement(*g, p), p, *f});
        }
    }
    return items;
}

}  // namespace corvane
