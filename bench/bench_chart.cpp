// Measures the point curves: what a chart costs at start-up and on the
// live-tuning path, the project's QPainter chart beside Qt Charts where that is
// installed, each pair measured alternately in one run.
//   1. exec of a program that shows one chart, to its first paint (probes);
//   2. in-process: building the seven point panels' charts and painting one;
//   3. in-process: a value change to the chart painted again;
//   4. the real window: a key press on the shown High Power slider to the last
//      byte of its frame at the virtual radio, the chart shown beside it and hidden.
#include <QAbstractSlider>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <memory>

#include "window_support.h"
#include "mainwin/frm_main.h"
#include "mainwin/function_tree.h"
#include "model/tuning_document.h"
#include "panels/point_chart.h"
#include "sample_image.h"

#ifdef BENCH_QTCHARTS
#include <QChartView>

#include "qtcharts_curve.h"
#endif

using namespace corvane;
using namespace corvane::bench;

namespace {

struct Figures {
    std::vector<double> a;
    std::vector<double> b;
};

void row(const char* what, const char* unit, const std::vector<double>& v) {
    std::printf("| %s | %.3f %s | %.3f %s | %zu |\n", what, median(v), unit, p99(v), unit,
                v.size());
}

void ratio(const char* what, const Figures& f) {
    std::printf("| %s | %.2f | | |\n", what, median(f.a) / median(f.b));
}

// Alternately runs a and b, `pairs` times.
template <typename A, typename B>
Figures alternate(int pairs, A a, B b) {
    Figures f;
    for (int i = 0; i < pairs; ++i) {
        f.a.push_back(a(i));
        f.b.push_back(b(i));
    }
    return f;
}

double execToExit(const QString& program) {
    QProcess p;
    const auto t0 = Clock::now();
    p.start(program, {});
    if (!p.waitForFinished(20000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        std::exit(1);
    }
    return ms(Clock::now() - t0);
}

TuningImage sampleImage() {
    TuningImage image;
    setBandTensOfMhz(image, 40, 47);
    for (int p = 0; p < 7; ++p) image.setWordLE(editorOffset("GGL", p), 2600);
    return image;
}

#ifdef BENCH_QTCHARTS
// The same curve in Qt Charts: a line series with its points, two value axes.
struct QtChartsCurve {
    QLineSeries* series = new QLineSeries;
    QChartView* view;
    explicit QtChartsCurve(QWidget* parent) {
        for (int p = 0; p < 7; ++p) series->append(400.225 + 10 * p, 2600);
        auto* x = new QValueAxis;
        x->setRange(395, 466);
        view = new QChartView(qtChartsCurve(series, x), parent);
        view->resize(300, 210);
    }
};
#endif

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    const QString bin = QCoreApplication::applicationDirPath();
    std::printf("| measure | median | p99 | runs |\n|---|---|---|---|\n");

    // 1. From exec to the first paint of one chart.
#ifdef BENCH_QTCHARTS
    const Figures startup = alternate(
        15, [&](int) { return execToExit(bin + "/chart_probe_painter"); },
        [&](int) { return execToExit(bin + "/chart_probe_qtcharts"); });
    row("exec to the first paint of one chart, QPainter chart", "ms", startup.a);
    row("exec to the first paint of one chart, Qt Charts", "ms", startup.b);
    ratio("ratio QPainter / Qt Charts (medians)", startup);
#else
    std::vector<double> startup;
    for (int i = 0; i < 15; ++i) startup.push_back(execToExit(bin + "/chart_probe_painter"));
    row("exec to the first paint of one chart, QPainter chart", "ms", startup);
#endif

    // 2. and 3. In-process: seven charts built and one painted; a change painted.
    TuningDocument document;
    document.replace(sampleImage(), {});
    const ParameterGroup& ggl = *FindGroup("GGL");
    QWidget host;
    host.resize(320, 230);
    host.show();
    waitUntil([&] { return host.windowHandle() && host.windowHandle()->isExposed(); }, 5000);
    auto buildPainter = [&](int) {
        const auto t0 = Clock::now();
        std::vector<std::unique_ptr<PointChart>> charts;
        for (const ParameterGroup& g : kGroups) {
            if (!HasCurve(g)) continue;
            charts.push_back(std::make_unique<PointChart>(g, document, &host));
            charts.back()->setBand(400, 470);
        }
        charts.front()->resize(300, 210);
        charts.front()->show();
        charts.front()->repaint();
        return ms(Clock::now() - t0);
    };
    PointChart live(ggl, document, &host);
    live.setBand(400, 470);
    live.resize(300, 210);
    live.show();
    auto changePainter = [&](int i) {
        const auto t0 = Clock::now();
        document.edit({"GGL", "", 76}, [&](TuningImage& img) {
            img.setWordLE(editorOffset("GGL", 2), static_cast<std::uint16_t>(1000 + i % 2000));
        });
        live.repaint();
        return ms(Clock::now() - t0);
    };
#ifdef BENCH_QTCHARTS
    auto buildQtCharts = [&](int) {
        const auto t0 = Clock::now();
        std::vector<std::unique_ptr<QtChartsCurve>> charts;
        for (int k = 0; k < 7; ++k) charts.push_back(std::make_unique<QtChartsCurve>(&host));
        charts.front()->view->show();
        charts.front()->view->repaint();
        const double t = ms(Clock::now() - t0);
        for (auto& c : charts) delete c->view;
        return t;
    };
    QtChartsCurve liveQt(&host);
    liveQt.view->show();
    auto changeQtCharts = [&](int i) {
        const auto t0 = Clock::now();
        liveQt.series->replace(2, QPointF(420.225, 1000 + i % 2000));
        liveQt.view->repaint();
        return ms(Clock::now() - t0);
    };
    const Figures build = alternate(30, buildPainter, buildQtCharts);
    row("seven charts built, one painted, QPainter chart", "ms", build.a);
    row("seven charts built, one painted, Qt Charts", "ms", build.b);
    ratio("ratio QPainter / Qt Charts (medians)", build);
    live.hide();
    liveQt.view->hide();
    const Figures change = alternate(
        runs,
        [&](int i) {
            live.show();
            const double t = changePainter(i);
            live.hide();
            return t;
        },
        [&](int i) {
            liveQt.view->show();
            const double t = changeQtCharts(i);
            liveQt.view->hide();
            return t;
        });
    row("a value change to the chart painted, QPainter chart", "ms", change.a);
    row("a value change to the chart painted, Qt Charts", "ms", change.b);
    ratio("ratio QPainter / Qt Charts (medians)", change);
#else
    std::vector<double> build, change;
    for (int i = 0; i < 30; ++i) build.push_back(buildPainter(i));
    for (int i = 0; i < runs; ++i) change.push_back(changePainter(i));
    row("seven charts built, one painted, QPainter chart", "ms", build);
    row("a value change to the chart painted, QPainter chart", "ms", change);
#endif
    host.hide();

    // 4. The real window against the virtual radio: a key press on the shown slider.
    RadioThread radio;
    QTemporaryDir dir;
    QuietDialogs dialogs;
    WindowFixture fixture(dir.filePath("ports.conf"), QString::fromStdString(radio.path()), dialogs);
    frmMain w(fixture.options);
    w.load();
    w.show();
    waitUntil([&] { return w.windowHandle() && w.windowHandle()->isExposed(); }, 5000);
    emit w.findChild<FunctionTree*>("TreeAdv")->nodeClick("A2");  // High Power
    auto* slider = w.findChild<QAbstractSlider*>("SldGGL_3");
    auto* chart = w.findChild<PointChart*>("ChartGGL");
    slider->setFocus();
    waitUntil([] { return false; }, 100);
    auto keyPath = [&](bool shown, int i) {
        chart->setVisible(shown);
        waitUntil([] { return false; }, 5);  // the layout and paint of the switch itself
        const auto before = radio.frames();
        const auto start = Clock::now();
        QKeyEvent press(QEvent::KeyPress, i % 2 ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, i % 2 ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
        QApplication::sendEvent(slider, &press);
        QApplication::sendEvent(slider, &release);
        if (!waitUntil([&] { return radio.frames() > before; }, 2000)) {
            std::fprintf(stderr, "frame %d never arrived\n", i);
            std::exit(1);
        }
        return ms(radio.lastFrameAt() - start);
    };
    const Figures key = alternate(
        runs, [&](int i) { return keyPath(true, i); }, [&](int i) { return keyPath(false, i); });
    row("key press on the shown slider to the last byte at the radio, chart shown", "ms", key.a);
    row("the same, chart hidden", "ms", key.b);
    ratio("ratio chart shown / hidden (medians)", key);
    return 0;
}
