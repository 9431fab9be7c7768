// A station slot's link of its own, as the main window makes it: its own
// data, settings and link engine on its own COM port, against the
// corvane-virtual-radio program on pseudo-terminals (with its instrument on
// loopback TCP for the auto-tune), beside a main window that keeps its data.

#include "autotune/auto_tune_runner.h"
#include "e2e/e2e_support.h"
#include "records/tuning_records.h"
#include "station/frm_station.h"
#include "support/verify_ok.h"
#include "text/station_texts.h"

using namespace corvane;
using namespace e2e;

namespace {

constexpr int kRunDeadlineMs = 60000;
// A second radio's link is COM10 in the settings file.
constexpr int kSecondPort = 10;

QString comPort(int n) { return QStringLiteral("COM%1").arg(n); }

struct ReadEnd {
    bool done = false;
    bool ok = false;
    QString serial;
    QString machineId;
    QString reason;
};

// Starts a read on `link` whose end lands in `end`.
void startRead(StationSlotLink& link, ReadEnd& end) {
    link.read([&end](bool ok, const QString& serial, const QString& machineId, const QString& reason) {
        end = {true, ok, serial, machineId, reason};
    });
}

// A read on `link`, waited for.
ReadEnd readNow(StationSlotLink& link) {
    ReadEnd end;
    startRead(link, end);
    waitFor([&] { return end.done; }, kRunDeadlineMs);
    return end;
}

// A radio with its instrument, and the main window beside it (the radio
// answers: a late answer is no retry).
struct Bench {
    Rig rig;
    RadioProcess radio;
    Window f;
    // `beforeWindow`, when given, sets up more before the window starts.
    bool start(const std::function<bool()>& beforeWindow = {}) {
        if (!startRadioWithInstrument(rig, radio)) return false;
        if (beforeWindow && !beforeWindow()) return false;
        f.linkTimeouts = kPatientLinkTimeouts;
        f.start(rig);
        return true;
    }
};

struct WriteResult {
    bool done = false;
    WriteEnd how = WriteEnd::Stopped;
    QString detail;
};

// The data of the slot's link: the document its auto-tune works on.
const TuningDocument& slotData(StationSlotLink& link) { return link.autoTune().window.document; }

// A radio image of its own for the second slot: the default values under `serial`.
TuningImage radioImage(const char* serial) {
    TuningImage image = defaultImage();
    for (std::size_t i = 0; serial[i] != '\0'; ++i)
        image.setByte(9 + i, static_cast<std::uint8_t>(serial[i]));
    return image;
}

// The GGL values of an image, every point.
std::vector<int> highPower(const TuningImage& image) {
    std::vector<int> values;
    for (int p = 0; p < kPoints; ++p) values.push_back(image.wordLE(static_cast<std::size_t>(77 + 2 * p)));
    return values;
}

// The live-tuning frames a radio program saw, without their numbers.
QStringList liveFrames(RadioProcess& radio) {
    QStringList frames;
    for (const QString& line : radio.lines()) {
        if (line.contains("Tune")) frames << line.section(' ', 1);
    }
    return frames;
}

// Auto-tunes `groups` through `host` with the instrument on `port`; its end.
std::optional<AutoTuneRunner::End> autoTune(AutoTuneHost host, Window& f, int port,
                                            const QStringList& groups) {
    f.settings->settings().setValue("AutoTune/Port", port);
    AutoTuneRunner runner(std::move(host));
    std::optional<AutoTuneRunner::End> end;
    QString why;
    if (!runner.start(groups, [&](const AutoTuneRunner::End& e) { end = e; }, why)) {
        qWarning("the auto-tune did not start: %s", qPrintable(why));
        return std::nullopt;
    }
    waitFor([&] { return end.has_value(); }, kRunDeadlineMs);
    return end;
}

}  // namespace

class TestE2eOwnLink : public QObject {
    Q_OBJECT
private slots:
    void readTuneAndWrite();
    void failures_data();
    void failures();
    void twoLinksAtOnce();
    void liveFramesAsTheWindowsAutoTune();
};

// An own link reads its radio, auto-tunes it with the radio program's
// instrument and writes it with backup and check; its data changes, the main
// window's does not, no box opens, and the records keep every snapshot.
void TestE2eOwnLink::readTuneAndWrite() {
    Bench b;
    QVERIFY(b.start());
    Rig& rig = b.rig;
    RadioProcess& radio = b.radio;
    Window& f = b.f;
    const TuningImage mainBefore = f.image();

    StationWindowHost host = f.w->stationHost();
    QVERIFY(host.ownLink);
    StationSlotLink link = host.ownLink(comPort(kRadioPort));
    QVERIFY(link.keep);

    const ReadEnd read = readNow(link);
    QVERIFY2(read.ok, qPrintable(read.reason));
    QCOMPARE(read.serial, QString("T0007"));
    QCOMPARE(read.machineId, QString("VR00001"));
    QCOMPARE(slotData(link).image().block(), autoTuneRadioImage().block());
    QCOMPARE(f.image().block(), mainBefore.block());

    AutoTuneRunner runner(link.autoTune());
    QVERIFY(runner.refusal().isEmpty());
    std::optional<AutoTuneRunner::End> tuned;
    QString why;
    QVERIFY2(runner.start(QStringList{"GGL"}, [&](const AutoTuneRunner::End& end) { tuned = end; }, why),
             qPrintable(why));
    QVERIFY(waitFor([&] { return tuned.has_value(); }, kRunDeadlineMs));
    QVERIFY2(tuned->passed, qPrintable(tuned->reason));
    QVERIFY(tuned->stored);
    const TuningImage tunedImage = slotData(link).image();
    QVERIFY(highPower(tunedImage) != highPower(autoTuneRadioImage()));
    QCOMPARE(f.image().block(), mainBefore.block());
    // Each value went to the radio as a live-tuning frame.
    QVERIFY(radio.countLines("TuneGGL") > 0);
    QCOMPARE(radio.refused(), 0);

    WriteResult written;
    QVERIFY(link.write([&](WriteEnd how, const QString& detail) { written = {true, how, detail}; }));
    QVERIFY(waitFor([&] { return written.done; }, kRunDeadlineMs));
    QVERIFY2(written.how == WriteEnd::Verified, qPrintable(written.detail));
    QCOMPARE(radio.countLines("write: 198 bytes, checksum ok"), 1);
    QCOMPARE(f.image().block(), mainBefore.block());

    QVERIFY(f.dialogs.messages.empty());
    QVERIFY(f.dialogs.questions.empty());
    QVERIFY(f.dialogs.confirmations.empty());

    TuningRecords records;
    VERIFY_OK(records.openReadOnly(rig.recordsPath()));
    const auto snapshots = records.radioSnapshots();
    VERIFY_OK(snapshots);
    std::vector<SnapshotEvent> events;
    for (const Snapshot& s : *snapshots) {
        QCOMPARE(s.serial, QString("T0007"));
        events.push_back(s.event);
    }
    const std::vector<SnapshotEvent> expected{SnapshotEvent::Read, SnapshotEvent::BeforeWrite,
                                              SnapshotEvent::AfterWrite};
    QCOMPARE(events, expected);
    QCOMPARE(snapshots->back().verified, std::optional<bool>(true));
    const auto tunes = records.autoTunes("T0007", "VR00001");
    VERIFY_OK(tunes);
    QCOMPARE(tunes->size(), std::size_t{1});
    QVERIFY(tunes->front().snapshotBefore != 0);

    QVERIFY(radioHolds(rig, tunedImage));
}

void TestE2eOwnLink::failures_data() {
    QTest::addColumn<QString>("fault");   // the radio's; empty: it answers
    QTest::addColumn<QString>("port");    // the slot's; COM12 names a device that is not there
    QTest::addColumn<bool>("write");      // the write fails rather than the read
    QTest::addColumn<QString>("reason");  // what the failure says, in part
    const QString noAnswer = QString::fromUtf8(Pick(kStationNoAnswer, 0));
    const QString radioPort = comPort(kRadioPort);
    QTest::newRow("silent radio, read") << "silent" << radioPort << false << noAnswer;
    QTest::newRow("silent radio, write") << "silent" << radioPort << true << noAnswer;
    QTest::newRow("no device, read") << "" << "COM12" << false << "the radio could not be read: ";
    QTest::newRow("no device, write") << "" << "COM12" << true << "missing-device";
    QTest::newRow("no COM port") << "" << "LPT1" << false
                                 << "the radio could not be read: LPT1 is not the name of a serial port";
    // Written before any read, the slot holds the window's default data: it
    // does not go to the radio, and no question asks whether it should.
    QTest::newRow("data not from this radio") << "" << radioPort << true
                                              << QString::fromUtf8(Pick(kWriteSourceDefault, 0));
}

// A radio that does not answer, a port that cannot be opened or data that
// did not come from the radio fails the read or the write with the reason,
// without a box or a question, and the slot's data stays as it was.
void TestE2eOwnLink::failures() {
    QFETCH(QString, fault);
    QFETCH(QString, port);
    QFETCH(bool, write);
    QFETCH(QString, reason);

    Rig rig;
    RadioProcess radio;
    QVERIFY(radio.start(rig.linkPath(), DEFAULT_DAT, fault));
    rig.setSetting("SerialPorts/COM12", rig.path("missing-device"));
    Window f;
    f.start(rig);
    StationSlotLink link = f.w->stationHost().ownLink(port);
    const TuningImage before = slotData(link).image();

    QString said;
    if (write) {
        WriteResult written;
        QVERIFY(link.write([&](WriteEnd how, const QString& detail) { written = {true, how, detail}; }));
        QVERIFY(waitFor([&] { return written.done; }, kRunDeadlineMs));
        QCOMPARE(written.how, WriteEnd::Stopped);
        said = written.detail;
        QCOMPARE(radio.countLines("write: "), 0);
    } else {
        const ReadEnd read = readNow(link);
        QVERIFY(read.done && !read.ok);
        said = read.reason;
    }
    QVERIFY2(said.contains(reason), qPrintable(said));
    QVERIFY(f.dialogs.messages.empty());
    QVERIFY(f.dialogs.questions.empty());
    QVERIFY(f.dialogs.confirmations.empty());
    QCOMPARE(slotData(link).image().block(), before.block());
}

// Two own links on two radios read at once, each its own radio; then one
// auto-tunes (live tuning) while the other reads again, neither touching the
// other's data nor the main window's.
void TestE2eOwnLink::twoLinksAtOnce() {
    Bench b;
    RadioProcess second;
    const TuningImage secondImage = radioImage("T0042");
    QVERIFY(b.start([&] {
        const QString link = b.rig.path("radio2");
        const QString file = b.rig.path("radio2.dat");
        b.rig.setSetting("SerialPorts/" + comPort(kSecondPort), link);
        return writeFile(file, encodedFile(secondImage)) && second.start(link, file);
    }));
    RadioProcess& first = b.radio;
    Window& f = b.f;
    const TuningImage mainBefore = f.image();

    StationWindowHost host = f.w->stationHost();
    StationSlotLink one = host.ownLink(comPort(kRadioPort));
    StationSlotLink two = host.ownLink(comPort(kSecondPort));
    ReadEnd readOne;
    ReadEnd readTwo;
    startRead(one, readOne);
    startRead(two, readTwo);
    QVERIFY(waitFor([&] { return readOne.done && readTwo.done; }, kRunDeadlineMs));
    QVERIFY2(readOne.ok, qPrintable(readOne.reason));
    QVERIFY2(readTwo.ok, qPrintable(readTwo.reason));
    QCOMPARE(readOne.serial, QString("T0007"));
    QCOMPARE(readTwo.serial, QString("T0042"));
    QCOMPARE(slotData(one).image().block(), autoTuneRadioImage().block());
    QCOMPARE(slotData(two).image().block(), secondImage.block());

    AutoTuneRunner runner(one.autoTune());
    std::optional<AutoTuneRunner::End> tuned;
    QString why;
    QVERIFY2(runner.start(QStringList{"GGL"}, [&](const AutoTuneRunner::End& end) { tuned = end; }, why),
             qPrintable(why));
    // The second slot reads its radio while the first one's live tuning is under way.
    QVERIFY(waitFor([&] { return first.countLines("TuneGGL") > 0; }, kRunDeadlineMs));
    ReadEnd again;
    startRead(two, again);
    QVERIFY(waitFor([&] { return again.done && tuned.has_value(); }, kRunDeadlineMs));
    QVERIFY2(again.ok, qPrintable(again.reason));
    QCOMPARE(again.serial, QString("T0042"));
    QVERIFY2(tuned->passed, qPrintable(tuned->reason));
    QVERIFY(highPower(slotData(one).image()) != highPower(autoTuneRadioImage()));
    QCOMPARE(slotData(two).image().block(), secondImage.block());
    QCOMPARE(f.image().block(), mainBefore.block());
    // The live-tuning frames went to the first radio only.
    QVERIFY(first.countLines("TuneGGL") > 0);
    QCOMPARE(second.countLines("TuneGGL"), 0);
    QVERIFY(f.dialogs.messages.empty());
}

// Two radios alike, each with its instrument and on a bench of its own (the
// auto-tune learns from the radios of its records): the main window's
// auto-tune through its panels and an own link's auto-tune straight into its
// data send the same live-tuning frames.
void TestE2eOwnLink::liveFramesAsTheWindowsAutoTune() {
    // SF's transmit row moves its receive row with it.
    const QStringList kFrameGroups{"SF", "GGL"};
    Bench byWindow;
    QVERIFY(byWindow.start());
    QVERIFY(byWindow.f.read());
    const auto windowEnd = autoTune(byWindow.f.w->stationHost().mainLink.autoTune(), byWindow.f,
                                    byWindow.radio.instrumentPort(), kFrameGroups);
    QVERIFY(windowEnd && windowEnd->passed);

    Bench byLink;
    QVERIFY(byLink.start());
    StationSlotLink link = byLink.f.w->stationHost().ownLink(comPort(kRadioPort));
    const ReadEnd read = readNow(link);
    QVERIFY2(read.ok, qPrintable(read.reason));
    const auto linkEnd =
        autoTune(link.autoTune(), byLink.f, byLink.radio.instrumentPort(), kFrameGroups);
    QVERIFY(linkEnd && linkEnd->passed);

    const QStringList expected = liveFrames(byWindow.radio);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(liveFrames(byLink.radio), expected);
    QCOMPARE(slotData(link).image().block(), byWindow.f.image().block());
}

QTEST_MAIN(TestE2eOwnLink)
#include "test_e2e_own_link.moc"
