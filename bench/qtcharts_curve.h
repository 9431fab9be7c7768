#pragma once

// The point curve in Qt Charts, as the chart benchmarks build it beside the
// project's own chart: the series on the horizontal axis `x` and a value axis
// over the whole 12-bit range, no legend.
#include <QChart>
#include <QLineSeries>
#include <QValueAxis>

namespace corvane::bench {

inline QChart* qtChartsCurve(QLineSeries* series, QValueAxis* x) {
    auto* chart = new QChart;
    chart->addSeries(series);
    auto* y = new QValueAxis;
    y->setRange(0, 4095);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    chart->legend()->hide();
    return chart;
}

}  // namespace corvane::bench
