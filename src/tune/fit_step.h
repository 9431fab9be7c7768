#pragma once

#include <optional>
#include <span>

namespace corvane {

// One reading of the instrument at one value of the radio.
struct TuneSample {
    int value = 0;
    double reading = 0.0;
};

// What a point is tuned to: the reading aimed at, the limits it must end in,
// and how near the target is near enough to stop (the aim band's half-width).
struct TuneLimits {
    double target = 0.0;
    double lower = 0.0;
    double upper = 0.0;
    std::optional<double> aim = std::nullopt;  // nothing: a quarter of the limits' half-width
    bool holds(double reading) const { return reading >= lower && reading <= upper; }
    double halfWidth() const { return (upper - lower) / 2.0; }
    // The aim band's half-width as set, or its default.
    double aimHalfWidth() const { return aim ? *aim : halfWidth() / 4.0; }
};

// The aim band's half-width for a curve that changes by `slope` (reading per
// unit of the value) near the target: the one set, but never finer than one
// step of the value, since a band narrower than a step may hold no value.
double AimBand(const TuneLimits& limits, std::optional<double> slope);

// The straight line through a point's readings: reading = slope * value + intercept.
struct TuneFit {
    double slope = 0.0;
    double intercept = 0.0;
    friend bool operator==(const TuneFit&, const TuneFit&) = default;
};

// The least-squares line through the readings; nothing while they share one
// value or the line is not finite.
std::optional<TuneFit> FitLine(std::span<const TuneSample> samples);

// Where the value may go: the editor's range, the largest change between two
// readings (the instrument profile's) and the first, small step away from
// the start value that gives the line its second point.
struct StepBounds {
    int minimum = 0;
    int maximum = 0;
    int maxStep = 1;
    int probeStep = 1;
    // How the reading changed with the value on the radios tuned before
    // (reading per unit of the value); the first probe goes where it points.
    std::optional<double> learnedSlope = std::nullopt;
};

// The most readings of one point, the first (at the start value) included.
inline constexpr int kMaxTuneSteps = 8;

enum class StepVerdict {
    Measure,  // set `value` and read again
    Pass,     // the point is done at `value`, whose reading is within its limits
    Fail,     // the point is done at `value`, its best reading, outside its limits
};

struct StepDecision {
    StepVerdict verdict = StepVerdict::Fail;
    int value = 0;
};

// The next step of a point from its readings so far, the last one taken at
// the value the radio holds now. A point is done when its last reading is
// within the aim band (AimBand, with the slope its readings show), or when
// no value of the range comes closer to the target, or after kMaxTuneSteps
// readings; it ends at its best reading then, and passes when that reading
// is within its limits.
// After the first reading comes a probe: where the learned slope points, or
// else a small step away (towards the target, taking the curve as rising).
// Then a line is fitted: through the two readings that enclose the target
// once there are such, before that by least squares through every reading;
// the value it predicts for the target comes next. When a step did not come
// nearer the target, the next one halves the interval between the nearest
// readings on either side. Never outside minimum..maximum, never more than
// maxStep from the value on the radio, never a value read before (a target
// out of reach ends at the end of the range, not in a loop).
StepDecision NextTuneStep(std::span<const TuneSample> samples, const TuneLimits& limits,
                          const StepBounds& bounds);

// The reading nearest the target; the earliest of equal ones.
const TuneSample& BestSample(std::span<const TuneSample> samples, const TuneLimits& limits);

}  // namespace corvane
