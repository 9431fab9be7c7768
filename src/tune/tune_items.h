#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "model/catalogue.h"

namespace corvane {

// One value an auto-tune sets and judges: a group's element at a point, and
// the frequency the instrument is set to for it.
struct TuneItem {
    const ParameterGroup* group = nullptr;
    int element = 0;
    int point = 0;  // 0..6; the calibration pair has the one point 0
    double frequencyMhz = 0.0;
};

// Points a group is tuned at: the calibration pair at its one centre
// frequency, every other group at its kPoints points.
int TunePointCount(const ParameterGroup& group);
// The element that tunes a point: the transmit value of the calibration
// pair, the first value of a point with two (ST's Mod1).
int TunedElement(const ParameterGroup& group, int point);
// The frequency of a point for the band, or nothing when the band hides it.
std::optional<double> TunePointFrequency(const ParameterGroup& group, int point, double lowerMhz,
                                         double upperMhz);

// The groups an instrument can measure, in the catalogue's order.
std::vector<const ParameterGroup*> MeasurableGroups();

// The values to tune: for each group in the order given, each point chosen
// in `points` that the band shows (the calibration pair whenever chosen).
std::vector<TuneItem> TuneItems(std::span<const ParameterGroup* const> groups,
                                const std::array<bool, kPoints>& points, double lowerMhz,
                                double upperMhz);

}  // namespace corvane
