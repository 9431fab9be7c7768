#pragma once

#include <span>

namespace corvane {

// One reading of the instrument at one value of the radio.
struct TuneSample {
    int value = 0;
    double reading = 0.0;
};

// What a point is tuned to: the reading aimed at and the limits it must end in.
struct TuneLimits {
    double target = 0.0;
    double lower = 0.0;
    double upper = 0.0;
    bool holds(double reading) const { return reading >= lower && reading <= upper; }
};

// Where the value may go: the editor's range, the largest change between two
// readings (the instrument profile's) and the first, small step away from
// the start value that gives the line its second point.
struct StepBounds {
    int minimum = 0;
    int maximum = 0;
    int maxStep = 1;
    int probeStep = 1;
};

// The most readings of one point, the first (at the start value) included.
inline constexpr int kMaxTuneSteps = 8;

enum class StepVerdict {
    Measure,  // set `value` and read again
    Pass,     // the point is done within its limits at `value`
    Fail,     // the point cannot do better: it ends at `value`, its best reading
};

struct StepDecision {
    StepVerdict verdict = StepVerdict::Fail;
    int value = 0;
};

// The next step of a point from its readings so far, the last one taken at
// the value the radio holds now. The last reading within limits passes.
// After the first reading comes a probe a small step away (towards the
// target, taking the curve as rising). Then a line is fitted: through the two
// readings that enclose the target once there are such, before that by least
// squares through every reading; the value it predicts for the target comes
// next. When a step did not come nearer the target, the next one halves the
// interval between the nearest readings on either side. Never outside minimum..maximum, never more than
// maxStep from the value on the radio, never a value read before: when no
// new value is left, or after kMaxTuneSteps readings, the point fails at its
// best reading (a target out of reach ends there, not in a loop).
StepDecision NextTuneStep(std::span<const TuneSample> samples, const TuneLimits& limits,
                          const StepBounds& bounds);

// The reading nearest the target; the earliest of equal ones.
const TuneSample& BestSample(std::span<const TuneSample> samples, const TuneLimits& limits);

}  // namespace corvane
