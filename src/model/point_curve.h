#pragma once

#include <string_view>
#include <vector>

#include "model/catalogue.h"
#include "model/tuning_image.h"

namespace corvane {

// What the curve of a point group shows: for each of its columns (one, or two
// for ST and QT/DQT) the points within the band, each at its frequency label
// with the value its panel shows, against the group's range. The panels' charts
// and the report draw it; tests read it instead of pixels.
struct CurvePoint {
    int point;   // 0..6
    double mhz;  // the point's frequency label
    int value;   // as the panel shows it (a stored value above the maximum shows as the maximum)
    friend bool operator==(const CurvePoint&, const CurvePoint&) = default;
};

struct CurveSeries {
    std::string_view name;  // the column's header ("Mod1", "DQT"); empty for a single column
    std::vector<CurvePoint> points;
    friend bool operator==(const CurveSeries&, const CurveSeries&) = default;
};

struct CurveModel {
    std::string_view group;
    int minimum = 0;
    int maximum = 0;
    double lowerMhz = 0.0;  // the band's limits
    double upperMhz = 0.0;
    std::vector<CurveSeries> series;
    int currentPoint = -1;  // the point the panel's marker marks; -1: none
    friend bool operator==(const CurveModel&, const CurveModel&) = default;
};

// A group whose panel has one row per point: GGL, DGL, ST, SQ0K, SQ9K, SQ9G, QTDQT.
bool HasCurve(const ParameterGroup& group);

// The curve of such a group for the band lowerMhz..upperMhz; currentPoint -1.
CurveModel BuildCurve(const TuningImage& image, const ParameterGroup& group, double lowerMhz,
                      double upperMhz);

// True when a change of the image bytes `offset` can move the group's curve.
bool CurveUsesByte(const ParameterGroup& group, std::size_t offset);

}  // namespace corvane
