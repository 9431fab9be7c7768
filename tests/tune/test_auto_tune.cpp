#include <QtTest>

#include <cmath>

#include "tune/auto_tune.h"
#include "tune/targets.h"
#include "tune_fakes.h"

using namespace corvane;
using namespace fakes;

namespace {

double highPower(int v) {
    const double x = v / 1300.0;
    return 5.6 * x * x / (1.0 + x * x);
}
double frequencyError(int v) { return 2.5 * (v - 2000); }

const ParameterGroup& group(const char* code) { return *FindGroup(code); }

// A radio and an instrument wired to an auto-tune, with the plan's points:
// GGL points 1 to 3 and the SF transmit value.
struct Rig {
    FakeRadio radio;
    FakeInstrument instrument{radio};
    FakeTimer timer;
    AutoTune tune{radio, instrument, timer};
    std::vector<AutoTuneEnd> ends;
    std::vector<std::size_t> changes;

    Rig() {
        radio.values["GGL"] = std::vector<int>(7, 2600);
        radio.values["SF"] = {2048, 2058};
        instrument.curves[Measurement::Power] = highPower;
        instrument.curves[Measurement::FrequencyError] = frequencyError;
    }
    TunePlan plan(int points = 3) const {
        TunePlan p;
        for (int i = 0; i < points; ++i) {
            p.items.push_back({&group("GGL"), i, i, PointLabelValue(400.0, i)});
        }
        p.items.push_back({&group("SF"), 0, 0, 435.0});
        p.targets = DefaultTargets();
        p.maxStep = [](const ParameterGroup& g) { return g.code == "SF" ? 300 : 400; };
        p.settleMs = 15;
        return p;
    }
    void start(TunePlan p) {
        tune.start(std::move(p), {[this](std::size_t i) { changes.push_back(i); },
                                  [this](const AutoTuneEnd& e) { ends.push_back(e); }});
    }
    const PointResult& result(std::size_t i) const { return tune.results().at(i); }
    // The values set for one group's element, in order.
    std::vector<int> setsOf(const char* code, int element) const {
        std::vector<int> out;
        for (const auto& s : radio.sets) {
            if (s.group == code && s.element == element) out.push_back(s.value);
        }
        return out;
    }
};

}  // namespace

class TestAutoTune : public QObject {
    Q_OBJECT
private slots:
    void everyPointEndsWithinItsLimits();
    void targetOutOfReachEndsAtTheBestValue();
    void firstProbeFollowsTheLearnedSlope();
    void stopInTheMiddleOfAPoint_data();
    void stopInTheMiddleOfAPoint();
    void instrumentFailureKeepsTheStartValue_data();
    void instrumentFailureKeepsTheStartValue();
    void valueThatCannotBeSentEndsTheRun();
};

void TestAutoTune::everyPointEndsWithinItsLimits() {
    Rig rig;
    rig.start(rig.plan());
    QCOMPARE(rig.ends.size(), std::size_t{1});
    QCOMPARE(rig.ends[0].outcome, AutoTuneOutcome::Completed);
    for (std::size_t i = 0; i < rig.tune.results().size(); ++i) {
        const PointResult& r = rig.result(i);
        QCOMPARE(r.verdict, PointVerdict::Pass);
        QVERIFY(r.reading && r.limits.holds(*r.reading));
        QVERIFY(r.steps() <= kMaxTuneSteps);
        QCOMPARE(r.samples.front().value, r.startValue);
    }
    // One snapshot before the first change; each point's changes between its
    // begin and its end; the first value sent is the one the point had.
    QCOMPARE(rig.radio.calls.front(), std::string("snapshot"));
    QCOMPARE(std::count(rig.radio.calls.begin(), rig.radio.calls.end(), "snapshot"), 1);
    QCOMPARE(rig.radio.calls[1], std::string("begin GGL 0"));
    QCOMPARE(rig.radio.calls[2], std::string("end GGL 0"));
    QCOMPARE(rig.radio.calls.back(), std::string("end SF 0"));
    const auto ggl0 = rig.setsOf("GGL", 0);
    QCOMPARE(ggl0.front(), 2600);
    QCOMPARE(ggl0.back(), rig.result(0).finalValue);
    QCOMPARE(rig.radio.values["GGL"][0], rig.result(0).finalValue);
    QVERIFY(std::fabs(frequencyError(rig.radio.values["SF"][0])) <= 100.0);
    // Every reading waited the profile's settle time after its value was sent.
    QCOMPARE(rig.timer.starts.size(), static_cast<std::size_t>(rig.instrument.measurements));
    QVERIFY(std::all_of(rig.timer.starts.begin(), rig.timer.starts.end(), [](int ms) { return ms == 15; }));
}

void TestAutoTune::targetOutOfReachEndsAtTheBestValue() {
    Rig rig;
    // An amplifier that gives 3 W at most: 4 W cannot be reached.
    rig.instrument.curves[Measurement::Power] = [](int v) { return 3.0 * v / 4095.0; };
    rig.start(rig.plan(1));
    QCOMPARE(rig.ends.at(0).outcome, AutoTuneOutcome::Completed);
    const PointResult& r = rig.result(0);
    QCOMPARE(r.verdict, PointVerdict::Fail);
    QCOMPARE(r.finalValue, 4095);
    QCOMPARE(rig.radio.values["GGL"][0], 4095);
    QVERIFY(r.steps() <= kMaxTuneSteps);
    const auto sets = rig.setsOf("GGL", 0);
    for (std::size_t i = 1; i < sets.size(); ++i) QVERIFY(std::abs(sets[i] - sets[i - 1]) <= 400);
    QCOMPARE(rig.result(1).verdict, PointVerdict::Pass);  // the run goes on with SF
}

// The plan's learned slope of each point sends its first probe to where the
// line through the start reading meets the target; a point without one
// probes by the group's step. Each point keeps its readings' line.
void TestAutoTune::firstProbeFollowsTheLearnedSlope() {
    Rig rig;
    rig.radio.values["GGL"][0] = 2250;  // the target within one longest step
    const double slope = (highPower(2101) - highPower(2099)) / 2.0;
    std::vector<int> asked;
    TunePlan plan = rig.plan(2);
    plan.learnedSlope = [&](const TuneItem& item) -> std::optional<double> {
        asked.push_back(item.point);
        if (item.group->code == "GGL" && item.point == 0) return slope;
        return std::nullopt;
    };
    rig.start(std::move(plan));
    QCOMPARE(rig.ends.at(0).outcome, AutoTuneOutcome::Completed);
    QCOMPARE(asked, (std::vector<int>{0, 1, 0}));  // asked once a point, SF last
    const PointResult& learned = rig.result(0);
    QCOMPARE(learned.learnedSlope, std::optional<double>(slope));
    const auto expected = static_cast<int>(std::lround(2250 + (4.0 - highPower(2250)) / slope));
    QCOMPARE(learned.samples.at(1).value, expected);
    QVERIFY(learned.steps() <= 3);
    QVERIFY(std::fabs(*learned.offTarget()) <= learned.limits.aimHalfWidth());
    const PointResult& probed = rig.result(1);
    QVERIFY(!probed.learnedSlope);
    QCOMPARE(probed.samples.at(1).value, 2600 - DefaultTargets().find("GGL")->probeStep);
    for (std::size_t i = 0; i < 2; ++i) {
        const std::optional<TuneFit> fit = rig.result(i).fit();
        QVERIFY(fit && fit->slope > 0.0);
    }
}

void TestAutoTune::stopInTheMiddleOfAPoint_data() {
    QTest::addColumn<QString>("where");
    QTest::newRow("awaiting a reading") << "reading";
    QTest::newRow("awaiting the frame on the line") << "sent";
    QTest::newRow("settling") << "settle";
}

void TestAutoTune::stopInTheMiddleOfAPoint() {
    QFETCH(QString, where);
    Rig r;
    r.radio.values["GGL"] = {2060, 1000, 1000, 1000, 1000, 1000, 1000};
    r.instrument.hold = true;
    r.start(r.plan());
    // Point 1: its one reading passes.
    r.instrument.answer();
    QCOMPARE(r.result(0).verdict, PointVerdict::Pass);
    // Point 2: the start value and the probe are read.
    r.instrument.answer();
    if (where == "reading") {
        QVERIFY(r.instrument.pending);
    } else if (where == "sent") {
        r.radio.holdSent = true;
        r.instrument.hold = false;
        r.instrument.answer();  // the probe's reading: the next value goes out
        QVERIFY(r.radio.pendingSent);
    } else {
        r.timer.hold = true;
        r.instrument.hold = false;
        r.instrument.answer();
        QVERIFY(r.timer.expired);
    }
    const int measured = r.instrument.measurements;
    QVERIFY(r.radio.values["GGL"][1] != 1000);
    r.tune.stop();

    QCOMPARE(r.ends.size(), std::size_t{1});
    QCOMPARE(r.ends[0].outcome, AutoTuneOutcome::Stopped);
    QVERIFY(!r.tune.running());
    QCOMPARE(r.result(0).verdict, PointVerdict::Pass);
    QCOMPARE(r.result(1).verdict, PointVerdict::Stopped);
    // Nothing of point 2 was within limits: it has its start value again.
    QCOMPARE(r.result(1).finalValue, 1000);
    QCOMPARE(r.radio.values["GGL"][1], 1000);
    QCOMPARE(r.radio.sets.back().value, 1000);
    QCOMPARE(r.radio.calls.back(), std::string("end GGL 1"));
    QCOMPARE(r.result(2).verdict, PointVerdict::Pending);
    // Halted at once: whatever was under way does nothing more.
    r.timer.fire();
    if (r.radio.pendingSent) r.radio.pendingSent(true);
    r.instrument.answer();
    QCOMPARE(r.instrument.measurements, measured);
    QCOMPARE(r.ends.size(), std::size_t{1});
}

void TestAutoTune::instrumentFailureKeepsTheStartValue_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("no answer") << int(InstrumentError::Kind::NoAnswer);
    QTest::newRow("not a number") << int(InstrumentError::Kind::NotANumber);
    QTest::newRow("connection lost") << int(InstrumentError::Kind::ConnectionLost);
}

void TestAutoTune::instrumentFailureKeepsTheStartValue() {
    QFETCH(int, kind);
    Rig rig;
    rig.radio.values["GGL"] = {2200, 1000, 1000, 1000, 1000, 1000, 1000};
    // The first point's reading and two of the second's go well.
    rig.instrument.failNext = InstrumentError{InstrumentError::Kind(kind), "MEAS:POW?", "#?!", {}};
    rig.instrument.failAfter = 3;
    rig.start(rig.plan());
    QCOMPARE(rig.ends.size(), std::size_t{1});
    QCOMPARE(rig.ends[0].outcome, AutoTuneOutcome::Failed);
    QCOMPARE(int(rig.ends[0].instrumentError.kind), kind);
    QCOMPARE(rig.result(0).verdict, PointVerdict::Pass);
    QCOMPARE(rig.result(1).verdict, PointVerdict::Error);
    QCOMPARE(rig.result(1).finalValue, 1000);
    QCOMPARE(rig.radio.values["GGL"][1], 1000);
    QCOMPARE(rig.radio.values["GGL"][0], rig.result(0).finalValue);
    QCOMPARE(rig.instrument.log.back(), std::string("cancel"));
}

void TestAutoTune::valueThatCannotBeSentEndsTheRun() {
    Rig rig;
    rig.radio.failSend = true;
    rig.start(rig.plan());
    QCOMPARE(rig.ends.at(0).outcome, AutoTuneOutcome::Failed);
    QVERIFY(rig.ends[0].radioFailed);
    QCOMPARE(rig.result(0).verdict, PointVerdict::Error);
    QCOMPARE(rig.instrument.measurements, 0);
    QCOMPARE(rig.radio.sets.size(), std::size_t{1});  // nothing more is tried
}

QTEST_APPLESS_MAIN(TestAutoTune)
#include "test_auto_tune.moc"
