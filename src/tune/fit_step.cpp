#include "tune/fit_step.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace corvane {

namespace {

double distance(const TuneSample& s, const TuneLimits& l) { return std::fabs(s.reading - l.target); }

bool sampled(std::span<const TuneSample> samples, int value) {
    return std::any_of(samples.begin(), samples.end(),
                       [value](const TuneSample& s) { return s.value == value; });
}

// The readings nearest the target from below and from above, when there are both.
struct Bracket {
    const TuneSample* below = nullptr;
    const TuneSample* above = nullptr;
    bool complete() const { return below != nullptr && above != nullptr; }
};

Bracket bracketOf(std::span<const TuneSample> samples, const TuneLimits& l) {
    Bracket b;
    for (const TuneSample& s : samples) {
        if (s.reading < l.target) {
            if (b.below == nullptr || s.reading > b.below->reading) b.below = &s;
        } else if (s.reading > l.target) {
            if (b.above == nullptr || s.reading < b.above->reading) b.above = &s;
        }
    }
    return b;
}

// The value a line through a and b predicts for the target; nothing when the
// line is flat (or the two share one value).
std::optional<double> predict(const TuneSample& a, const TuneSample& b, double target) {
    if (a.value == b.value) return std::nullopt;
    const double slope = (b.reading - a.reading) / static_cast<double>(b.value - a.value);
    if (!std::isfinite(slope) || slope == 0.0) return std::nullopt;
    return a.value + (target - a.reading) / slope;
}

// The value the least-squares line through every reading predicts for the
// target; nothing when the line is flat or all readings share one value.
std::optional<double> predictByLeastSquares(std::span<const TuneSample> samples, double target) {
    const std::optional<TuneFit> fit = FitLine(samples);
    if (!fit || fit->slope == 0.0) return std::nullopt;
    return (target - fit->intercept) / fit->slope;
}

// How the reading changes with the value near the target: between the two
// readings that enclose it, else along the line through every reading, else
// as on the radios before.
std::optional<double> slopeNearTarget(std::span<const TuneSample> samples, const Bracket& bracket,
                                      const StepBounds& bounds) {
    if (bracket.complete() && bracket.below->value != bracket.above->value) {
        return (bracket.above->reading - bracket.below->reading) /
               static_cast<double>(bracket.above->value - bracket.below->value);
    }
    if (const std::optional<TuneFit> fit = FitLine(samples)) return fit->slope;
    return bounds.learnedSlope;
}

}  // namespace

double AimBand(const TuneLimits& limits, std::optional<double> slope) {
    const double step = slope && std::isfinite(*slope) ? std::fabs(*slope) / 2.0 : 0.0;
    return std::max(limits.aimHalfWidth(), step);
}

std::optional<TuneFit> FitLine(std::span<const TuneSample> samples) {
    if (samples.empty()) return std::nullopt;
    double meanV = 0.0;
    double meanR = 0.0;
    for (const TuneSample& s : samples) {
        meanV += s.value;
        meanR += s.reading;
    }
    const auto n = static_cast<double>(samples.size());
    meanV /= n;
    meanR /= n;
    double covariance = 0.0;
    double variance = 0.0;
    for (const TuneSample& s : samples) {
        covariance += (s.value - meanV) * (s.reading - meanR);
        variance += (s.value - meanV) * (s.value - meanV);
    }
    if (variance == 0.0) return std::nullopt;
    const double slope = covariance / variance;
    if (!std::isfinite(slope)) return std::nullopt;
    return TuneFit{slope, meanR - slope * meanV};
}

const TuneSample& BestSample(std::span<const TuneSample> samples, const TuneLimits& limits) {
    const TuneSample* best = &samples.front();
    for (const TuneSample& s : samples) {
        if (distance(s, limits) < distance(*best, limits)) best = &s;
    }
    return *best;
}

StepDecision NextTuneStep(std::span<const TuneSample> samples, const TuneLimits& limits,
                          const StepBounds& bounds) {
    if (samples.empty()) return {StepVerdict::Fail, bounds.minimum};
    const TuneSample& last = samples.back();
    const Bracket bracket = bracketOf(samples, limits);
    const auto doneAt = [&](const TuneSample& s) {
        return StepDecision{limits.holds(s.reading) ? StepVerdict::Pass : StepVerdict::Fail, s.value};
    };
    if (distance(last, limits) <= AimBand(limits, slopeNearTarget(samples, bracket, bounds))) {
        return doneAt(last);
    }
    const TuneSample& best = BestSample(samples, limits);
    const auto doneAtBest = [&] { return doneAt(best); };
    if (static_cast<int>(samples.size()) >= kMaxTuneSteps) return doneAtBest();

    const int maxStep = std::max(1, bounds.maxStep);
    // Rising is assumed until two readings tell otherwise.
    const double towards = last.reading < limits.target ? 1.0 : -1.0;
    double wanted = 0.0;

    if (samples.size() == 1) {
        const int probe = std::clamp(bounds.probeStep, 1, maxStep);
        int v = last.value + static_cast<int>(towards) * probe;
        // At an end of the range the probe goes the other way.
        if (v < bounds.minimum || v > bounds.maximum) v = last.value - static_cast<int>(towards) * probe;
        wanted = v;
        const std::optional<double> learned = bounds.learnedSlope;
        if (learned && std::isfinite(*learned) && *learned != 0.0) {
            // Where the line of the radios before meets the target, when that
            // is a value of the range other than this one.
            const double there = last.value + (limits.target - last.reading) / *learned;
            const double inRange =
                std::clamp(there, static_cast<double>(bounds.minimum), static_cast<double>(bounds.maximum));
            if (std::lround(inRange) != last.value) wanted = inRange;
        }
    } else {
        const bool improved = &best == &last;
        std::optional<double> predicted;
        if (bracket.complete() && !improved && samples.size() >= 3) {
            // The last step came no nearer: halve the interval that holds the target.
            predicted = (bracket.below->value + bracket.above->value) / 2.0;
        } else if (bracket.complete()) {
            predicted = predict(*bracket.below, *bracket.above, limits.target);
        } else {
            // No reading on the other side yet: the least-squares line through
            // every reading, which a noisy pair of close readings cannot tip over.
            predicted = predictByLeastSquares(samples, limits.target);
        }
        // A flat line tells nothing of the slope: go on the longest step in
        // the direction a rising curve would need.
        wanted = predicted ? *predicted : best.value + towards * maxStep;
        // The line meets the target at the best value read (or beyond the
        // end of the range where that value is): no value comes closer.
        const double inRange =
            std::clamp(wanted, static_cast<double>(bounds.minimum), static_cast<double>(bounds.maximum));
        if (predicted && std::lround(inRange) == best.value) return doneAtBest();
    }

    double lo = bounds.minimum;
    double hi = bounds.maximum;
    lo = std::max(lo, static_cast<double>(last.value - maxStep));
    hi = std::min(hi, static_cast<double>(last.value + maxStep));
    if (bracket.complete() && samples.size() > 1) {
        // A monotonic curve meets the target between the two enclosing readings.
        const int a = std::min(bracket.below->value, bracket.above->value);
        const int b = std::max(bracket.below->value, bracket.above->value);
        lo = std::max(lo, static_cast<double>(a + 1));
        hi = std::min(hi, static_cast<double>(b - 1));
    }
    if (lo > hi) return doneAtBest();
    int next = static_cast<int>(std::lround(std::clamp(wanted, lo, hi)));
    if (sampled(samples, next)) {
        // One value further in the direction of the prediction, if it is new.
        const int dir = wanted >= next ? 1 : -1;
        const int alt = next + dir;
        if (alt >= lo && alt <= hi && !sampled(samples, alt)) {
            next = alt;
        } else if (next - dir >= lo && next - dir <= hi && !sampled(samples, next - dir)) {
            next -= dir;
        } else {
            return doneAtBest();
        }
    }
    return {StepVerdict::Measure, next};
}

}  // namespace corvane
