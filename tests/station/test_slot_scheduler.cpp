// The cable slots and their shared instrument, driven on a virtual clock:
// each slot runs its steps (times in seconds), an auto-tune holds the
// instrument, and the log says who started what when and who waited on whom.

#include <QtTest>
#include <map>

#include "station/slot_scheduler.h"

using namespace corvane;

namespace {

struct Step {
    QChar kind;  // R read, T auto-tune (holds the instrument), W write, P report
    int seconds = 0;
};

// One slot's radio: "@15 R10 T20 W30" is scanned at 15 s and runs those steps.
struct SlotPlan {
    int scannedAt = 0;
    std::vector<Step> steps;
};

SlotPlan parsePlan(const QString& text) {
    SlotPlan plan;
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
        if (word.startsWith('@'))
            plan.scannedAt = word.mid(1).toInt();
        else
            plan.steps.push_back({word.at(0), word.mid(1).toInt()});
    }
    return plan;
}

// A discrete-event run of the plans through one scheduler. Events at the
// same time run in the order they were queued.
class Simulation {
  public:
    explicit Simulation(const QStringList& plans) : m_scheduler(static_cast<int>(plans.size())) {
        for (const QString& text : plans) m_plans.push_back(parsePlan(text));
        for (int slot = 1; slot <= static_cast<int>(m_plans.size()); ++slot) {
            m_next.push_back(0);
            at(plan(slot).scannedAt, [this, slot] {
                QVERIFY(m_scheduler.occupy(slot));
                startStep(slot);
            });
        }
    }

    QString run() {
        while (!m_events.empty()) {
            auto first = m_events.begin();
            m_now = first->first.first;
            std::function<void()> event = std::move(first->second);
            m_events.erase(first);
            event();
        }
        return m_log.join(' ');
    }

  private:
    const SlotPlan& plan(int slot) const { return m_plans[static_cast<std::size_t>(slot - 1)]; }

    void at(int time, std::function<void()> event) {
        m_events.emplace(std::pair{time, m_seq++}, std::move(event));
    }
    void log(int slot, const QString& what) {
        m_log << QString("%1:%2%3").arg(m_now).arg(slot).arg(what);
    }

    void startStep(int slot) {
        std::size_t& next = m_next[static_cast<std::size_t>(slot - 1)];
        if (next == plan(slot).steps.size()) {
            log(slot, ".");
            m_scheduler.vacate(slot);
            return;
        }
        const Step step = plan(slot).steps[next++];
        auto begin = [this, slot, step] {
            log(slot, step.kind);
            at(m_now + step.seconds, [this, slot, step] {
                if (step.kind == 'T') {
                    QVERIFY(m_scheduler.holds(slot));
                    m_scheduler.release(slot);
                }
                startStep(slot);
            });
        };
        if (step.kind != 'T') {
            begin();
            return;
        }
        const std::optional<int> holder = m_scheduler.holder();
        if (!m_scheduler.acquire(slot, begin)) {
            QVERIFY(holder.has_value());
            log(slot, QString("~%1").arg(*holder));
        }
    }

    SlotScheduler m_scheduler;
    std::vector<SlotPlan> m_plans;
    std::vector<std::size_t> m_next;
    std::map<std::pair<int, int>, std::function<void()>> m_events;
    int m_seq = 0;
    int m_now = 0;
    QStringList m_log;
};

}  // namespace

class TestSlotScheduler : public QObject {
    Q_OBJECT

  private slots:
    // Log words: "10:2T" slot 2 starts its auto-tune at 10 s; "10:3~2" slot 3
    // waits for the instrument that slot 2 holds; "25:2." slot 2's radio ends.
    void order_data() {
        QTest::addColumn<QStringList>("plans");
        QTest::addColumn<QString>("order");
        QTest::newRow("one slot runs its steps one after the other")
            << QStringList{"R10 T20 W30 P5"} << "0:1R 10:1T 30:1W 60:1P 65:1.";
        QTest::newRow("the second auto-tune waits, the first slot writes beside it")
            << QStringList{"R10 T20 W30 P5", "R10 T20 W30 P5"}
            << "0:1R 0:2R 10:1T 10:2~1 30:2T 30:1W 50:2W 60:1P 65:1. 80:2P 85:2.";
        QTest::newRow("first come, first served: the order of asking, not of slot numbers")
            << QStringList{"R30 T10 W5", "R10 T10 W5", "R20 T10 W5"}
            << "0:1R 0:2R 0:3R 10:2T 20:3~2 20:3T 20:2W 25:2. 30:1~3 30:1T 30:3W 35:3. 40:1W 45:1.";
        QTest::newRow("a slot without auto-tune never waits; a late scan joins the line")
            << QStringList{"R10 T50 W10", "R10 W10 P10", "@15 R10 T10"}
            << "0:1R 0:2R 10:1T 10:2W 15:3R 20:2P 25:3~1 30:2. 60:3T 60:1W 70:3. 70:1.";
        QTest::newRow("an auto-tune repeated asks again at the back of the line")
            << QStringList{"T10 T10", "T10"} << "0:1T 0:2~1 10:2T 10:1~2 20:1T 20:2. 30:1.";
        QTest::newRow("eight slots: reads side by side, auto-tunes one at a time")
            << QStringList{"R5 T1", "R5 T1", "R5 T1", "R5 T1", "R5 T1", "R5 T1", "R5 T1", "R5 T1"}
            << "0:1R 0:2R 0:3R 0:4R 0:5R 0:6R 0:7R 0:8R 5:1T 5:2~1 5:3~1 5:4~1 5:5~1 5:6~1 5:7~1 "
               "5:8~1"
               " 6:2T 6:1. 7:3T 7:2. 8:4T 8:3. 9:5T 9:4. 10:6T 10:5. 11:7T 11:6. 12:8T 12:7. 13:8.";
    }
    void order() {
        QFETCH(QStringList, plans);
        QFETCH(QString, order);
        Simulation simulation(plans);
        QCOMPARE(simulation.run(), order);
    }

    void slotCountIsClamped_data() {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("count");
        QTest::newRow("none") << 0 << 1;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("four") << 4 << 4;
        QTest::newRow("eight") << 8 << 8;
        QTest::newRow("nine") << 9 << 8;
    }
    void slotCountIsClamped() {
        QFETCH(int, asked);
        QFETCH(int, count);
        SlotScheduler scheduler(asked);
        QCOMPARE(scheduler.slotCount(), count);
        QVERIFY(!scheduler.occupy(0));
        QVERIFY(!scheduler.occupy(count + 1));
    }

    // The scan goes to the lowest free slot; a slot ended is free again.
    void scanFillsTheNextFreeSlot() {
        SlotScheduler scheduler(3);
        QCOMPARE(scheduler.nextFreeSlot(), std::optional<int>(1));
        QVERIFY(scheduler.occupy(2));  // chosen by the operator
        QVERIFY(!scheduler.occupy(2));
        QCOMPARE(scheduler.nextFreeSlot(), std::optional<int>(1));
        QVERIFY(scheduler.occupy(1));
        QCOMPARE(scheduler.nextFreeSlot(), std::optional<int>(3));
        QVERIFY(scheduler.occupy(3));
        QCOMPARE(scheduler.nextFreeSlot(), std::nullopt);
        scheduler.vacate(2);
        QCOMPARE(scheduler.nextFreeSlot(), std::optional<int>(2));
    }

    // A skipped radio leaves the line; a radio that ends while it holds the
    // instrument lets go of it; a grant that ends at once passes it on.
    void leavingTheLine() {
        SlotScheduler scheduler(4);
        QStringList granted;
        auto grant = [&granted](int slot) {
            return [&granted, slot] { granted << QString::number(slot); };
        };
        QVERIFY(scheduler.acquire(1, grant(1)));
        QVERIFY(!scheduler.acquire(2, grant(2)));
        QVERIFY(!scheduler.acquire(3, [&] {
            granted << "3";
            scheduler.release(3);
        }));
        QVERIFY(!scheduler.acquire(4, grant(4)));
        QVERIFY(!scheduler.acquire(4, grant(4)));  // asking twice keeps one place
        QCOMPARE(scheduler.waiting(), (std::vector<int>{2, 3, 4}));
        scheduler.release(2);  // skipped while it waited
        QCOMPARE(scheduler.waiting(), (std::vector<int>{3, 4}));
        scheduler.vacate(1);
        QCOMPARE(granted, (QStringList{"1", "3", "4"}));
        QCOMPARE(scheduler.holder(), std::optional<int>(4));
        QVERIFY(scheduler.waiting().empty());
    }

    // The instrument failing fails the holder and every slot in line, and
    // the next auto-tune finds it free.
    void instrumentFailure() {
        SlotScheduler scheduler(3);
        int grants = 0;
        auto count = [&grants] { ++grants; };
        QVERIFY(scheduler.acquire(2, count));
        QVERIFY(!scheduler.acquire(3, count));
        QVERIFY(!scheduler.acquire(1, count));
        QCOMPARE(scheduler.failInstrument(), (std::vector<int>{2, 3, 1}));
        QCOMPARE(scheduler.holder(), std::nullopt);
        QVERIFY(scheduler.waiting().empty());
        QCOMPARE(grants, 1);
        QVERIFY(scheduler.acquire(3, count));
        QCOMPARE(grants, 2);
        QVERIFY(scheduler.failInstrument() == std::vector<int>{3});
    }
};

QTEST_GUILESS_MAIN(TestSlotScheduler)
#include "test_slot_scheduler.moc"
