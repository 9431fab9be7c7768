/*
 * Checks the tuning targets as data, with no radio or instrument: the built-in defaults, their
 * trip through the text format, the errors a bad text gives, and the tune items made from groups,
 * chosen points and a band. The slots share no state, so they can run in any order. The error slot
 * runs once for each row of its data function and compares both the reported line and a fragment
 * of the message.
 */
#include <QtTest>

#include "tune/targets.h"
#include "tune/tune_items.h"

using namespace corvane;

class TestTargets : public QObject {
    Q_OBJECT
private slots:
    void defaultsAreWhatTheFileSays();
    void fileErrors_data();
    void fileErrors();
    void itemsFollowTheBand();
};

void TestTargets::defaultsAreWhatTheFileSays() {
    const Targets defaults = DefaultTargets();
    QCOMPARE(defaults.groups.size(), MeasurableGroups().size());
    const GroupTarget& high = *defaults.find("GGL");
    QCOMPARE(high.limits.target, 4.0);
    QCOMPARE(high.limits.lower, 3.8);
    QCOMPARE(high.limits.upper, 4.2);
    QCOMPARE(defaults.find("SF")->limits.lower, -100.0);
    for (const GroupTarget& t : defaults.groups) {
        // An empty result from CheckTarget means that the target is accepted.
        QVERIFY(!CheckTarget(*FindGroup(t.code), t));
    }
    // Written and read back, the file gives the same targets; a partial file
    // keeps the defaults it leaves out.
    IniError error;
    const auto back = ParseTargets(FormatTargets(defaults), error);
    QVERIFY2(back, error.message.c_str());
    // The comparison is exact, so the written numbers must read back without loss.
    QVERIFY(*back == defaults);
    // The section name is in lower case on purpose: it must still find GGL.
    const auto partial = ParseTargets("[ggl]\nTarget = 4.5\nUpper = 4.7\n", error);
    QVERIFY(partial);
    QCOMPARE(partial->find("GGL")->limits.target, 4.5);
    QCOMPARE(partial->find("GGL")->limits.lower, 3.8);
    QVERIFY(*partial->find("DGL") == *defaults.find("DGL"));
    // The aim band left out follows the limits; one set is kept as it is.
    QVERIFY(!partial->find("GGL")->limits.aim);
    // The half-width of 3.8 .. 4.7 is 0.45, and a quarter of it is 0.1125, hence the division by
    // 8.
    QCOMPARE(partial->find("GGL")->limits.aimHalfWidth(), (4.7 - 3.8) / 8.0);
    Targets aimed = defaults;
    aimed.find("GGL")->limits.aim = 0.08;
    const auto aimedBack = ParseTargets(FormatTargets(aimed), error);
    QVERIFY2(aimedBack, error.message.c_str());
    QVERIFY(*aimedBack == aimed);
    // Shows that equality takes the aim into account; otherwise the comparison above would pass
    // even if the aim were lost.
    QVERIFY(!(*aimedBack == defaults));
}

void TestTargets::fileErrors_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("message");
    QTest::newRow("group no instrument measures") << "[VO]\nTarget = 1\n" << 1 << "[VO] is not a group";
    QTest::newRow("unknown key") << "[GGL]\nGoal = 4\n" << 2 << "unknown key 'Goal'";
    QTest::newRow("aim not a number") << "[GGL]\nAim = near\n" << 2 << "Aim must be a number, not";
    // The limits 3.8 .. 4.2 are 0.2 either side of the target.
    QTest::newRow("aim wider than the limits") << "[GGL]\nAim = 0.25\n" << 1 << "Aim must be a number from 0 to";
    QTest::newRow("aim below nothing") << "[GGL]\nAim = -0.01\n" << 1 << "Aim must be a number from 0 to";
    QTest::newRow("not a number") << "[GGL]\nTarget = four\n" << 2 << "Target must be a number";
    QTest::newRow("decimal comma") << "[GGL]\nTarget = 4,0\n" << 2 << "Target must be a number";
    QTest::newRow("not finite") << "[GGL]\nUpper = inf\n" << 2 << "Upper must be a number";
    // Only the target is given, so 1.2 is held against DGL's default limits.
    QTest::newRow("limits that do not hold the target")
        << "[DGL]\nTarget = 1.2\n" << 1 << "the limits must hold the target";
    QTest::newRow("probe beyond the range") << "[ST]\nProbe = 300\n" << 1 << "from 1 to 255";
    QTest::newRow("probe not whole") << "[ST]\nProbe = 2.5\n" << 2 << "Probe must be a whole number";
}

void TestTargets::fileErrors() {
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(QString, message);
    IniError error;
    QVERIFY(!ParseTargets(text.toStdString(), error));
    QCOMPARE(error.line, line);
    QVERIFY2(QString::fromStdString(error.message).contains(message), error.message.c_str());
}

void TestTargets::itemsFollowTheBand() {
    std::array<bool, kPoints> all{};
    all.fill(true);
    const std::vector<const ParameterGroup*> groups{FindGroup("SF"), FindGroup("GGL"), FindGroup("ST")};
    // 400 to 445 MHz shows points 1 to 5; SF is tuned at the band's centre.
    const auto items = TuneItems(groups, all, 400.0, 445.0);
    // SF gives one item, GGL and ST one for each of five points: SF is at 0, GGL at 1 to 5, ST at
    // 6 to 10.
    QCOMPARE(items.size(), std::size_t{1 + 5 + 5});
    QCOMPARE(items[0].group->code, std::string_view("SF"));
    QCOMPARE(items[0].element, 0);
    QCOMPARE(items[0].frequencyMhz, 422.5);
    QCOMPARE(items[1].frequencyMhz, 400.225);
    QCOMPARE(items[5].frequencyMhz, 440.225);
    // ST tunes Mod1, the first value of each point.
    QCOMPARE(items[7].group->code, std::string_view("ST"));
    // Points count from 0 and ST has two values a point, so point 1 begins at element 2.
    QCOMPARE(items[7].element, 2);
    QCOMPARE(items[7].point, 1);
    std::array<bool, kPoints> some{};
    // Index 2 is the third point. SF still gives its item, although no other point is chosen.
    some[2] = true;
    const auto chosen = TuneItems(groups, some, 400.0, 470.0);
    QCOMPARE(chosen.size(), std::size_t{3});  // SF, GGL point 3, ST point 3
    QCOMPARE(chosen[1].point, 2);
}

QTEST_APPLESS_MAIN(TestTargets)
#include "test_targets.moc"
