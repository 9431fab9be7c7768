/*
 * Turns stored auto-tunes into production figures and lays those out as tables for CSV, JSON or
 * plain text. LineTuneFigures sorts the tunes by start time, gathers their rows per point and the
 * tunes per bench, instrument, shift and day, then reduces each group to yields, spreads,
 * capability and drift flags. FigureTables turns the result into cells of text, each column marked
 * as numeric or not, and the three writers work from those cells alone. Nothing is shared between
 * calls; what ties the steps together is time order, since first and last results and the newest
 * values are taken by position.
 */
#include "records/line_figures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>

namespace corvane {

namespace {

constexpr const char* kPass = "pass";

using PointKey = std::pair<QString, int>;  // group, point
using RadioKey = std::pair<QString, QString>;  // serial, machine ID

// The test for rows matters because all_of is true for an empty list: a completed tune without
// rows does not pass. A tune with another outcome fails too, even if each row it has passed.
bool tunePassed(const AutoTuneRecord& t) {
    return t.outcome == QLatin1String("completed") && !t.rows.empty() &&
           std::all_of(t.rows.begin(), t.rows.end(),
                       [](const AutoTuneRow& r) { return r.verdict == QLatin1String(kPass); });
}

// Text that is not an ISO date gives an invalid QDateTime, which LineTuneFigures uses to leave the
// tune out.
QDateTime startOf(const AutoTuneRecord& t) {
    return QDateTime::fromString(t.startedAt, Qt::ISODateWithMs);
}

// Radios, first-pass and final passes and readings per point of some
// auto-tunes, oldest first.
YieldFigures yieldOf(const std::vector<const AutoTuneRecord*>& tunes) {
    // The first tune of a radio sets both flags, later ones overwrite only the second. A radio
    // that fails and then passes ends as {false, true}: it counts in finalPassed but not in
    // firstPassed.
    std::map<RadioKey, std::pair<bool, bool>> radios;  // first passed, last passed
    int rows = 0;
    int readings = 0;
    for (const AutoTuneRecord* t : tunes) {
        const bool passed = tunePassed(*t);
        const auto [it, fresh] = radios.try_emplace({t->serial, t->machineId}, passed, passed);
        if (!fresh) it->second.second = passed;
        for (const AutoTuneRow& r : t->rows) {
            ++rows;
            readings += r.steps;
        }
    }
    YieldFigures y;
    y.radios = static_cast<int>(radios.size());
    for (const auto& [radio, passes] : radios) {
        y.firstPassed += passes.first ? 1 : 0;
        y.finalPassed += passes.second ? 1 : 0;
    }
    // The mean is per row, not per radio or tune: two rows with 3 and 5 steps give 4.0.
    y.meanReadings = rows > 0 ? static_cast<double>(readings) / rows : 0.0;
    return y;
}

// The list must not be empty, or this is 0/0 and gives NaN; both callers check that first.
double meanOf(const std::vector<double>& values) {
    return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

}  // namespace

// Fills `error` only when it returns nullopt. "6,14,22" gives three shifts; "22,6" is refused
// because 6 does not rise above 22. Empty text splits into one empty part, which is no number, so
// a parsed plan has at least one shift.
std::optional<ShiftPlan> ShiftPlan::parse(const QString& text, QString& error) {
    ShiftPlan plan;
    // Any hours a new plan starts with must go, or they would stay in the result and the test for
    // rising hours would compare against them.
    plan.startHours.clear();
    for (const QString& part : text.split(u',')) {
        bool ok = false;
        const int hour = part.trimmed().toInt(&ok);
        if (!ok || hour < 0 || hour > 23 || (!plan.startHours.empty() && hour <= plan.startHours.back())) {
            error = QStringLiteral("shifts '%1': give the hours (0 to 23) at which the shifts begin, "
                                   "rising, separated by commas, e.g. 6,14,22")
                        .arg(text);
            return std::nullopt;
        }
        plan.startHours.push_back(hour);
    }
    return plan;
}

// Looks for the latest start not after the hour. With 6,14,22, 15:00 is shift 1 of that day and
// 23:00 is shift 2. 03:00 comes before every start, so it is shift 2 of the day before: a night
// shift stays under the date it began on.
std::pair<QDate, int> ShiftPlan::shiftOf(const QDateTime& local) const {
    const int hour = local.time().hour();
    for (int i = static_cast<int>(startHours.size()) - 1; i >= 0; --i) {
        if (startHours[static_cast<std::size_t>(i)] <= hour) return {local.date(), i};
    }
    return {local.date().addDays(-1), static_cast<int>(startHours.size()) - 1};
}

// The end of a shift is the start of the next, and the modulo wraps the last round to the first:
// with 6,14,22, shift 2 is "22-06". A plan of one shift gives the same hour twice, such as
// "06-06".
QString ShiftPlan::label(int shift) const {
    if (shift < 0 || startHours.empty()) return {};
    const auto at = [this](std::size_t i) { return startHours[i % startHours.size()]; };
    const auto i = static_cast<std::size_t>(shift);
    return QStringLiteral("%1-%2").arg(at(i), 2, 10, QChar(u'0')).arg(at(i + 1), 2, 10, QChar(u'0'));
}

// The mean stays unset for no values and sigma for fewer than two, so callers must test them
// before use.
Spread Spread::of(const std::vector<double>& values) {
    Spread s;
    s.count = static_cast<int>(values.size());
    if (values.empty()) return s;
    s.mean = meanOf(values);
    if (values.size() < 2) return s;
    double squares = 0.0;
    for (double v : values) squares += (v - *s.mean) * (v - *s.mean);
    // Dividing by one less than the count gives the sample deviation: 1, 2 and 3 have squares
    // summing to 2, so sigma is sqrt(2/2) = 1.
    s.sigma = std::sqrt(squares / static_cast<double>(values.size() - 1));
    return s;
}

// One infinite side is a one-sided limit and is accepted. Two infinite sides, equal or reversed
// limits, and NaN (for which the comparison is false) count as no limits.
bool HasLimits(double lower, double upper) {
    return lower < upper && (std::isfinite(lower) || std::isfinite(upper));
}

// The distance from the mean to the nearer finite limit, in units of three sigma. With limits 8
// and 14, mean 10 and sigma 0.5, the lower limit is nearer: 2 / 1.5 = 1.33. A mean outside the
// limits gives a negative result. A sigma of zero gives none, as it would divide by zero.
std::optional<double> Spread::cpk(double lower, double upper) const {
    if (!mean || !sigma || *sigma <= 0.0 || !HasLimits(lower, upper)) return std::nullopt;
    double nearest = INFINITY;
    if (std::isfinite(upper)) nearest = std::min(nearest, upper - *mean);
    if (std::isfinite(lower)) nearest = std::min(nearest, *mean - lower);
    return nearest / (3.0 * *sigma);
}

// Compares the mean of the last `window` values of one bench or instrument with the mean of the
// line. `own` must be oldest first, as its tail is taken for the newest; with fewer values than
// the window, all are used. A window below 1 turns the flags off.
std::optional<DriftFlag> Drifted(const std::vector<double>& own, const std::vector<double>& line,
                                 int window) {
    // Two line values are the least for which Spread::of sets sigma, which is dereferenced below
    // without another test.
    if (own.empty() || line.size() < 2 || window < 1) return std::nullopt;
    const std::size_t n = std::min(own.size(), static_cast<std::size_t>(window));
    const std::vector<double> last(own.end() - static_cast<std::ptrdiff_t>(n), own.end());
    const Spread spread = Spread::of(line);
    const double mean = meanOf(last);
    // The mean of n values scatters less than a single one, by the root of n. With a line sigma of
    // 0.6 and 9 values the limit is 3 * 0.6 / 3 = 0.6; with one value it would be 1.8.
    const double limit = 3.0 * *spread.sigma / std::sqrt(static_cast<double>(n));
    // Sums of the same values in another order differ in their last bits.
    const double rounding = 1e-9 * std::max(1.0, std::fabs(*spread.mean));
    // When the line's values are all equal the limit is about zero, and without the allowance a
    // difference in the last bits alone could raise a flag.
    if (std::fabs(mean - *spread.mean) <= limit + rounding) return std::nullopt;
    DriftFlag flag;
    flag.count = static_cast<int>(n);
    flag.mean = mean;
    flag.lineMean = *spread.mean;
    flag.lineSigma = *spread.sigma;
    return flag;
}

// Works in two passes: the first hands each tune and row to its groups, the second reduces the
// groups to figures. The pointers kept on the way point into `tunes`; the result holds copies.
TuneFigures LineTuneFigures(const std::vector<AutoTuneRecord>& tunes, const QTimeZone& zone,
                            const ShiftPlan& shifts, int driftWindow) {
    std::vector<const AutoTuneRecord*> ordered;
    for (const AutoTuneRecord& t : tunes) {
        // A tune without a readable start can be put neither in order nor in a shift, so it is
        // missing from all figures, not just those by day.
        if (startOf(t).isValid()) ordered.push_back(&t);
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const AutoTuneRecord* a, const AutoTuneRecord* b) {
        const QDateTime ta = startOf(*a), tb = startOf(*b);
        // Tunes that start at the same instant go by id, so which one is a radio's first or last
        // does not depend on the order of the input.
        return ta != tb ? ta < tb : a->id < b->id;
    });

    TuneFigures out;
    // Per point: each radio's first and last row, every row's readings, and
    // the line's and each bench's and instrument's final readings and values.
    struct RadioRows {
        const AutoTuneRow* first = nullptr;
        const AutoTuneRow* last = nullptr;
        QDateTime lastAt;
    };
    struct Values {
        std::vector<double> readings;
        std::vector<double> values;
    };
    struct PointData {
        std::map<RadioKey, RadioRows> radios;
        // The newest row supplies the unit and the limits, so after a change of limits the older
        // readings are measured against the new ones in cpk.
        const AutoTuneRow* latest = nullptr;
        int rows = 0;
        int readings = 0;
        Values line;
        std::map<QString, Values> benches;
        std::map<QString, Values> instruments;
    };
    // The map's order, by group and then point, is also the order of the points, series and drift
    // flags in the result.
    std::map<PointKey, PointData> points;
    std::map<QString, std::vector<const AutoTuneRecord*>> byBench, byInstrument;
    std::map<std::pair<QDate, int>, std::vector<const AutoTuneRecord*>> byShift;
    std::map<std::pair<QDate, QString>, std::vector<const AutoTuneRecord*>> byBenchDay;
    for (const AutoTuneRecord* t : ordered) {
        const QDateTime at = startOf(*t);
        const QDateTime local = at.toTimeZone(zone);
        byBench[t->bench].push_back(t);
        byInstrument[t->instrument].push_back(t);
        byShift[shifts.shiftOf(local)].push_back(t);
        // The calendar day is used here, not the shift's: with shifts at 6,14,22, a tune at 03:00
        // counts for the day before in byShift but for its own date here.
        byBenchDay[{local.date(), t->bench}].push_back(t);
        for (const AutoTuneRow& r : t->rows) {
            PointData& p = points[{r.group, r.point}];
            RadioRows& radio = p.radios[{t->serial, t->machineId}];
            // As tunes come oldest first, the first row seen stays and the last one is overwritten
            // each time. `first` is therefore set as soon as a radio has an entry.
            if (!radio.first) radio.first = &r;
            radio.last = &r;
            radio.lastAt = at;
            p.latest = &r;
            ++p.rows;
            p.readings += r.steps;
            // Only rows with a reading from completed tunes feed the drift comparison. The other
            // rows have already been counted above, in the radios, verdicts and mean readings.
            if (!r.reading || t->outcome != QLatin1String("completed")) continue;
            // Each value goes to the line as well as to its bench and instrument, so an owner is
            // compared with a line that includes it. The pointers hold because a std::map does not
            // move its entries when others are added.
            for (Values* v : {&p.line, &p.benches[t->bench], &p.instruments[t->instrument]}) {
                v->readings.push_back(*r.reading);
                v->values.push_back(r.finalValue);
            }
        }
    }

    for (const auto& [key, p] : points) {
        PointFigures f;
        f.group = key.first;
        f.point = key.second;
        f.unit = p.latest->unit;
        f.lower = p.latest->lower;
        f.upper = p.latest->upper;
        f.radios = static_cast<int>(p.radios.size());
        PointSeries series{key.first, key.second, f.lower, f.upper, {}};
        std::vector<double> finals;
        for (const auto& [radio, rows] : p.radios) {
            // Passes at a point go by the row's verdict alone; unlike tunePassed, the outcome of
            // the whole tune plays no part.
            f.firstPassed += rows.first->verdict == QLatin1String(kPass) ? 1 : 0;
            f.finalPassed += rows.last->verdict == QLatin1String(kPass) ? 1 : 0;
            // Each radio gives at most one final reading, so one tuned five times weighs no more
            // than one tuned once. A radio whose last row has no reading still counts in `radios`.
            if (rows.last->reading) {
                finals.push_back(*rows.last->reading);
                series.readings.push_back({rows.lastAt, *rows.last->reading});
            }
        }
        f.finals = Spread::of(finals);
        f.cpk = f.finals.cpk(f.lower, f.upper);
        f.meanReadings = p.rows > 0 ? static_cast<double>(p.readings) / p.rows : 0.0;
        out.points.push_back(f);
        // The radios were walked by serial and machine ID, so the series has to be put in time
        // order here.
        std::stable_sort(series.readings.begin(), series.readings.end(),
                         [](const FinalReading& a, const FinalReading& b) { return a.at < b.at; });
        out.series.push_back(std::move(series));

        const auto flag = [&](const std::map<QString, Values>& owners, bool benches) {
            for (const auto& [name, own] : owners) {
                // Tunes that name no bench or instrument stay part of the line but raise no flag:
                // FigureTables tells the two kinds apart by whether `bench` is empty.
                if (name.isEmpty()) continue;
                for (const DriftQuantity q : {DriftQuantity::Reading, DriftQuantity::Value}) {
                    const bool reading = q == DriftQuantity::Reading;
                    auto d = Drifted(reading ? own.readings : own.values,
                                     reading ? p.line.readings : p.line.values, driftWindow);
                    if (!d) continue;
                    (benches ? d->bench : d->instrument) = name;
                    d->group = key.first;
                    d->point = key.second;
                    d->quantity = q;
                    out.drift.push_back(*d);
                }
            }
        };
        flag(p.benches, true);
        flag(p.instruments, false);
    }
    // These lists were filled from `ordered`, so they are oldest first, as yieldOf needs.
    for (const auto& [bench, list] : byBench) {
        out.benches.push_back(yieldOf(list));
        out.benches.back().bench = bench;
    }
    for (const auto& [instrument, list] : byInstrument) {
        out.instruments.push_back(yieldOf(list));
        out.instruments.back().instrument = instrument;
    }
    for (const auto& [shift, list] : byShift) {
        out.shifts.push_back(yieldOf(list));
        out.shifts.back().day = shift.first;
        out.shifts.back().shift = shift.second;
    }
    // First and final passes are judged within each group, and a radio tuned on two days counts on
    // both; the rows of such a table need not add up to the number of radios.
    for (const auto& [day, list] : byBenchDay) {
        out.benchDays.push_back(yieldOf(list));
        out.benchDays.back().day = day.first;
        out.benchDays.back().bench = day.second;
    }
    return out;
}

namespace {

// Six significant digits: 1/3 becomes 0.333333. The JSON numbers are read back from this text and
// so carry the same rounding.
QString number(double v) { return QString::number(v, 'g', 6); }
// A missing value becomes an empty cell, which the JSON writer turns into null and the text writer
// into a dash.
QString number(const std::optional<double>& v) { return v ? number(*v) : QString(); }
// A fraction, not a percentage: 3 of 4 gives 0.75. With nothing to divide by, the cell is empty
// rather than zero.
QString share(int part, int whole) {
    return whole > 0 ? number(static_cast<double>(part) / whole) : QString();
}

// The columns of a table of yields after those naming its rows.
void addYieldColumns(FigureTable& t) {
    // These four names, their numeric marks and the cells of yieldCells must keep the same order
    // and count, since cells are matched to columns by position.
    t.columns << "radios" << "first_pass_yield" << "final_yield" << "mean_readings";
    t.numeric.insert(t.numeric.end(), {true, true, true, true});
}
QStringList yieldCells(const YieldFigures& y) {
    return {QString::number(y.radios), share(y.firstPassed, y.radios), share(y.finalPassed, y.radios),
            number(y.meanReadings)};
}

// `keyCells` must return one cell for each of `keys`; these columns are marked as text.
FigureTable yieldTable(const QString& name, const QStringList& keys,
                       const std::vector<YieldFigures>& list,
                       const std::function<QStringList(const YieldFigures&)>& keyCells) {
    FigureTable t{name, keys, std::vector<bool>(static_cast<std::size_t>(keys.size()), false), {}};
    addYieldColumns(t);
    for (const YieldFigures& y : list) t.rows.push_back(keyCells(y) + yieldCells(y));
    return t;
}

// Quotes a cell only if it holds a comma, a quote or a line break, and doubles the quotes inside:
// a"b becomes "a""b".
QString csvCell(const QString& cell) {
    if (!cell.contains(u',') && !cell.contains(u'"') && !cell.contains(u'\n') && !cell.contains(u'\r')) {
        return cell;
    }
    QString quoted = cell;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

}  // namespace

std::vector<FigureTable> FigureTables(const TuneFigures& figures, const ShiftPlan& shifts) {
    std::vector<FigureTable> out;
    // The list of marks must have one entry per column, as the JSON and text writers index it by
    // column without a check.
    FigureTable points{"points",
                       {"group", "point", "unit", "lower", "upper", "radios", "first_pass_yield",
                        "final_yield", "mean", "sigma", "cpk", "mean_readings"},
                       {false, true, false, true, true, true, true, true, true, true, true, true},
                       {}};
    for (const PointFigures& p : figures.points) {
        // An infinite side leaves its cell empty, and a pair that HasLimits refuses leaves both
        // empty.
        const bool limits = HasLimits(p.lower, p.upper);
        points.rows.push_back({p.group, QString::number(p.point), p.unit,
                               limits && std::isfinite(p.lower) ? number(p.lower) : QString(),
                               limits && std::isfinite(p.upper) ? number(p.upper) : QString(),
                               QString::number(p.radios), share(p.firstPassed, p.radios),
                               share(p.finalPassed, p.radios), number(p.finals.mean),
                               number(p.finals.sigma), number(p.cpk), number(p.meanReadings)});
    }
    out.push_back(points);
    out.push_back(yieldTable("benches", {"bench"}, figures.benches,
                             [](const YieldFigures& y) { return QStringList{y.bench}; }));
    out.push_back(yieldTable("instruments", {"instrument"}, figures.instruments,
                             [](const YieldFigures& y) { return QStringList{y.instrument}; }));
    out.push_back(yieldTable("shifts", {"day", "shift"}, figures.shifts, [&](const YieldFigures& y) {
        return QStringList{y.day.toString(Qt::ISODate), shifts.label(y.shift)};
    }));
    out.push_back(yieldTable("bench_days", {"day", "bench"}, figures.benchDays, [](const YieldFigures& y) {
        return QStringList{y.day.toString(Qt::ISODate), y.bench};
    }));
    FigureTable drift{"drift",
                      {"kind", "name", "group", "point", "quantity", "radios", "mean", "line_mean",
                       "line_sigma"},
                      {false, false, false, true, false, true, true, true, true},
                      {}};
    for (const DriftFlag& d : figures.drift) {
        const bool bench = !d.bench.isEmpty();
        drift.rows.push_back({bench ? "bench" : "instrument", bench ? d.bench : d.instrument, d.group,
                              QString::number(d.point),
                              d.quantity == DriftQuantity::Reading ? "reading" : "value",
                              QString::number(d.count), number(d.mean), number(d.lineMean),
                              number(d.lineSigma)});
    }
    out.push_back(drift);
    return out;
}

FigureTable DaysTable(const std::vector<LineFigures>& days) {
    FigureTable t{"days",
                  {"day", "bench", "tuned", "passed", "failed", "median_seconds"},
                  {false, false, true, true, true, true},
                  {}};
    for (const LineFigures& f : days) {
        t.rows.push_back({f.day.toString(Qt::ISODate), f.bench, QString::number(f.tuned),
                          QString::number(f.passed), QString::number(f.failed),
                          f.medianSeconds ? QString::number(*f.medianSeconds) : QString()});
    }
    return t;
}

// Writes the tables one after another, each as its name, its column names and its rows. They
// differ in width, so a reader has to split at the blank lines.
QString FigureTablesCsv(const std::vector<FigureTable>& tables) {
    QString out;
    const auto line = [&out](const QStringList& cells) {
        QStringList quoted;
        for (const QString& c : cells) quoted << csvCell(c);
        out += quoted.join(u',') + QStringLiteral("\r\n");
    };
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (i > 0) out += QStringLiteral("\r\n");
        line({tables[i].name});
        line(tables[i].columns);
        for (const QStringList& row : tables[i].rows) line(row);
    }
    return out;
}

// Gives one object with an array of row objects under each table's name. Names must differ, as a
// second table of the same name would replace the first. QJsonObject sorts its keys, so the order
// of tables and columns is not kept.
QByteArray FigureTablesJson(const std::vector<FigureTable>& tables) {
    QJsonObject all;
    for (const FigureTable& t : tables) {
        QJsonArray rows;
        for (const QStringList& row : t.rows) {
            QJsonObject o;
            for (qsizetype c = 0; c < t.columns.size() && c < row.size(); ++c) {
                const QString& cell = row[c];
                if (!t.numeric[static_cast<std::size_t>(c)]) {
                    o.insert(t.columns[c], cell);
                } else if (cell.isEmpty()) {
                    o.insert(t.columns[c], QJsonValue::Null);
                } else {
                    o.insert(t.columns[c], cell.toDouble());
                }
            }
            rows.append(o);
        }
        all.insert(t.name, rows);
    }
    return QJsonDocument(all).toJson(QJsonDocument::Indented);
}

QString FigureTablesText(const std::vector<FigureTable>& tables) {
    QString out;
    for (const FigureTable& t : tables) {
        std::vector<qsizetype> widths;
        for (const QString& c : t.columns) widths.push_back(c.size());
        for (const QStringList& row : t.rows) {
            for (qsizetype c = 0; c < row.size() && c < t.columns.size(); ++c) {
                auto& w = widths[static_cast<std::size_t>(c)];
                // An empty cell is printed as a dash, so it needs a width of at least 1.
                w = std::max(w, std::max<qsizetype>(row[c].size(), 1));
            }
        }
        const auto line = [&](const QStringList& cells) {
            QStringList padded;
            for (qsizetype c = 0; c < cells.size(); ++c) {
                const QString cell = cells[c].isEmpty() ? QStringLiteral("-") : cells[c];
                const int w = static_cast<int>(widths[static_cast<std::size_t>(c)]);
                padded << (t.numeric[static_cast<std::size_t>(c)] ? cell.rightJustified(w)
                                                                  : cell.leftJustified(w));
            }
            // The trim drops the padding after a last text column. The tables built above begin
            // with a text column, so no number loses its alignment at the left edge.
            out += padded.join(QStringLiteral("  ")).trimmed() + u'\n';
        };
        out += u'\n' + t.name + u'\n';
        line(t.columns);
        for (const QStringList& row : t.rows) line(row);
    }
    return out;
}

}  // namespace corvane
