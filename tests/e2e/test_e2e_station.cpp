// Station mode with the real window, serial port and corvane-virtual-radio
// program: the radio on a pseudo-terminal, its instrument on loopback TCP,
// the report written to a real folder.

#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>

#include "e2e/e2e_support.h"
#include "instrument/instrument_profile.h"
#include "records/tuning_records.h"
#include "station/frm_station.h"
#include "support/verify_ok.h"

using namespace corvane;
using namespace e2e;

namespace {

constexpr int kRunDeadlineMs = 60000;

struct Station {
    Rig rig;
    RadioProcess radio;
    Window f;

    // The radio and its instrument, the sequence set up in the settings.
    bool start(const QString& instrumentFault = {}, const QString& targets = {}) {
        if (!startRadioWithInstrument(rig, radio, instrumentFault)) return false;
        rig.setSetting("Station/Groups", "GGL");
        rig.setSetting("Station/ReportFolder", reports());
        // The targets file lies beside the settings file.
        if (!targets.isEmpty() && !writeFile(rig.path("autotune-targets.ini"), targets.toUtf8()))
            return false;
        f.linkTimeouts = kPatientLinkTimeouts;  // the radio answers: a late answer is no retry
        f.start(rig);
        f.confirmPort();
        return true;
    }
    QString reports() const { return rig.path("reports"); }

    // Opens Tools > Station Mode, lets `inside` work the window, then closes it.
    void run(const std::function<void(frmStation&)>& inside) {
        f.workDialog<frmStation>("mnuToolsStation", "BtnStationClose", inside);
    }
};

// Scans a serial number as a barcode scanner types it, and waits until the
// radio has passed, or a step has failed.
bool scan(frmStation& w, const QString& serial) {
    auto* field = w.findChild<QLineEdit*>("TxtStationSerial");
    QTest::keyClicks(field, serial);
    QTest::keyClick(field, Qt::Key_Return);
    return waitFor([&] { return !w.sequence().active() || w.sequence().failed(); }, kRunDeadlineMs);
}

QString label(frmStation& w, const char* name) { return w.findChild<QLabel*>(name)->text(); }

QListWidgetItem* stepItem(frmStation& w, StationStep step) {
    return w.findChild<QListWidget*>("LstStationSteps")->item(static_cast<int>(step));
}

}  // namespace

class TestE2eStation : public QObject {
    Q_OBJECT
private slots:
    void radioPasses();
    void failures_data();
    void failures();
    void anInstrumentPastItsDateNeedsANote();
    void repeatAfterAnInstrumentFault();
};

// Scanned, read, one group auto-tuned, written and checked, the report saved
// as T0007.pdf; the radio holds the tuned values and the counter says 1.
void TestE2eStation::radioPasses() {
    Station s;
    QVERIFY(s.start());
    std::optional<StationRun> run;
    QString passed, serialLeft, reason, averageBefore, averageAfter;
    s.run([&](frmStation& w) {
        averageBefore = label(w, "LblStationAverage");
        QVERIFY(scan(w, "T0007"));
        averageAfter = label(w, "LblStationAverage");
        run = w.sequence().lastRun();
        reason = label(w, "LblStationReason");
        passed = label(w, "LblStationPassed");
        serialLeft = w.findChild<QLineEdit*>("TxtStationSerial")->text();
        for (std::size_t i = 0; i < kStationSteps; ++i) {
            QCOMPARE(w.sequence().state(static_cast<StationStep>(i)), StepState::Done);
        }
    });
    QVERIFY2(run && run->outcome == StationOutcome::Passed, qPrintable(reason));
    {
        TuningRecords records;
        VERIFY_OK(records.openReadOnly(s.rig.recordsPath()));
        const auto stored = *records.runs();
        QCOMPARE(stored.size(), std::size_t{1});
        QCOMPARE(stored[0].serial, QString("T0007"));
        QCOMPARE(stored[0].machineId, QString("VR00001"));
        QCOMPARE(stored[0].outcome, StationOutcome::Passed);
        QCOMPARE(stored[0].slot, 1);
        QCOMPARE(stored[0].port, QString("COM%1").arg(kRadioPort));
        // Judged by the targets file, written with the defaults at first use.
        QCOMPARE(stored[0].targets.name, QString("autotune-targets.ini"));
        QCOMPARE(stored[0].targets.content.toUtf8(), fileBytes(s.rig.path("autotune-targets.ini")));
        const auto tuned = records.autoTunes("T0007", "VR00001");
        VERIFY_OK(tuned);
        QCOMPARE(tuned->size(), std::size_t{1});
        QCOMPARE(tuned->front().targets.sha256, stored[0].targets.sha256);
    }
    QCOMPARE(run->machineId, QString("VR00001"));
    QCOMPARE(passed, QString("Passed: 1"));
    QCOMPARE(averageBefore, QString("Average per radio: none yet"));
    QVERIFY2(QRegularExpression("^Average per radio: \\d+\\.\\d s$").match(averageAfter).hasMatch(),
             qPrintable(averageAfter));
    QVERIFY(serialLeft.isEmpty());
    // The sequence went on by itself: no completion box and no question.
    QVERIFY(s.f.dialogs.messages.empty());
    QVERIFY(s.f.dialogs.confirmations.empty());
    QCOMPARE(s.radio.countLines("write: 198 bytes, checksum ok"), 1);
    QVERIFY(fileBytes(s.reports() + "/T0007.pdf").startsWith("%PDF"));

    // The tuned values are on the radio, and the shift's counters in the settings.
    QVERIFY(s.f.waitIdle());
    const auto held = readBack(s.rig);
    QVERIFY(held);
    QVERIFY(held->block() == s.f.image().block());
    QVERIFY(held->wordLE(77) != 1500);
    QSettings settings(s.rig.settingsPath(), QSettings::IniFormat);
    QCOMPARE(settings.value("Station/Passed").toInt(), 1);
}

void TestE2eStation::failures_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("targets");
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<int>("failedStep");
    QTest::addColumn<QStringList>("reasonHolds");
    QTest::newRow("serial mismatch") << "" << "" << "T0099" << int(StationStep::Read)
                                     << QStringList{"T0099", "T0007"};
    QTest::newRow("instrument fails") << "garbage" << "" << "T0007" << int(StationStep::AutoTune)
                                      << QStringList{"Auto-tune ended", "is not a number"};
    // Its high power saturates below 6.5 W: no value reaches 8 W.
    QTest::newRow("points out of reach")
        << "" << "[GGL]\nTarget=8.0\nLower=7.9\nUpper=8.1\n" << "T0007" << int(StationStep::AutoTune)
        << QStringList{"only 0 of 7 points pass", "High Power"};
    // Never the defaults in place of the line's own targets.
    QTest::newRow("targets file broken")
        << "" << "[GGL]\nTarget=four\n" << "T0007" << int(StationStep::AutoTune)
        << QStringList{"autotune-targets.ini, line 2", "does not start"};
}

// A failed step stops the sequence with its reason and a red mark; nothing
// is written to the radio; Skip radio counts it as failed.
void TestE2eStation::failures() {
    QFETCH(QString, fault);
    QFETCH(QString, targets);
    QFETCH(QString, scanned);
    QFETCH(int, failedStep);
    QFETCH(QStringList, reasonHolds);
    Station s;
    QVERIFY(s.start(fault, targets));
    const auto step = static_cast<StationStep>(failedStep);
    std::optional<StationRun> run;
    s.run([&](frmStation& w) {
        QVERIFY(scan(w, scanned));
        QVERIFY(w.sequence().failed());
        QCOMPARE(w.sequence().state(step), StepState::Failed);
        QCOMPARE(stepItem(w, step)->foreground().color(), QColor(200, 0, 0));
        QVERIFY(!stepItem(w, step)->icon().isNull());
        // Every step is on show, the failed one's mark and the last step's state included.
        auto* list = w.findChild<QListWidget*>("LstStationSteps");
        for (int i = 0; i < list->count(); ++i) {
            QVERIFY2(list->viewport()->rect().contains(list->visualItemRect(list->item(i))),
                     qPrintable(list->item(i)->text()));
        }
        const QString reason = label(w, "LblStationReason");
        for (const QString& part : reasonHolds) QVERIFY2(reason.contains(part), qPrintable(reason));
        QVERIFY(w.findChild<QPushButton*>("BtnStationRepeat")->isEnabled());
        QTest::mouseClick(w.findChild<QPushButton*>("BtnStationSkip"), Qt::LeftButton);
        QVERIFY(!w.sequence().active());
        // The radio has ended: the window says so and offers no step to repeat.
        QVERIFY(!w.findChild<QPushButton*>("BtnStationRepeat")->isEnabled());
        QVERIFY(!w.findChild<QPushButton*>("BtnStationSkip")->isEnabled());
        QCOMPARE(
            label(w, "LblStationReason"),
            QString("Radio %1 skipped (counted as failed). Scan the next radio.").arg(scanned));
        run = w.sequence().lastRun();
        QCOMPARE(label(w, "LblStationFailed"), QString("Failed: 1"));
        QCOMPARE(w.sequence().state(StationStep::Write), StepState::Skipped);
    });
    QVERIFY(run);
    QCOMPARE(run->outcome, StationOutcome::Failed);
    QCOMPARE(run->failedStep, StationStepName(step));
    QCOMPARE(run->serial, scanned);
    QCOMPARE(s.radio.countLines(" write"), 0);
    QVERIFY(!QFile::exists(s.reports() + "/T0007.pdf"));
    // The run is in the bench's records, with the step and its reason.
    TuningRecords records;
    VERIFY_OK(records.openReadOnly(s.rig.recordsPath()));
    const auto stored = *records.runs();
    QCOMPARE(stored.size(), std::size_t{1});
    QCOMPARE(stored[0].serial, scanned);
    QCOMPARE(stored[0].outcome, StationOutcome::Failed);
    QCOMPARE(stored[0].failedStep, StationStepName(step));
    QCOMPARE(stored[0].reason, run->reason);
}

// The instrument's profile says its calibration was due: without a note the
// auto-tune step fails naming the date; with one, Repeat step tunes the
// radio and the note is kept with its results; the next radio proposes it.
void TestE2eStation::anInstrumentPastItsDateNeedsANote() {
    Station s;
    QVERIFY(s.start());
    QDir(s.rig.dir.path()).mkpath("instruments");
    QByteArray profile(kShippedProfiles[0].text.data(), static_cast<qsizetype>(kShippedProfiles[0].text.size()));
    profile.replace("[Instrument]\n", "[Instrument]\nCalibrationDue = 2021-03-15\n");
    QVERIFY(writeFile(s.rig.path("instruments/late.ini"), profile));
    s.rig.setSetting("AutoTune/Profile", "late.ini");
    const QString note = QString::fromUtf8("校准室排期中，已与备用功率计比对");
    QString reason;
    s.run([&](frmStation& w) {
        QVERIFY(scan(w, "T0007"));
        QCOMPARE(w.sequence().state(StationStep::AutoTune), StepState::Failed);
        reason = label(w, "LblStationReason");
        s.f.dialogs.textAnswers.push_back(note);
        s.f.dialogs.textAnswers.push_back(note);
        QTest::mouseClick(w.findChild<QPushButton*>("BtnStationRepeat"), Qt::LeftButton);
        QVERIFY(waitFor([&] { return !w.sequence().active() || w.sequence().failed(); }, kRunDeadlineMs));
        QVERIFY2(w.sequence().lastRun() && w.sequence().lastRun()->outcome == StationOutcome::Passed,
                 qPrintable(label(w, "LblStationReason")));
        QVERIFY(scan(w, "T0007"));
    });
    QVERIFY2(reason.contains("the instrument's calibration was due on 2021-03-15"), qPrintable(reason));
    QCOMPARE(s.f.dialogs.textQuestions.size(), std::size_t{3});
    QVERIFY(s.f.dialogs.textQuestions[0].endsWith("|"));  // nothing to propose yet
    QVERIFY(s.f.dialogs.textQuestions[2].endsWith("|" + note));
    TuningRecords records;
    VERIFY_OK(records.openReadOnly(s.rig.recordsPath()));
    const auto tuned = records.autoTunes("T0007", "VR00001");
    VERIFY_OK(tuned);
    QCOMPARE(tuned->size(), std::size_t{2});
    for (const AutoTuneRecord& r : *tuned) {
        QCOMPARE(r.calibrationDue, QString("2021-03-15"));
        QCOMPARE(r.calibrationNote, note);
    }
}

// An instrument that failed lets go of the auto-tune it held: Repeat step
// tunes again (it does not wait for an instrument no one holds), and fails
// again with the instrument's error while the fault lasts.
void TestE2eStation::repeatAfterAnInstrumentFault() {
    Station s;
    QVERIFY(s.start("garbage"));
    s.run([&](frmStation& w) {
        QVERIFY(scan(w, "T0007"));
        QCOMPARE(w.sequence().state(StationStep::AutoTune), StepState::Failed);
        for (int again = 0; again < 2; ++again) {
            QTest::mouseClick(w.findChild<QPushButton*>("BtnStationRepeat"), Qt::LeftButton);
            QVERIFY(!w.sequence().failed());
            QVERIFY(waitFor([&] { return w.sequence().failed(); }, kRunDeadlineMs));
            QCOMPARE(w.sequence().state(StationStep::AutoTune), StepState::Failed);
            const QString reason = label(w, "LblStationReason");
            QVERIFY2(reason.contains("is not a number"), qPrintable(reason));
        }
        QTest::mouseClick(w.findChild<QPushButton*>("BtnStationSkip"), Qt::LeftButton);
        QVERIFY(!w.sequence().active());
    });
    QCOMPARE(s.radio.countLines(" write"), 0);
}

QTEST_MAIN(TestE2eStation)
#include "test_e2e_station.moc"
