/*
 * Turns snapshots and station runs into counts and a median time per day and bench, and formats
 * durations. LineStats first folds each input into its own map keyed by day and bench, keeping one
 * entry per radio, then walks the keys of both maps. Station runs are counted before snapshots, so
 * that a radio with both is counted once. Input order matters only between entries with equal
 * times, where the later one in the list wins.
 */
#include "records/line_stats.h"

#include <QDateTime>
#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "records/median.h"

namespace corvane {

namespace {

// `lastCheck` stays invalid until an after-write snapshot is seen, which marks a radio that was
// only read.
struct RadioDay {
    QDateTime first;      // the radio's first snapshot that day at that bench
    QDateTime lastCheck;  // its last after-write snapshot
    bool lastVerified = false;
};

// A radio's last station run of a day at a bench.
struct RunDay {
    QDateTime started;
    QDateTime ended;
    bool passed = false;
};

}  // namespace

std::vector<LineFigures> LineStats(const std::vector<Snapshot>& radioSnapshots,
                                   const std::vector<StationRun>& runs, const QTimeZone& zone) {
    // (day, bench) -> serial -> the radio's last run there; a run is of the
    // day it started (the radio was scanned).
    std::map<std::pair<QDate, QString>, std::map<QString, RunDay>> runDays;
    for (const StationRun& run : runs) {
        const QDateTime started = QDateTime::fromString(run.startedAt, Qt::ISODateWithMs);
        const QDateTime ended = QDateTime::fromString(run.endedAt, Qt::ISODateWithMs);
        if (!started.isValid() || !ended.isValid()) continue;
        // A new entry has an invalid `started`, so the first run is taken without a comparison. A
        // run that crosses midnight stays wholly on its starting day.
        RunDay& r = runDays[{started.toTimeZone(zone).date(), run.bench}][run.serial];
        if (r.started.isValid() && started < r.started) continue;
        r = RunDay{started, ended, run.outcome == StationOutcome::Passed};
    }
    // (day, bench) -> (serial, machine ID) -> the radio's day there
    std::map<std::pair<QDate, QString>, std::map<std::pair<QString, QString>, RadioDay>> days;
    for (const Snapshot& s : radioSnapshots) {
        const QDateTime at = QDateTime::fromString(s.takenAt, Qt::ISODateWithMs);
        if (!at.isValid()) continue;
        const QDate day = at.toTimeZone(zone).date();
        RadioDay& r = days[{day, s.bench}][{s.serial, s.machineId}];
        if (!r.first.isValid() || at < r.first) r.first = at;
        if (s.event == SnapshotEvent::AfterWrite && (!r.lastCheck.isValid() || at >= r.lastCheck)) {
            r.lastCheck = at;
            // A check with no recorded result counts as failed.
            r.lastVerified = s.verified.value_or(false);
        }
    }
    // The set merges keys found in both maps and sorts them by day, then bench, which gives the
    // output its order.
    std::set<std::pair<QDate, QString>> keys;
    for (const auto& entry : days) keys.insert(entry.first);
    for (const auto& entry : runDays) keys.insert(entry.first);
    std::vector<LineFigures> out;
    for (const auto& key : keys) {
        LineFigures f;
        f.day = key.first;
        f.bench = key.second;
        std::vector<qint64> times;
        const auto stationRadios = runDays.find(key);
        const auto count = [&](bool passed, qint64 seconds) {
            ++f.tuned;
            ++(passed ? f.passed : f.failed);
            // An end before its start, as after a clock change, counts as 0 seconds rather than a
            // negative time.
            times.push_back(std::max<qint64>(0, seconds));
        };
        if (stationRadios != runDays.end()) {
            for (const auto& [serial, r] : stationRadios->second) {
                count(r.passed, r.started.secsTo(r.ended));
            }
        }
        if (const auto radios = days.find(key); radios != days.end()) {
            for (const auto& [radio, r] : radios->second) {
                // Runs are matched below by serial alone, so one run covers every machine ID under
                // that serial.
                if (!r.lastCheck.isValid()) continue;
                // Its station runs have counted it.
                if (stationRadios != runDays.end() && stationRadios->second.count(radio.first)) continue;
                count(r.lastVerified, r.first.secsTo(r.lastCheck));
            }
        }
        if (f.tuned == 0) continue;
        // Whole seconds: medians of an even count round down, so 61 and 64 give 62.
        f.medianSeconds = Median(std::move(times));
        out.push_back(f);
    }
    return out;
}

// 3725 gives h = 1, m = 2, s = 5, hence "1:02:05"; 65 gives "1:05".
QString FormatDuration(qint64 seconds) {
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds / 60) % 60;
    const qint64 s = seconds % 60;
    if (h > 0) {
        return QStringLiteral("%1:%2:%3")
            .arg(h)
            .arg(m, 2, 10, QChar(u'0'))
            .arg(s, 2, 10, QChar(u'0'));
    }
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QChar(u'0'));
}

}  // namespace corvane
