/*
 * Renders the records of a tuning line as one self-contained HTML page, and its station runs as
 * JSON. LinePageHtml computes the figures once, then joins sections built by small helpers that
 * each return a finished HTML fragment, with ControlChartSvg drawing one chart for each series.
 * Nothing here reads the records or the clock: the caller passes in the data, the time, the zone
 * and the language. Times are shown in that zone, and it also decides which day counts as today.
 */
#include "line_page.h"

#include <QJsonObject>
#include <QLocale>
#include <algorithm>
#include <cmath>

#include "text/line_figures_texts.h"
#include "text/line_figures_words.h"
#include "text/station_texts.h"
#include "text/web_texts.h"

namespace corvane {

namespace {

QString esc(const QString& s) { return s.toHtmlEscaped(); }

// The table's name becomes part of the element's id, and both headings and cells pass through the
// language lookup before they are escaped.
QString tableHtml(const FigureTable& table, std::uint8_t languageId) {
    QString out = QStringLiteral("<table class=\"figures\" id=\"table-%1\"><thead><tr>").arg(esc(table.name));
    for (const QString& c : table.columns) {
        out += QStringLiteral("<th>%1</th>").arg(esc(FigureColumnText(c, languageId)));
    }
    out += QStringLiteral("</tr></thead><tbody>");
    for (const QStringList& row : table.rows) {
        out += QStringLiteral("<tr>");
        // Stops at the shorter of the headings and the row, so a short row gives fewer cells. The
        // numeric flags are indexed by column and must be at least as many as the columns.
        for (qsizetype c = 0; c < table.columns.size() && c < row.size(); ++c) {
            const bool number = table.numeric[static_cast<std::size_t>(c)];
            out += QStringLiteral("<td%1>%2</td>")
                       .arg(number ? QStringLiteral(" class=\"n\"") : QString(),
                            esc(FigureCellText(table.columns[c], row[c], languageId)));
        }
        out += QStringLiteral("</tr>");
    }
    return out + QStringLiteral("</tbody></table>\n");
}

// The pointer refers into the caller's vector, so it holds only while that vector lives unchanged.
// A null result means there is no such table, and the page then leaves the section out.
const FigureTable* named(const std::vector<FigureTable>& tables, const char* name) {
    for (const FigureTable& t : tables) {
        if (t.name == QLatin1String(name)) return &t;
    }
    return nullptr;
}

QString driftHtml(const std::vector<DriftFlag>& drift, std::uint8_t languageId) {
    if (drift.empty()) return QStringLiteral("<p class=\"ok\">%1</p>").arg(esc(TextIn(kLineFiguresNoDrift, languageId)));
    QString out = QStringLiteral("<ul class=\"drift\">");
    for (const DriftFlag& d : drift) {
        out += QStringLiteral("<li>%1</li>").arg(esc(TextIn(kLineFiguresDrifting, languageId).arg(DriftFlagText(d, languageId))));
    }
    return out + QStringLiteral("</ul>\n");
}

// Today's radios per bench, with their yield.
QString todayHtml(const LineRecords& line, const QDate& today, const QTimeZone& zone, std::uint8_t languageId) {
    QString rows;
    for (const LineFigures& f : LineStats(line.radioSnapshots, line.runs, zone)) {
        // LineStats gives figures for other days too. The comparison works only when today is a
        // date in the same zone that was handed to LineStats, as LinePageHtml does with
        // local.date().
        if (f.day != today) continue;
        // 19 passed of 20 tuned shows as "95.0 %". With none tuned the cell stays blank, which
        // also avoids dividing by zero.
        const QString yield = f.tuned > 0 ? QString::number(100.0 * f.passed / f.tuned, 'f', 1) + QStringLiteral(" %")
                                          : QString();
        rows += QStringLiteral("<tr><td>%1</td><td class=\"n\">%2</td><td class=\"n\">%3</td><td class=\"n\">%4</td>"
                               "<td class=\"n\">%5</td><td class=\"n\">%6</td></tr>")
                    .arg(esc(f.bench))
                    .arg(f.tuned)
                    .arg(f.passed)
                    .arg(f.failed)
                    .arg(yield, f.medianSeconds ? FormatDuration(*f.medianSeconds) : QString());
    }
    if (rows.isEmpty()) return QStringLiteral("<p>%1</p>").arg(esc(TextIn(kWebNothingToday, languageId)));
    QString head;
    // The bench heading is looked up by name among the figures' column texts. The pointer is used
    // unchecked below, so that entry has to exist.
    for (const TextPair* t : {FindNamedText(kLineFiguresColumns, "bench"), &kWebTuned, &kWebPassed, &kWebFailed, &kWebYield, &kWebMedianTime}) {
        head += QStringLiteral("<th>%1</th>").arg(esc(TextIn(*t, languageId)));
    }
    return QStringLiteral("<table id=\"table-today\"><thead><tr>%1</tr></thead><tbody>%2</tbody></table>\n")
        .arg(head, rows);
}

// Without a default case the compiler can warn when a new outcome has no text here. A value
// outside the enumeration gives an empty string.
QString outcomeText(StationOutcome outcome, std::uint8_t languageId) {
    switch (outcome) {
        case StationOutcome::Passed: return TextIn(kWebOutcomePassed, languageId);
        case StationOutcome::Failed: return TextIn(kWebOutcomeFailed, languageId);
        case StationOutcome::Skipped: return TextIn(kWebOutcomeSkipped, languageId);
    }
    return {};
}

// A failed step by its stored name, in the station's own words.
QString stepText(const QString& step, std::uint8_t languageId) {
    // Paired by index with kStationStepNames, whose size bounds the loop: a step added there needs
    // its stored name here at the same position.
    static const char* const kStored[] = {"read", "auto-tune", "write", "report"};
    for (std::size_t i = 0; i < kStationStepNames.size(); ++i) {
        if (step == QLatin1String(kStored[i])) return TextIn(kStationStepNames[i], languageId);
    }
    // A name not in the table is shown as stored. A run with no failed step also ends here and
    // keeps its cell empty.
    return step;
}

// Sorts its own copy, so the caller's order is untouched. The start times are compared as text,
// which matches the order in time only while they are all written in the same ISO form and the
// same offset. Runs with equal start times keep their given order.
std::vector<StationRun> newestFirst(std::vector<StationRun> runs) {
    std::stable_sort(runs.begin(), runs.end(),
                     [](const StationRun& a, const StationRun& b) { return a.startedAt > b.startedAt; });
    return runs;
}

QString runsHtml(const std::vector<StationRun>& runs, const QTimeZone& zone, std::uint8_t languageId) {
    if (runs.empty()) return QStringLiteral("<p>%1</p>").arg(esc(TextIn(kWebNoRadios, languageId)));
    QString out = QStringLiteral("<table id=\"table-runs\"><thead><tr>");
    for (const TextPair* t : {&kWebColumnTime, &kWebColumnSerial, FindNamedText(kLineFiguresColumns, "bench"), &kWebColumnOperator,
                              &kWebColumnOutcome, &kWebColumnFailedStep, &kWebColumnReason}) {
        out += QStringLiteral("<th>%1</th>").arg(esc(TextIn(*t, languageId)));
    }
    out += QStringLiteral("</tr></thead><tbody>");
    const std::vector<StationRun> sorted = newestFirst(runs);
    // The cut to kPageRadios comes after the sort, so the oldest runs are the ones dropped.
    for (std::size_t i = 0; i < sorted.size() && i < static_cast<std::size_t>(kPageRadios); ++i) {
        const StationRun& r = sorted[i];
        const QDateTime at = QDateTime::fromString(r.startedAt, Qt::ISODateWithMs);
        // A start time that cannot be parsed is shown as stored, so the run still appears on the
        // page.
        const QString when = at.isValid() ? at.toTimeZone(zone).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                          : r.startedAt;
        // Only Passed gets the pass class: a skipped run is coloured like a failed one.
        const bool passed = r.outcome == StationOutcome::Passed;
        // One arg call with all eight strings fills the places in a single pass, so a reason
        // holding "%3" is not taken for a placeholder.
        out += QStringLiteral("<tr class=\"%1\"><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td>"
                              "<td>%7</td><td>%8</td></tr>")
                   .arg(passed ? QStringLiteral("pass") : QStringLiteral("fail"), esc(when), esc(r.serial),
                        esc(r.bench), esc(r.operatorName), esc(outcomeText(r.outcome, languageId)),
                        esc(stepText(r.failedStep, languageId)), esc(r.reason));
    }
    return out + QStringLiteral("</tbody></table>\n");
}

QString num(double v) { return QString::number(v, 'f', 1); }

}  // namespace

// Works in two stages: first the range of values the chart must show, then the drawing, which
// scales everything through the x and y lambdas. Elements drawn later cover earlier ones, so the
// readings come last and lie over the limit and mean lines.
QString ControlChartSvg(const PointSeries& series) {
    constexpr double kWidth = 480.0, kHeight = 200.0, kLeft = 56.0, kRight = 8.0, kTop = 8.0, kBottom = 8.0;
    std::vector<double> values;
    for (const FinalReading& r : series.readings) values.push_back(r.reading);
    const Spread spread = Spread::of(values);
    const bool limits = HasLimits(series.lower, series.upper);
    // The range holds every reading, the finite limits and mean ± 3σ.
    std::vector<double> shown = values;
    // A one-sided limit has an infinite other side. Taking that into the range would make the
    // scale infinite and leave y with no usable result.
    if (limits && std::isfinite(series.lower)) shown.push_back(series.lower);
    if (limits && std::isfinite(series.upper)) shown.push_back(series.upper);
    if (spread.mean && spread.sigma) {
        shown.push_back(*spread.mean - 3.0 * *spread.sigma);
        shown.push_back(*spread.mean + 3.0 * *spread.sigma);
    }
    double lo = shown.empty() ? 0.0 : *std::min_element(shown.begin(), shown.end());
    double hi = shown.empty() ? 1.0 : *std::max_element(shown.begin(), shown.end());
    // Equal values leave no height to divide by in y. Readings that are all 5.0 get the range 4.5
    // to 5.5 and run through the middle.
    if (hi - lo < 1e-9) {
        lo -= 0.5;
        hi += 0.5;
    }
    // Keeps the extreme values off the frame: a range of 10 to 20 gets a pad of 0.5 and becomes
    // 9.5 to 20.5.
    const double pad = (hi - lo) * 0.05;
    lo -= pad;
    hi += pad;
    // SVG's y grows downwards, so hi maps to the top edge at 8 and lo to the bottom edge at 192.
    // In the range 9.5 to 20.5, the value 15 lands at 100.
    const auto y = [&](double v) { return kTop + (hi - v) / (hi - lo) * (kHeight - kTop - kBottom); };
    const std::size_t n = values.size();
    // Readings are spaced evenly by their index, not by their time. Three of them stand at 56, 264
    // and 472; a single one goes to the centre, 264, as n - 1 would be a zero divisor.
    const auto x = [&](std::size_t i) {
        return n <= 1 ? (kLeft + kWidth - kRight) / 2.0
                      : kLeft + static_cast<double>(i) * (kWidth - kLeft - kRight) / static_cast<double>(n - 1);
    };
    QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" width=\"%1\" height=\"%2\" "
                                 "viewBox=\"0 0 %1 %2\" role=\"img\">")
                      .arg(kWidth)
                      .arg(kHeight);
    svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"#fff\" stroke=\"#999\"/>")
               .arg(num(kLeft), num(kTop), num(kWidth - kLeft - kRight), num(kHeight - kTop - kBottom));
    // Draws a horizontal line across the plot with its value to the left, the text ending 4 units
    // before the frame. An empty dash pattern gives a solid line, as the mean uses.
    const auto level = [&](double v, const char* cls, const char* colour, const char* dash) {
        svg += QStringLiteral("<line class=\"%1\" x1=\"%2\" x2=\"%3\" y1=\"%4\" y2=\"%4\" stroke=\"%5\" "
                              "stroke-dasharray=\"%6\"/><text x=\"%7\" y=\"%8\" font-size=\"10\" "
                              "text-anchor=\"end\">%9</text>")
                   .arg(QLatin1String(cls), num(kLeft), num(kWidth - kRight), num(y(v)), QLatin1String(colour),
                        QLatin1String(dash), num(kLeft - 4.0), num(y(v) + 3.0), QString::number(v, 'g', 4));
    };
    if (limits && std::isfinite(series.lower)) level(series.lower, "limit", "#c00", "6 3");
    if (limits && std::isfinite(series.upper)) level(series.upper, "limit", "#c00", "6 3");
    if (spread.mean) level(*spread.mean, "mean", "#080", "");
    if (spread.mean && spread.sigma) {
        level(*spread.mean - 3.0 * *spread.sigma, "sigma", "#e80", "2 2");
        level(*spread.mean + 3.0 * *spread.sigma, "sigma", "#e80", "2 2");
    }
    if (n > 0) {
        QStringList points;
        for (std::size_t i = 0; i < n; ++i) points << num(x(i)) + u',' + num(y(values[i]));
        svg += QStringLiteral("<polyline class=\"readings\" fill=\"none\" stroke=\"#036\" points=\"%1\"/>")
                   .arg(points.join(u' '));
        // A polyline with one point draws nothing, so the circles are what makes a single reading
        // visible.
        for (std::size_t i = 0; i < n; ++i) {
            // A reading equal to a limit counts as inside. Comparing with an infinite limit is
            // never true, so one-sided limits need no case of their own.
            const bool out = limits && (values[i] < series.lower || values[i] > series.upper);
            svg += QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"2.5\" fill=\"%3\"/>")
                       .arg(num(x(i)), num(y(values[i])), out ? QStringLiteral("#c00") : QStringLiteral("#036"));
        }
    }
    return svg + QStringLiteral("</svg>");
}

QJsonArray RunsJson(const std::vector<StationRun>& runs, const QDateTime& since) {
    QJsonArray out;
    for (const StationRun& r : newestFirst(runs)) {
        if (since.isValid()) {
            const QDateTime at = QDateTime::fromString(r.startedAt, Qt::ISODateWithMs);
            // With a valid since, a run whose start time cannot be parsed is left out; without one
            // it is included. The comparison is between instants, so the two may carry different
            // offsets, and a run starting exactly at since is kept.
            if (!at.isValid() || at < since) continue;
        }
        // The times go out as the records store them, not converted to the page's zone.
        out.append(QJsonObject{{"uid", r.uid},
                               {"serial", r.serial},
                               {"machine_id", r.machineId},
                               {"bench", r.bench},
                               {"operator", r.operatorName},
                               {"started_at", r.startedAt},
                               {"ended_at", r.endedAt},
                               {"outcome", StationOutcomeName(r.outcome)},
                               {"failed_step", r.failedStep},
                               {"reason", r.reason}});
    }
    return out;
}

QByteArray LinePageHtml(const LineRecords& line, const QString& where, const QDateTime& now,
                        const QTimeZone& zone, std::uint8_t languageId) {
    // The default shift plan is given to both calls here, and the two must agree, since the tables
    // are laid out from figures computed with that plan.
    const TuneFigures figures = LineTuneFigures(line.tunes, zone, ShiftPlan{});
    const std::vector<FigureTable> tables = FigureTables(figures, ShiftPlan{});
    const QString title = TextIn(kWebTitle, languageId).arg(where);
    const QDateTime local = now.toTimeZone(zone);
    // The style sheet is part of the format string, so a percent sign followed by a digit in it
    // would be taken for a placeholder. The title is filled in last, so nothing in it is replaced
    // by a later argument.
    QString html = QStringLiteral(
                       "<!DOCTYPE html>\n<html lang=\"%1\"><head><meta charset=\"utf-8\">"
                       "<meta http-equiv=\"refresh\" content=\"%2\"><title>%3</title><style>"
                       "body{font-family:sans-serif;margin:1em 2em;color:#222}"
                       "table{border-collapse:collapse;margin:.5em 0}th,td{border:1px solid #bbb;padding:2px 6px}"
                       "th{background:#eee}td.n{text-align:right}tr.fail td{background:#fdd}"
                       "ul.drift li{color:#b00;font-weight:bold}p.ok{color:#070}"
                       "figure{display:inline-block;margin:.5em}</style></head><body>\n")
                       .arg(languageId == 1 ? QStringLiteral("zh") : QStringLiteral("en"))
                       .arg(kPageRefreshSeconds)
                       .arg(esc(title));
    html += QStringLiteral("<header><h1>%1</h1><p>%2 <a href=\"?lang=%3\">%4</a></p></header>\n")
                .arg(esc(title),
                     esc(TextIn(kWebUpdated, languageId)
                             .arg(local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                             .arg(kPageRefreshSeconds)),
                     languageId == 1 ? QStringLiteral("en") : QStringLiteral("zh"),
                     esc(TextIn(kWebOtherLanguage, languageId)));
    html += QStringLiteral("<section id=\"today\"><h2>%1</h2>%2</section>\n")
                .arg(esc(TextIn(kWebToday, languageId)), todayHtml(line, local.date(), zone, languageId));
    html += QStringLiteral("<section id=\"drift\"><h2>%1</h2>%2</section>\n")
                .arg(esc(TextIn(kWebDriftHeading, languageId)), driftHtml(figures.drift, languageId));
    if (const FigureTable* points = named(tables, "points")) {
        html += QStringLiteral("<section id=\"points\"><h2>%1</h2>%2</section>\n")
                    .arg(esc(TextIn(kWebCpkTable, languageId)), tableHtml(*points, languageId));
    }
    if (const FigureTable* benches = named(tables, "benches")) {
        html += QStringLiteral("<section id=\"benches\"><h2>%1</h2>%2</section>\n")
                    .arg(esc(TextIn(kWebBenchYield, languageId)), tableHtml(*benches, languageId));
    }
    html += QStringLiteral("<section id=\"charts\"><h2>%1</h2>").arg(esc(TextIn(kWebControlCharts, languageId)));
    // The charts section stays even without a series, with a line of text in place of the figures.
    if (figures.series.empty()) html += QStringLiteral("<p>%1</p>").arg(esc(TextIn(kLineFiguresNoData, languageId)));
    for (const PointSeries& s : figures.series) {
        html += QStringLiteral("<figure><figcaption>%1</figcaption>%2</figure>")
                    .arg(esc(TextIn(kLineFiguresControlChart, languageId).arg(s.group).arg(s.point)), ControlChartSvg(s));
    }
    html += QStringLiteral("</section>\n<section id=\"runs\"><h2>%1</h2>%2</section>\n</body></html>\n")
                .arg(esc(TextIn(kWebLastRadios, languageId).arg(kPageRadios)), runsHtml(line.runs, zone, languageId));
    return html.toUtf8();
}

}  // namespace corvane
