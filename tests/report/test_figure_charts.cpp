// The charts of the line's figures: the histogram's bins, and charts with
// nothing to draw saying so instead of drawing an empty frame.
#include <QImage>
#include <QPainter>
#include <QtTest>

#include "report/figure_charts.h"

using namespace corvane;

class TestFigureCharts : public QObject {
    Q_OBJECT
private slots:
    void bins_data();
    void bins();
    void nothingToDraw();
};

void TestFigureCharts::bins_data() {
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<int>("bins");
    QTest::addColumn<double>("rangeFrom");  // NaN: no range
    QTest::addColumn<double>("rangeTo");
    QTest::addColumn<QString>("expected");  // "FROM WIDTH COUNTS..."
    const double none = std::nan("");
    QTest::newRow("the most in the last bin") << QList<double>{0, 1, 2, 3, 4} << 4 << none << none
                                              << "0 1 1 1 1 2";
    QTest::newRow("all equal: one bin") << QList<double>{4, 4, 4} << 5 << none << none << "4 0 3";
    QTest::newRow("across a wider range") << QList<double>{3.9, 4.1} << 4 << 3.8 << 4.2 << "3.8 0.1 0 1 0 1";
    QTest::newRow("a range inside the values widens nothing")
        << QList<double>{0, 10} << 2 << 4.0 << 6.0 << "0 5 1 1";
    QTest::newRow("nothing") << QList<double>{} << 4 << none << none << "0 0";
}

void TestFigureCharts::bins() {
    QFETCH(QList<double>, values);
    QFETCH(int, bins);
    QFETCH(double, rangeFrom);
    QFETCH(double, rangeTo);
    QFETCH(QString, expected);
    std::optional<std::pair<double, double>> range;
    if (!std::isnan(rangeFrom)) range = std::pair{rangeFrom, rangeTo};
    const HistogramBins h = BinValues({values.begin(), values.end()}, bins, range);
    QStringList got{QString::number(h.from, 'g', 6), QString::number(h.width, 'g', 6)};
    for (int c : h.counts) got << QString::number(c);
    QCOMPARE(got.join(' '), expected);
}

// A point without readings and a line without yields: the empty text (dark
// pixels amid the plot) in place of the chart.
void TestFigureCharts::nothingToDraw() {
    const CurveStyle style;
    const ChartTexts texts{"title", "No data yet", "Limits", "Mean", "±3σ"};
    const auto drawn = [&](const std::function<void(QPainter&, const QRectF&)>& paint) {
        QImage image(400, 200, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        paint(p, QRectF(0, 0, 400, 200));
        p.end();
        int text = 0;
        for (int y = 60; y < 140; ++y) {
            for (int x = 120; x < 280; ++x) text += qGray(image.pixel(x, y)) < 0x60 ? 1 : 0;
        }
        return text;
    };
    const PointSeries empty;
    QVERIFY(drawn([&](QPainter& p, const QRectF& r) { PaintControlChart(p, r, empty, style, texts); }) > 20);
    QVERIFY(drawn([&](QPainter& p, const QRectF& r) { PaintHistogram(p, r, empty, style, texts); }) > 20);
    QVERIFY(drawn([&](QPainter& p, const QRectF& r) { PaintYieldChart(p, r, {}, style, texts); }) > 20);
    // Those pixels are the text's: without it the middle stays light.
    const ChartTexts silent{"title", "", "Limits", "Mean", "±3σ"};
    QCOMPARE(drawn([&](QPainter& p, const QRectF& r) { PaintHistogram(p, r, empty, style, silent); }), 0);
}

QTEST_MAIN(TestFigureCharts)
#include "test_figure_charts.moc"
