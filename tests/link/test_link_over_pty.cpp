#include <QtTest>

#include <random>
#include <unistd.h>

#include "fakes.h"
#include "link/link_engine.h"
#include "link/radio_commands.h"
#include "model/catalogue.h"
#include "platform/qt_link_timer.h"
#include "diagnosis/connection_check.h"
#include "link/run_tracker.h"
#include "link/traffic_recorder.h"
#include "platform/qt_serial_line.h"
#include "support/quick_link.h"
#include "support/radio_on_pty.h"

using namespace corvane;

namespace {

// The technician of these tests: records boxes like the fake, and counts them.
class WaitingUser : public fakes::FakeUser {
public:
    int count(Box::Kind kind) const {
        int n = 0;
        for (const auto& b : boxes) n += b.kind == kind ? 1 : 0;
        return n;
    }
};

// The real serial line and timers on a pseudo-terminal, the engine, and the
// radio at the other end.
struct PtyRig {
    explicit PtyRig(FaultMode fault = {}, std::string device = {})
        : radio(fault),
          line([this, device](std::uint8_t, std::string&) -> std::optional<std::string> {
              ++opens;  // the line looks its device up on every open
              return device.empty() ? radio.slavePath() : device;
          }),
          tmrSend([this] { engine.onSendTick(); }),
          tmrOvertime([this] { engine.onOvertime(); }),
          engine(state, image, settings, line, tmrSend, tmrOvertime, user, host) {
        line.setNotificationHandler([this](CommEvent e) { engine.onComm(e); });
        host.image = &image;
        settings.gbPort = 9;
    }
    // For a radio that does not answer in time on purpose.
    PtyRig& quick() {
        engine.setTimeouts(kQuickLinkTimeouts);
        return *this;
    }
    // Nothing more can happen on its own: no timer armed, the port closed.
    bool atRest() const {
        return engine.phase() == LinkPhase::Idle && !tmrSend.isEnabled() &&
               !tmrOvertime.isEnabled() && !line.isOpen();
    }
    ~PtyRig() {
        tmrSend.setEnabled(false);
        tmrOvertime.setEnabled(false);
        line.close();
    }

    int opens = 0;
    RadioOnPty radio;
    LinkState state;
    TuningImage image;
    AppSettings settings;
    WaitingUser user;
    fakes::FakeHost host;
    QtSerialLine line;
    QtLinkTimer tmrSend;
    QtLinkTimer tmrOvertime;
    LinkEngine engine;
};

TuningImage patterned(unsigned seed) {
    std::mt19937 rng(seed);
    TuningImage img;
    for (std::size_t i = 0; i < TuningImage::kSize; ++i) img.setByte(i, static_cast<std::uint8_t>(rng()));
    return img;
}

using Kind = fakes::FakeUser::Box::Kind;

}  // namespace

class TestLinkOverPty : public QObject {
    Q_OBJECT
private slots:
    void readFillsTheBlockOnly();
    void writeDeliversTheBlock();
    void liveTuningReachesTheRadio_data();
    void liveTuningReachesTheRadio();
    void calibrationAnswerEndsTheRun();
    void silentRadioEightAttemptsThenRetryThenCancel();
    void badAnswersAreSentAgain_data();
    void badAnswersAreSentAgain();
    void lateAnswerStillCompletesARead();
    void aTalkingLineIsNotReadWhileTheQuestionIsOpen();
    void causesTellLateFromSilent_data();
    void causesTellLateFromSilent();
    void radioGoneDuringARead();
    void radioGoneDuringLiveTuning();
    void backToBackLiveRunsShareThePort();
    void radioGoneBetweenRuns();
    void portThatDoesNotExist();
    void eventLoopTurnsWhileAnAnswerArrives();
};

void TestLinkOverPty::readFillsTheBlockOnly() {
    PtyRig rig;
    QVERIFY(rig.radio.ok());
    const TuningImage radioImage = patterned(1);
    rig.radio.radio().loadImage(radioImage);
    for (std::size_t i = 0; i < TuningImage::kSize; ++i) rig.image.setByte(i, 0xEE);
    ReadFromRadio(rig.engine);
    QTRY_COMPARE_WITH_TIMEOUT(rig.user.count(Kind::Information), 1, 5000);
    QCOMPARE(rig.user.boxes.back().text, std::string("Reading completed!"));
    QCOMPARE(rig.host.readCompletions, 1);
    for (std::size_t i = 0; i < TuningImage::kSize; ++i) {
        const bool block = i >= 9 && i <= 206;
        QCOMPARE(int(rig.image.byte(i)), block ? int(radioImage.byte(i)) : 0xEE);
    }
    QCOMPARE(rig.radio.framesOf(kind::WholeImage), std::size_t{1});
    QTRY_VERIFY_WITH_TIMEOUT(!rig.line.isOpen(), 2000);
}

void TestLinkOverPty::writeDeliversTheBlock() {
    PtyRig rig;
    rig.image = patterned(2);
    rig.host.band = {rig.image.byte(149), rig.image.byte(150)};
    WriteToRadio(rig.engine, rig.host);
    QTRY_COMPARE_WITH_TIMEOUT(rig.user.count(Kind::Information), 1, 5000);
    QCOMPARE(rig.user.boxes.back().text, std::string("Writing completed!"));
    QVERIFY(rig.radio.radio().block() == rig.image.block());
    QCOMPARE(rig.radio.radio().refusedCount(), std::uint64_t{0});
    QCOMPARE(rig.host.readCompletions, 0);
}

void TestLinkOverPty::liveTuningReachesTheRadio_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("TuneSF") << int(kind::TuneSF) << 69 << 75;
    QTest::newRow("TuneGGL") << int(kind::TuneGGL) << 76 << 90;
    QTest::newRow("TuneDGL") << int(kind::TuneDGL) << 91 << 105;
    QTest::newRow("TuneST") << int(kind::TuneST) << 106 << 123;
    QTest::newRow("TuneSQ0K") << int(kind::TuneSQ0K) << 141 << 148;
    QTest::newRow("TuneSQ9K") << int(kind::TuneSQ9K) << 157 << 164;
    QTest::newRow("TuneSQ9G") << int(kind::TuneSQ9G) << 165 << 172;
}

void TestLinkOverPty::liveTuningReachesTheRadio() {
    QFETCH(int, kind);
    QFETCH(int, first);
    QFETCH(int, last);
    PtyRig rig;
    rig.quick();  // the frame awaits no answer: only the close waits for the time-out
    rig.image = patterned(3);
    const auto before = rig.radio.radio().block();
    rig.engine.startRun(static_cast<CommandKind>(kind), kToRadio);
    QTRY_COMPARE_WITH_TIMEOUT(rig.radio.events().size(), std::size_t{1}, 3000);
    const FrameEvent& e = rig.radio.events().front();
    QCOMPARE(int(e.commandKind), kind);
    QVERIFY2(!e.refused, e.description.c_str());  // a valid frame, checksum and all
    const auto after = rig.radio.radio().block();
    for (int off = 9; off <= 206; ++off) {
        const auto i = static_cast<std::size_t>(off - 9);
        QCOMPARE(int(after[i]), off >= first && off <= last ? int(rig.image.byte(static_cast<std::size_t>(off)))
                                                            : int(before[i]));
    }
    // No answer is awaited: the time-out closes the port without a word.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.line.isOpen(), 2000);
    QVERIFY(rig.user.boxes.empty());
    QCOMPARE(rig.engine.phase(), LinkPhase::Idle);
}

void TestLinkOverPty::calibrationAnswerEndsTheRun() {
    PtyRig rig;
    rig.engine.startRun(kind::CalibrateCPU, kToRadio);
    QTRY_COMPARE_WITH_TIMEOUT(rig.radio.framesOf(kind::CalibrateCPU), std::size_t{1}, 3000);
    // The 9-byte answer ends the run (the receive step ran: the time-out
    // timer was last set to its 30 ms wait), not the 300 ms time-out.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.line.isOpen(), 3000);
    QCOMPARE(rig.tmrOvertime.interval(), 30);
    QVERIFY(!rig.tmrOvertime.isEnabled());
    QVERIFY(rig.user.boxes.empty());
}

void TestLinkOverPty::silentRadioEightAttemptsThenRetryThenCancel() {
    PtyRig rig(FaultMode{FaultKind::Silent, 0});
    rig.quick();
    rig.image = patterned(4);
    const TuningImage before = rig.image;
    rig.user.retryAnswers = {true, false};  // Retry once, then Cancel
    std::vector<std::size_t> framesAtQuestion;
    rig.user.whileOpen = [&](const fakes::FakeUser::Box& box) {
        if (box.kind == Kind::Question) framesAtQuestion.push_back(rig.radio.framesOf(kind::WholeImage));
    };
    ReadFromRadio(rig.engine);
    QTRY_COMPARE_WITH_TIMEOUT(rig.user.count(Kind::Question), 2, 12000);
    // Eight attempts before each question: Retry granted eight more.
    QCOMPARE(framesAtQuestion, (std::vector<std::size_t>{8, 16}));
    QCOMPARE(rig.user.boxes.back().text, std::string("Check Connection. Retry or Cancel?"));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.line.isOpen(), 2000);
    QVERIFY(rig.image == before);
    QCOMPARE(rig.host.readCompletions, 0);
    QCOMPARE(rig.user.count(Kind::Information), 0);
}

void TestLinkOverPty::badAnswersAreSentAgain_data() {
    QTest::addColumn<int>("fault");
    QTest::newRow("garbage: wrong first byte") << int(FaultKind::Garbage);
    QTest::newRow("short: one byte missing") << int(FaultKind::Short);
}

void TestLinkOverPty::badAnswersAreSentAgain() {
    QFETCH(int, fault);
    PtyRig rig(FaultMode{static_cast<FaultKind>(fault), 0});
    rig.quick();
    rig.image = patterned(5);
    const TuningImage before = rig.image;
    ReadFromRadio(rig.engine);  // Cancel at the question
    QTRY_COMPARE_WITH_TIMEOUT(rig.user.count(Kind::Question), 1, 6000);
    QCOMPARE(rig.radio.framesOf(kind::WholeImage), std::size_t{8});
    QVERIFY(rig.image == before);
    QCOMPARE(rig.host.readCompletions, 0);
}

void TestLinkOverPty::lateAnswerStillCompletesARead() {
    // The first answer comes after the first time-out; it arrives while the
    // second request waits and, with the right markers, completes the read.
    PtyRig rig(FaultMode{FaultKind::Late, 450});
    rig.radio.radio().loadImage(patterned(6));
    ReadFromRadio(rig.engine);
    QTRY_COMPARE_WITH_TIMEOUT(rig.user.count(Kind::Information), 1, 5000);
    QVERIFY(rig.image.block() == rig.radio.radio().block());
    QVERIFY(rig.radio.framesOf(kind::WholeImage) >= 2);
    QCOMPARE(rig.user.count(Kind::Question), 0);
}

void TestLinkOverPty::aTalkingLineIsNotReadWhileTheQuestionIsOpen() {
    PtyRig rig(FaultMode{FaultKind::Silent, 0});
    rig.quick();
    rig.radio.radio().loadImage(patterned(8));
    rig.user.retryAnswers = {true};
    std::uint64_t servedDuring = 0;
    qsizetype written = 0;
    rig.user.whileOpen = [&](const fakes::FakeUser::Box& box) {
        if (box.kind != Kind::Question) return;
        const std::uint64_t served = rig.line.readsServed();
        // Another device talks on the line without end while the question waits.
        bool full = false;
        QTimer talker;
        QObject::connect(&talker, &QTimer::timeout, [&] {
            const qsizetype n = rig.radio.sendRaw(QByteArray(512, '\x55'));
            written += n;
            full = full || n == 0;
        });
        talker.start(0);
        // Nobody takes its bytes: the line's buffers fill up and it can write no more.
        QTRY_VERIFY_WITH_TIMEOUT(full, 20000);
        talker.stop();
        servedDuring = rig.line.readsServed() - served;
        // The radio answers from now on, and the link waits for it as long as for a real one.
        rig.radio.radio().setFault({});
        rig.engine.setTimeouts({});
    };
    ReadFromRadio(rig.engine);
    QTRY_COMPARE_WITH_TIMEOUT(rig.user.count(Kind::Information), 1, 20000);
    QCOMPARE(servedDuring, std::uint64_t{0});
    QVERIFY2(written > 4096, qPrintable(QString::number(written)));
    // Retry started clean: the first request after it was answered and read.
    QCOMPARE(rig.user.count(Kind::Question), 1);
    QCOMPARE(rig.radio.framesOf(kind::WholeImage), std::size_t{9});
    QVERIFY(rig.image.block() == rig.radio.radio().block());
}

void TestLinkOverPty::causesTellLateFromSilent_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("lateMs");
    QTest::addColumn<QString>("second");  // the causes at the question after Retry
    // Every answer comes well after the eight attempts have run out (0.5 s
    // with the short time-outs, longer on a loaded machine): each reaches the
    // line while the question is open. How many of them the next question counts depends on how the
    // machine schedules the two processes; that they came late is what the
    // causes must say.
    QTest::newRow("late") << int(FaultKind::Late) << 1500 << "The radio answered, but late: ";
    QTest::newRow("silent") << int(FaultKind::Silent) << 0 << "Not one byte came back";
}

void TestLinkOverPty::causesTellLateFromSilent() {
    QFETCH(int, fault);
    QFETCH(int, lateMs);
    QFETCH(QString, second);
    // The line as the window has it: the recorder in between, the runs followed.
    PtyRig rig(FaultMode{static_cast<FaultKind>(fault), lateMs});
    TrafficRecorder recorder(rig.line);
    RunTracker runs(rig.state, recorder);
    LinkEngine* engine = nullptr;
    QtLinkTimer tmrSend([&] { engine->onSendTick(); });
    QtLinkTimer tmrOvertime([&] { engine->onOvertime(); });
    LinkEngine recorded(rig.state, rig.image, rig.settings, recorder, tmrSend, tmrOvertime,
                        rig.user, rig.host);
    recorded.setTimeouts(kQuickLinkTimeouts);
    engine = &recorded;
    rig.line.setNotificationHandler([&](CommEvent e) { recorded.onComm(e); });
    rig.user.retryAnswers = {true, false};
    QStringList causes;
    rig.user.whileOpen = [&](const fakes::FakeUser::Box& box) {
        if (box.kind != Kind::Question) return;
        const auto lines = DiagnoseConnection(CheckSituation::NoReply,
                                              GatherSystemFacts(rig.radio.slavePath()),
                                              runs.tally(), 0);
        causes << (lines.empty() ? QString() : QString::fromStdString(lines.back()));
        // The first time, the question stays open until the radio has answered
        // every attempt (a technician reading it).
        if (causes.size() == 1 && lateMs > 0) {
            QTRY_COMPARE_WITH_TIMEOUT(rig.radio.repliesSent(), std::size_t{8}, 10000);
        }
    };
    ReadFromRadio(recorded);
    QTRY_COMPARE_WITH_TIMEOUT(rig.user.count(Kind::Question), 2, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(recorded.phase(), LinkPhase::Idle, 5000);
    QCOMPARE(causes.size(), 2);
    // Nothing had come when the attempts first ran out.
    QVERIFY2(causes[0].startsWith("Not one byte came back"), qPrintable(causes[0]));
    QVERIFY2(causes[1].startsWith(second), qPrintable(causes[1]));
    tmrSend.setEnabled(false);
    tmrOvertime.setEnabled(false);
}

void TestLinkOverPty::radioGoneDuringARead() {
    PtyRig rig(FaultMode{FaultKind::Silent, 0});
    rig.quick();
    const TuningImage before = rig.image;
    ReadFromRadio(rig.engine);
    QTRY_COMPARE_WITH_TIMEOUT(rig.radio.events().size(), std::size_t{1}, 3000);
    rig.radio.stop();
    // The run keeps trying, then asks; nothing crashes, nothing hangs.
    QTRY_COMPARE_WITH_TIMEOUT(rig.user.count(Kind::Question), 1, 6000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.engine.phase(), LinkPhase::Idle, 2000);
    QVERIFY(rig.image == before);
    QVERIFY(!rig.line.isOpen());
}

void TestLinkOverPty::radioGoneDuringLiveTuning() {
    // The port is named by a link to the pseudo-terminal, as a cable's
    // by-id name leads to its device. When the cable goes, its device and the
    // link go with it; the freed terminal's number may at once be another
    // test's, so the link, not the bare terminal, is what is left to open.
    QTemporaryDir dir;
    const std::string link = QDir(dir.path()).filePath("cable").toStdString();
    PtyRig rig({}, link);
    QVERIFY(::symlink(rig.radio.slavePath().c_str(), link.c_str()) == 0);
    rig.radio.stop();
    QVERIFY(::unlink(link.c_str()) == 0);
    rig.engine.startRun(kind::TuneGGL, kToRadio);
    // The device has gone: opening it fails with the system's reason (on the
    // send tick; a loaded machine may take seconds to turn to it).
    QTRY_COMPARE_WITH_TIMEOUT(rig.user.count(Kind::Warning), 1, 10000);
    QVERIFY2(rig.user.boxes.back().text.find(link) != std::string::npos,
             rig.user.boxes.back().text.c_str());
    // No run is left that a later tick or time-out could go on with.
    QVERIFY(rig.atRest());
    QCOMPARE(rig.user.boxes.size(), std::size_t{1});
}

void TestLinkOverPty::backToBackLiveRunsShareThePort() {
    PtyRig rig;
    rig.image = patterned(7);
    for (int i = 0; i < 5; ++i) {
        rig.image.setWordLE(77 + 2 * static_cast<std::size_t>(i),
                            static_cast<std::uint16_t>(1000 + 100 * i));
        rig.engine.startRun(kind::TuneGGL, kToRadio);
        QTRY_COMPARE_WITH_TIMEOUT(rig.radio.events().size(), std::size_t(i + 1), 3000);
        const FrameEvent& e = rig.radio.events().back();
        QVERIFY2(!e.refused, e.description.c_str());
        // Each frame whole and as before: the radio holds the image's values.
        const auto block = rig.radio.radio().block();
        for (std::size_t off = 76; off <= 90; ++off)
            QCOMPARE(int(block[off - 9]), int(rig.image.byte(off)));
    }
    QCOMPARE(rig.opens, 1);
    QVERIFY(rig.line.isOpen());
    // The time-out after the last frame closes it; the next run opens it again.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.line.isOpen(), 2000);
    rig.engine.startRun(kind::TuneGGL, kToRadio);
    QCOMPARE(rig.opens, 2);
    QTRY_COMPARE_WITH_TIMEOUT(rig.radio.events().size(), std::size_t{6}, 3000);
    QVERIFY(rig.user.boxes.empty());
}

void TestLinkOverPty::radioGoneBetweenRuns() {
    // A cable's link to its device, gone with it (see radioGoneDuringLiveTuning).
    QTemporaryDir dir;
    const std::string link = QDir(dir.path()).filePath("cable").toStdString();
    PtyRig rig({}, link);
    QVERIFY(::symlink(rig.radio.slavePath().c_str(), link.c_str()) == 0);
    rig.engine.startRun(kind::TuneGGL, kToRadio);
    QTRY_COMPARE_WITH_TIMEOUT(rig.radio.events().size(), std::size_t{1}, 3000);
    QVERIFY(rig.line.isOpen());
    // Switched off while the port is still open, and a change follows before
    // the event loop has heard of it: the hung-up port is not kept.
    rig.radio.stop();
    QVERIFY(::unlink(link.c_str()) == 0);
    rig.engine.startRun(kind::TuneGGL, kToRadio);
    QCOMPARE(rig.opens, 2);
    QCOMPARE(rig.user.count(Kind::Warning), 1);
    QVERIFY2(rig.user.boxes.back().text.find(link) != std::string::npos,
             rig.user.boxes.back().text.c_str());
    QCOMPARE(rig.engine.phase(), LinkPhase::Idle);
    QVERIFY(!rig.line.isOpen());
}

void TestLinkOverPty::portThatDoesNotExist() {
    PtyRig rig({}, "/dev/corvane-test-no-such-port");
    ReadFromRadio(rig.engine);
    QCOMPARE(rig.user.count(Kind::Warning), 1);
    const auto& box = rig.user.boxes.back();
    QCOMPARE(box.title, std::string("Corvane"));
    QVERIFY2(box.text.rfind("COM9 (/dev/corvane-test-no-such-port): ", 0) == 0, box.text.c_str());
    // Nothing was sent, and no run is left that could send or ask later.
    QVERIFY(rig.atRest());
    QVERIFY(rig.radio.events().empty());
    QCOMPARE(rig.user.count(Kind::Question), 0);
}

void TestLinkOverPty::eventLoopTurnsWhileAnAnswerArrives() {
    PtyRig rig;
    // At each answer's notification a 0 ms timer is posted before the engine
    // hears of it: it fires once the event loop turns, and notes how many runs
    // had completed by then.
    std::vector<int> completedAtTurn;
    rig.line.setNotificationHandler([&](CommEvent e) {
        if (e == CommEvent::Receive) {
            QTimer::singleShot(0, &rig.line, [&] {
                completedAtTurn.push_back(rig.host.readCompletions + rig.host.writeCompletions);
            });
        }
        rig.engine.onComm(e);
    });
    const TuningImage radioImage = patterned(4);
    rig.radio.radio().loadImage(radioImage);
    ReadFromRadio(rig.engine);
    QTRY_COMPARE_WITH_TIMEOUT(rig.user.count(Kind::Information), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.line.isOpen(), 2000);
    for (std::size_t i = 9; i <= 206; ++i) rig.image.setByte(i, static_cast<std::uint8_t>(~radioImage.byte(i)));
    rig.host.band = {rig.image.byte(149), rig.image.byte(150)};
    WriteToRadio(rig.engine, rig.host);
    QTRY_COMPARE_WITH_TIMEOUT(rig.user.count(Kind::Information), 2, 5000);

    // The loop turned while each answer had its wait, before its run completed.
    QCOMPARE(completedAtTurn, (std::vector<int>{0, 1}));
    // On the wire: one request a run, in order, each taken by the radio.
    const auto& events = rig.radio.events();
    QCOMPARE(events.size(), std::size_t{2});
    for (const auto& e : events) {
        QCOMPARE(e.commandKind, kind::WholeImage);
        QVERIFY(!e.refused);
    }
    QCOMPARE(events[0].number + 1, events[1].number);
    QCOMPARE(events[0].reply.size(), std::size_t{kReadReplyLength});
    QCOMPARE(events[1].reply.size(), std::size_t{kShortReplyLength});
    QVERIFY(rig.radio.radio().block() == rig.image.block());
    QCOMPARE(rig.host.readCompletions, 1);
    QCOMPARE(rig.host.writeCompletions, 1);
}

QTEST_GUILESS_MAIN(TestLinkOverPty)
#include "test_link_over_pty.moc"
