#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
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

// The change of the reading over one step of the value at v.
double localSlope(const Curve& curve, int v) { return (curve(v + 1) - curve(v - 1)) / 2.0; }

// Noise of a few hundredths that is the same in every run.
double noise(int v) { return 0.02 * std::sin(v * 12.9898) * std::cos(v * 0.5); }

}  // namespace

Q_DECLARE_METATYPE(Curve)
Q_DECLARE_METATYPE(StepVerdict)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
std::optional<double> given(double v) { return std::isnan(v) ? std::nullopt : std::optional<double>(v); }
}  // namespace

class TestFitStep : public QObject {
    Q_OBJECT
private slots:
    void curves_data();
    void curves();
    void aimBand_data();
    void aimBand();
    void firstReading_data();
    void firstReading();
    void fitLine();
};

void TestFitStep::curves_data() {
    QTest::addColumn<Curve>("curve");
    QTest::addColumn<int>("start");
    QTest::addColumn<double>("target");
    QTest::addColumn<double>("tolerance");  // the limits' half-width
    QTest::addColumn<double>("aim");        // NaN: the default band
    QTest::addColumn<double>("learned");    // NaN: no slope learned before
    QTest::addColumn<StepVerdict>("verdict");
    QTest::addColumn<int>("finalValue");  // -1: any value the rules accept
    QTest::addColumn<int>("mostSteps");
    // The end is the value nearest the target among its neighbours when it
    // is not within the band (not so for curves with noise or jumps).
    QTest::addColumn<bool>("nearest");

    const auto linear = [](int v) { return 0.01 * v - 10.0; };
    const auto highPower = [](int v) { return saturating(v, 5.6, 1300); };
    QTest::newRow("linear") << Curve(linear) << 1700 << 10.0 << 0.2 << kNone << kNone
                            << StepVerdict::Pass << -1 << 3 << true;
    QTest::newRow("linear, target below the start")
        << Curve(linear) << 2300 << 10.0 << 0.2 << kNone << kNone << StepVerdict::Pass << -1 << 3 << true;
    // Further than one longest step: the way is cut into steps of at most 400.
    QTest::newRow("linear, beyond one step")
        << Curve(linear) << 1000 << 10.0 << 0.2 << kNone << kNone << StepVerdict::Pass << -1 << 5 << true;
    QTest::newRow("saturating, high power")
        << Curve(highPower) << 2600 << 4.0 << 0.2 << kNone << kNone << StepVerdict::Pass << -1 << 5 << true;
    QTest::newRow("saturating, far from the target")
        << Curve(highPower) << 1800 << 1.0 << 0.1 << kNone << kNone << StepVerdict::Pass << -1 << 7 << true;
    // Noise makes the probe read higher below the start: the curve looks
    // falling for one step, and the readings that follow set it right.
    QTest::newRow("noise tips the probe the wrong way")
        << Curve([=](int v) { return highPower(v) + (v == 2560 ? 0.05 : 0.0); }) << 2600 << 4.0 << 0.2
        << kNone << kNone << StepVerdict::Pass << -1 << 7 << false;
    QTest::newRow("noisy") << Curve([=](int v) { return linear(v) + noise(v); }) << 1200 << 10.0 << 0.1
                           << kNone << kNone << StepVerdict::Pass << -1 << 6 << false;
    QTest::newRow("falling") << Curve([](int v) { return 30.0 - 0.01 * v; }) << 1500 << 10.0 << 0.2
                             << kNone << kNone << StepVerdict::Pass << -1 << 4 << true;
    // No change of the value changes the reading: the point fails where it started.
    QTest::newRow("flat") << Curve([](int) { return 2.0; }) << 1000 << 4.0 << 0.2 << kNone << kNone
                          << StepVerdict::Fail << 1000 << 8 << false;
    // The amplifier gives 3.5 W at most: the point ends at the top of the range.
    QTest::newRow("target out of reach")
        << Curve([](int v) { return saturating(v, 3.6, 600); }) << 3800 << 4.0 << 0.2 << kNone << kNone
        << StepVerdict::Fail << 4095 << 8 << false;
    QTest::newRow("target out of reach below the range")
        << Curve([](int v) { return 2.0 + 0.001 * v; }) << 200 << 1.0 << 0.1 << kNone << kNone
        << StepVerdict::Fail << 0 << 8 << false;
    // A jump over the target: the steps close in on it from both sides and
    // end at the best reading when no value is left between them.
    QTest::newRow("jump over the target")
        << Curve([](int v) { return v < 2011 ? 1.0 + v * 1e-4 : 5.0 + v * 1e-4; }) << 1800 << 3.0 << 0.1
        << kNone << kNone << StepVerdict::Fail << -1 << 8 << false;
    QTest::newRow("jump between neighbours")
        << Curve([](int v) { return v < 1841 ? 1.0 : 5.0; }) << 1800 << 3.0 << 0.1 << kNone << kNone
        << StepVerdict::Fail << -1 << 8 << false;
    // One step moves the reading by 0.5, the limits are 0.2 wide: the band
    // widens to half a step, and the nearest value ends the point, passing
    // when it is within the limits and failing when it is not.
    const auto steep = [](int v) { return 0.5 * v - 1000.0; };
    QTest::newRow("limits narrower than one step, a value within them")
        << Curve(steep) << 1990 << 10.05 << 0.1 << kNone << kNone << StepVerdict::Pass << 2020 << 4 << true;
    QTest::newRow("limits narrower than one step, no value within them")
        << Curve(steep) << 1990 << 10.25 << 0.1 << kNone << kNone << StepVerdict::Fail << -1 << 4 << true;
    // A band of 0 asks for the nearest value there is.
    QTest::newRow("aim of nothing: the nearest value")
        << Curve(linear) << 1700 << 10.003 << 0.2 << 0.0 << kNone << StepVerdict::Pass << 2000 << 5 << true;
    // A band as wide as the limits ends at the first reading within them.
    QTest::newRow("aim as wide as the limits")
        << Curve(linear) << 2150 << 10.0 << 2.0 << 2.0 << kNone << StepVerdict::Pass << 2150 << 1 << true;
    // The slope of the radios before sends the first probe to the target.
    QTest::newRow("learned slope") << Curve(linear) << 1700 << 10.0 << 0.2 << kNone << 0.01
                                   << StepVerdict::Pass << -1 << 2 << true;
    QTest::newRow("learned slope on a saturating curve")
        << Curve(highPower) << 2600 << 4.0 << 0.2 << kNone << localSlope(highPower, 2300)
        << StepVerdict::Pass << -1 << 3 << true;
    // A slope learned on other radios that is far off costs readings, not the point.
    QTest::newRow("learned slope far off")
        << Curve(linear) << 1700 << 10.0 << 0.2 << kNone << 0.002 << StepVerdict::Pass << -1 << 5 << true;
    QTest::newRow("learned slope of the wrong sign")
        << Curve(linear) << 1700 << 10.0 << 0.2 << kNone << -0.01 << StepVerdict::Pass << -1 << 5 << true;
}

void TestFitStep::curves() {
    QFETCH(Curve, curve);
    QFETCH(int, start);
    QFETCH(double, target);
    QFETCH(double, tolerance);
    QFETCH(double, aim);
    QFETCH(double, learned);
    QFETCH(StepVerdict, verdict);
    QFETCH(int, finalValue);
    QFETCH(int, mostSteps);
    QFETCH(bool, nearest);

    const TuneLimits limits{target, target - tolerance, target + tolerance, given(aim)};
    StepBounds bounds{0, 4095, 400, 40, given(learned)};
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
    // Every point ends at its best reading; it passes when that is within its limits.
    QCOMPARE(w.end.value, BestSample(w.samples, limits).value);
    if (finalValue >= 0) QCOMPARE(w.end.value, finalValue);
    QCOMPARE(limits.holds(curve(w.end.value)), verdict == StepVerdict::Pass);
    const double off = std::fabs(curve(w.end.value) - target);
    if (nearest && off > AimBand(limits, localSlope(curve, w.end.value))) {
        for (const int v : {w.end.value - 1, w.end.value + 1}) {
            if (v >= bounds.minimum && v <= bounds.maximum) QVERIFY(off <= std::fabs(curve(v) - target));
        }
    }
    // The step back to the best value is no larger than the others.
    QVERIFY(std::abs(w.end.value - w.samples.back().value) <= bounds.maxStep);
}

void TestFitStep::aimBand_data() {
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<double>("aim");    // NaN: the default
    QTest::addColumn<double>("slope");  // NaN: not known
    QTest::addColumn<double>("band");

    QTest::newRow("default: a quarter of the half-width") << 3.8 << 4.2 << kNone << kNone << 0.05;
    QTest::newRow("default, a gentle slope") << 3.8 << 4.2 << kNone << 0.001 << 0.05;
    QTest::newRow("set in the file") << 3.8 << 4.2 << 0.1 << 0.001 << 0.1;
    // Never finer than one step: half a step either side of the target.
    QTest::newRow("half-width smaller than one step") << 3.9 << 4.1 << kNone << 0.5 << 0.25;
    QTest::newRow("a falling curve's step") << 3.9 << 4.1 << kNone << -0.5 << 0.25;
    QTest::newRow("set to nothing, one step") << 3.8 << 4.2 << 0.0 << 0.02 << 0.01;
    QTest::newRow("limits of no width, no slope") << 4.0 << 4.0 << kNone << kNone << 0.0;
}

void TestFitStep::aimBand() {
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(double, aim);
    QFETCH(double, slope);
    QFETCH(double, band);
    const TuneLimits limits{4.0, lower, upper, given(aim)};
    QVERIFY(std::fabs(AimBand(limits, given(slope)) - band) < 1e-12);
}

void TestFitStep::firstReading_data() {
    QTest::addColumn<double>("reading");
    QTest::addColumn<StepVerdict>("verdict");
    // Limits 3.8 .. 4.2, band ±0.05 about 4.0.
    QTest::newRow("within the band") << 4.04 << StepVerdict::Pass;
    QTest::newRow("at the band's edge") << 3.95 << StepVerdict::Pass;
    QTest::newRow("within the limits, off the band") << 4.1 << StepVerdict::Measure;
    QTest::newRow("outside the limits") << 4.5 << StepVerdict::Measure;
}

void TestFitStep::firstReading() {
    QFETCH(double, reading);
    QFETCH(StepVerdict, verdict);
    const std::vector<TuneSample> s{{2100, reading}};
    const StepDecision d = NextTuneStep(s, {4.0, 3.8, 4.2}, {0, 4095, 400, 40, std::nullopt});
    QCOMPARE(d.verdict, verdict);
    if (verdict == StepVerdict::Pass) QCOMPARE(d.value, 2100);
    else QVERIFY(d.value != 2100);
}

void TestFitStep::fitLine() {
    const std::vector<TuneSample> line{{1000, 2.0}, {1100, 2.5}, {1300, 3.5}};
    const auto fit = FitLine(line);
    QVERIFY(fit);
    QVERIFY(std::fabs(fit->slope - 0.005) < 1e-12);
    QVERIFY(std::fabs(fit->intercept - (-3.0)) < 1e-9);
    // One value read twice tells nothing of the slope.
    QVERIFY(!FitLine(std::vector<TuneSample>{{1000, 2.0}, {1000, 2.1}}));
    QVERIFY(!FitLine(std::vector<TuneSample>{}));
}

QTEST_APPLESS_MAIN(TestFitStep)
#include "test_fit_step.moc"
