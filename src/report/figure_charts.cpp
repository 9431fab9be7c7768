/*
 * Paints three kinds of chart: readings in sequence with their mean, spread and limits, the share
 * passed per day and bench as grouped bars, and a histogram of readings. Each works out its value
 * range and legend first, passes them to drawFrame, and places its data through the Plot that
 * comes back, so that data and grid share one scale. Input without anything to count or plot goes
 * to drawEmpty instead. drawFrame restores the painter before it returns, so its callers set the
 * font, pens and brushes they need again.
 */
#include "report/figure_charts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <map>

namespace corvane {

namespace {

// A chart's plot: where its values go, from `lo` (bottom) to `hi` (top).
struct Plot {
    QRectF rect;
    double lo = 0.0;
    double hi = 1.0;
    // The painter's y grows downwards, so the share of the range is taken off the bottom edge:
    // with lo 0, hi 4 and a plot 100 high whose bottom is at 200, the value 1 lies at 175. A range
    // without height puts its values in the middle instead of dividing by zero.
    double y(double v) const {
        const double f = hi > lo ? (v - lo) / (hi - lo) : 0.5;
        return rect.bottom() - f * rect.height();
    }
};

struct LegendEntry {
    QString name;
    QColor colour;
    bool dashed = false;
};

// The decimals follow the width of the range, not the size of the value, so that neighbouring
// labels stay distinct: a span of 25 gives one decimal, a span of 0.4 gives three.
QString valueText(double v, double span) {
    const int decimals = span >= 100 ? 0 : span >= 10 ? 1 : span >= 1 ? 2 : 3;
    return QString::number(v, 'f', decimals);
}

// The background, the title and the legend across the top, the frame with
// its value scale (ends and quarters) on the left and room for one line of
// labels along the bottom: the plot inside.
enum class Scale { Values, Percent, Counts };

// The returned plot carries lo and hi along with the rectangle, so callers must place their values
// with its y() to agree with the grid drawn here. The painter's own state is left as it was.
Plot drawFrame(QPainter& p, const QRectF& area, const CurveStyle& style, const QString& title,
               double lo, double hi, const std::vector<LegendEntry>& legend, Scale scale = Scale::Values) {
    p.save();
    p.fillRect(area, style.background);
    p.setFont(style.font);
    const QFontMetricsF fm(style.font);
    const double gap = fm.height() * 0.4;
    Plot plot;
    plot.lo = lo;
    plot.hi = hi;
    const auto label = [&](double v) {
        switch (scale) {
            case Scale::Percent:
                return QString::number(v * 100.0, 'f', 0) + QStringLiteral(" %");
            case Scale::Counts:
                return QString::number(v, 'f', 0);
            case Scale::Values:
                break;
        }
        return valueText(v, hi - lo);
    };
    // The two ends are measured because the quarters lie between them and use the same number of
    // decimals.
    const double labelWidth = std::max(fm.horizontalAdvance(label(lo)), fm.horizontalAdvance(label(hi))) + gap;
    plot.rect = QRectF(area.left() + labelWidth + gap, area.top() + fm.height() + 2 * gap, 0, 0);
    plot.rect.setRight(area.right() - gap);
    plot.rect.setBottom(area.bottom() - fm.height() - gap);
    p.setPen(style.text);
    p.drawText(QRectF(area.left() + gap, area.top() + gap / 2, area.width() / 2, fm.height()),
               Qt::AlignLeft | Qt::AlignVCenter, title);
    // The legend from the right.
    double x = area.right() - gap;
    // x is the left edge of the space already used and moves left with each entry: first past the
    // name, then past its line. Going through the entries backwards makes them read in the
    // caller's order from left to right.
    for (auto it = legend.rbegin(); it != legend.rend(); ++it) {
        const double w = fm.horizontalAdvance(it->name);
        x -= w;
        p.setPen(style.text);
        p.drawText(QRectF(x, area.top() + gap / 2, w, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, it->name);
        x -= gap + fm.height();
        QPen pen(it->colour, style.lineWidth);
        if (it->dashed) pen.setStyle(Qt::DashLine);
        p.setPen(pen);
        const double mid = area.top() + gap / 2 + fm.height() / 2;
        p.drawLine(QPointF(x, mid), QPointF(x + fm.height() * 0.8, mid));
        x -= 2 * gap;
    }
    for (int q = 0; q <= 4; ++q) {
        const double v = lo + (hi - lo) * q / 4.0;
        const double y = plot.y(v);
        p.setPen(QPen(style.grid, 1));
        p.drawLine(QPointF(plot.rect.left(), y), QPointF(plot.rect.right(), y));
        p.setPen(style.text);
        p.drawText(QRectF(area.left(), y - fm.height() / 2, labelWidth, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, label(v));
    }
    p.setPen(QPen(style.frame, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot.rect);
    p.restore();
    return plot;
}

void drawEmpty(QPainter& p, const QRectF& area, const CurveStyle& style, const ChartTexts& texts) {
    // There is no data to take a range from, so 0 to 1 serves to draw the usual frame around the
    // message.
    const Plot plot = drawFrame(p, area, style, texts.title, 0.0, 1.0, {});
    p.save();
    p.setFont(style.font);
    p.setPen(style.text);
    p.drawText(plot.rect, Qt::AlignCenter, texts.empty);
    p.restore();
}

void horizontal(QPainter& p, const Plot& plot, double v, const QColor& colour, const CurveStyle& style,
                bool dashed) {
    QPen pen(colour, style.lineWidth);
    if (dashed) pen.setStyle(Qt::DashLine);
    p.setPen(pen);
    p.drawLine(QPointF(plot.rect.left(), plot.y(v)), QPointF(plot.rect.right(), plot.y(v)));
}

// The range that shows every value given, a little wider.
std::pair<double, double> rangeOf(const std::vector<double>& values) {
    double lo = INFINITY, hi = -INFINITY;
    for (double v : values) {
        // One infinite limit would otherwise stretch the range to infinity and leave no usable
        // scale.
        if (!std::isfinite(v)) continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // True when no finite value was given: lo and hi still hold their crossed starting values.
    if (!(lo <= hi)) return {0.0, 1.0};
    // Values from 10 to 20 get 0.8 on either side, giving 9.2 to 20.8. A single value of 40 gets 5
    // % of itself, giving 38 to 42, and one near zero gets 0.5. The result therefore has a width
    // even when the values are all equal.
    const double pad = hi > lo ? (hi - lo) * 0.08 : std::max(std::fabs(lo) * 0.05, 0.5);
    return {lo - pad, hi + pad};
}

// The colour of the k-th bench: the painter's two, then more of the same weight.
QColor seriesColour(const CurveStyle& style, std::size_t k) {
    if (k < style.series.size()) return style.series[k];
    static const QColor more[] = {QColor(0xC0, 0x6A, 0x10), QColor(0x7A, 0x3E, 0x9D), QColor(0x00, 0x86, 0x8B),
                                  QColor(0x8B, 0x5A, 0x2B)};
    // The extra colours repeat after four: with two in the style, k = 2 and k = 6 both get the
    // first of them.
    return more[(k - style.series.size()) % std::size(more)];
}

}  // namespace

void PaintControlChart(QPainter& painter, const QRectF& area, const PointSeries& series,
                       const CurveStyle& style, const ChartTexts& texts) {
    if (series.readings.empty()) return drawEmpty(painter, area, style, texts);
    std::vector<double> values;
    for (const FinalReading& r : series.readings) values.push_back(r.reading);
    const Spread spread = Spread::of(values);
    // The range must cover the lines as well as the readings, or a limit far from the data would
    // be cut off by the clip below.
    std::vector<double> shown = values;
    const bool limits = HasLimits(series.lower, series.upper);
    if (limits) shown.insert(shown.end(), {series.lower, series.upper});
    if (spread.sigma) shown.insert(shown.end(), {*spread.mean - 3 * *spread.sigma, *spread.mean + 3 * *spread.sigma});
    const auto [lo, hi] = rangeOf(shown);
    std::vector<LegendEntry> legend;
    if (limits) legend.push_back({texts.limits, style.marker, true});
    legend.push_back({texts.mean, style.series[0], false});
    if (spread.sigma) legend.push_back({texts.threeSigma, style.before, true});
    const Plot plot = drawFrame(painter, area, style, texts.title, lo, hi, legend);
    painter.save();
    painter.setClipRect(plot.rect);
    if (limits) {
        for (double v : {series.lower, series.upper}) {
            // With a limit on one side only, the other may be infinite and has no place on the
            // plot.
            if (std::isfinite(v)) horizontal(painter, plot, v, style.marker, style, true);
        }
    }
    horizontal(painter, plot, *spread.mean, style.series[0], style, false);
    if (spread.sigma) {
        for (double k : {-3.0, 3.0}) horizontal(painter, plot, *spread.mean + k * *spread.sigma, style.before, style, true);
    }
    // Readings are spaced evenly in the order given, each in the middle of its own slot: four
    // readings on a width of 200 lie at 25, 75, 125 and 175. The spacing says nothing about the
    // time between them.
    const double step = plot.rect.width() / static_cast<double>(values.size());
    QPolygonF line;
    for (std::size_t i = 0; i < values.size(); ++i) {
        line << QPointF(plot.rect.left() + (static_cast<double>(i) + 0.5) * step, plot.y(values[i]));
    }
    painter.setPen(QPen(style.series[0], style.lineWidth));
    painter.drawPolyline(line);
    painter.setPen(Qt::NoPen);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // A reading exactly on a limit counts as within it.
        const bool out = limits && (values[i] < series.lower || values[i] > series.upper);
        painter.setBrush(out ? style.marker : style.series[0]);
        painter.drawEllipse(line[static_cast<qsizetype>(i)], style.dotRadius, style.dotRadius);
    }
    painter.restore();
}

void PaintYieldChart(QPainter& painter, const QRectF& area, const std::vector<YieldFigures>& benchDays,
                     const CurveStyle& style, const ChartTexts& texts) {
    if (benchDays.empty()) return drawEmpty(painter, area, style, texts);
    // The days are sorted below, but the benches keep the order in which they first appear. That
    // index fixes both a bench's colour and its place within each day, so the bars match the
    // legend.
    std::vector<QDate> days;
    std::vector<QString> benches;
    for (const YieldFigures& y : benchDays) {
        if (std::find(days.begin(), days.end(), y.day) == days.end()) days.push_back(y.day);
        if (std::find(benches.begin(), benches.end(), y.bench) == benches.end()) benches.push_back(y.bench);
    }
    std::sort(days.begin(), days.end());
    std::vector<LegendEntry> legend;
    for (std::size_t k = 0; k < benches.size(); ++k) legend.push_back({benches[k], seriesColour(style, k), false});
    const Plot plot = drawFrame(painter, area, style, texts.title, 0.0, 1.0, legend, Scale::Percent);
    const double groupWidth = plot.rect.width() / static_cast<double>(days.size());
    // Bars take up 80 % of a day's group and the rest separates the days: with two benches and a
    // group 100 wide, the bars are 40 wide and start at 10 and 50.
    const double barWidth = groupWidth * 0.8 / static_cast<double>(benches.size());
    const QFontMetricsF fm(style.font);
    painter.save();
    painter.setFont(style.font);
    for (std::size_t d = 0; d < days.size(); ++d) {
        const double left = plot.rect.left() + static_cast<double>(d) * groupWidth;
        for (const YieldFigures& y : benchDays) {
            // A row without radios has no share to compute and would divide by zero. Its day keeps
            // its label and its bench's place stays blank.
            if (y.day != days[d] || y.radios == 0) continue;
            const auto k = static_cast<std::size_t>(std::find(benches.begin(), benches.end(), y.bench) - benches.begin());
            const double share = static_cast<double>(y.finalPassed) / y.radios;
            const QRectF bar(left + groupWidth * 0.1 + static_cast<double>(k) * barWidth, plot.y(share),
                             barWidth, plot.rect.bottom() - plot.y(share));
            painter.fillRect(bar, seriesColour(style, k));
        }
        painter.setPen(style.text);
        painter.drawText(QRectF(left, plot.rect.bottom(), groupWidth, fm.height() * 1.2), Qt::AlignCenter,
                         days[d].toString(QStringLiteral("MM-dd")));
    }
    painter.restore();
}

HistogramBins BinValues(const std::vector<double>& values, int bins,
                        std::optional<std::pair<double, double>> range) {
    HistogramBins out;
    if (values.empty() || bins < 1) return out;
    // The range can only widen the bins, never leave a value out: values from 4 to 6 with a range
    // of 3 to 8 and five bins give bins 1 wide starting at 3.
    const auto [leastAt, mostAt] = std::minmax_element(values.begin(), values.end());
    const double least = range ? std::min(range->first, *leastAt) : *leastAt;
    const double most = range ? std::max(range->second, *mostAt) : *mostAt;
    out.from = least;
    // Equal ends would give bins of zero width and a division by zero below, so all values go into
    // one bin and no width is set.
    if (most == least) {
        out.counts = {static_cast<int>(values.size())};
        return out;
    }
    out.width = (most - least) / bins;
    out.counts.assign(static_cast<std::size_t>(bins), 0);
    for (double v : values) {
        // A value on a bin's lower edge (4.1 for bins of 0.1 from 3.8) is in
        // that bin, whatever the division's last bit says.
        const auto at = static_cast<int>(std::floor((v - out.from) / out.width + 1e-9));
        // The greatest value lies on the upper edge of the last bin and works out one too high:
        // with five bins from 0 to 10, the value 10 gives 5 and is put in bin 4.
        ++out.counts[static_cast<std::size_t>(std::clamp(at, 0, bins - 1))];
    }
    return out;
}

void PaintHistogram(QPainter& painter, const QRectF& area, const PointSeries& series,
                    const CurveStyle& style, const ChartTexts& texts, int bins) {
    std::vector<double> values;
    for (const FinalReading& r : series.readings) values.push_back(r.reading);
    const bool limits = HasLimits(series.lower, series.upper);
    // The bins span the limits too, so that their width reads against them.
    std::vector<double> span = values;
    if (limits) {
        for (double v : {series.lower, series.upper}) {
            if (std::isfinite(v)) span.push_back(v);
        }
    }
    // Without readings or limits these iterators point at the end, so they may be dereferenced
    // only after the check for empty values in the next statement.
    const auto [spanFrom, spanTo] = std::minmax_element(span.begin(), span.end());
    const HistogramBins h =
        values.empty() ? HistogramBins{} : BinValues(values, bins, std::pair{*spanFrom, *spanTo});
    // This catches both a series without readings and a bin count below 1, since BinValues returns
    // no counts for either.
    if (h.counts.empty()) return drawEmpty(painter, area, style, texts);
    const int most = *std::max_element(h.counts.begin(), h.counts.end());
    std::vector<LegendEntry> legend;
    if (limits) legend.push_back({texts.limits, style.marker, true});
    // A top of at least 4 keeps the five scale labels distinct as whole numbers: a top of 1 would
    // print its quarters as repeated zeros and ones.
    const Plot plot = drawFrame(painter, area, style, texts.title, 0.0, std::max(most, 4), legend, Scale::Counts);
    // Along the bottom: the readings' range and the limits.
    const double width = h.width > 0 ? h.width : std::max(std::fabs(h.from) * 0.01, 0.01);
    std::vector<double> xs{h.from, h.from + width * static_cast<double>(h.counts.size())};
    if (limits) {
        for (double v : {series.lower, series.upper}) {
            if (std::isfinite(v)) xs.push_back(v);
        }
    }
    const auto [lo, hi] = rangeOf(xs);
    // rangeOf always returns hi above lo, so this division needs no check of its own.
    const auto x = [&](double v) { return plot.rect.left() + (v - lo) / (hi - lo) * plot.rect.width(); };
    const QFontMetricsF fm(style.font);
    painter.save();
    painter.setFont(style.font);
    for (std::size_t i = 0; i < h.counts.size(); ++i) {
        const double from = h.from + width * static_cast<double>(i);
        const QRectF bar(QPointF(x(from), plot.y(h.counts[i])), QPointF(x(from + width), plot.rect.bottom()));
        // Half a unit off each side leaves a gap of one between neighbouring bars.
        painter.fillRect(bar.adjusted(0.5, 0, -0.5, 0), style.series[0]);
    }
    for (double v : xs) {
        // An end of the bins may coincide with a limit, because the bins were stretched to reach
        // the limits. It is then drawn as a limit too.
        const bool limit = limits && (v == series.lower || v == series.upper);
        if (limit) {
            QPen pen(style.marker, style.lineWidth, Qt::DashLine);
            painter.setPen(pen);
            painter.drawLine(QPointF(x(v), plot.rect.top()), QPointF(x(v), plot.rect.bottom()));
        }
        const QString text = valueText(v, hi - lo);
        const double w = fm.horizontalAdvance(text);
        painter.setPen(style.text);
        painter.drawText(QRectF(x(v) - w / 2, plot.rect.bottom(), w, fm.height() * 1.2), Qt::AlignCenter, text);
    }
    painter.restore();
}

}  // namespace corvane
