// The line's figures from its auto-tunes: yields, spread and Cpk per point,
// yields per bench, instrument and shift, and the drift of a bench.
#include <QtTest>
#include <cmath>

#include "records/line_figures.h"

using namespace corvane;

namespace {

// "TIME SERIAL BENCH INSTRUMENT [OUTCOME]" and per point
// "GROUP POINT READING|- VERDICT [VALUE [STEPS [LOWER UPPER]]]"
// (limits 3.8..4.2 unless given).
AutoTuneRecord tune(const QString& head, const QStringList& rows) {
    // The counter lives as long as the process, so ids keep growing over data rows and test
    // functions and no two records share one.
    static qint64 next = 1;
    const QStringList h = head.split(' ');
    AutoTuneRecord t;
    t.id = next++;
    t.startedAt = h[0];
    // Start and finish are the same moment, so a case cannot tell by which of the two the figures
    // are ordered or put into a shift.
    t.finishedAt = h[0];
    t.serial = h[1];
    t.machineId = "M";
    t.bench = h[2];
    t.instrument = h[3];
    t.outcome = h.size() > 4 ? h[4] : "completed";
    for (const QString& line : rows) {
        // Fields go by position and split at single spaces: to give limits, a row must also spell
        // out value and steps, and a doubled space would shift what follows.
        const QStringList f = line.split(' ');
        AutoTuneRow r;
        r.group = f[0];
        r.point = f[1].toInt();
        r.unit = "W";
        // "-" leaves the reading as a new row has it, which is how a point without a reading is
        // made.
        if (f[2] != "-") r.reading = f[2].toDouble();
        r.verdict = f[3];
        r.finalValue = f.size() > 4 ? f[4].toInt() : 2600;
        r.steps = f.size() > 5 ? f[5].toInt() : 3;
        r.target = 4.0;
        r.lower = f.size() > 7 ? f[6].toDouble() : 3.8;
        r.upper = f.size() > 7 ? f[7].toDouble() : 4.2;
        t.rows.push_back(r);
    }
    return t;
}

// A figure that does not exist prints as "-", so the expected strings tell it from a true zero,
// "0.0000".
QString fixed(const std::optional<double>& v) { return v ? QString::number(*v, 'f', 4) : "-"; }

// "RADIOS FIRST FINAL MEAN SIGMA CPK READINGS" of one point.
QString text(const PointFigures& p) {
    return QString("%1 %2 %3 %4 %5 %6 %7")
        .arg(p.radios)
        .arg(p.firstPassed)
        .arg(p.finalPassed)
        .arg(fixed(p.finals.mean), fixed(p.finals.sigma), fixed(p.cpk), fixed(p.meanReadings));
}

// The reference points into the caller's vector and is good only as long as that vector lives.
const FigureTable& table(const std::vector<FigureTable>& tables, const QString& name) {
    for (const FigureTable& t : tables) {
        if (t.name == name) return t;
    }
    // qFatal() ends the whole test program and does not return, so a misspelt table name stops the
    // run and no return value is needed here.
    qFatal("no table %s", qPrintable(name));
}

// Each row is copied, so the table stays as it was. Empty cells become "-", or they would vanish
// among the spaces of the joined line and hide a missing figure.
QStringList rows(const FigureTable& t) {
    QStringList out;
    for (QStringList r : t.rows) {
        for (QString& cell : r) {
            if (cell.isEmpty()) cell = "-";
        }
        out << r.join(' ');
    }
    return out;
}

const QTimeZone kUtc = QTimeZone::utc();

}  // namespace

// Qt Test pairs the slots by name: X_data() fills a table, and X() runs once per row of it and
// fetches the columns by their names.
class TestLineFigures : public QObject {
    Q_OBJECT
private slots:
    void pointFigures_data();
    void pointFigures();
    void driftRule_data();
    void driftRule();
    void driftOfABench();
    void shifts_data();
    void shifts();
    void shiftSetting_data();
    void shiftSetting();
    void yieldTables();
};

void TestLineFigures::pointFigures_data() {
    QTest::addColumn<QStringList>("tunes");  // "HEAD | ROW" per auto-tune, one point each
    // The seven fields of text(). The last one averages the steps of all auto-tunes, retunes too:
    // in the first case (2 + 4 + 8 + 2 + 4) / 5 = 4, though there are only four radios.
    QTest::addColumn<QString>("expected");
    // Mean 4.0, σ = √(0.02/3) = 0.0816, Cpk = 0.2/(3σ) = 0.8165. R3 failed
    // its first pass above the limit and passed its retune: it counts for
    // the final yield and with its final reading only.
    QTest::newRow("known yield, mean, sigma, cpk")
        << QStringList{"2026-03-02T08:00:00Z R1 B1 I1|GGL 0 3.9 pass 2600 2",
                       "2026-03-02T08:05:00Z R2 B1 I1|GGL 0 4.0 pass 2600 4",
                       "2026-03-02T08:10:00Z R3 B1 I1|GGL 0 4.3 fail 2600 8",
                       "2026-03-02T08:20:00Z R3 B1 I1|GGL 0 4.1 pass 2600 2",
                       "2026-03-02T08:30:00Z R4 B1 I1|GGL 0 4.0 pass 2600 4"}
        << "4 3 4 4.0000 0.0816 0.8165 4.0000";
    // Sigma is known and is 0, but Cpk would divide by it, so only Cpk is missing. The rows name
    // no steps; tune() puts 3, hence the mean of 3.0000.
    QTest::newRow("sigma zero: no cpk")
        << QStringList{"2026-03-02T08:00:00Z R1 B1 I1|GGL 0 4.0 pass",
                       "2026-03-02T08:05:00Z R2 B1 I1|GGL 0 4.0 pass"}
        << "2 2 2 4.0000 0.0000 - 3.0000";
    // Sigma divides by n - 1, which is 0 for a single radio. The failed reading still makes the
    // mean: the spread takes failed finals as well as passed ones.
    QTest::newRow("one radio: no sigma")
        << QStringList{"2026-03-02T08:00:00Z R1 B1 I1|GGL 0 3.7 fail"}
        << "1 0 0 3.7000 - - 3.0000";
    // Limits of 0 and 0 stand for none. The yield still counts both radios, as it goes by the
    // verdict in the row; sigma is √(0.02 / 1) = 0.1414.
    QTest::newRow("no limits: spread without cpk")
        << QStringList{"2026-03-02T08:00:00Z R1 B1 I1|GGL 0 3.9 pass 2600 3 0 0",
                       "2026-03-02T08:05:00Z R2 B1 I1|GGL 0 4.1 pass 2600 3 0 0"}
        << "2 2 2 4.0000 0.1414 - 3.0000";
    // (4.2 − 4.0) / (3 · 0.1414)
    QTest::newRow("upper limit only")
        << QStringList{"2026-03-02T08:00:00Z R1 B1 I1|GGL 0 3.9 pass 2600 3 -inf 4.2",
                       "2026-03-02T08:05:00Z R2 B1 I1|GGL 0 4.1 pass 2600 3 -inf 4.2"}
        << "2 2 2 4.0000 0.1414 0.4714 3.0000";
    // The mean sits off centre: the nearer limit decides.
    QTest::newRow("off centre: nearer limit")
        << QStringList{"2026-03-02T08:00:00Z R1 B1 I1|GGL 0 4.05 pass",
                       "2026-03-02T08:05:00Z R2 B1 I1|GGL 0 4.15 pass"}
        << "2 2 2 4.1000 0.0707 0.4714 3.0000";
    // A point without a reading (the tune stopped before it) counts for
    // the yield, not for the spread.
    QTest::newRow("no reading")
        << QStringList{"2026-03-02T08:00:00Z R1 B1 I1 stopped|GGL 0 - stopped 2600 0",
                       "2026-03-02T08:05:00Z R2 B1 I1|GGL 0 4.0 pass 2600 2"}
        << "2 1 1 4.0000 - - 1.0000";
    // Stored out of order: the radio's first auto-tune is the earliest.
    QTest::newRow("order by time")
        << QStringList{"2026-03-02T09:00:00Z R1 B1 I1|GGL 0 4.0 pass",
                       "2026-03-02T08:00:00Z R1 B1 I1|GGL 0 4.4 fail"}
        << "1 0 1 4.0000 - - 3.0000";
}

void TestLineFigures::pointFigures() {
    QFETCH(QStringList, tunes);
    QFETCH(QString, expected);
    std::vector<AutoTuneRecord> records;
    for (const QString& t : tunes) {
        const QStringList parts = t.split('|');
        // Each auto-tune gets exactly one row, and every case uses point GGL 0, so one point and
        // one series must come out. The size checks below end the test before an index could miss.
        records.push_back(tune(parts[0], {parts[1]}));
    }
    const TuneFigures f = LineTuneFigures(records, kUtc, ShiftPlan{});
    QCOMPARE(f.points.size(), std::size_t(1));
    QCOMPARE(text(f.points[0]), expected);
    QCOMPARE(f.series.size(), std::size_t(1));
    // The control chart holds each radio's final reading, oldest first.
    for (std::size_t i = 1; i < f.series[0].readings.size(); ++i) {
        // Equal times are allowed; only a step back in time fails.
        QVERIFY(f.series[0].readings[i - 1].at <= f.series[0].readings[i].at);
    }
}

void TestLineFigures::driftRule_data() {
    QTest::addColumn<QList<double>>("own");
    QTest::addColumn<QList<double>>("line");
    QTest::addColumn<int>("window");
    QTest::addColumn<bool>("flagged");
    // The line: mean 0, σ 1; nine values give a limit of 3 · 1 / √9 = 1.
    const QList<double> line{-1, 0, 1};
    // Nine values of 1.0 have a mean exactly on the limit of 1. That is not flagged: the mean must
    // lie beyond the limit.
    const QList<double> nine(9, 1.0);
    QTest::newRow("on the limit") << nine << line << 20 << false;
    QTest::newRow("just beyond") << QList<double>(9, 1.01) << line << 20 << true;
    QTest::newRow("just beyond, below") << QList<double>(9, -1.01) << line << 20 << true;
    // One value: the limit is 3 σ.
    QTest::newRow("one value inside") << QList<double>{2.99} << line << 20 << false;
    QTest::newRow("one value beyond") << QList<double>{3.01} << line << 20 << true;
    // Only the last values count: an old excursion is forgotten...
    QList<double> recovered{50};
    // Ten values, 50 first. A window of 9 sees only the ones, mean 1, on the limit. A window of 10
    // has the mean 59 / 10 = 5.9 against a limit of 3 / √10 = 0.95.
    recovered += nine;
    QTest::newRow("old excursion out of the window") << recovered << line << 9 << false;
    QTest::newRow("old excursion in the window") << recovered << line << 10 << true;
    // ... and a new one is seen.
    QList<double> fresh = nine;
    // Eight ones and a 50 give the mean 58 / 9 = 6.44, far over the limit of 1.
    fresh.back() = 50;
    QTest::newRow("new excursion") << fresh << line << 9 << true;
    // With sigma 0 the limit is 0 too: the same mean is not beyond it, while the smallest move, as
    // in the next case, is.
    QTest::newRow("sigma zero, same") << QList<double>{2, 2} << QList<double>{2, 2, 2} << 20 << false;
    QTest::newRow("sigma zero, moved") << QList<double>{2.001} << QList<double>{2, 2, 2} << 20 << true;
    // One value gives the line no sigma and so no limit; nothing is flagged, however far off 9 is
    // from 2.
    QTest::newRow("line of one value") << QList<double>{9} << QList<double>{2} << 20 << false;
    QTest::newRow("nothing of its own") << QList<double>{} << line << 20 << false;
}

void TestLineFigures::driftRule() {
    QFETCH(QList<double>, own);
    QFETCH(QList<double>, line);
    QFETCH(int, window);
    QFETCH(bool, flagged);
    const auto d = Drifted({own.begin(), own.end()}, {line.begin(), line.end()}, window);
    QCOMPARE(d.has_value(), flagged);
    // The count is how many values were really used: 9 for nine values and a window of 20, and 10
    // for the old excursion in a window of 10.
    if (d) QCOMPARE(d->count, std::min<int>(window, static_cast<int>(own.size())));
}

// A bench whose instrument reads ever lower: the fitting keeps its readings
// on the target, its values climb. It is flagged while every radio still
// passes; the steady bench is not.
void TestLineFigures::driftOfABench() {
    std::vector<AutoTuneRecord> records;
    QDateTime at(QDate(2026, 3, 2), QTime(6, 0), kUtc);
    for (int k = 0; k < 30; ++k) {
        at = at.addSecs(120);
        // Readings alternate around 4.00 on both benches, and B1's values around 2600, so neither
        // can drift in its readings.
        const QString reading = k % 2 ? "3.98" : "4.02";
        records.push_back(tune(at.toString(Qt::ISODate) + QString(" S%1 B1 I1").arg(k),
                               {QString("GGL 0 %1 pass %2").arg(reading).arg(k % 2 ? 2598 : 2602)}));
    }
    // Values climb from 2605 to 2650, mean 2627.5, while the readings still average 4.00: only the
    // value can give this bench away.
    for (int k = 1; k <= 10; ++k) {
        at = at.addSecs(120);
        const QString reading = k % 2 ? "3.98" : "4.02";
        records.push_back(tune(at.toString(Qt::ISODate) + QString(" D%1 B2 I2").arg(k),
                               {QString("GGL 0 %1 pass %2").arg(reading).arg(2600 + 5 * k)}));
    }
    const TuneFigures f = LineTuneFigures(records, kUtc, ShiftPlan{});
    QStringList flags;
    // The expected strings show one name per flag, bench or instrument, so the two are joined
    // without a space.
    for (const DriftFlag& d : f.drift) {
        flags << QString("%1%2 %3 %4 %5 %6")
                     .arg(d.bench, d.instrument, d.group)
                     .arg(d.point)
                     .arg(d.quantity == DriftQuantity::Value ? "value" : "reading")
                     .arg(d.count);
    }
    // I2 is used on B2 alone, so the same ten values flag the bench and its instrument.
    QCOMPARE(flags, QStringList({"B2 GGL 0 value 10", "I2 GGL 0 value 10"}));
    QCOMPARE(f.points[0].finalPassed, 40);
    // The temporary tables live until the end of the full expression, long enough for rows() to
    // copy the text out.
    QCOMPARE(rows(table(FigureTables(f, ShiftPlan{}), "drift")).size(), 2);
}

void TestLineFigures::shifts_data() {
    QTest::addColumn<QString>("at");
    QTest::addColumn<QString>("expected");  // "DAY LABEL"
    // Hours before the first start belong to the night shift of the day before, so the day goes
    // back by one.
    QTest::newRow("before the first start") << "2026-03-02T05:59:59" << "2026-03-01 22-06";
    QTest::newRow("first start") << "2026-03-02T06:00:00" << "2026-03-02 06-14";
    QTest::newRow("end of the first") << "2026-03-02T13:59:59" << "2026-03-02 06-14";
    QTest::newRow("second start") << "2026-03-02T14:00:00" << "2026-03-02 14-22";
    QTest::newRow("night") << "2026-03-02T22:00:00" << "2026-03-02 22-06";
    QTest::newRow("before midnight") << "2026-03-02T23:59:59" << "2026-03-02 22-06";
    QTest::newRow("after midnight") << "2026-03-03T00:00:00" << "2026-03-02 22-06";
}

void TestLineFigures::shifts() {
    QFETCH(QString, at);
    QFETCH(QString, expected);
    const ShiftPlan plan;
    // The strings name no zone, so Qt reads them as local time; the cases count on shiftOf() going
    // by the clock time it is given.
    const auto [day, shift] = plan.shiftOf(QDateTime::fromString(at, Qt::ISODate));
    QCOMPARE(day.toString(Qt::ISODate) + ' ' + plan.label(shift), expected);
}

void TestLineFigures::shiftSetting_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("labels");  // empty: refused
    QTest::newRow("default") << "6,14,22" << "06-14 14-22 22-06";
    QTest::newRow("spaces") << " 0 , 12 " << "00-12 12-00";
    // A single shift lasts round the clock, so its label ends at the hour it starts.
    QTest::newRow("one shift") << "7" << "07-07";
    QTest::newRow("falling") << "14,6" << "";
    QTest::newRow("twice") << "6,6" << "";
    QTest::newRow("hour 24") << "6,24" << "";
    QTest::newRow("negative") << "-1" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("words") << "six" << "";
}

void TestLineFigures::shiftSetting() {
    QFETCH(QString, text);
    QFETCH(QString, labels);
    QString error;
    const auto plan = ShiftPlan::parse(text, error);
    QCOMPARE(plan.has_value(), !labels.isEmpty());
    if (!plan) {
        // The message must quote the refused text. Every string contains the empty one, so for
        // empty text the word "shifts" is looked for instead.
        QVERIFY(error.contains(text.isEmpty() ? "shifts" : text));
        return;
    }
    QStringList got;
    for (int i = 0; i < static_cast<int>(plan->startHours.size()); ++i) got << plan->label(i);
    QCOMPARE(got.join(' '), labels);
}

// Each radio once per bench, instrument and shift: first pass by its first
// auto-tune there, final by its last; a tune passes only when it completed
// with every point within its limits.
void TestLineFigures::yieldTables() {
    // R3's only point passed, but its tune was stopped: it fails for bench, instrument and shift,
    // yet passes for the point GGL 0.
    const std::vector<AutoTuneRecord> records{
        tune("2026-03-02T07:00:00Z R1 B1 I1", {"GGL 0 4.0 pass 2600 2", "GGL 1 4.3 fail 2600 8"}),
        tune("2026-03-02T07:30:00Z R1 B1 I1", {"GGL 0 4.0 pass 2600 2", "GGL 1 4.0 pass 2600 4"}),
        tune("2026-03-02T15:00:00Z R2 B1 I1", {"GGL 0 4.0 pass 2600 2", "GGL 1 4.0 pass 2600 2"}),
        tune("2026-03-02T23:00:00Z R3 B2 I2 stopped", {"GGL 0 4.0 pass 2600 2"}),
        tune("2026-03-03T01:00:00Z R4 B2 I2", {"GGL 0 4.0 pass 2600 3"}),
    };
    // The same plan must go to both calls: the first sorts the tunes into shifts, the second
    // writes the labels.
    const ShiftPlan plan;
    const auto tables = FigureTables(LineTuneFigures(records, kUtc, plan), plan);
    QCOMPARE(table(tables, "benches").columns.join(' '),
             "bench radios first_pass_yield final_yield mean_readings");
    // Mean readings are per point tuned: B1 has (2 + 8 + 2 + 4 + 2 + 2) / 6 = 3.33333. R1 failed
    // first and passed later, hence 0.5 and then 1.
    QCOMPARE(rows(table(tables, "benches")), QStringList({"B1 2 0.5 1 3.33333", "B2 2 0.5 0.5 2.5"}));
    QCOMPARE(rows(table(tables, "instruments")), QStringList({"I1 2 0.5 1 3.33333", "I2 2 0.5 0.5 2.5"}));
    // R4, tuned at 01:00 on 3 March, counts with R3 in the night shift that began on 2 March.
    QCOMPARE(rows(table(tables, "shifts")),
             QStringList({"2026-03-02 06-14 1 0 1 4", "2026-03-02 14-22 1 1 1 2",
                          "2026-03-02 22-06 2 0.5 0.5 2.5"}));
    // Here the calendar day decides, not the shift's: the same R4 stands under 3 March.
    QCOMPARE(rows(table(tables, "bench_days")),
             QStringList({"2026-03-02 B1 2 0.5 1 3.33333", "2026-03-02 B2 1 0 0 2",
                          "2026-03-03 B2 1 1 1 3"}));
    // GGL 1 was tuned three times on two radios: (8 + 4 + 2) / 3 = 4.66667. All final readings are
    // 4.0, so sigma is 0 and the Cpk cell is empty.
    QCOMPARE(rows(table(tables, "points")),
             QStringList({"GGL 0 W 3.8 4.2 4 1 1 4 0 - 2.2", "GGL 1 W 3.8 4.2 2 0.5 1 4 0 - 4.66667"}));
}

QTEST_GUILESS_MAIN(TestLineFigures)
#include "test_line_figures.moc"
