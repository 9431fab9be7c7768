/*
 * Takes each radio's latest judged reading per group and point from the stored auto-tune runs and
 * judges it again by another set of limits. Rejudge first gathers those readings, newest run
 * first, then counts passes and failures then and now, and also counts the radios behind each
 * target set. RejudgedText lays the result out as a text table.
 */
#include "rejudge.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "model/catalogue.h"

namespace corvane {

namespace {

struct Judged {
    double reading = 0.0;
    bool passed = false;
    QString setKey;  // the hash of the set that judged it; empty: none recorded
};

// A code the catalogue does not have gets the number of groups, which places it after all known
// ones.
int groupOrder(const QString& code) {
    int i = 0;
    for (const ParameterGroup& g : Groups()) {
        if (QString::fromUtf8(g.code.data(), static_cast<qsizetype>(g.code.size())) == code) return i;
        ++i;
    }
    return i;
}

// Never cuts: a text wider than its column is returned whole and pushes the rest of its line to
// the right.
std::string pad(std::string s, std::size_t width, bool right) {
    if (s.size() >= width) return s;
    return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

std::string setText(const TargetSet& set) {
    if (!set.recorded()) return "(not recorded)";
    return (set.name.isEmpty() ? std::string("(built-in defaults)") : set.name.toStdString()) + "  sha256 " +
           set.shortHash().toStdString();
}

}  // namespace

Rejudged Rejudge(const std::vector<AutoTuneRecord>& runs, const Targets& targets) {
    // The latest run first: (group, point) -> (serial, machine ID) -> its reading then.
    std::vector<const AutoTuneRecord*> order;
    for (const AutoTuneRecord& run : runs) order.push_back(&run);
    // Sorting by falling id is what makes the first reading met for a radio its latest; the loops
    // below rely on it.
    std::stable_sort(order.begin(), order.end(),
                     [](const AutoTuneRecord* a, const AutoTuneRecord* b) { return a->id > b->id; });
    std::map<std::pair<QString, int>, std::map<std::pair<QString, QString>, Judged>> judged;
    std::map<QString, TargetSet> sets;
    for (const AutoTuneRecord* run : order) {
        for (const AutoTuneRow& row : run->rows) {
            // Skipped before the radio is marked as seen, so a newer run without a verdict at this
            // point does not hide an older one that has it.
            if (!row.reading || (row.verdict != QLatin1String("pass") && row.verdict != QLatin1String("fail"))) {
                continue;
            }
            auto& radios = judged[{row.group, row.point}];
            // A newer run has already given this radio's reading here. With runs 7 and 9 both
            // judging a point, 9 is stored and 7 is passed over.
            if (radios.count({run->serial, run->machineId})) continue;
            radios[{run->serial, run->machineId}] = {*row.reading, row.verdict == QLatin1String("pass"),
                                                     run->targets.sha256};
            // Filled only along with a stored reading, so every setKey in `judged` has its set
            // here for the lookup further down.
            sets.emplace(run->targets.sha256, run->targets);
        }
    }
    Rejudged out;
    // Sets of radios, not counters: a radio judged at seven points by one target set counts once
    // for it. A radio whose latest readings come from two target sets counts under both, so the
    // totals can add up to more than the number of radios.
    std::map<QString, std::set<std::pair<QString, QString>>> radiosBySet;
    for (const auto& [key, radios] : judged) {
        RejudgedPoint p;
        p.group = key.first;
        p.point = key.second;
        const GroupTarget* target = targets.find(key.first.toStdString());
        for (const auto& [radio, j] : radios) {
            ++p.radios;
            ++(j.passed ? p.passed : p.failed);
            // Both limits belong to the passing range. A group without a target in the new set
            // counts as failed now.
            const bool now = target && j.reading >= target->limits.lower && j.reading <= target->limits.upper;
            ++(now ? p.passNow : p.failNow);
            radiosBySet[j.setKey].insert(radio);
        }
        out.points.push_back(p);
    }
    std::stable_sort(out.points.begin(), out.points.end(), [](const RejudgedPoint& a, const RejudgedPoint& b) {
        // The code comes second in the key because unknown groups share one rank and would
        // otherwise mix their points.
        return std::make_tuple(groupOrder(a.group), a.group, a.point) <
               std::make_tuple(groupOrder(b.group), b.group, b.point);
    });
    for (const auto& [key, radios] : radiosBySet) {
        out.judgedBy.push_back({sets[key], static_cast<int>(radios.size())});
    }
    // Stable, so sets with equally many radios stay in the order of their hashes and the output
    // does not vary.
    std::stable_sort(out.judgedBy.begin(), out.judgedBy.end(),
                     [](const JudgingSet& a, const JudgingSet& b) { return a.radios > b.radios; });
    return out;
}

std::string RejudgedText(const Rejudged& r, const TargetSet& against) {
    std::string out = "targets    " + setText(against) + "\n";
    for (const JudgingSet& j : r.judgedBy) {
        out += "judged by  " + setText(j.set) + "  (" + std::to_string(j.radios) +
               (j.radios == 1 ? " radio)\n" : " radios)\n");
    }
    out += "\ngroup  point  radios  passed  failed  now passed  now failed\n";
    for (const RejudgedPoint& p : r.points) {
        // Points are stored from 0 and printed from 1. The widths are those of the header's words,
        // so both must change together.
        out += pad(p.group.toStdString(), 5, false) + "  " + pad(std::to_string(p.point + 1), 5, true) + "  " +
               pad(std::to_string(p.radios), 6, true) + "  " + pad(std::to_string(p.passed), 6, true) + "  " +
               pad(std::to_string(p.failed), 6, true) + "  " + pad(std::to_string(p.passNow), 10, true) + "  " +
               pad(std::to_string(p.failNow), 10, true) + "\n";
    }
    return out;
}

}  // namespace corvane
