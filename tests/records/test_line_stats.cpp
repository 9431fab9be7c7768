// The line figures per day and bench, from the radio snapshots and the station runs.
#include <QtTest>

#include "records/line_stats.h"

using namespace corvane;

namespace {

// "TIME EVENT SERIAL BENCH [ok|bad]" per snapshot.
std::vector<Snapshot> snapshots(const QStringList& lines) {
    std::vector<Snapshot> out;
    for (const QString& line : lines) {
        const QStringList f = line.split(' ');
        // The fields follow the order given above. f[0] to f[3] are read without a check, so a row
        // with fewer than four fields breaks the test itself.
        Snapshot s;
        s.takenAt = f[0];
        // The result is dereferenced unchecked, so a row must spell an event name that
        // EventFromName knows.
        s.event = *EventFromName(f[1]);
        s.serial = f[2];
        // One machine for every snapshot, so only the serial tells two radios apart in these rows.
        s.machineId = "M";
        s.bench = f[3];
        // Without a fifth field verified stays unset, which is how the row of an old check is
        // made. Any word but "ok" makes it false.
        if (f.size() > 4) s.verified = f[4] == "ok";
        out.push_back(s);
    }
    return out;
}

// "START END SERIAL BENCH OUTCOME" per station run.
std::vector<StationRun> runs(const QStringList& lines) {
    std::vector<StationRun> out;
    for (const QString& line : lines) {
        const QStringList f = line.split(' ');
        StationRun r;
        r.startedAt = f[0];
        r.endedAt = f[1];
        r.serial = f[2];
        // machineId is not set here, though the snapshots carry "M". The rows still expect R1's
        // run to replace R1's snapshots, so that match cannot depend on the machine.
        r.bench = f[3];
        r.outcome = *StationOutcomeFromName(f[4]);
        out.push_back(r);
    }
    return out;
}

// "DAY BENCH TUNED PASSED FAILED MEDIAN" per line of figures.
QStringList text(const std::vector<LineFigures>& figures) {
    QStringList out;
    for (const LineFigures& f : figures) {
        // The first arg fills %1 and %2 together and each later one takes the lowest marker left,
        // so the order of the calls is the order of the columns.
        out << QString("%1 %2 %3 %4 %5 %6")
                   .arg(f.day.toString(Qt::ISODate), f.bench)
                   .arg(f.tuned)
                   .arg(f.passed)
                   .arg(f.failed)
                   .arg(f.medianSeconds ? FormatDuration(*f.medianSeconds) : "-");
    }
    return out;
}

}  // namespace

// Qt Test calls the private slots itself: figures_data fills the table, then figures runs once per
// row of it.
class TestLineStats : public QObject {
    Q_OBJECT
  private slots:
    void figures_data();
    void figures();
    void durations();
};

void TestLineStats::figures_data() {
    QTest::addColumn<QStringList>("in");
    QTest::addColumn<QStringList>("stationRuns");
    QTest::addColumn<int>("utcOffsetHours");
    QTest::addColumn<QStringList>("out");
    // The clock starts at the radio's first snapshot, not at its write: 08:00:00 to 08:04:30 is
    // 4:30, while from before-write it would be 1:30.
    QTest::newRow("one radio, read to check")
        << QStringList{"2026-05-04T08:00:00Z read R1 b1", "2026-05-04T08:03:00Z before-write R1 b1",
                       "2026-05-04T08:04:30Z after-write R1 b1 ok"}
        << QStringList{} << 0 << QStringList{"2026-05-04 b1 1 1 0 4:30"};
    // R1 goes from bad to ok and passes, R2 from ok to bad and fails. With an even number of
    // radios the median is the mean of the middle two, (10:00 + 2:00) / 2 = 6:00.
    QTest::newRow("the last check of the day counts")
        << QStringList{"2026-05-04T08:00:00Z after-write R1 b1 bad",
                       "2026-05-04T08:10:00Z after-write R1 b1 ok",
                       "2026-05-04T09:00:00Z before-write R2 b1",
                       "2026-05-04T09:01:00Z after-write R2 b1 ok",
                       "2026-05-04T09:02:00Z after-write R2 b1 bad"}
        << QStringList{} << 0 << QStringList{"2026-05-04 b1 2 1 1 6:00"};  // 10:00 and 2:00
    // Only an after-write makes a radio count as tuned. A day and bench without one gets no line
    // at all, rather than a line of zeros.
    QTest::newRow("reads alone tune nothing")
        << QStringList{"2026-05-04T08:00:00Z read R1 b1", "2026-05-05T08:00:00Z read R1 b1",
                       "2026-05-05T08:00:00Z before-write R2 b2"}
        << QStringList{} << 0 << QStringList{};
    // R1 counts once on b1 and once on b2 on the same day. The input names b2 first, but the
    // figures come sorted by day, then bench.
    QTest::newRow("benches and days apart")
        << QStringList{"2026-05-04T08:00:00Z read R1 b2",
                       "2026-05-04T08:01:00Z after-write R1 b2 ok",
                       "2026-05-04T08:00:00Z read R1 b1",
                       "2026-05-04T08:02:00Z after-write R1 b1 bad",
                       "2026-05-05T07:00:00Z after-write R1 b1 ok",
                       "2026-05-05T07:00:00Z read R3 b1",
                       "2026-05-05T07:20:00Z after-write R3 b1 ok"}
        << QStringList{} << 0
        << QStringList{"2026-05-04 b1 1 0 1 2:00", "2026-05-04 b2 1 1 0 1:00",
                       "2026-05-05 b1 2 2 0 10:00"};  // 0:00 and 20:00
    // At UTC+8 the read falls at 01:00 and the check at 02:05 on 5 May, so both belong to one
    // local day and the full 1:05:00 is timed.
    QTest::newRow("the day of the zone asked for")
        << QStringList{"2026-05-04T17:00:00Z read R1 b1",
                       "2026-05-04T18:05:00Z after-write R1 b1 ok"}
        << QStringList{} << 8 << QStringList{"2026-05-05 b1 1 1 0 1:05:00"};
    // The read at 23:50 belongs to 4 May, so the check is the radio's first snapshot on 5 May and
    // the time is 0:00, not 20:00.
    QTest::newRow("across midnight: the day of the check, timed from that day on")
        << QStringList{"2026-05-04T23:50:00Z read R1 b1",
                       "2026-05-05T00:10:00Z after-write R1 b1 ok"}
        << QStringList{} << 0 << QStringList{"2026-05-05 b1 1 1 0 0:00"};
    // An unset verified counts as failed, not as passed or left out.
    QTest::newRow("an old check without its outcome failed")
        << QStringList{"2026-05-04T08:00:00Z after-write R1 b1"} << QStringList{} << 0
        << QStringList{"2026-05-04 b1 1 0 1 0:00"};
    // A station's radio: its runs count it, not its snapshots (a failed
    // auto-tune leaves a read and no check).
    QTest::newRow("station runs: passed, failed before any write, skipped")
        << QStringList{"2026-05-04T08:00:00Z read R1 b1", "2026-05-04T08:05:00Z after-write R1 b1 ok",
                       "2026-05-04T08:10:00Z read R2 b1"}
        << QStringList{"2026-05-04T07:59:00Z 2026-05-04T08:06:00Z R1 b1 passed",
                       "2026-05-04T08:09:00Z 2026-05-04T08:12:00Z R2 b1 failed",
                       "2026-05-04T08:20:00Z 2026-05-04T08:21:00Z R3 b1 skipped"}
        << 0 << QStringList{"2026-05-04 b1 3 1 2 3:00"};  // 7:00, 3:00, 1:00
    // R1's bad check is ignored because R1 has a run. Its time is that of the last run, 09:00 to
    // 09:02, not the 1:02:00 since the first run began.
    QTest::newRow("station runs: the last run of the day counts, alone timed")
        << QStringList{"2026-05-04T08:00:00Z after-write R1 b1 bad"}
        << QStringList{"2026-05-04T08:00:00Z 2026-05-04T08:04:00Z R1 b1 failed",
                       "2026-05-04T09:00:00Z 2026-05-04T09:02:00Z R1 b1 passed",
                       "2026-05-04T09:00:00Z 2026-05-04T09:05:00Z R2 b2 passed"}
        << 0 << QStringList{"2026-05-04 b1 1 1 0 2:00", "2026-05-04 b2 1 1 0 5:00"};
    // R9 has no run, so its snapshots count it with 10:00. R1's run adds 2:00, and the median of
    // both is 6:00.
    QTest::newRow("station runs beside a bench's plain writes")
        << QStringList{"2026-05-04T08:00:00Z read R9 b1", "2026-05-04T08:10:00Z after-write R9 b1 ok"}
        << QStringList{"2026-05-04T08:00:00Z 2026-05-04T08:02:00Z R1 b1 passed"}
        << 0 << QStringList{"2026-05-04 b1 2 2 0 6:00"};
}

void TestLineStats::figures() {
    QFETCH(QStringList, in);
    QFETCH(QStringList, stationRuns);
    QFETCH(int, utcOffsetHours);
    QFETCH(QStringList, out);
    // QTimeZone takes its offset in seconds, so 8 hours become 28800. Comparing whole lists also
    // checks the order of the lines.
    QCOMPARE(text(LineStats(snapshots(in), runs(stationRuns), QTimeZone(utcOffsetHours * 3600))),
             out);
}

// Hours appear only from 3600 seconds on, and only then are the minutes padded to two digits: 3662
// is 1:01:02, but 61 is 1:01.
void TestLineStats::durations() {
    QCOMPARE(FormatDuration(0), QString("0:00"));
    QCOMPARE(FormatDuration(59), QString("0:59"));
    QCOMPARE(FormatDuration(61), QString("1:01"));
    QCOMPARE(FormatDuration(3599), QString("59:59"));
    QCOMPARE(FormatDuration(3600 + 62), QString("1:01:02"));
}

QTEST_GUILESS_MAIN(TestLineStats)
#include "test_line_stats.moc"
