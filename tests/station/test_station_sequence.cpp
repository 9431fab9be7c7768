// The station's sequence with a fake host: which steps run, how a failure
// waits for Repeat step or Skip radio, the counters and the stored run.

#include <QtTest>

#include "station/station_sequence.h"

using namespace corvane;

namespace {

// Records what the sequence asked for; the test answers.
struct FakeStation {
    QStringList started;  // "read", "auto-tune", ...
    QStringList stopped;
    std::vector<StationRun> stored;
    // Fixed UTC start, so the time stamps in stored runs can be compared as exact strings. It
    // moves only when an action such as "+10s" moves it.
    QDateTime clock = QDateTime(QDate(2024, 5, 6), QTime(8, 0), Qt::UTC);
    std::unique_ptr<StationSequence> sequence;

    // The callbacks capture this, so the object must stay where it was built: after a move the
    // sequence would still call into the old address. The start callbacks just take a note; a step
    // stays under way until the test itself reports its end.
    FakeStation() {
        StationHost host;
        host.startRead = [this] { started << "read"; };
        host.startAutoTune = [this] { started << "auto-tune"; };
        host.startWrite = [this] { started << "write"; };
        host.startReport = [this](const QString&) { started << "report"; };
        host.stopStep = [this](StationStep s) { stopped << StationStepName(s); };
        host.storeRun = [this](const StationRun& run) { stored.push_back(run); };
        host.now = [this] { return clock; };
        // The scanned serial comes first and the one read from the radio second, which gives the
        // "T0007 vs T0008" that the mismatch rows expect.
        host.mismatchReason = [](const QString& a, const QString& b) { return a + " vs " + b; };
        sequence = std::make_unique<StationSequence>(host);
    }
};

// One operator action or step result, written as a word:
//   "read:T0007" the read ended with that serial; "read-fail"
//   "ok" / "fail" the step under way ended; "repeat"; "skip"; "+10s" time passes
void act(FakeStation& f, const QString& action) {
    StationSequence& s = *f.sequence;
    // mid(5) drops "read:", so "read:T0007" reports the serial T0007. The machine id is the same
    // for each good read, and sequences() looks for it in the stored run.
    if (action.startsWith("read:")) {
        s.readFinished(true, action.mid(5), "VR00001", {});
    } else if (action == "read-fail") {
        s.readFinished(false, {}, {}, "no answer");
    } else if (action == "ok") {
        s.stepFinished(true, {});
    } else if (action == "fail") {
        s.stepFinished(false, "point 3 out of limits");
    } else if (action == "repeat") {
        s.repeat();
    } else if (action == "skip") {
        s.skip("skipped by the operator");
    } else if (action.startsWith('+')) {
        // "+10s" loses its plus sign and its last letter, which leaves 10 for addSecs. Nothing
        // tells the sequence; it sees the new time when it next calls host.now.
        f.clock = f.clock.addSecs(action.mid(1).chopped(1).toInt());
    } else {
        // QFAIL returns from act, not from the test that called it: the test is marked as failed,
        // but its remaining actions still run.
        QFAIL(qPrintable("unknown action " + action));
    }
}

// Packs the states into one letter per step, so a row can compare them in one go: "ddFs" is read
// and auto-tune done, write failed, report skipped. The cast needs the enum values to run from 0
// in that order.
QString states(const StationSequence& s) {
    QString out;
    for (std::size_t i = 0; i < kStationSteps; ++i) {
        switch (s.state(static_cast<StationStep>(i))) {
            case StepState::Waiting: out += 'w'; break;
            case StepState::Running: out += 'r'; break;
            case StepState::Done: out += 'd'; break;
            case StepState::Failed: out += 'F'; break;
            case StepState::Skipped: out += 's'; break;
        }
    }
    return out;
}

}  // namespace

// QtTest finds the private slots by name and runs sequences() once for each row that
// sequences_data() adds. With Q_OBJECT in a .cpp file, the .moc include at the end is needed for
// it to link.
class TestStationSequence : public QObject {
    Q_OBJECT
private slots:
    void sequences_data();
    void sequences();
    void staleResultsAndBusyStartAreIgnored();
};

void TestStationSequence::sequences_data() {
    QTest::addColumn<bool>("autoTune");
    QTest::addColumn<bool>("report");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("started");   // the steps the host was asked to run, in order
    QTest::addColumn<QString>("states");        // read, auto-tune, write, report
    QTest::addColumn<QString>("outcome");       // the stored run's; empty: none stored
    QTest::addColumn<QString>("failedStep");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("passed");
    QTest::addColumn<int>("failed");

    const QStringList all{"read", "auto-tune", "write", "report"};
    // The clock moves 25 seconds in this row, yet sequences() still expects a start at 08:00:00:
    // the start time belongs to start(), not to the moment the run is stored.
    QTest::newRow("all pass") << true << true << QStringList{"+5s", "read:T0007", "+20s", "ok", "ok", "ok"}
                              << all << "dddd" << "passed" << "" << "" << 1 << 0;
    // A wrong serial fails the read but does not end the radio, so nothing is stored or counted
    // yet.
    QTest::newRow("serial mismatch waits") << true << true << QStringList{"read:T0008"} << QStringList{"read"}
                                           << "Fwww" << "" << "" << "T0007 vs T0008" << 0 << 0;
    // Skipping a step that has already failed ends the radio as failed and keeps the mismatch as
    // the reason; the text given to skip does not replace it.
    QTest::newRow("mismatch then skip") << true << true << QStringList{"read:T0008", "skip"} << QStringList{"read"}
                                        << "Fsss" << "failed" << "read" << "T0007 vs T0008" << 0 << 1;
    // The failed first try is not counted: one radio, one pass. Steps the plan leaves out end as
    // skipped, hence "dsds".
    QTest::newRow("read fails, repeat passes")
        << false << false << QStringList{"read-fail", "repeat", "read:T0007", "ok"}
        << QStringList{"read", "read", "write"} << "dsds" << "passed" << "" << "" << 1 << 0;
    QTest::newRow("auto-tune fails, repeat passes")
        << true << true << QStringList{"read:T0007", "fail", "repeat", "ok", "ok", "ok"}
        << QStringList{"read", "auto-tune", "auto-tune", "write", "report"} << "dddd" << "passed" << "" << ""
        << 1 << 0;
    QTest::newRow("write fails, skip") << true << true << QStringList{"read:T0007", "ok", "fail", "skip"}
                                       << QStringList{"read", "auto-tune", "write"} << "ddFs" << "failed"
                                       << "write" << "point 3 out of limits" << 0 << 1;
    QTest::newRow("no groups: no auto-tune") << false << true << QStringList{"read:T0007", "ok", "ok"}
                                             << QStringList{"read", "write", "report"} << "dsdd" << "passed"
                                             << "" << "" << 1 << 0;
    QTest::newRow("no folder: no report") << true << false << QStringList{"read:T0007", "ok", "ok"}
                                          << QStringList{"read", "auto-tune", "write"} << "ddds" << "passed"
                                          << "" << "" << 1 << 0;
    // Skipping a step that is still running gives the outcome "skipped" with the operator's text
    // as the reason, and the step itself shows s, not F. The radio still adds one to the failed
    // counter.
    QTest::newRow("skip while running") << true << true << QStringList{"read:T0007", "skip"}
                                        << QStringList{"read", "auto-tune"} << "dsss" << "skipped"
                                        << "auto-tune" << "skipped by the operator" << 0 << 1;
}

void TestStationSequence::sequences() {
    QFETCH(bool, autoTune);
    QFETCH(bool, report);
    QFETCH(QStringList, actions);
    FakeStation f;
    // The middle flag is the write, which stays on in each row; the other two come from the row.
    f.sequence->setPlan({autoTune, true, report});
    // The spaces around the serial must be dropped: the stored run is compared with "T0007", and
    // the read's "T0007" has to match it.
    QVERIFY(f.sequence->start("  T0007 "));
    for (const QString& a : actions) act(f, a);

    QTEST(f.started, "started");
    QTEST(states(*f.sequence), "states");
    QFETCH(QString, outcome);
    if (outcome.isEmpty()) {
        QVERIFY(f.stored.empty());
        QVERIFY(f.sequence->active() && f.sequence->failed());
        QTEST(f.sequence->reason(), "reason");
    } else {
        // This check also guards front() below, because QCOMPARE leaves the test when the list is
        // empty.
        QCOMPARE(f.stored.size(), std::size_t{1});
        const StationRun& run = f.stored.front();
        QCOMPARE(StationOutcomeName(run.outcome), outcome);
        QCOMPARE(run.serial, QString("T0007"));
        QTEST(run.failedStep, "failedStep");
        QTEST(run.reason, "reason");
        QCOMPARE(run.startedAt, QString("2024-05-06T08:00:00.000Z"));
        QVERIFY(!f.sequence->active());
        // The radio has ended: no step waits for Repeat step any more.
        QVERIFY(!f.sequence->failed() && !f.sequence->running());
        const QStringList asked = f.started;
        f.sequence->repeat();
        QCOMPARE(f.started, asked);
        // The id arrives with a good read. A second started step or a pass proves there was one;
        // the row skipped after a mismatch has neither, so its id is not checked.
        if (f.started.size() > 1 || outcome == "passed") QCOMPARE(run.machineId, QString("VR00001"));
    }
    QTEST(f.sequence->counters().passed, "passed");
    QTEST(f.sequence->counters().failed, "failed");
    // Here the auto-tune was still running when the skip came, so the host must be told to stop
    // it, once.
    if (actions.contains("skip") && outcome == "skipped") QCOMPARE(f.stopped, QStringList{"auto-tune"});
}

// A step's late end after its radio was skipped changes nothing; a scan
// while a radio is under way starts nothing; the average runs over every
// radio counted and a new shift clears it.
void TestStationSequence::staleResultsAndBusyStartAreIgnored() {
    FakeStation f;
    f.sequence->setPlan({false, true, false});
    // A blank serial is refused and leaves the sequence free, as the start of A1 right after it
    // shows.
    QVERIFY(!f.sequence->start("   "));
    QVERIFY(f.sequence->start("A1"));
    QVERIFY(!f.sequence->start("A2"));
    act(f, "+30s");
    act(f, "skip");
    act(f, "ok");  // the stopped read's late end
    // A single "read" shows two things: the refused A2 started nothing, and the late "ok" did not
    // move the skipped radio on to its write.
    QCOMPARE(f.started, QStringList{"read"});
    QCOMPARE(f.stored.size(), std::size_t{1});

    QVERIFY(f.sequence->start("A2"));
    f.sequence->readFinished(true, "A2", "M", {});
    act(f, "+10s");
    act(f, "ok");
    QCOMPARE(f.stored.back().endedAt, QString("2024-05-06T08:00:40.000Z"));
    // The skipped radio lasted 30 s and the passed one 10 s, so the total is 40000 ms; divided by
    // two radios, the average is 20000.
    QCOMPARE(f.sequence->counters(), (ShiftCounters{1, 1, 40000}));
    QCOMPARE(f.sequence->counters().averageMs(), std::optional<qint64>(20000));
    f.sequence->newShift();
    // With no radio counted there is no average at all, rather than an average of 0.
    QCOMPARE(f.sequence->counters().averageMs(), std::nullopt);
}

QTEST_GUILESS_MAIN(TestStationSequence)
#include "test_station_sequence.moc"
