#pragma once

#include <QString>
#include <string>
#include <vector>

#include "records/auto_tune_record.h"
#include "tune/targets.h"

namespace corvane {

// One group and point: its stored radios as judged then and under another set.
struct RejudgedPoint {
    QString group;
    int point = 0;  // 0..6
    int radios = 0;
    int passed = 0;  // as judged when tuned
    int failed = 0;
    int passNow = 0;  // under the other set's limits
    int failNow = 0;
};

// A set that judged some of the radios counted, and how many.
struct JudgingSet {
    TargetSet set;
    int radios = 0;
};

struct Rejudged {
    std::vector<JudgingSet> judgedBy;  // the most radios first
    std::vector<RejudgedPoint> points;  // in the catalogue's order of groups, then by point
};

// Each radio's (serial number and machine ID) last judged reading per group
// and point, from `runs`, judged again by the limits of `targets`. A point
// that ended without a reading, stopped or in an error is not counted.
Rejudged Rejudge(const std::vector<AutoTuneRecord>& runs, const Targets& targets);

// The text `history rejudge` prints: the set given, the sets that judged
// the radios, then a line per group and point.
std::string RejudgedText(const Rejudged& r, const TargetSet& against);

}  // namespace corvane
