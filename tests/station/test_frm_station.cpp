// The station window with its cable slots, on real widgets: links the test
// answers by hand stand for the slots' radios, a silent TCP instrument on
// loopback for the one instrument they share, the settings in a real file.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include "instrument/instrument_profile.h"
#include "model/tuning_document.h"
#include "station/frm_station.h"
#include "support/fake_dialogs.h"

using namespace corvane;

namespace {

// One slot's radio as the test plays it: the runs asked of it wait until
// the test ends them.
struct FakeLink {
    QString port;
    std::vector<StationSlotLink::ReadDone> reads;  // every read asked, in order
    std::vector<WriteEnded> writes;
    int stopReads = 0;
    int stopWrites = 0;

    void endRead(bool ok, const QString& serial, const QString& reason = {}) {
        QVERIFY(!reads.empty());
        reads.back()(ok, serial, "VR1", reason);
    }
    void endWrite(WriteEnd how) {
        QVERIFY(!writes.empty());
        writes.back()(how, {});
    }
};

StationSlotLink linkOf(const std::shared_ptr<FakeLink>& fake) {
    StationSlotLink link;
    FakeLink* f = fake.get();
    link.read = [f](StationSlotLink::ReadDone done) { f->reads.push_back(std::move(done)); };
    link.stopRead = [f] { ++f->stopReads; };
    link.write = [f](WriteEnded ended) {
        f->writes.push_back(std::move(ended));
        return true;
    };
    link.stopWrite = [f] { ++f->stopWrites; };
    link.writeReport = [](const QString&, QString&, QString&) { return true; };
    link.keep = fake;
    return link;
}

struct Rig {
    QTemporaryDir dir;
    QSettings settings{dir.filePath("station.conf"), QSettings::IniFormat};
    FakeDialogs dialogs;
    TuningDocument document;
    std::shared_ptr<FakeLink> main = std::make_shared<FakeLink>();
    std::vector<std::weak_ptr<FakeLink>> made;  // the slots' own links, as they were made
    std::vector<StationRun> stored;
    bool ownLinks = true;
    std::uint8_t languageId = 0;
    std::unique_ptr<frmStation> window;

    explicit Rig(int count) {
        settings.setValue("Station/Slots", count);
        settings.setValue("Station/Write", true);
        main->port = "COM3";
    }

    StationWindowHost host() {
        StationWindowHost h(dialogs);
        h.languageId = languageId;
        h.settings = &settings;
        h.mainPort = "COM3";
        h.mainLink = linkOf(main);
        h.mainLink.keep.reset();  // the main window's cable lives with the main window
        if (ownLinks) {
            h.ownLink = [this](const QString& port) {
                auto fake = std::make_shared<FakeLink>();
                fake->port = port;
                made.push_back(fake);
                return linkOf(fake);
            };
        }
        h.storeRun = [this](const StationRun& run) {
            stored.push_back(run);
            return QString();
        };
        return h;
    }

    frmStation& open() {
        window = std::make_unique<frmStation>(host());
        window->show();
        window->activateWindow();
        [&] { QVERIFY(QTest::qWaitForWindowActive(window.get())); }();
        return *window;
    }

    // The link a slot of the window open now runs on.
    FakeLink& link(int slot) {
        if (window->stationSlots().slotCount() == 1) return *main;
        const QString port = window->stationSlots().port(slot);
        for (auto it = made.rbegin(); it != made.rend(); ++it) {
            if (auto f = it->lock(); f && f->port == port) return *f;
        }
        qFatal("no link on %s", qPrintable(port));
    }

    template <typename T>
    T* find(const char* name, int slot = 1) const {
        const QString full = slot == 1 ? QString(name) : QString("%1_%2").arg(name).arg(slot);
        return window->findChild<T*>(full);
    }
    QString label(const char* name, int slot = 1) const {
        auto* l = find<QLabel>(name, slot);
        return l ? l->text() : QString("<no %1>").arg(name);
    }
    QLineEdit* field() const { return find<QLineEdit>("TxtStationSerial"); }

    // A barcode scanner: the serial typed, then Return.
    void scan(const QString& serial) {
        QTest::keyClicks(field(), serial);
        QTest::keyClick(field(), Qt::Key_Return);
    }
    StepState state(int slot, StationStep step) const {
        return window->stationSlots().sequence(slot).state(step);
    }
};

const char* kReadFailed = "the radio did not answer";

}  // namespace

class TestFrmStation : public QObject {
    Q_OBJECT
  private slots:
    void slotSettings_data();
    void slotSettings();
    void slotCountChangedInTheWindow();
    void scansFillTheFreeSlots_data();
    void scansFillTheFreeSlots();
    void aChosenSlot_data();
    void aChosenSlot();
    void aFailureStaysInItsSlot_data();
    void aFailureStaysInItsSlot();
    void twoSlotsOnOnePortAreRefused_data();
    void twoSlotsOnOnePortAreRefused();
    void countersPerSlotAndInAll_data();
    void countersPerSlotAndInAll();
    void closingWaitsForAWrite_data();
    void closingWaitsForAWrite();
    void theInstrumentLine_data();
    void theInstrumentLine();
};

// The slot count and the ports as the settings hold them (anything else read
// as the nearest valid), one slot on the main window's cable.
void TestFrmStation::slotSettings_data() {
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<bool>("ownLinks");
    QTest::addColumn<QStringList>("ports");  // the links made; none: the main window's cable

    QTest::newRow("one slot: the main window's cable")
        << QStringList{"Slots=1"} << true << QStringList{};
    QTest::newRow("three slots on the ports after the main window's")
        << QStringList{"Slots=3"} << true << QStringList{"COM3", "COM4", "COM5"};
    QTest::newRow("ports set, a broken one as its default")
        << QStringList{"Slots=3", "Port2=com9", "Port3=ttyS4"} << true
        << QStringList{"COM3", "COM9", "COM5"};
    QTest::newRow("nought read as one") << QStringList{"Slots=0"} << true << QStringList{};
    QTest::newRow("twelve read as eight")
        << QStringList{"Slots=12"} << true
        << QStringList{"COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9", "COM10"};
    QTest::newRow("not a number read as one") << QStringList{"Slots=many"} << true << QStringList{};
    QTest::newRow("no links of their own: one slot")
        << QStringList{"Slots=3"} << false << QStringList{};
}

void TestFrmStation::slotSettings() {
    QFETCH(QStringList, stored);
    QFETCH(bool, ownLinks);
    QFETCH(QStringList, ports);
    Rig rig(1);
    for (const QString& s : stored)
        rig.settings.setValue("Station/" + s.section('=', 0, 0), s.section('=', 1));
    rig.ownLinks = ownLinks;
    frmStation& w = rig.open();
    QStringList made;
    for (const auto& link : rig.made) made << link.lock()->port;
    QCOMPARE(made, ports);
    const int count = std::max<int>(1, static_cast<int>(ports.size()));
    QCOMPARE(w.stationSlots().slotCount(), count);
    for (int slot = 1; slot <= count; ++slot) {
        QVERIFY(rig.find<QListWidget>("LstStationSteps", slot));
        QCOMPARE(w.stationSlots().port(slot), count == 1 ? QString("COM3") : ports[slot - 1]);
    }
    QVERIFY(!rig.find<QListWidget>("LstStationSteps", count + 1));
    // One slot looks as the station window always has: no chooser, no instrument line.
    QCOMPARE(rig.find<QComboBox>("CmbStationSlot")->isVisible(), count > 1);
    QCOMPARE(rig.find<QLabel>("LblStationInstrument")->isVisible(), count > 1);
    QCOMPARE(rig.find<QWidget>("GrpStationSlots")->isVisible(), ownLinks);

    rig.scan("T1");
    QCOMPARE(rig.link(1).reads.size(), std::size_t{1});
    QCOMPARE(rig.main->reads.size(), std::size_t{count == 1 ? 1u : 0u});
    // While a radio is under way the slots stay as they are.
    QVERIFY(!rig.find<QWidget>("GrpStationSlots")->isEnabled());
}

// The slot count chosen in the window is saved at once and makes the slots
// anew: two slots on links of their own, back to one on the main window's cable.
void TestFrmStation::slotCountChangedInTheWindow() {
    Rig rig(1);
    frmStation& w = rig.open();
    auto* count = rig.find<QSpinBox>("SpnStationSlots");
    QVERIFY(count->isEnabled());
    count->setFocus();
    QTest::keyClick(count, Qt::Key_Up);
    QCOMPARE(rig.settings.value("Station/Slots").toInt(), 2);
    QCOMPARE(w.stationSlots().slotCount(), 2);
    QCOMPARE(rig.made.size(), std::size_t{2});
    QVERIFY(rig.find<QSpinBox>("SpnStationPort_2")->isVisible());
    QVERIFY(rig.find<QPushButton>("BtnStationRepeat", 2));
    QTest::keyClick(count, Qt::Key_Down);
    QCOMPARE(w.stationSlots().slotCount(), 1);
    for (const auto& link : rig.made) QVERIFY(link.expired());
    QVERIFY(!rig.find<QPushButton>("BtnStationRepeat", 2));
    rig.field()->setFocus();
    rig.scan("T1");
    QCOMPARE(rig.main->reads.size(), std::size_t{1});
}

void TestFrmStation::scansFillTheFreeSlots_data() {
    QTest::addColumn<int>("languageId");
    QTest::addColumn<QString>("started");
    QTest::addColumn<QString>("allBusy");
    QTest::newRow("English") << 0 << "Radio T3 started in slot 3."
                             << "Every slot has a radio under way: scan again once a slot is free.";
    QTest::newRow("Chinese") << 1 << QString::fromUtf8("对讲机 T3 已在第 3 槽位开始。")
                             << QString::fromUtf8(
                                    "所有槽位都有对讲机在调试：请等待某个槽位结束后再扫描。");
}

// Three slots: the scans go to slots 1, 2, 3, the field cleared and focused
// each time; a fourth finds none free, starts nothing and keeps its serial
// until a slot is free again.
void TestFrmStation::scansFillTheFreeSlots() {
    QFETCH(int, languageId);
    QFETCH(QString, started);
    QFETCH(QString, allBusy);
    Rig rig(3);
    rig.languageId = static_cast<std::uint8_t>(languageId);
    rig.open();
    for (int slot = 1; slot <= 3; ++slot) {
        rig.scan(QString("T%1").arg(slot));
        QCOMPARE(rig.link(slot).reads.size(), std::size_t{1});
        QVERIFY(rig.field()->text().isEmpty());
        QVERIFY(rig.field()->hasFocus());
        QVERIFY2(rig.label("LblStationSlotSerial", slot).contains(QString("T%1").arg(slot)),
                 qPrintable(rig.label("LblStationSlotSerial", slot)));
    }
    QCOMPARE(rig.label("LblStationScan"), started);
    rig.scan("T4");
    QCOMPARE(rig.label("LblStationScan"), allBusy);
    QCOMPARE(rig.field()->text(), QString("T4"));
    QCOMPARE(rig.field()->placeholderText(), allBusy);
    for (int slot = 1; slot <= 3; ++slot) QCOMPARE(rig.link(slot).reads.size(), std::size_t{1});

    // Slot 2's radio is read and written: its slot takes the waiting serial.
    rig.link(2).endRead(true, "T2");
    QTRY_COMPARE(rig.link(2).writes.size(), std::size_t{1});
    QTest::keyClick(rig.field(), Qt::Key_Return);
    QCOMPARE(rig.field()->text(), QString("T4"));
    rig.link(2).endWrite(WriteEnd::Verified);
    QTRY_VERIFY(!rig.window->stationSlots().sequence(2).active());
    QTest::keyClick(rig.field(), Qt::Key_Return);
    QCOMPARE(rig.link(2).reads.size(), std::size_t{2});
    QCOMPARE(rig.window->stationSlots().sequence(2).serial(), QString("T4"));
    QVERIFY(rig.field()->text().isEmpty());
}

void TestFrmStation::aChosenSlot_data() {
    QTest::addColumn<QStringList>("before");  // serials scanned first, into the next free slots
    QTest::addColumn<QString>("choose");      // "Ctrl+n" keys, or "list n" from the chooser
    QTest::addColumn<int>("slot");            // where the scan goes; 0: refused
    QTest::addColumn<QString>("line");
    QTest::newRow("Ctrl+3") << QStringList{} << "Ctrl+3" << 3 << "Radio T9 started in slot 3.";
    QTest::newRow("from the list")
        << QStringList{} << "list 2" << 2 << "Radio T9 started in slot 2.";
    QTest::newRow("Ctrl+0 back to the next free slot")
        << QStringList{"T1"} << "Ctrl+3 Ctrl+0" << 2 << "Radio T9 started in slot 2.";
    QTest::newRow("a slot beyond the count is no choice")
        << QStringList{} << "Ctrl+5" << 1 << "Radio T9 started in slot 1.";
    QTest::newRow("the chosen slot has a radio")
        << QStringList{"T1", "T2"} << "Ctrl+2" << 0
        << "Slot 2 has a radio under way: choose another slot, or "
           "wait for it to end.";
}

// The scan goes to the slot chosen beside the field; the choice holds for
// that one scan. A chosen slot with a radio under way refuses the scan.
void TestFrmStation::aChosenSlot() {
    QFETCH(QStringList, before);
    QFETCH(QString, choose);
    QFETCH(int, slot);
    QFETCH(QString, line);
    Rig rig(3);
    rig.open();
    for (const QString& serial : before) rig.scan(serial);
    auto* chooser = rig.find<QComboBox>("CmbStationSlot");
    for (const QString& step : choose.split(' ')) {
        if (step.startsWith("Ctrl+")) {
            QTest::keyClick(rig.field(), static_cast<Qt::Key>(Qt::Key_0 + step.mid(5).toInt()),
                            Qt::ControlModifier);
        }
    }
    if (choose.startsWith("list ")) chooser->setCurrentIndex(choose.mid(5).toInt());
    QVERIFY(rig.field()->hasFocus());
    rig.scan("T9");
    QCOMPARE(rig.label("LblStationScan"), line);
    if (slot == 0) {
        QCOMPARE(rig.field()->text(), QString("T9"));
        for (int s = 1; s <= 3; ++s)
            QVERIFY(rig.window->stationSlots().sequence(s).serial() != "T9");
        return;
    }
    QCOMPARE(rig.window->stationSlots().sequence(slot).serial(), QString("T9"));
    QCOMPARE(rig.link(slot).reads.size(), std::size_t{1});
    QCOMPARE(chooser->currentIndex(), 0);
}

void TestFrmStation::aFailureStaysInItsSlot_data() {
    QTest::addColumn<QString>("repeatBy");
    QTest::newRow("slot 2's Repeat step") << "button";
    QTest::newRow("Alt+R: the one failed slot") << "Alt+R";
    QTest::newRow("Ctrl+2, Alt+R") << "Ctrl+2 Alt+R";
}

// Slot 2's radio does not answer: slot 2 fails with the reason and waits
// for the operator, slots 1 and 3 go on to their writes; Repeat step reads
// slot 2's radio again, Skip radio ends it as failed, the others untouched.
void TestFrmStation::aFailureStaysInItsSlot() {
    QFETCH(QString, repeatBy);
    Rig rig(3);
    rig.open();
    for (int slot = 1; slot <= 3; ++slot) rig.scan(QString("T%1").arg(slot));
    rig.link(1).endRead(true, "T1");
    rig.link(2).endRead(false, {}, kReadFailed);
    rig.link(3).endRead(true, "T3");
    QTRY_COMPARE(rig.state(2, StationStep::Read), StepState::Failed);
    QTRY_COMPARE(rig.link(3).writes.size(), std::size_t{1});
    QCOMPARE(rig.link(1).writes.size(), std::size_t{1});
    QCOMPARE(rig.link(2).writes.size(), std::size_t{0});
    QCOMPARE(rig.state(1, StationStep::Write), StepState::Running);
    QCOMPARE(rig.state(3, StationStep::Write), StepState::Running);
    QVERIFY2(rig.label("LblStationReason", 2).contains(kReadFailed),
             qPrintable(rig.label("LblStationReason", 2)));
    QCOMPARE(rig.find<QListWidget>("LstStationSteps", 2)->item(0)->foreground().color(),
             QColor(200, 0, 0));
    QCOMPARE(rig.find<QListWidget>("LstStationSteps", 1)->item(0)->foreground().color(),
             QColor(0, 110, 0));
    QVERIFY(rig.find<QPushButton>("BtnStationRepeat", 2)->isEnabled());
    QVERIFY(!rig.find<QPushButton>("BtnStationRepeat", 1)->isEnabled());
    QVERIFY(!rig.find<QPushButton>("BtnStationRepeat", 3)->isEnabled());
    // The keys are in the cards' tooltips.
    QVERIFY(rig.find<QPushButton>("BtnStationRepeat", 2)->toolTip().contains("Alt+R"));
    QVERIFY(rig.find<QPushButton>("BtnStationSkip", 2)->toolTip().contains("Alt+K"));

    if (repeatBy == "button") {
        QTest::mouseClick(rig.find<QPushButton>("BtnStationRepeat", 2), Qt::LeftButton);
    } else {
        if (repeatBy.startsWith("Ctrl+2"))
            QTest::keyClick(rig.field(), Qt::Key_2, Qt::ControlModifier);
        QTest::keyClick(rig.field(), Qt::Key_R, Qt::AltModifier);
    }
    QCOMPARE(rig.link(2).reads.size(), std::size_t{2});
    QCOMPARE(rig.state(2, StationStep::Read), StepState::Running);
    rig.link(2).endRead(false, {}, kReadFailed);
    QTRY_COMPARE(rig.state(2, StationStep::Read), StepState::Failed);
    QTest::keyClick(rig.field(), Qt::Key_K, Qt::AltModifier);
    QVERIFY(!rig.window->stationSlots().sequence(2).active());
    QCOMPARE(rig.stored.size(), std::size_t{1});
    QCOMPARE(rig.stored[0].slot, 2);
    QCOMPARE(rig.stored[0].outcome, StationOutcome::Failed);
    QCOMPARE(rig.stored[0].reason, QString(kReadFailed));
    QCOMPARE(rig.state(1, StationStep::Write), StepState::Running);
    QCOMPARE(rig.state(3, StationStep::Write), StepState::Running);
    QCOMPARE(rig.link(1).stopWrites + rig.link(3).stopWrites, 0);
}

void TestFrmStation::twoSlotsOnOnePortAreRefused_data() {
    QTest::addColumn<int>("languageId");
    QTest::addColumn<QString>("line");
    QTest::newRow("English")
        << 0
        << "Slots 1 and 3 are both set to COM3: give each slot a COM port of its own. No "
           "radio was started.";
    QTest::newRow("Chinese") << 1
                             << QString::fromUtf8(
                                    "第 1 和第 3 槽位都设为 COM3：请为每个槽位设置各自的端口。"
                                    "未开始任何对讲机。");
}

// A port changed in the window is saved at once and the slot gets a link on
// it; two slots on one port start nothing until the port is put right.
void TestFrmStation::twoSlotsOnOnePortAreRefused() {
    QFETCH(int, languageId);
    QFETCH(QString, line);
    Rig rig(3);
    rig.languageId = static_cast<std::uint8_t>(languageId);
    rig.open();
    const auto before = rig.made;
    rig.find<QSpinBox>("SpnStationPort_3")->setValue(3);
    QCOMPARE(rig.settings.value("Station/Port3").toString(), QString("COM3"));
    QCOMPARE(rig.window->stationSlots().port(3), QString("COM3"));
    // The links on the old ports are let go.
    for (const auto& old : before) QVERIFY(old.expired());
    rig.scan("T1");
    QCOMPARE(rig.label("LblStationScan"), line);
    QCOMPARE(rig.field()->text(), QString("T1"));
    for (const auto& made : rig.made) {
        if (auto link = made.lock()) QVERIFY(link->reads.empty());
    }
    rig.find<QSpinBox>("SpnStationPort_3")->setValue(7);
    QTest::keyClick(rig.field(), Qt::Key_Return);
    QCOMPARE(rig.link(1).reads.size(), std::size_t{1});
    QCOMPARE(rig.window->stationSlots().port(3), QString("COM7"));
    QCOMPARE(rig.settings.value("Station/Port3").toString(), QString("COM7"));
}

void TestFrmStation::countersPerSlotAndInAll_data() {
    QTest::addColumn<int>("passedBefore");  // the counters of settings from before the slots
    QTest::addColumn<int>("failedBefore");
    QTest::newRow("a new shift") << 0 << 0;
    QTest::newRow("the shift's counters of one slot") << 5 << 2;
}

// Slot 1's radio passes, slot 2's is skipped: each card counts its own, the
// shift box and the settings' Passed and Failed the total, and a window
// opened again shows the same.
void TestFrmStation::countersPerSlotAndInAll() {
    QFETCH(int, passedBefore);
    QFETCH(int, failedBefore);
    Rig rig(2);
    if (passedBefore + failedBefore > 0) {
        rig.settings.setValue("Station/Passed", passedBefore);
        rig.settings.setValue("Station/Failed", failedBefore);
        rig.settings.setValue("Station/TotalMs", 7000);
    }
    rig.open();
    rig.scan("T1");
    rig.scan("T2");
    rig.link(1).endRead(true, "T1");
    rig.link(2).endRead(true, "T9");  // another radio on slot 2's cable
    QTRY_COMPARE(rig.link(1).writes.size(), std::size_t{1});
    rig.link(1).endWrite(WriteEnd::Verified);
    QTRY_VERIFY(!rig.window->stationSlots().sequence(1).active());
    QTRY_COMPARE(rig.state(2, StationStep::Read), StepState::Failed);
    QTest::mouseClick(rig.find<QPushButton>("BtnStationSkip", 2), Qt::LeftButton);

    const auto check = [&](const char* when) {
        qInfo("%s", when);
        QCOMPARE(rig.label("LblStationSlotCounters", 1),
                 QString("Passed %1, failed %2").arg(passedBefore + 1).arg(failedBefore));
        QCOMPARE(rig.label("LblStationSlotCounters", 2), QString("Passed 0, failed 1"));
        QCOMPARE(rig.label("LblStationPassed"), QString("Passed: %1").arg(passedBefore + 1));
        QCOMPARE(rig.label("LblStationFailed"), QString("Failed: %1").arg(failedBefore + 1));
    };
    check("after the radios");
    QVERIFY2(QRegularExpression("^Passed in \\d+\\.\\d s$")
                 .match(rig.label("LblStationSlotResult", 1))
                 .hasMatch(),
             qPrintable(rig.label("LblStationSlotResult", 1)));
    QVERIFY2(QRegularExpression("^Failed after \\d+\\.\\d s$")
                 .match(rig.label("LblStationSlotResult", 2))
                 .hasMatch(),
             qPrintable(rig.label("LblStationSlotResult", 2)));
    QSettings& s = rig.settings;
    QCOMPARE(s.value("Station/Slot1Passed").toInt(), passedBefore + 1);
    QCOMPARE(s.value("Station/Slot1Failed").toInt(), failedBefore);
    QCOMPARE(s.value("Station/Slot2Passed").toInt(), 0);
    QCOMPARE(s.value("Station/Slot2Failed").toInt(), 1);
    QCOMPARE(s.value("Station/Passed").toInt(), passedBefore + 1);
    QCOMPARE(s.value("Station/Failed").toInt(), failedBefore + 1);
    QCOMPARE(rig.stored.size(), std::size_t{2});
    QCOMPARE(rig.stored[0].slot, 1);
    QCOMPARE(rig.stored[0].port, QString("COM3"));
    QCOMPARE(rig.stored[1].slot, 2);
    QCOMPARE(rig.stored[1].port, QString("COM4"));

    QTest::mouseClick(rig.find<QPushButton>("BtnStationClose"), Qt::LeftButton);
    QVERIFY(!rig.window->isVisible());
    rig.open();
    check("in a window opened again");

    // A new shift starts every slot's counters at nought, those of slots not in use too.
    rig.settings.setValue("Station/Slot5Failed", 4);
    QTest::mouseClick(rig.find<QPushButton>("BtnStationNewShift"), Qt::LeftButton);
    QCOMPARE(rig.label("LblStationSlotCounters", 1), QString("Passed 0, failed 0"));
    QCOMPARE(rig.label("LblStationFailed"), QString("Failed: 0"));
    QCOMPARE(s.value("Station/Slot2Failed").toInt(), 0);
    QCOMPARE(s.value("Station/Failed").toInt(), 0);
    QVERIFY(!s.contains("Station/Slot5Failed"));
}

void TestFrmStation::closingWaitsForAWrite_data() {
    QTest::addColumn<int>("count");
    QTest::newRow("one slot") << 1;
    QTest::newRow("two slots") << 2;
}

// Close with slot 1 writing (and slot 2 reading): the read is stopped and
// its radio skipped, the write goes on with everything else disabled and a
// line that says so; the window closes once the write has ended. A link
// that answers after the window has gone reaches nothing.
void TestFrmStation::closingWaitsForAWrite() {
    QFETCH(int, count);
    Rig rig(count);
    frmStation& w = rig.open();
    rig.scan("T1");
    rig.link(1).endRead(true, "T1");
    QTRY_COMPARE(rig.link(1).writes.size(), std::size_t{1});
    if (count == 2) rig.scan("T2");

    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(w.isVisible());
    QCOMPARE(rig.link(1).stopWrites, 0);
    QCOMPARE(rig.label("LblStationStatus"),
             QString("Waiting for the write in slot 1 to end; the window closes then."));
    for (const char* name :
         {"BtnStationClose", "BtnStationStart", "BtnStationSkip", "BtnStationNewShift"}) {
        QVERIFY2(!rig.find<QPushButton>(name)->isEnabled(), name);
    }
    QVERIFY(!rig.field()->isEnabled());
    if (count == 2) {
        QCOMPARE(rig.link(2).stopReads, 1);
        QCOMPARE(rig.stored.size(), std::size_t{1});
        QCOMPARE(rig.stored[0].slot, 2);
        QCOMPARE(rig.stored[0].outcome, StationOutcome::Skipped);
    }
    // The window's X is answered alike.
    w.close();
    QVERIFY(w.isVisible());

    const StationSlotLink::ReadDone lateRead = rig.link(count).reads.back();
    const WriteEnded lateWrite = rig.link(1).writes.back();
    rig.link(1).endWrite(WriteEnd::Verified);
    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(rig.link(1).stopWrites, 0);
    QCOMPARE(rig.stored.back().slot, 1);
    QCOMPARE(rig.stored.back().outcome, StationOutcome::Passed);
    const std::size_t runs = rig.stored.size();

    rig.window.reset();
    lateRead(true, "T2", "VR1", {});
    lateWrite(WriteEnd::Verified, {});
    QCoreApplication::processEvents();
    QCOMPARE(rig.stored.size(), runs);
}

void TestFrmStation::theInstrumentLine_data() {
    QTest::addColumn<int>("languageId");
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("free");
    QTest::addColumn<QString>("waits");  // slot 3's reason line
    QTest::newRow("English") << 0 << "Instrument: slot 2 tuning; waiting: slot 3, slot 1"
                             << "Instrument: free" << "Radio T3: waiting for the instrument (slot 2 has it).";
    QTest::newRow("Chinese") << 1 << QString::fromUtf8("仪表：第 2 槽位调试中；等待：第 3、1 槽位")
                             << QString::fromUtf8("仪表：空闲")
                             << QString::fromUtf8("对讲机 T3：等待仪表（第 2 槽位正在使用）。");
}

// Three slots auto-tune with one instrument that takes its time: the slot
// whose read ended first holds it, the others wait in the order they asked,
// as the line says. The instrument going away fails the auto-tunes of all
// three.
void TestFrmStation::theInstrumentLine() {
    QFETCH(int, languageId);
    QFETCH(QString, held);
    QFETCH(QString, free);
    QFETCH(QString, waits);
    QTcpServer instrument;
    QVERIFY(instrument.listen(QHostAddress::LocalHost));
    std::vector<QTcpSocket*> connections;
    connect(&instrument, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket* s = instrument.nextPendingConnection()) connections.push_back(s);
    });

    Rig rig(3);
    rig.languageId = static_cast<std::uint8_t>(languageId);
    QDir(rig.dir.path()).mkpath("instruments");
    QByteArray profile(kShippedProfiles[0].text.data(),
                       static_cast<qsizetype>(kShippedProfiles[0].text.size()));
    profile.replace("TimeoutMs = 1000", "TimeoutMs = 60000");
    QFile file(rig.dir.filePath("instruments/patient.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(profile);
    file.close();
    rig.settings.setValue("AutoTune/Profile", "patient.ini");
    rig.settings.setValue("AutoTune/Host", "127.0.0.1");
    rig.settings.setValue("AutoTune/Port", instrument.serverPort());
    rig.settings.setValue("Station/Groups", QStringList{"GGL"});
    // Every slot's auto-tune on the one document: none of them gets as far as a change.
    const auto autoTune = [&rig] {
        AutoTuneHost h(
            AutoTuneWindow{rig.document,
                           [](const ParameterGroup&, int) -> PointEditor* { return nullptr; },
                           [] { return LinkPhase::Idle; },
                           {}},
            rig.dialogs);
        h.languageId = rig.languageId;
        h.dataLoaded = true;
        h.bandLowerMhz = 400.0;
        h.bandUpperMhz = 470.0;
        h.settings = &rig.settings;
        h.settingsFolder = rig.dir.path();
        return h;
    };
    StationWindowHost host = rig.host();
    auto ownLink = host.ownLink;
    rig.window = std::make_unique<frmStation>([&] {
        host.ownLink = [ownLink, autoTune](const QString& port) {
            StationSlotLink link = ownLink(port);
            link.autoTune = autoTune;
            return link;
        };
        return std::move(host);
    }());
    rig.window->show();
    for (int slot = 1; slot <= 3; ++slot) rig.scan(QString("T%1").arg(slot));
    rig.link(2).endRead(true, "T2");
    QTRY_COMPARE(rig.window->stationSlots().instrumentHolder(), std::optional<int>(2));
    rig.link(3).endRead(true, "T3");
    rig.link(1).endRead(true, "T1");
    QTRY_COMPARE(rig.label("LblStationInstrument"), held);
    QCOMPARE(rig.label("LblStationReason", 3), waits);
    QCOMPARE(rig.state(3, StationStep::AutoTune), StepState::Running);
    QCOMPARE(rig.state(1, StationStep::AutoTune), StepState::Running);
    QTRY_COMPARE(connections.size(), std::size_t{1});

    connections.front()->abort();
    for (int slot = 1; slot <= 3; ++slot) {
        QTRY_COMPARE_WITH_TIMEOUT(rig.state(slot, StationStep::AutoTune), StepState::Failed, 20000);
    }
    QCOMPARE(rig.label("LblStationInstrument"), free);
    for (int slot = 1; slot <= 3; ++slot) QVERIFY(rig.link(slot).writes.empty());
}

QTEST_MAIN(TestFrmStation)
#include "test_frm_station.moc"
