/*
 * Builds, checks, reads and writes the tuning targets of the measured groups. Parsing starts from
 * the catalogue's defaults and overwrites single fields, section by section, so the lookup by code
 * finds an entry that is already there. A section is judged as a whole after its last key, and the
 * first problem ends the parse with a line and a reason instead of half-read targets. Formatting
 * writes the keys that parsing knows, in the order the groups are held.
 */
#include "tune/targets.h"

#include <cmath>

#include "instrument/scpi.h"
#include "tune/tune_items.h"

namespace corvane {

const GroupTarget* Targets::find(std::string_view code) const {
    for (const GroupTarget& t : groups) {
        if (t.code == code) return &t;
    }
    return nullptr;
}

GroupTarget* Targets::find(std::string_view code) {
    for (GroupTarget& t : groups) {
        if (t.code == code) return &t;
    }
    return nullptr;
}

Targets DefaultTargets() {
    Targets t;
    for (const ParameterGroup* g : MeasurableGroups()) {
        const TargetDefaults& d = g->targets;
        // The limits get three values only, so aim stays empty and the default, a quarter of the
        // limits' half-width, applies.
        t.groups.push_back({std::string(g->code), {d.target, d.lower, d.upper}, d.probeStep});
    }
    return t;
}

int MaxProbeStep(const ParameterGroup& group) {
    return EditorRange(group.editor, 0);
}

std::optional<std::string> CheckTarget(const ParameterGroup& group, const GroupTarget& t) {
    const TuneLimits& l = t.limits;
    if (!std::isfinite(l.target) || !std::isfinite(l.lower) || !std::isfinite(l.upper)) {
        return std::string("the target and the limits must be numbers");
    }
    // Equality is allowed at both ends: Lower = Target = Upper passes, and then 0 is the one Aim
    // the next check accepts.
    if (!(l.lower <= l.target && l.target <= l.upper)) {
        return std::string("the limits must hold the target: Lower <= Target <= Upper");
    }
    // With limits 4 and 6 the half-width is 1, so an Aim of 1 passes and 1.5 is refused. An Aim
    // left out is not judged.
    if (l.aim && !(std::isfinite(*l.aim) && *l.aim >= 0.0 && *l.aim <= l.halfWidth())) {
        return "Aim must be a number from 0 to half the limits' width (" +
               FormatDecimal(l.halfWidth()) + ")";
    }
    if (t.probeStep < 1 || t.probeStep > MaxProbeStep(group)) {
        return "Probe must be a whole number from 1 to " + std::to_string(MaxProbeStep(group));
    }
    return std::nullopt;
}

std::optional<Targets> ParseTargets(std::string_view text, IniError& error) {
    const auto doc = ParseIni(text, error);
    if (!doc) return std::nullopt;
    Targets t = DefaultTargets();
    for (const auto& [name, line] : doc->sections) {
        const ParameterGroup* group = nullptr;
        for (const ParameterGroup* g : MeasurableGroups()) {
            if (EqualsNoCase(g->code, name)) group = g;
        }
        if (group == nullptr) {
            error = {line, "[" + name + "] is not a group an instrument measures (" +
                               MeasuredGroupCodes() + ")"};
            return std::nullopt;
        }
        // Looked up by the catalogue's code, not by the section's name: find compares exactly,
        // while the name was matched without regard to case. The result is not null, because the
        // defaults hold an entry for every measurable group, and it stays valid because nothing is
        // added to t.groups during the loop.
        GroupTarget* target = t.find(group->code);
        for (const IniEntry* e : doc->entriesOf(name)) {
            const auto key = [&](std::string_view k) { return EqualsNoCase(e->key, k); };
            if (key("Probe")) {
                const auto v = ParseWhole(e->value);
                if (!v) {
                    error = {e->line, "Probe must be a whole number"};
                    return std::nullopt;
                }
                target->probeStep = *v;
                continue;
            }
            if (key("Aim")) {
                const auto v = ParseDecimal(e->value);
                if (!v) {
                    error = {e->line, "Aim must be a number, not '" + e->value + "'"};
                    return std::nullopt;
                }
                target->limits.aim = *v;
                continue;
            }
            // The three decimal keys share one parse below; the pointer picks the field it fills.
            double* field = key("Target")  ? &target->limits.target
                            : key("Lower") ? &target->limits.lower
                            : key("Upper") ? &target->limits.upper
                                           : nullptr;
            if (field == nullptr) {
                error = {e->line, "unknown key '" + e->key + "' (expected Target, Lower, Upper, "
                                                             "Aim or Probe)"};
                return std::nullopt;
            }
            const auto v = ParseDecimal(e->value);
            if (!v) {
                error = {e->line, e->key + " must be a number, not '" + e->value + "'"};
                return std::nullopt;
            }
            *field = *v;
        }
        // Checked only after all keys of the section, so their order does not matter: a Target
        // above the default Upper is fine when a later key raises Upper too. A section that gives
        // Target alone is judged against the default limits. The error names the section's line,
        // since the conflict may lie between several keys.
        if (const auto why = CheckTarget(*group, *target)) {
            error = {line, "[" + name + "]: " + *why};
            return std::nullopt;
        }
    }
    return t;
}

std::string FormatTargets(const Targets& targets) {
    std::string out =
        "; Targets and limits of Corvane Tune's auto-tune, per group: Target, Lower\n"
        "; and Upper in the unit of the group's measurement, Probe the first step\n"
        "; away from the start value, in the value's own units. Aim, when given, is\n"
        "; how near the target a reading must come (in the measurement's unit); it\n"
        "; is a quarter of the limits' half-width when left out.\n";
    for (const GroupTarget& t : targets.groups) {
        const ParameterGroup* g = FindGroup(t.code);
        out += "\n[" + t.code + "]\n";
        // A code the catalogue does not know loses only its title line; its section is still
        // written.
        if (g != nullptr) {
            out += "; " + std::string(g->titleEn) + ", " +
                   std::string(MeasurementUnit(g->measurement)) + "\n";
        }
        out += "Target = " + FormatDecimal(t.limits.target) + "\n";
        out += "Lower = " + FormatDecimal(t.limits.lower) + "\n";
        out += "Upper = " + FormatDecimal(t.limits.upper) + "\n";
        // Written only when set, so that an empty aim is read back as empty and goes on following
        // the limits.
        if (t.limits.aim) out += "Aim = " + FormatDecimal(*t.limits.aim) + "\n";
        out += "Probe = " + std::to_string(t.probeStep) + "\n";
    }
    return out;
}

}  // namespace corvane
