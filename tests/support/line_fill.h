#pragma once

// A line's records for the web page's tests: fifty auto-tunes of GGL point 0
// (4 W, limits 3.8..4.2) at two benches, the last ten of them at bench-2
// with values 100 steps above bench-1's (a drift flag), and today's station
// runs: bench-1 passes two radios and fails one at its auto-tune, whose
// operator and reason are markup; bench-2 passes one.

#include <QDateTime>
#include <QString>

#include "records/tuning_records.h"
#include "support/stored_tunes.h"

namespace linefill {

inline constexpr const char* kScriptOperator = "<script>window.__injected = 1;</script>";
inline constexpr const char* kMarkupReason = "<b>bold</b> & \"quoted\"";

// The start of today's runs: ten minutes before `now`, or today's first
// second when that was yesterday (local time).
inline QDateTime runsStart(const QDateTime& now) {
    const QDateTime local = now.toLocalTime();
    const QDateTime start = local.addSecs(-600);
    return (start.date() == local.date() ? start : local.date().startOfDay()).toUTC();
}

inline bool fill(const corvane::RecordsLocation& where, const QDateTime& now, QString& error) {
    using namespace corvane;
    TuningRecords records;
    if (const auto opened = records.open(where); !opened) {
        error = opened.error().why;
        return false;
    }
    const QDateTime first = QDateTime(QDate(2026, 5, 4), QTime(7, 0), Qt::UTC);
    for (int i = 0; i < 50; ++i) {
        testtune::Tune t;
        t.at = first.addSecs(600 * i).toString(Qt::ISODateWithMs);
        t.serial = QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0'));
        t.bench = i >= 40 ? QStringLiteral("bench-2") : QStringLiteral("bench-1");
        t.reading = 4.0 + 0.01 * ((i * 7) % 9 - 4);
        t.finalValue = (i >= 40 ? 2700 : 2600) + (i * 5) % 7 - 3;
        if (!testtune::store(records, t)) {
            error = QStringLiteral("auto-tune %1 not stored").arg(i);
            return false;
        }
    }
    const QDateTime start = runsStart(now);
    const struct {
        int second;
        const char* serial;
        const char* bench;
        const char* operatorName;
        StationOutcome outcome;
        const char* step;
        const char* reason;
    } runs[] = {
        {0, "S-100", "bench-1", "Li", StationOutcome::Passed, "", ""},
        {60, "S-101", "bench-1", kScriptOperator, StationOutcome::Failed, "auto-tune", kMarkupReason},
        {120, "S-102", "bench-1", "Li", StationOutcome::Passed, "", ""},
        {180, "S-200", "bench-2", "Wang", StationOutcome::Passed, "", ""},
    };
    for (const auto& r : runs) {
        StationRun run;
        run.serial = r.serial;
        run.bench = r.bench;
        run.operatorName = r.operatorName;
        run.startedAt = start.addSecs(r.second).toString(Qt::ISODateWithMs);
        run.endedAt = start.addSecs(r.second + 30).toString(Qt::ISODateWithMs);
        run.outcome = r.outcome;
        run.failedStep = r.step;
        run.reason = r.reason;
        if (const Result<qint64> stored = records.storeRun(run); !stored) {
            error = stored.error();
            return false;
        }
    }
    return true;
}

}  // namespace linefill
