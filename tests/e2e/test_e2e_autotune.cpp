// Automatic tuning with the real window, serial port and corvane-virtual-radio
// program: the radio on a pseudo-terminal, its instrument on loopback TCP.

#include <QCheckBox>
#include <QCryptographicHash>
#include <QHeaderView>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "autotune/auto_tune_setup.h"
#include "autotune/frm_auto_tune.h"
#include "autotune/frm_targets.h"
#include "e2e/e2e_support.h"
#include "mainwin/value_exchange.h"
#include "records/line_figures.h"
#include "records/tuning_records.h"
#include "support/verify_ok.h"

using namespace corvane;
using namespace e2e;

namespace {

constexpr int kRunDeadlineMs = 60000;

// The window read from the radio, with the instrument's port in the settings.
struct Bench {
    Rig rig;
    RadioProcess radio;
    Window f;
    TuningImage before;

    bool start(const QString& instrumentFault = {}) {
        if (!startRadioWithInstrument(rig, radio, instrumentFault)) return false;
        f.start(rig);
        f.confirmPort();
        if (!f.read()) return false;
        before = f.image();
        return true;
    }
    // A profile of the virtual instrument with a time-out of its own.
    void addProfile(const QString& name, int timeoutMs) const {
        QDir(rig.dir.path()).mkpath("instruments");
        QByteArray text(kShippedProfiles[0].text.data(), static_cast<qsizetype>(kShippedProfiles[0].text.size()));
        text.replace("TimeoutMs = 1000", "TimeoutMs = " + QByteArray::number(timeoutMs));
        writeFile(rig.path("instruments/" + name), text);
    }
    // A profile of the virtual instrument with more lines in [Instrument].
    void addProfileWith(const QString& name, const QByteArray& lines) const {
        QDir(rig.dir.path()).mkpath("instruments");
        QByteArray text(kShippedProfiles[0].text.data(), static_cast<qsizetype>(kShippedProfiles[0].text.size()));
        text.replace("[Instrument]\n", "[Instrument]\n" + lines);
        writeFile(rig.path("instruments/" + name), text);
    }
    // Opens Tools > Auto-Tune, lets `inside` work the window, then closes it.
    void autoTune(const std::function<void(frmAutoTune&)>& inside) {
        f.workDialog<frmAutoTune>("mnuToolsAutoTune", "CmdClose", inside);
    }
};

void choose(frmAutoTune& w, const QStringList& groups, const QString& profile = "virtual.ini") {
    for (QCheckBox* box : w.findChildren<QCheckBox*>()) {
        if (box->objectName().startsWith("ChkGroup_")) {
            box->setChecked(groups.contains(box->objectName().mid(9)));
        } else if (box->objectName().startsWith("ChkPoint_")) {
            box->setChecked(true);
        }
    }
    auto* combo = w.findChild<QComboBox*>("CmbProfile");
    combo->setCurrentIndex(combo->findData(profile));
}

bool runToEnd(frmAutoTune& w) {
    QTest::mouseClick(w.findChild<QPushButton*>("CmdStart"), Qt::LeftButton);
    return waitFor([&] { return !w.running(); }, kRunDeadlineMs);
}

QString cell(frmAutoTune& w, int row, int column) {
    const QTableWidgetItem* item = w.findChild<QTableWidget*>("TblResults")->item(row, column);
    return item ? item->text() : QString();
}

// At the window's first size every result row is on show, and every column
// is as wide as its widest text.
void tableFits(frmAutoTune& w) {
    auto* table = w.findChild<QTableWidget*>("TblResults");
    const QRect view = table->viewport()->rect();
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            const QTableWidgetItem* item = table->item(row, column);
            const QRect place = table->visualItemRect(item);
            QVERIFY2(view.contains(place),
                     qPrintable(QString("row %1 column %2 lies outside the table's view")
                                    .arg(row)
                                    .arg(column)));
            const int needed = table->fontMetrics().horizontalAdvance(item->text());
            QVERIFY2(needed <= place.width(),
                     qPrintable(QString("\"%1\" is cut").arg(item->text())));
        }
    }
    // No column takes more than its widest text, its header and a margin.
    for (int column = 0; column < table->columnCount(); ++column) {
        int widest =
            table->fontMetrics().horizontalAdvance(table->horizontalHeaderItem(column)->text()) +
            24;
        for (int row = 0; row < table->rowCount(); ++row) {
            widest = std::max(
                widest, table->fontMetrics().horizontalAdvance(table->item(row, column)->text()));
        }
        QVERIFY2(table->columnWidth(column) <= widest + 40,
                 qPrintable(QString("column %1 is %2 wide for %3")
                                .arg(column)
                                .arg(table->columnWidth(column))
                                .arg(widest)));
    }
}

int wordAt(const TuningImage& image, const char* group, int point) {
    const EditorSpec& e = FindGroup(group)->editor;
    return image.wordLE(static_cast<std::size_t>(EditorValueOffset(e, point)));
}

}  // namespace

class TestE2eAutoTune : public QObject {
    Q_OBJECT
private slots:
    void wholeRadioEndsWithinLimits();
    void theFirstProbeFollowsTheLearnedSlope();
    void targetsTakeTheAimBand_data();
    void targetsTakeTheAimBand();
    void instrumentFaults_data();
    void instrumentFaults();
    void aDriftingInstrumentIsFlagged();
    void stopInTheMiddleOfAPoint();
    void anInstrumentPastItsDateNeedsANote_data();
    void anInstrumentPastItsDateNeedsANote();
    void defaultDataIsNotTuned();
    void addressSplits_data();
    void addressSplits();
    void addressSetsThePortAndConnectToggles();
};

// SF, high and low power at every point: each ends within its limits, the
// radio holds what the window shows, one undo step per point, a snapshot
// before the first change, the results in the records and in a CSV file.
void TestE2eAutoTune::wholeRadioEndsWithinLimits() {
    Bench b;
    QVERIFY(b.start());
    const int framesBefore = b.radio.frames();
    std::optional<AutoTuneRecord> record;
    QString identity, status, offTarget;
    const QString csv = b.rig.path("results.csv");
    b.f.dialogs.saveAnswers.push_back(csv);
    b.autoTune([&](frmAutoTune& w) {
        choose(w, {"SF", "GGL", "DGL"});
        QVERIFY(runToEnd(w));
        record = w.lastRecord();
        identity = w.findChild<QLabel*>("LabInstrument")->text();
        status = w.findChild<QLabel*>("LabStatus")->text();
        offTarget = cell(w, 1, 9);
        for (int row = 0; row < 15; ++row) {
            QVERIFY2(cell(w, row, 7) == "PASS",
                     qPrintable(QString("row %1: %2 %3 %4").arg(row).arg(cell(w, row, 0), cell(w, row, 4), cell(w, row, 7))));
        }
        tableFits(w);
        QTest::mouseClick(w.findChild<QPushButton*>("CmdExport"), Qt::LeftButton);
    });
    QVERIFY(record);
    QCOMPARE(record->rows.size(), std::size_t{15});  // SF, then 7 points of each power
    QCOMPARE(record->outcome, QString("completed"));
    QVERIFY2(identity.contains("Corvane,Virtual Test Set,VTS-T0007"), qPrintable(identity));
    QVERIFY2(status.startsWith("Auto-tune done: 15 of 15 points pass"), qPrintable(status));
    for (const AutoTuneRow& r : record->rows) {
        QCOMPARE(r.verdict, QString("pass"));
        QVERIFY(r.reading && *r.reading >= r.lower && *r.reading <= r.upper);
        QVERIFY(r.steps >= 1 && r.steps <= 8);
    }
    QCOMPARE(record->serial, QString("T0007"));

    // Only live-tuning frames went out, all of them good; the radio holds the
    // window's values, and its permanent memory was not written.
    QVERIFY(b.f.waitIdle());
    QCOMPARE(b.radio.refused(), 0);
    QCOMPARE(b.radio.countLines(" write"), 0);
    QVERIFY(b.radio.frames() > framesBefore + 15);
    QVERIFY(b.radio.lastFrame().contains("TuneDGL point 7:"));
    const auto held = readBack(b.rig);
    QVERIFY(held);
    QVERIFY(held->block() == b.f.image().block());
    QCOMPARE(wordAt(b.f.image(), "GGL", 2), record->rows[3].finalValue);
    QVERIFY(wordAt(b.f.image(), "GGL", 2) != wordAt(b.before, "GGL", 2));
    QCOMPARE(b.f.image().wordLE(72), b.f.image().wordLE(70) + 10);  // SF receive follows transmit

    // One undo step per point: the last undo takes back DGL point 7 alone.
    const TuningImage tuned = b.f.image();
    b.f.action("mnuEditUndo")->trigger();
    QCOMPARE(wordAt(b.f.image(), "DGL", 6), wordAt(b.before, "DGL", 6));
    QCOMPARE(wordAt(b.f.image(), "DGL", 5), wordAt(tuned, "DGL", 5));
    QVERIFY(b.radio.waitForFrames(b.radio.frames() + 1));

    // The records: the snapshot before the first change, and the results.
    TuningRecords records;
    VERIFY_OK(records.openReadOnly(b.rig.recordsPath()));
    const auto snapshot = records.snapshot(record->snapshotBefore);
    QVERIFY2(snapshot, qPrintable(snapshot.error()));
    QCOMPARE(snapshot->event, SnapshotEvent::BeforeAutoTune);
    QVERIFY(snapshot->image == b.before);
    const auto stored = *records.autoTunes("T0007", "VR00001");
    QCOMPARE(stored.size(), std::size_t{1});
    QCOMPARE(stored[0].rows.size(), std::size_t{15});
    QCOMPARE(stored[0].rows[1].group, QString("GGL"));
    QCOMPARE(stored[0].rows[1].finalValue, record->rows[1].finalValue);
    QVERIFY(stored[0].instrument.startsWith("Corvane,Virtual Test Set"));
    // The report takes this radio's last auto-tune.
    const auto forReport = LastAutoTuneOf(records, b.f.image());
    QVERIFY(forReport && forReport->id == stored[0].id && forReport->rows.size() == 15);

    const QStringList lines = QString::fromUtf8(fileBytes(csv)).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 16);
    QVERIFY(lines[0].startsWith("started_utc,serial,machine_id,instrument,group,point"));
    QVERIFY2(lines[2].contains(",T0007,VR00001,") && lines[2].contains(",GGL,1,400.225000,W,") &&
                 lines[2].contains(",PASS," + QString::number(record->rows[1].steps) + ","),
             qPrintable(lines[2]));
    // Each point's distance from its target, its aim band and its fitted
    // line, in the window, the records and the file alike.
    const AutoTuneRow& high = stored[0].rows[1];
    QVERIFY(high.reading && high.offTarget() && high.slope && high.intercept);
    QVERIFY(high.aim && std::fabs(*high.aim - 0.05) < 1e-12);  // a quarter of 0.2 W
    QVERIFY(*high.slope > 0.0);
    QCOMPARE(offTarget, OffTargetText(*high.offTarget(), 3, "W"));
    QVERIFY2(lines[2].endsWith(QString(",%1,0.05,%2,%3")
                                   .arg(QString::number(*high.offTarget(), 'g', 10),
                                        QString::number(*high.slope, 'g', 10),
                                        QString::number(*high.intercept, 'g', 10))),
             qPrintable(lines[2]));
}

// The radio tuned again at this bench: each point's first probe goes where
// the slope the records hold of it points, so the run takes fewer readings.
void TestE2eAutoTune::theFirstProbeFollowsTheLearnedSlope() {
    Bench b;
    QVERIFY(b.start());
    std::optional<AutoTuneRecord> first, second;
    b.autoTune([&](frmAutoTune& w) {
        choose(w, {"GGL"});
        QVERIFY(runToEnd(w));
        first = w.lastRecord();
    });
    QVERIFY(first && first->outcome == "completed");
    // Back to the values it had, through the window's undo.
    while (b.f.action("mnuEditUndo")->isEnabled()) b.f.action("mnuEditUndo")->trigger();
    QVERIFY(b.f.waitIdle());
    QCOMPARE(wordAt(b.f.image(), "GGL", 0), wordAt(b.before, "GGL", 0));
    b.autoTune([&](frmAutoTune& w) {
        choose(w, {"GGL"});
        QVERIFY(runToEnd(w));
        second = w.lastRecord();
    });
    QVERIFY(second && second->outcome == "completed");
    QCOMPARE(second->rows.size(), first->rows.size());
    int readingsBefore = 0;
    int readingsNow = 0;
    for (std::size_t i = 0; i < second->rows.size(); ++i) {
        const AutoTuneRow& was = first->rows[i];
        const AutoTuneRow& now = second->rows[i];
        readingsBefore += was.steps;
        readingsNow += now.steps;
        QVERIFY(was.slope);
        const QStringList readings = now.readings.split(u' ');
        if (readings.size() < 2) continue;  // the first reading was on target
        const double startReading = readings[0].section(u':', 1).toDouble();
        const int probe = readings[1].section(u':', 0, 0).toInt();
        // Within the virtual profile's longest step of 400.
        const long wanted = std::lround(now.startValue + (now.target - startReading) / *was.slope);
        QCOMPARE(probe, static_cast<int>(std::clamp<long>(wanted, now.startValue - 400, now.startValue + 400)));
    }
    QVERIFY2(readingsNow < readingsBefore, qPrintable(QString("%1 readings, before %2").arg(readingsNow).arg(readingsBefore)));
}

void TestE2eAutoTune::targetsTakeTheAimBand_data() {
    QTest::addColumn<QString>("typed");  // into High Power's aim band
    QTest::addColumn<bool>("saved");
    QTest::addColumn<double>("aim");     // the band then; NaN: the default
    QTest::newRow("empty: the default") << "" << true << qQNaN();
    QTest::newRow("a band") << "0.08" << true << 0.08;
    QTest::newRow("as wide as the limits") << "0.2" << true << 0.2;
    QTest::newRow("wider than the limits") << "0.25" << false << qQNaN();
    QTest::newRow("not a number") << "near" << false << qQNaN();
}

// The Targets and Limits window shows each group's aim band, empty for the
// default, and takes one from 0 to the limits' half-width.
void TestE2eAutoTune::targetsTakeTheAimBand() {
    QFETCH(QString, typed);
    QFETCH(bool, saved);
    QFETCH(double, aim);
    Targets given = DefaultTargets();
    given.find("DGL")->limits.aim = 0.03;
    FakeDialogs dialogs;
    frmTargets w(given, dialogs, 0);
    w.show();
    auto* table = w.findChild<QTableWidget*>("TblTargets");
    const auto rowOf = [&](const char* code) {
        for (int row = 0; row < table->rowCount(); ++row) {
            const std::string_view title = FindGroup(code)->titleEn;
            if (table->item(row, 0)->text() == QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()))) return row;
        }
        return -1;
    };
    const int aimColumn = table->columnCount() - 1;
    QCOMPARE(table->horizontalHeaderItem(aimColumn)->text(), QString::fromUtf8("Aim band (±)"));
    QCOMPARE(table->item(rowOf("DGL"), aimColumn)->text(), QString("0.03"));
    QCOMPARE(table->item(rowOf("GGL"), aimColumn)->text(), QString());
    table->item(rowOf("GGL"), aimColumn)->setText(typed);
    QTest::mouseClick(w.findChild<QPushButton*>("CmdSave"), Qt::LeftButton);
    QCOMPARE(w.result() == QDialog::Accepted, saved);
    if (!saved) {
        QCOMPARE(dialogs.messages.size(), std::size_t{1});
        QVERIFY2(dialogs.messages[0].text.startsWith("High Power: "), qPrintable(dialogs.messages[0].text));
        return;
    }
    QVERIFY(dialogs.messages.empty());
    const GroupTarget& high = *w.targets().find("GGL");
    QCOMPARE(high.limits.aim.has_value(), !qIsNaN(aim));
    if (high.limits.aim) QCOMPARE(*high.limits.aim, aim);
    QCOMPARE(w.targets().find("DGL")->limits.aim, std::optional<double>(0.03));
}

void TestE2eAutoTune::instrumentFaults_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    // The first query is the error query after the profile's *CLS.
    QTest::newRow("silent") << "silent" << "did not answer \"SYST:ERR?\" in time";
    QTest::newRow("garbage") << "garbage" << "The instrument's answer to \"MEAS:POW?\" is not a number";
    QTest::newRow("slow") << "slow:900" << "did not answer \"SYST:ERR?\" in time";
}

// A failing instrument ends the run with a clear message; nothing of the
// radio's values changes.
void TestE2eAutoTune::instrumentFaults() {
    QFETCH(QString, fault);
    QFETCH(QString, message);
    Bench b;
    QVERIFY(b.start(fault));
    b.addProfile("short-timeout.ini", 300);
    std::optional<AutoTuneRecord> record;
    b.autoTune([&](frmAutoTune& w) {
        choose(w, {"GGL"}, "short-timeout.ini");
        QVERIFY(runToEnd(w));
        record = w.lastRecord();
    });
    QVERIFY(!b.f.dialogs.messages.empty());
    const QString shown = b.f.lastMessage();
    QVERIFY2(shown.startsWith("Auto-tune ended: ") && shown.contains(message), qPrintable(shown));
    QVERIFY(b.f.image() == b.before);
    QVERIFY(b.f.waitIdle());
    const auto held = readBack(b.rig);
    QVERIFY(held);
    QVERIFY(held->block() == b.before.block());
    if (fault == "garbage") {
        // The first point was begun: it is kept in the records as an error.
        QVERIFY(record && record->rows.size() == 1);
        QCOMPARE(record->rows[0].verdict, QString("error"));
        QCOMPARE(record->rows[0].finalValue, record->rows[0].startValue);
        QCOMPARE(record->outcome, QString("failed"));
    }
}

void TestE2eAutoTune::anInstrumentPastItsDateNeedsANote_data() {
    QTest::addColumn<QString>("due");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<QString>("note");  // as stored; a null one: the run does not start
    QTest::newRow("due later") << "2999-12-31" << false << std::optional<QString>() << "";
    QTest::newRow("past due, no note") << "2020-01-31" << true << std::optional<QString>() << QString();
    QTest::newRow("past due, a blank note") << "2020-01-31" << true << std::optional<QString>("   ") << QString();
    QTest::newRow("past due, with a note")
        << "2020-01-31" << true << std::optional<QString>(" checked against the spare meter ")
        << "checked against the spare meter";
}

// A profile names the instrument's serial and calibration due date; past the
// date the run starts only with a note, asked through the dialogs, which the
// records keep with the instrument's identity, its date and the targets set
// that judged the points.
void TestE2eAutoTune::anInstrumentPastItsDateNeedsANote() {
    QFETCH(QString, due);
    QFETCH(bool, asked);
    QFETCH(std::optional<QString>, answer);
    QFETCH(QString, note);
    Bench b;
    QVERIFY(b.start());
    b.addProfileWith("calibrated.ini", "Serial = VTS-0042\nCalibrationDue = " + due.toLatin1() + "\n");
    if (answer) b.f.dialogs.textAnswers.push_back(*answer);
    const int framesBefore = b.radio.frames();
    std::optional<AutoTuneRecord> record;
    QString status;
    b.autoTune([&](frmAutoTune& w) {
        choose(w, {"SF"}, "calibrated.ini");
        QVERIFY(runToEnd(w));
        record = w.lastRecord();
        status = w.findChild<QLabel*>("LabStatus")->text();
    });
    QCOMPARE(b.f.dialogs.textQuestions.size(), std::size_t(asked ? 1 : 0));
    if (asked) QVERIFY2(b.f.dialogs.textQuestions[0].contains("was due on " + due), qPrintable(b.f.dialogs.textQuestions[0]));
    if (note.isNull()) {
        QVERIFY(!record);
        const QString refusal = "The auto-tune does not start: the instrument's calibration was due on " + due;
        QVERIFY2(status.startsWith(refusal), qPrintable(status));
        QVERIFY2(b.f.lastMessage().startsWith(refusal), qPrintable(b.f.lastMessage()));
        QCOMPARE(b.radio.frames(), framesBefore);
        QVERIFY(b.f.image() == b.before);
        return;
    }
    QVERIFY(record && record->outcome == "completed");
    TuningRecords records;
    VERIFY_OK(records.openReadOnly(b.rig.recordsPath()));
    const auto stored = records.autoTune(record->id);
    VERIFY_OK(stored);
    QVERIFY2(stored->instrument.startsWith("Corvane,Virtual Test Set"), qPrintable(stored->instrument));
    QCOMPARE(stored->instrumentSerial, QString("VTS-0042"));
    QCOMPARE(stored->calibrationDue, due);
    QCOMPARE(stored->calibrationNote, note);
    // The set is the targets file, written with the defaults at first use.
    const QByteArray targetsFile = fileBytes(b.rig.path("autotune-targets.ini"));
    QCOMPARE(stored->targets.name, QString("autotune-targets.ini"));
    QCOMPARE(stored->targets.content.toUtf8(), targetsFile);
    QCOMPARE(stored->targets.sha256,
             QString::fromLatin1(QCryptographicHash::hash(targetsFile, QCryptographicHash::Sha256).toHex()));
}

// Stop while the second point is tuned: the first keeps its value, the second
// has its start value again, on the radio too.
// An instrument that reads power ever higher, radio after radio (one
// Auto-Tune window each): the fitting keeps every reading within its limits
// while the values it sets fall, and the line figures flag this bench and
// this instrument against a line whose other bench tuned as the first radio
// here did, before the drift began.
void TestE2eAutoTune::aDriftingInstrumentIsFlagged() {
    Bench b;
    QVERIFY(b.start("drift:0.3"));
    constexpr int kRadios = 8;
    for (int k = 0; k < kRadios; ++k) {
        bool ended = false;
        b.autoTune([&](frmAutoTune& w) {
            choose(w, {"GGL"});
            ended = runToEnd(w);
        });
        QVERIFY2(ended, qPrintable(QString("radio %1").arg(k + 1)));
    }
    TuningRecords records;
    VERIFY_OK(records.openReadOnly(b.rig.recordsPath()));
    std::vector<AutoTuneRecord> tunes = *records.autoTunes({}, {});
    QCOMPARE(tunes.size(), std::size_t{kRadios});
    const AutoTuneRecord first = tunes.back();  // newest first
    QVERIFY(!first.bench.isEmpty());
    for (const AutoTuneRecord& t : tunes) {
        QCOMPARE(t.outcome, QString("completed"));
        for (const AutoTuneRow& r : t.rows) QVERIFY2(r.verdict == "pass", qPrintable(t.startedAt));
    }
    // The steady bench: twenty radios before these, tuned as the first one was.
    const QDateTime start = QDateTime::fromString(first.startedAt, Qt::ISODateWithMs);
    for (int k = 0; k < kDriftWindow; ++k) {
        AutoTuneRecord steady = first;
        steady.id = 0;
        steady.serial = QString("S%1").arg(k);
        steady.bench = "bench-A";
        steady.instrument = "steady";
        steady.startedAt = start.addSecs(-600 * (k + 1)).toString(Qt::ISODateWithMs);
        tunes.push_back(steady);
    }
    const TuneFigures figures = LineTuneFigures(tunes, QTimeZone::utc(), ShiftPlan{});
    QStringList flagged;
    for (const DriftFlag& d : figures.drift) {
        QVERIFY2(d.bench != "bench-A" && d.instrument != "steady", qPrintable(d.group));
        if (d.quantity == DriftQuantity::Value) flagged << (d.bench.isEmpty() ? "instrument" : "bench");
    }
    QVERIFY2(flagged.contains("bench") && flagged.contains("instrument"),
             qPrintable(FigureTablesText(FigureTables(figures, ShiftPlan{}))));
}

void TestE2eAutoTune::stopInTheMiddleOfAPoint() {
    Bench b;
    QVERIFY(b.start("slow:40"));
    std::optional<AutoTuneRecord> record;
    b.autoTune([&](frmAutoTune& w) {
        choose(w, {"GGL"});
        QTest::mouseClick(w.findChild<QPushButton*>("CmdStart"), Qt::LeftButton);
        // The second point, after its second reading.
        QVERIFY2(waitFor([&] { return cell(w, 1, 7) == "tuning" && cell(w, 1, 8).toInt() >= 2; },
                         kRunDeadlineMs),
                 qPrintable(cell(w, 0, 7) + "|" + cell(w, 1, 7) + "|" + cell(w, 1, 8) + "|" +
                            w.findChild<QLabel*>("LabStatus")->text()));
        QTest::mouseClick(w.findChild<QPushButton*>("CmdStop"), Qt::LeftButton);
        QVERIFY(!w.running());
        record = w.lastRecord();
        QCOMPARE(cell(w, 1, 7), QString("stopped"));
        QCOMPARE(cell(w, 2, 7), QString());
    });
    QVERIFY(record);
    QCOMPARE(record->outcome, QString("stopped"));
    QCOMPARE(record->rows.size(), std::size_t{2});
    QCOMPARE(record->rows[0].verdict, QString("pass"));
    QCOMPARE(record->rows[1].verdict, QString("stopped"));
    QCOMPARE(record->rows[1].finalValue, wordAt(b.before, "GGL", 1));
    QCOMPARE(wordAt(b.f.image(), "GGL", 1), wordAt(b.before, "GGL", 1));
    QCOMPARE(wordAt(b.f.image(), "GGL", 0), record->rows[0].finalValue);
    QVERIFY(b.f.waitIdle());
    const auto held = readBack(b.rig);
    QVERIFY(held);
    QVERIFY(held->block() == b.f.image().block());
}

// Before a read the window shows the default data, whose other points a live
// change would send too: Start asks for a read and sends nothing.
void TestE2eAutoTune::defaultDataIsNotTuned() {
    Bench b;
    QVERIFY(writeFile(b.rig.path("radio.dat"), encodedFile(autoTuneRadioImage())));
    QVERIFY(b.radio.start(b.rig.linkPath(), b.rig.path("radio.dat"), {}, {"--instrument", "0"}));
    b.f.start(b.rig);
    b.f.confirmPort();
    bool running = true;
    b.autoTune([&](frmAutoTune& w) {
        choose(w, {"GGL"});
        QTest::mouseClick(w.findChild<QPushButton*>("CmdStart"), Qt::LeftButton);
        running = w.running();
    });
    QVERIFY(!running);
    QCOMPARE(b.f.lastMessage(), QString("Read from the radio first."));
    QCOMPARE(b.radio.frames(), 0);
}

void TestE2eAutoTune::addressSplits_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");  // 0: the Port box's
    QTest::newRow("IPv4 and port") << "127.0.0.1:34011" << true << "127.0.0.1" << 34011;
    QTest::newRow("name and port, blanks around") << " bench-7:5025 " << true << "bench-7" << 5025;
    QTest::newRow("IPv4 alone") << "127.0.0.1" << true << "127.0.0.1" << 0;
    QTest::newRow("IPv6 in brackets and port") << "[::1]:5025" << true << "::1" << 5025;
    QTest::newRow("IPv6 in brackets") << "[fe80::1]" << true << "fe80::1" << 0;
    QTest::newRow("bare IPv6 is a host") << "::1" << true << "::1" << 0;
    QTest::newRow("bare IPv6 ending in digits is a host")
        << "fe80::1:5025" << true << "fe80::1:5025" << 0;
    QTest::newRow("colon without port") << "127.0.0.1:" << false << "" << 0;
    QTest::newRow("port 0") << "127.0.0.1:0" << false << "" << 0;
    QTest::newRow("port above 65535") << "127.0.0.1:65536" << false << "" << 0;
    QTest::newRow("port with a sign") << "127.0.0.1:+50" << false << "" << 0;
    QTest::newRow("port not a number") << "127.0.0.1:50x" << false << "" << 0;
    QTest::newRow("brackets, colon, no port") << "[::1]:" << false << "" << 0;
}

void TestE2eAutoTune::addressSplits() {
    QFETCH(QString, typed);
    QFETCH(bool, valid);
    const auto address = SplitInstrumentAddress(typed);
    QCOMPARE(address.has_value(), valid);
    if (!address) return;
    QTEST(address->host, "host");
    QFETCH(int, port);
    QCOMPARE(address->port.value_or(0), port);
}

// "host:port" in the Address field, with another port in the box beside it:
// the field keeps the host, the box takes the port, the instrument answers
// there; then Connect reads Disconnect until it is pressed. A port that is
// not one is refused with what is wrong.
void TestE2eAutoTune::addressSetsThePortAndConnectToggles() {
    Bench b;
    QVERIFY(b.start());
    const int port = b.radio.instrumentPort();
    QString identity, host, button, identityAfter, buttonAfter, refused;
    int portShown = 0;
    b.autoTune([&](frmAutoTune& w) {
        auto* edit = w.findChild<QLineEdit*>("TxtHost");
        auto* box = w.findChild<QSpinBox*>("SpnPort");
        auto* connect = w.findChild<QPushButton*>("CmdConnect");
        auto* shown = w.findChild<QLabel*>("LabInstrument");
        QCOMPARE(connect->text(), QString("Co&nnect"));
        box->setValue(5025);
        edit->setText("127.0.0.1:" + QString::number(port));
        QTest::mouseClick(connect, Qt::LeftButton);
        QVERIFY(waitFor([&] { return shown->text().startsWith("Connected: "); }));
        identity = shown->text();
        host = edit->text();
        portShown = box->value();
        button = connect->text();
        QTest::mouseClick(connect, Qt::LeftButton);
        identityAfter = shown->text();
        buttonAfter = connect->text();

        const std::size_t before = b.f.dialogs.messages.size();
        edit->setText("127.0.0.1:99999");
        QTest::mouseClick(connect, Qt::LeftButton);
        if (b.f.dialogs.messages.size() > before) refused = b.f.dialogs.messages.back().text;
        QCOMPARE(shown->text(), QString("Not connected"));
    });
    QCOMPARE(host, QString("127.0.0.1"));
    QCOMPARE(portShown, port);
    QVERIFY2(identity.endsWith(QString("(127.0.0.1:%1)").arg(port)), qPrintable(identity));
    QCOMPARE(button, QString("Disco&nnect"));
    QCOMPARE(identityAfter, QString("Not connected"));
    QCOMPARE(buttonAfter, QString("Co&nnect"));
    QCOMPARE(
        refused,
        QString("The port in the instrument's address \"127.0.0.1:99999\" is not a number from 1 "
                "to 65535."));
}

QTEST_MAIN(TestE2eAutoTune)
#include "test_e2e_autotune.moc"
