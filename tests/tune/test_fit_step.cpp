#include <QtTest>

#include <cmath>
#include <functional>
#include <set>

#include "tune/fit_step.h"

using namespace corvane;

namespace {

using Curve = std::function<double(int)>;

// A radio whose reading follows `curve`: the steps NextTuneStep asks for, from
// `start` until it decides.
struct Walk {
    std::vector<TuneSample> samples;
    StepDecision end;
};

Walk walk(const Curve& curve, int start, const TuneLimits& limits, const StepBounds& bounds) {
    Walk w;
    w.samples.push_back({start, curve(start)});
    for (int guard = 0; guard < 100; ++guard) {
        const StepDecision d = NextTuneStep(w.samples, limits, bounds);
        if (d.verdict != StepVerdict::Measure) {
            w.end = d;
            return w;
        }
        w.samples.push_back({d.value, curve(d.value)});
    }
    w.end = {StepVerdict::Measure, -1};  // never decided: the test fails below
    return w;
}

double saturating(int v, double top, double knee) {
    const double x = v / knee;
    return top * x * x / (1.0 + x * x);
}

// Noise of a few hundredths that is the same in every run.
double noise(int v) { return 0.02 * std::sin(v * 12.9898) * std::cos(v * 0.5); }

}  // namespace

Q_DECLARE_METATYPE(Curve)
Q_DECLARE_METATYPE(StepVerdict)

class TestFitStep : public QObject {
    Q_OBJECT
private slots:
    void curves_data();
    void curves();
    void readingWithinLimitsPassesAtOnce();
};

void TestFitStep::curves_data() {
    QTest::addColumn<Curve>("curve");
    QTest::addColumn<int>("start");
    QTest::addColumn<double>("target");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<StepVerdict>("verdict");
    QTest::addColumn<int>("finalValue");  // -1: any value whose reading passes
    QTest::addColumn<int>("mostSteps");

    const auto linear = [](int v) { return 0.01 * v - 10.0; };
    QTest::newRow("linear") << Curve(linear) << 1700 << 10.0 << 0.2 << StepVerdict::Pass << -1 << 3;
    QTest::newRow("linear, target below the start")
        << Curve(linear) << 2300 << 10.0 << 0.2 << StepVerdict::Pass << -1 << 3;
    // Further than one longest step: the way is cut into steps of at most 400.
    QTest::newRow("linear, beyond one step")
        << Curve(linear) << 1000 << 10.0 << 0.2 << StepVerdict::Pass << -1 << 5;
    QTest::newRow("saturating, high power")
        << Curve([](int v) { return saturating(v, 5.6, 1300); }) << 2600 << 4.0 << 0.2
        << StepVerdict::Pass << -1 << 4;
    QTest::newRow("saturating, far from the target")
        << Curve([](int v) { return saturating(v, 5.6, 1300); }) << 1800 << 1.0 << 0.1
        << StepVerdict::Pass << -1 << 7;
    // Noise makes the probe read higher below the start: the curve looks
    // falling for one step, and the readings that follow set it right.
    QTest::newRow("noise tips the probe the wrong way")
        << Curve([](int v) { return saturating(v, 5.6, 1300) + (v == 2560 ? 0.05 : 0.0); }) << 2600
        << 4.0 << 0.2 << StepVerdict::Pass << -1 << 5;
    QTest::newRow("noisy")
        << Curve([=](int v) { return linear(v) + noise(v); }) << 1200 << 10.0 << 0.1
        << StepVerdict::Pass << -1 << 5;
    QTest::newRow("falling")
        << Curve([](int v) { return 30.0 - 0.01 * v; }) << 1500 << 10.0 << 0.2
        << StepVerdict::Pass << -1 << 4;
    // No change of the value changes the reading: the point fails where it started.
    QTest::newRow("flat") << Curve([](int) { return 2.0; }) << 1000 << 4.0 << 0.2
                          << StepVerdict::Fail << 1000 << 8;
    // The amplifier gives 3.5 W at most: the point ends at the top of the range.
    QTest::newRow("target out of reach")
        << Curve([](int v) { return saturating(v, 3.6, 600); }) << 3800 << 4.0 << 0.2
        << StepVerdict::Fail << 4095 << 8;
    QTest::newRow("target out of reach below the range")
        << Curve([](int v) { return 2.0 + 0.001 * v; }) << 200 << 1.0 << 0.1
        << StepVerdict::Fail << 0 << 8;
    // A jump over the target: the steps close in on it from both sides and
    // end at the best reading when the eight readings are used up.
    QTest::newRow("jump over the target")
        << Curve([](int v) { return v < 2011 ? 1.0 + v * 1e-4 : 5.0 + v * 1e-4; }) << 1800 << 3.0
        << 0.1 << StepVerdict::Fail << -1 << 8;
    // The same jump between two neighbouring values read already: no value is left.
    QTest::newRow("jump between neighbours")
        << Curve([](int v) { return v < 1841 ? 1.0 : 5.0; }) << 1800 << 3.0 << 0.1
        << StepVerdict::Fail << -1 << 8;
}

void TestFitStep::curves() {
    QFETCH(Curve, curve);
    QFETCH(int, start);
    QFETCH(double, target);
    QFETCH(double, tolerance);
    QFETCH(StepVerdict, verdict);
    QFETCH(int, finalValue);
    QFETCH(int, mostSteps);

    const TuneLimits limits{target, target - tolerance, target + tolerance};
    const StepBounds bounds{0, 4095, 400, 40};
    const Walk w = walk(curve, start, limits, bounds);

    QCOMPARE(w.end.verdict, verdict);
    QVERIFY2(static_cast<int>(w.samples.size()) <= mostSteps,
             qPrintable(QString::number(w.samples.size()) + " readings"));
    QVERIFY(static_cast<int>(w.samples.size()) <= kMaxTuneSteps);
    std::set<int> seen;
    for (std::size_t i = 0; i < w.samples.size(); ++i) {
        const int v = w.samples[i].value;
        QVERIFY(v >= bounds.minimum && v <= bounds.maximum);
        QVERIFY2(seen.insert(v).second, "a value was read twice");
        if (i > 0) QVERIFY(std::abs(v - w.samples[i - 1].value) <= bounds.maxStep);
    }
    if (verdict == StepVerdict::Pass) {
        QCOMPARE(w.end.value, w.samples.back().value);
        QVERIFY(limits.holds(curve(w.end.value)));
    } else {
        // A failed point ends at its best reading.
        QCOMPARE(w.end.value, BestSample(w.samples, limits).value);
        if (finalValue >= 0) QCOMPARE(w.end.value, finalValue);
    }
    // The step back to the best value is no larger than the others.
    QVERIFY(std::abs(w.end.value - w.samples.back().value) <= bounds.maxStep);
}

void TestFitStep::readingWithinLimitsPassesAtOnce() {
    const TuneLimits limits{4.0, 3.8, 4.2};
    const std::vector<TuneSample> s{{2100, 4.1}};
    const StepDecision d = NextTuneStep(s, limits, {0, 4095, 400, 40});
    QCOMPARE(d.verdict, StepVerdict::Pass);
    QCOMPARE(d.value, 2100);
}

QTEST_APPLESS_MAIN(TestFitStep)
#include "test_fit_step.moc"
