#pragma once

#include <QDate>
#include <QString>
#include <QTimeZone>
#include <optional>
#include <vector>

#include "records/tuning_records.h"

namespace corvane {

// The figures of one bench on one day. A radio (serial number and machine
// ID) is counted at a bench on a day when a write to it was checked there
// that day (an after-write snapshot): it passed when its last check that day
// found the radio holding what was written, and failed otherwise. Its time is
// from its first read (or backup, or check) that day at that bench to its
// last check. Reads alone tune nothing; writes made with the check switched
// off are not counted, since nothing tells whether they held.
//
// A radio that went through a station's sequence at a bench that day is
// counted by its station runs instead: its last run that day tells whether it
// passed (a failed or skipped run failed), and that run's own time from the
// scan to its end is the radio's time.
struct LineFigures {
    QDate day;
    QString bench;
    int tuned = 0;
    int passed = 0;
    int failed = 0;
    std::optional<qint64> medianSeconds;  // nothing when no radio was tuned
};

// The figures per day (in `zone`) and bench, ordered by day, then bench, from
// the snapshots read from or written to radios (TuningRecords::radioSnapshots)
// and the station runs (TuningRecords::runs). Only days and benches with a
// radio tuned are listed.
std::vector<LineFigures> LineStats(const std::vector<Snapshot>& radioSnapshots,
                                   const std::vector<StationRun>& runs, const QTimeZone& zone);

// A duration as m:ss, or h:mm:ss from an hour on.
QString FormatDuration(qint64 seconds);

}  // namespace corvane
