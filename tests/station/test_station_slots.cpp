// Three cable slots with fake radios and one shared instrument: scans fill
// the slots, auto-tunes take turns, a fault fails its own slot only, the
// instrument failing fails the slots that need it, and closing never leaves
// a write half done.

#include <QtTest>

#include "station/station_slots.h"

using namespace corvane;

namespace {

struct FakeSlots {
    // One log for all slots, so a row can check the order of calls between slots and not just what
    // each slot did.
    QStringList log;  // "2 write", "1 stop auto-tune", "3 stored failed read: why"
    std::vector<StationRun> stored;
    std::unique_ptr<StationSlots> station;

    // Slots are numbered from 1, so the first host in the vector belongs to slot 1. The callbacks
    // keep this, so a FakeSlots must not be moved once built.
    explicit FakeSlots(int count) {
        std::vector<SlotHost> hosts;
        for (int slot = 1; slot <= count; ++slot) {
            SlotHost h;
            h.port = QString("/dev/ttyS%1").arg(slot);
            // The callbacks below copy note, because it is local to this pass of the loop; a
            // reference to it would dangle as soon as the next slot is set up.
            auto note = [this, slot](const QString& what) {
                log << QString("%1 %2").arg(slot).arg(what);
            };
            h.startRead = [note] { note("read"); };
            h.startAutoTune = [note] { note("auto-tune"); };
            h.startWrite = [note] { note("write"); };
            h.startReport = [note](const QString&) { note("report"); };
            h.stopStep = [note](StationStep step) { note("stop " + StationStepName(step)); };
            hosts.push_back(std::move(h));
        }
        StationSlotsHost host;
        host.storeRun = [this](int slot, const StationRun& run) {
            stored.push_back(run);
            QString line = QString("%1 stored %2").arg(slot).arg(StationOutcomeName(run.outcome));
            // A passed run names no failed step and logs just "2 stored passed"; others add step
            // and reason, as in "3 stored failed read: no answer".
            if (!run.failedStep.isEmpty())
                line += QString(" %1: %2").arg(run.failedStep, run.reason);
            log << line;
        };
        // The clock stands still, so each radio lasts 0 ms; counters() relies on that for its zero
        // totals.
        host.now = [] { return QDateTime(QDate(2024, 5, 6), QTime(8, 0), Qt::UTC); };
        host.mismatchReason = [](const QString& a, const QString& b) { return a + " vs " + b; };
        station = std::make_unique<StationSlots>(std::move(hosts), host);
        // With the report off, the write is the last step, so the "ok" that ends it also stores
        // the run.
        station->setPlan({true, true, false});
    }

    // One action: "scan:T1", "scan@2:T1" (into slot 2), "1:read:T1" (the read
    // of slot 1 ended with that serial), "1:read-fail:why", "1:ok",
    // "1:fail:why", "1:repeat", "1:skip", "instrument:why", "close".
    void act(const QString& action) {
        // "1:read-fail:no answer" becomes "1", "read-fail" and "no answer". Reasons in the rows
        // must hold no colon, since only the third part is passed on.
        const QStringList w = action.split(':');
        if (w[0] == "scan" || w[0].startsWith("scan@")) {
            const std::optional<int> chosen =
                w[0].startsWith("scan@") ? std::optional<int>(w[0].mid(5).toInt()) : std::nullopt;
            const std::optional<int> slot = station->start(w.value(1), chosen);
            // Logged after start() returns, so the "1 read" that the scan causes stands before
            // "scan T1 in 1".
            log << (slot ? QString("scan %1 in %2").arg(w.value(1)).arg(*slot)
                         : QString("scan %1 refused").arg(w.value(1)));
        } else if (w[0] == "instrument") {
            station->instrumentFailed(w[1]);
        } else if (w[0] == "close") {
            station->stopAll("closed");
        } else {
            const int slot = w[0].toInt();
            if (w[1] == "read") station->readFinished(slot, true, w[2], "VR1", {});
            if (w[1] == "read-fail") station->readFinished(slot, false, {}, {}, w[2]);
            if (w[1] == "ok") station->stepFinished(slot, true, {});
            if (w[1] == "fail") station->stepFinished(slot, false, w[2]);
            if (w[1] == "repeat") station->repeat(slot);
            if (w[1] == "skip") station->skip(slot, "skipped");
        }
    }

    // Each slot as the window would show it: "free", "auto-tune running
    // (waits for 2)", "write failed: why", or its last radio's outcome.
    QString summary() const {
        QStringList parts;
        for (int slot = 1; slot <= station->slotCount(); ++slot) {
            const StationSequence& s = station->sequence(slot);
            QString part;
            // Asked before lastRun(), so a slot busy with its second radio shows that one and not
            // the outcome of the first. It also guards the dereference of current().
            if (s.active()) {
                part = StationStepName(*s.current()) +
                       (s.failed() ? " failed: " + s.reason() : " running");
                // A slot in line for the instrument also reads as "auto-tune running"; this suffix
                // tells it apart from the slot that holds the instrument.
                if (const auto holder = station->waitsForInstrumentOf(slot))
                    part += QString(" (waits for %1)").arg(*holder);
            } else if (s.lastRun()) {
                part = StationOutcomeName(s.lastRun()->outcome);
            } else {
                part = "free";
            }
            parts << QString("%1 %2").arg(slot).arg(part);
        }
        return parts.join(" | ");
    }
};

// Common opening of most rows: T1, T2 and T3 go to slots 1, 2 and 3, each with its read under way.
const QStringList kThreeReads{"scan:T1", "scan:T2", "scan:T3"};

}  // namespace

class TestStationSlots : public QObject {
    Q_OBJECT

  private slots:
    void scenarios_data() {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("summary");

        // T4 finds no free slot. The last scan is a blank serial, and its own space is the middle
        // one of the three before "refused".
        QTest::newRow("scans fill the free slots; a fourth finds none")
            << (kThreeReads + QStringList{"scan:T4", "scan: "})
            << "1 read|scan T1 in 1|2 read|scan T2 in 2|3 read|scan T3 in 3|scan T4 refused|scan   "
               "refused"
            << "1 read running | 2 read running | 3 read running";
        // T2 asks for slot 3, which T1 holds, and lands in slot 1, the lowest free one; T3 then
        // gets slot 2.
        QTest::newRow("the chosen slot, or the next free one when it is taken")
            << QStringList{"scan@3:T1", "scan@3:T2", "scan:T3"}
            << "3 read|scan T1 in 3|1 read|scan T2 in 1|2 read|scan T3 in 2"
            << "1 read running | 2 read running | 3 read running";
        // Slot 2 ends its read first and takes the instrument; slots 1 and 3 wait in that order.
        // When slot 2's auto-tune ends, the log shows "1 auto-tune" before "2 write": the
        // instrument is handed on before the slot's own next step starts.
        QTest::newRow(
            "auto-tunes take the instrument in the order they asked, the next one before the write")
            << (kThreeReads +
                QStringList{"2:read:T2", "1:read:T1", "3:read:T3", "2:ok", "1:ok", "2:ok"})
            << "1 read|scan T1 in 1|2 read|scan T2 in 2|3 read|scan T3 in 3|2 auto-tune|1 "
               "auto-tune|2 write"
               "|3 auto-tune|1 write|2 stored passed"
            << "1 write running | 2 passed | 3 auto-tune running";
        // Slot 3 is skipped after its read failed, so it is stored as failed with "no answer".
        // Slots 1 and 2 store nothing, as they still wait for repeat or skip.
        QTest::newRow("another serial and a dead radio fail their own slots only")
            << (kThreeReads + QStringList{"1:read:T1", "2:read:T9", "3:read-fail:no answer", "1:ok",
                                          "1:fail:port gone", "3:skip"})
            << "1 read|scan T1 in 1|2 read|scan T2 in 2|3 read|scan T3 in 3|1 auto-tune|1 write"
               "|3 stored failed read: no answer"
            << "1 write failed: port gone | 2 read failed: T2 vs T9 | 3 failed";
        // Slot 2 never got the instrument, so its skip logs no "stop auto-tune". Slot 1's failure
        // passes the instrument to slot 3, and its repeat has to wait until slot 3 is done.
        QTest::newRow("a slot skipped while it waits leaves the line; repeat asks again")
            << (kThreeReads + QStringList{"1:read:T1", "2:read:T2", "3:read:T3", "2:skip",
                                          "1:fail:no lock", "1:repeat", "3:ok"})
            << "1 read|scan T1 in 1|2 read|scan T2 in 2|3 read|scan T3 in 3|1 auto-tune"
               "|2 stored skipped auto-tune: skipped|3 auto-tune|1 auto-tune|3 write"
            << "1 auto-tune running | 2 skipped | 3 write running";
        // Slot 2 holds the instrument, so its auto-tune is stopped; slot 3 was only waiting and
        // fails with no stop call. Slot 1 is past its auto-tune and keeps writing. The instrument
        // is then free, so the repeat in slot 3 starts at once.
        QTest::newRow("the instrument failing fails the holder and the line, not the writer")
            << (kThreeReads + QStringList{"1:read:T1", "1:ok", "2:read:T2", "3:read:T3",
                                          "instrument:no answer", "3:repeat"})
            << "1 read|scan T1 in 1|2 read|scan T2 in 2|3 read|scan T3 in 3|1 auto-tune|1 write|2 "
               "auto-tune"
               "|2 stop auto-tune|3 auto-tune"
            << "1 write running | 2 auto-tune failed: no answer | 3 auto-tune running";
        // The waiting slot 3 is ended before the holder, slot 2, is stopped, so the log has no "3
        // auto-tune" between them: the freed instrument finds no one in line. Slot 1's write gets
        // no stop call, and its later "ok" still stores a pass.
        QTest::newRow("closing lets a write end and stops the rest")
            << (kThreeReads + QStringList{"1:read:T1", "1:ok", "2:read:T2", "3:read:T3", "close",
                                          "scan:T4", "1:ok"})
            << "1 read|scan T1 in 1|2 read|scan T2 in 2|3 read|scan T3 in 3|1 auto-tune|1 write|2 "
               "auto-tune"
               "|3 stored skipped auto-tune: closed|2 stop auto-tune|2 stored skipped auto-tune: "
               "closed"
               "|scan T4 refused|1 stored passed"
            << "1 passed | 2 skipped | 3 skipped";
        // Normally a failed write waits for repeat or skip. After closing, the failure ends the
        // radio and stores it at once.
        QTest::newRow("closing while a write fails ends that radio as failed")
            << (kThreeReads + QStringList{"1:read:T1", "1:ok", "close", "1:fail:not verified"})
            << "1 read|scan T1 in 1|2 read|scan T2 in 2|3 read|scan T3 in 3|1 auto-tune|1 write"
               "|2 stop read|2 stored skipped read: closed|3 stop read|3 stored skipped read: "
               "closed"
               "|1 stored failed write: not verified"
            << "1 failed | 2 skipped | 3 skipped";
    }
    void scenarios() {
        QFETCH(QStringList, actions);
        QFETCH(QString, log);
        QFETCH(QString, summary);
        FakeSlots f(3);
        for (const QString& a : actions) f.act(a);
        // The whole log is compared, so an extra call or a changed order fails the row just as a
        // missing call does.
        QCOMPARE(f.log.join('|'), log);
        QCOMPARE(f.summary(), summary);
    }

    // The shift's counters per slot and in all; each run keeps its slot and port.
    void counters() {
        FakeSlots f(2);
        // With the three flags off the read is the only step, so a matching read ends the radio as
        // passed.
        f.station->setPlan({false, false, false});
        // Slot 2 reads T8 instead of T2 and is skipped, which counts as failed. By then both slots
        // are free again and T3 goes to slot 1, giving slot 1 two passes and slot 2 one failure.
        for (const QString& a : QStringList{"scan:T1", "scan:T2", "1:read:T1", "2:read:T8",
                                            "2:skip", "scan:T3", "1:read:T3"})
            f.act(a);
        QCOMPARE(f.station->counters(1), (ShiftCounters{2, 0, 0}));
        QCOMPARE(f.station->counters(2), (ShiftCounters{0, 1, 0}));
        QCOMPARE(f.station->totalCounters(), (ShiftCounters{2, 1, 0}));
        QStringList kept;
        for (const StationRun& run : f.stored)
            kept << QString("%1 %2 %3").arg(run.serial).arg(run.slot).arg(run.port);
        // Runs stand in the order they ended. The second keeps the scanned T2, not the T8 that the
        // radio answered, and the port is the one given in that slot's host.
        QCOMPARE(kept, (QStringList{"T1 1 /dev/ttyS1", "T2 2 /dev/ttyS2", "T3 1 /dev/ttyS1"}));
        f.station->newShift();
        QCOMPARE(f.station->totalCounters(), ShiftCounters{});
    }
};

QTEST_GUILESS_MAIN(TestStationSlots)
#include "test_station_slots.moc"
