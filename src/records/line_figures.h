#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <optional>
#include <vector>

#include "records/auto_tune_record.h"
#include "records/line_stats.h"

namespace corvane {

// The shifts of a working day, by the local hour each begins, in order: a
// shift runs to the next one's start, the last one past midnight to the
// first's. A time before the first start is in the previous day's last
// shift (the night shift that began at 22:00 on the 3rd holds 03:00 on the
// 4th). Default: 06–14, 14–22 and 22–06.
struct ShiftPlan {
    std::vector<int> startHours{6, 14, 22};

    // "6,14,22": hours 0..23, rising, at least one; nothing (with the
    // reason in `error`) for anything else.
    static std::optional<ShiftPlan> parse(const QString& text, QString& error);
    // The shift holding `local`: its index and the day it began.
    std::pair<QDate, int> shiftOf(const QDateTime& local) const;
    // "06-14", "22-06".
    QString label(int shift) const;
};

// Count, mean and sample standard deviation (n − 1) of some values; σ needs
// two values. Cpk against the limits needs a σ above zero and at least one
// finite limit; a band with lower >= upper is no limit at all.
struct Spread {
    int count = 0;
    std::optional<double> mean;
    std::optional<double> sigma;
    static Spread of(const std::vector<double>& values);
    std::optional<double> cpk(double lower, double upper) const;
};

// Whether a point has limits that judge a reading.
bool HasLimits(double lower, double upper);

// One tuned point of the line: each radio (serial number and machine ID)
// counted once, by its first auto-tune that reached the point (first pass)
// and its last one (final); the spread and Cpk are of the final readings.
struct PointFigures {
    QString group;
    int point = 0;
    QString unit;
    double lower = 0.0;  // the limits of the radios' last auto-tune
    double upper = 0.0;
    int radios = 0;
    int firstPassed = 0;
    int finalPassed = 0;
    Spread finals;
    std::optional<double> cpk;
    double meanReadings = 0.0;  // readings per tuning of the point, every auto-tune
};

// Radios through auto-tunes at one bench, with one instrument, or in one shift.
// An auto-tune passes when it completed with every point within its limits;
// a radio is counted once, by its first and last auto-tune there.
struct YieldFigures {
    QString bench;       // the by-bench and by-day tables
    QString instrument;  // the by-instrument table
    QDate day;           // the by-shift and by-day tables
    int shift = -1;      // the by-shift table: the ShiftPlan's index
    int radios = 0;
    int firstPassed = 0;
    int finalPassed = 0;
    double meanReadings = 0.0;
};

// What a bench's or an instrument's last auto-tunes moved.
enum class DriftQuantity { Reading, Value };

// A bench or an instrument whose last auto-tunes of a point moved away from
// the line: the mean of its last `window` of them (`count`, fewer when it
// has fewer) lies beyond 3 σ/√count of the mean of every auto-tune of the
// line (the limits of a control chart of means). Final values move first:
// the fitting makes up for a drifting instrument, so its readings stay
// within the limits while the values it sets wander off.
struct DriftFlag {
    QString bench;       // one of the two is set
    QString instrument;
    QString group;
    int point = 0;
    DriftQuantity quantity = DriftQuantity::Reading;
    int count = 0;
    double mean = 0.0;
    double lineMean = 0.0;
    double lineSigma = 0.0;
};

// The rule alone: `own` the bench's values oldest first, `line` every value
// of the line. Nothing when not moved (or when the line has fewer than two
// values); else the flag with its count and means.
std::optional<DriftFlag> Drifted(const std::vector<double>& own, const std::vector<double>& line,
                                 int window);

inline constexpr int kDriftWindow = 20;

// One final reading of a point, for a control chart and a histogram.
struct FinalReading {
    QDateTime at;  // when its auto-tune started
    double reading = 0.0;
};
struct PointSeries {
    QString group;
    int point = 0;
    double lower = 0.0;
    double upper = 0.0;
    std::vector<FinalReading> readings;  // oldest first, one per radio
};

struct TuneFigures {
    std::vector<PointFigures> points;       // by group and point
    std::vector<YieldFigures> benches;      // by bench
    std::vector<YieldFigures> instruments;  // by instrument
    std::vector<YieldFigures> shifts;       // by day and shift
    std::vector<YieldFigures> benchDays;    // by day and bench
    std::vector<DriftFlag> drift;
    std::vector<PointSeries> series;        // by group and point
};

// The line's figures from its auto-tunes (TuningRecords::autoTunes, any
// order), days and shifts in `zone`.
TuneFigures LineTuneFigures(const std::vector<AutoTuneRecord>& tunes, const QTimeZone& zone,
                            const ShiftPlan& shifts, int driftWindow = kDriftWindow);

// The figures as tables of text, for the command line, CSV, JSON and the
// window alike. Column names are stable identifiers ("first_pass_yield");
// numbers are plain ("0.75", "1.234"), an empty cell where there is none.
struct FigureTable {
    QString name;  // "points", "benches", "instruments", "shifts", "bench_days", "drift"
    QStringList columns;
    std::vector<bool> numeric;  // per column: its cells are numbers (JSON numbers)
    std::vector<QStringList> rows;
};
std::vector<FigureTable> FigureTables(const TuneFigures& figures, const ShiftPlan& shifts);
// The radios tuned per day and bench (LineStats) as the table "days".
FigureTable DaysTable(const std::vector<LineFigures>& days);

// The tables as CSV (a line naming the table before each, a blank line
// between them, CR LF), as one JSON object of arrays of objects, and as
// aligned text.
QString FigureTablesCsv(const std::vector<FigureTable>& tables);
QByteArray FigureTablesJson(const std::vector<FigureTable>& tables);
QString FigureTablesText(const std::vector<FigureTable>& tables);

}  // namespace corvane
