#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "instrument/ini_text.h"
#include "model/catalogue.h"
#include "tune/fit_step.h"

namespace corvane {

// What one group is tuned to, in the units of its measurement (W, Hz, kHz):
// the target, the limits and the aim band about the target (nothing: the
// default, a quarter of the limits' half-width), and the first small step
// that starts each of its points.
struct GroupTarget {
    std::string code;
    TuneLimits limits;
    int probeStep = 1;
    friend bool operator==(const GroupTarget& a, const GroupTarget& b) {
        return a.code == b.code && a.limits.target == b.limits.target &&
               a.limits.lower == b.limits.lower && a.limits.upper == b.limits.upper &&
               a.limits.aim == b.limits.aim && a.probeStep == b.probeStep;
    }
};

// The targets file: one section per group an instrument measures.
struct Targets {
    std::vector<GroupTarget> groups;  // in the catalogue's order
    const GroupTarget* find(std::string_view code) const;
    GroupTarget* find(std::string_view code);
    friend bool operator==(const Targets&, const Targets&) = default;
};

// The targets of every measured group, as its row gives them (TargetDefaults).
Targets DefaultTargets();

// What is wrong with a group's target (English, for the file's messages);
// nothing when it is fine: finite numbers, lower <= target <= upper, an aim
// band from 0 up to the limits' half-width, the probe step 1 up to the
// value's range.
std::optional<std::string> CheckTarget(const ParameterGroup& group, const GroupTarget& target);
// The largest probe step of a group: its value's range.
int MaxProbeStep(const ParameterGroup& group);

// Reads a targets file: sections named by group code ([GGL]) with Target,
// Lower, Upper, Aim (the aim band's half-width) and Probe; a group the file leaves out, or a key it leaves
// out, keeps its default. Nothing, with the line and the reason, for an
// unknown group or key, a number that is not one, or limits that do not
// hold the target.
std::optional<Targets> ParseTargets(std::string_view text, IniError& error);
// The file that ParseTargets reads back as `targets`.
std::string FormatTargets(const Targets& targets);

}  // namespace corvane
