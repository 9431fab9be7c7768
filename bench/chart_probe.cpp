// A program that shows one point curve and ends at its first paint: built
// once with the project's own QPainter chart and once with Qt Charts, so that
// the benchmark can time each from exec to its first paint.
#include <QApplication>
#include <QPaintEvent>
#include <QTimer>
#include <QWidget>

#ifdef CHART_PROBE_QTCHARTS
#include <QChartView>

#include "qtcharts_curve.h"
#else
#include "model/tuning_document.h"
#include "panels/point_chart.h"
#include "sample_image.h"
#endif

namespace {

// Ends the program once `watched` has painted.
class EndAtPaint : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) QTimer::singleShot(0, qApp, [] { qApp->exit(0); });
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    EndAtPaint end;
#ifdef CHART_PROBE_QTCHARTS
    auto* series = new QLineSeries;
    for (int p = 0; p < 7; ++p) series->append(400.225 + 10 * p, 2600 + 10 * p);
    QChartView view(corvane::bench::qtChartsCurve(series, new QValueAxis));
    view.resize(300, 210);
    view.viewport()->installEventFilter(&end);
    view.show();
#else
    corvane::TuningDocument document;
    corvane::TuningImage image;
    for (int p = 0; p < 7; ++p)
        image.setWordLE(corvane::bench::editorOffset("GGL", p),
                        static_cast<std::uint16_t>(2600 + 10 * p));
    document.replace(image, {});
    corvane::PointChart view(*corvane::FindGroup("GGL"), document, nullptr);
    view.setBand(400, 470);
    view.resize(300, 210);
    view.installEventFilter(&end);
    view.show();
#endif
    return app.exec();
}
