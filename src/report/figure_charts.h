#pragma once

#include <QRectF>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "records/line_figures.h"
#include "report/curve_painter.h"

class QPainter;

namespace corvane {

// The words of a chart of the line's figures.
struct ChartTexts {
    QString title;
    QString empty;   // shown when there is nothing to draw
    QString limits;  // the legend's names
    QString mean;
    QString threeSigma;
};

// A control chart of one point: each radio's final reading in the order
// the radios were tuned, the point's limits, the readings' mean and mean ±3σ,
// in the curve painter's style.
void PaintControlChart(QPainter& painter, const QRectF& area, const PointSeries& series,
                       const CurveStyle& style, const ChartTexts& texts);

// The final yield per day (along the bottom) and bench (one bar each, in
// the order of `benchDays`' benches), 0 to 100 %.
void PaintYieldChart(QPainter& painter, const QRectF& area, const std::vector<YieldFigures>& benchDays,
                     const CurveStyle& style, const ChartTexts& texts);

// A histogram of one point's final readings, with its limits.
void PaintHistogram(QPainter& painter, const QRectF& area, const PointSeries& series,
                    const CurveStyle& style, const ChartTexts& texts, int bins = 24);

// Values counted into `bins` bins of equal width from their least to their
// most, or across `range` where it is wider (the most in the last bin); one
// bin of width 0 when all are equal.
struct HistogramBins {
    double from = 0.0;
    double width = 0.0;
    std::vector<int> counts;
};
HistogramBins BinValues(const std::vector<double>& values, int bins,
                        std::optional<std::pair<double, double>> range = std::nullopt);

}  // namespace corvane
