/*
 * Builds the data of a point group's chart from the image bytes and tells which bytes that data
 * depends on. HasCurve is the gate for both other functions, which then walk the same editor
 * elements. Nothing is cached: a caller asks CurveUsesByte about a changed offset and calls
 * BuildCurve again for fresh points.
 */
#include "model/point_curve.h"

#include "model/named_values.h"

namespace corvane {

bool HasCurve(const ParameterGroup& group) {
    return group.panelKind == PanelKind::Points && group.pointLabels && group.editor.elements > 0;
}

CurveModel BuildCurve(const TuningImage& image, const ParameterGroup& group, double lowerMhz,
                      double upperMhz) {
    CurveModel model;
    model.group = group.code;
    model.lowerMhz = lowerMhz;
    model.upperMhz = upperMhz;
    // A group without a curve still gets its code and band back, with no series and a range of
    // 0..0.
    if (!HasCurve(group)) return model;
    const EditorSpec& row = group.editor;
    const bool two =
        row.layout == EditorLayout::TwoPerPoint || row.layout == EditorLayout::TwoColumns;
    // Element 0 supplies the range for the whole chart, both columns included.
    model.minimum = EditorMinimum(row, 0);
    model.maximum = EditorMaximum(row, 0);
    model.series.resize(two ? 2 : 1);
    if (two) {
        for (std::size_t s = 0; s < 2; ++s) model.series[s].name = group.columnHeaders[s];
    }
    for (int e = 0; e < row.elements; ++e) {
        const int point = EditorPoint(row, e);
        // Points outside the band are skipped, so a series may be shorter than its column, or
        // empty, but keeps its place and name.
        if (!PointShown(lowerMhz, upperMhz, point)) continue;
        std::size_t series = 0;
        if (row.layout == EditorLayout::TwoPerPoint) series = static_cast<std::size_t>(e % 2);
        if (row.layout == EditorLayout::TwoColumns) series = e < kPoints ? 0 : 1;
        const int stored = EditorStoredValue(image, row, e);
        model.series[series].points.push_back(
            {point, PointLabelValue(lowerMhz, point), EditorDisplayValue(row, e, stored)});
    }
    return model;
}

// Ignores the band, so elements of hidden points count too. The selector is not looked at, and the
// band limits reach BuildCurve as arguments, not through these offsets.
bool CurveUsesByte(const ParameterGroup& group, std::size_t offset) {
    if (!HasCurve(group)) return false;
    const EditorSpec& row = group.editor;
    const std::size_t width = row.width == ValueWidth::WordLE ? 2 : 1;
    for (int e = 0; e < row.elements; ++e) {
        const auto first = static_cast<std::size_t>(EditorValueOffset(row, e));
        if (offset >= first && offset < first + width) return true;
    }
    return false;
}

}  // namespace corvane
