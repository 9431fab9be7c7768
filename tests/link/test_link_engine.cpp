/*
 * Drives the link engine through whole runs against fakes of the port, the two timers, the host
 * and the user's boxes, and checks what is written, how long it waits and how a run ends. A test
 * starts a run on a Rig and then plays the time by hand: tick() lets the send timer fire, expire()
 * the time-out, and arrive() brings bytes from the radio. The outcome is read from the frames
 * written, the recorded port calls, the shared journal, the boxes shown and the engine's phase.
 * Journal and call list keep growing through a test, so a test that looks at one step clears them
 * or notes a count just before it.
 */
#include <QtTest>

#include <algorithm>
#include <string>

#include "link/fakes.h"
#include "link/frames.h"
#include "link/link_engine.h"
#include "model/catalogue.h"

using corvane::ByteArray;
using corvane::CommEvent;
using corvane::LinkPhase;
using corvane::TuningImage;
using corvane::fakes::EngineRig;
using corvane::fakes::FakeUser;
using Box = corvane::fakes::FakeUser::Box;
namespace kind = corvane::kind;

namespace corvane {
// Readable phases in failure messages.
char* toString(LinkPhase phase) {
    // The phase's value is the index, so the seven names must stand in the order of the LinkPhase
    // values, and a new phase needs its name at the same position. The function lives in namespace
    // corvane because QCOMPARE finds it there by argument-dependent lookup.
    static const char* const names[] = {"Idle",     "Pending", "Awaiting",  "Settling",
                                        "TimedOut", "Asking",  "Completing"};
    // Qt Test frees the returned text with delete[], so it has to be a fresh copy; returning the
    // literal itself would make it free static storage.
    return qstrdup(names[static_cast<int>(phase)]);
}
}  // namespace corvane

namespace {

// QCOMPARE wants the same type on both sides. fromStdString decodes UTF-8, which the Chinese
// messages depend on.
QString q(const std::string& s) { return QString::fromStdString(s); }

// A reply of `length` bytes with the right markers and a body that is no valid
// frame (no checksum, no length byte): only the markers count.
ByteArray markedReply(std::size_t length, std::uint8_t seed = 0x31) {
    // Byte i is seed + 7 * i, cut to eight bits. With the default seed byte 8 is 0x31 + 56 = 0x69,
    // and byte 37 is 49 + 259 = 308, which wraps to 52. Another seed gives another body, so a test
    // can tell which of two replies was taken. Length 0 gives an empty array.
    ByteArray r(length);
    for (std::size_t i = 0; i < length; ++i) r[i] = static_cast<std::uint8_t>(seed + i * 7);
    // The end marker is set from two bytes up: in a one-byte reply front() and back() are the same
    // byte, and the second assignment would overwrite the first marker. An empty array has
    // neither.
    if (length > 0) r.front() = 0x68;
    if (length > 1) r.back() = 0x10;
    return r;
}

// An image whose every byte differs from its neighbours and from any reply.
TuningImage patternedImage() {
    // The pattern depends on nothing but the offset, so a test can call this again for a fresh
    // copy to compare with, instead of keeping the original. Offset 9, for example, holds 0xC0 ^ 9
    // = 0xC9.
    TuningImage img;
    for (std::size_t i = 0; i < TuningImage::kSize; ++i) {
        img.setByte(i, static_cast<std::uint8_t>(0xC0 ^ i));
    }
    return img;
}

// Position of the first journal entry equal to `entry` at or after `from`; -1 if none.
int find(const corvane::fakes::Journal& j, const std::string& entry, int from = 0) {
    // The result counts from the start of the journal even when the search begins at `from`, so
    // positions from different calls can be compared directly to prove an order. `from` must not
    // lie beyond the journal's end.
    const auto it = std::find(j.begin() + from, j.end(), entry);
    return it == j.end() ? -1 : static_cast<int>(it - j.begin());
}

// A rig with a patterned image, port COM4 and captured band bytes 40, 35.
struct Rig : EngineRig {
    // These values reappear in the expectations: port 4 in the journal's setPortNumber(4), and 40,
    // 35 as the band argument of BuildRequestFrame. Changing them here means changing them there.
    // A test that wants another port sets gbPort after construction and before the run that is to
    // use it.
    Rig() {
        settings.gbPort = 4;
        image = patternedImage();
        fake.host.band = {40, 35};
    }
    // The radio answers; when the bytes are too few for the threshold the port
    // notifies anyway, as a stray notification would.
    void deliverForced(const ByteArray& bytes) {
        // The count before and after tells whether the bytes reached the threshold by themselves.
        // Calling onComm in that case too would give the engine a second notification for one
        // reply. The direct call goes past the fake line, so the end of the wait for the rest of
        // the answer has to be asked for here as well.
        const int before = fake.line.notifications;
        fake.line.arrive(bytes);
        if (fake.line.notifications == before) {
            engine.onComm(CommEvent::Receive);
            fake.settleIfDue(engine);
        }
    }
    // Sends the pending request and lets it time out, `attempts` times.
    void unansweredAttempts(int attempts) {
        // The results of tick and expire are not checked here, so a caller verifies the outcome
        // itself. For a whole-image run the eighth expiry opens the question inside expire(), so
        // the call returns after the question has been answered and acted on.
        for (int i = 0; i < attempts; ++i) {
            tick();
            expire();
        }
    }
    std::vector<Box>& boxes() { return fake.user.boxes; }
};

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row and takes its values with QFETCH. Each test builds
// its own Rig, so no state passes between tests or rows, and their order does not matter.
class TestLinkEngine : public QObject {
    Q_OBJECT
private slots:
    void nothingHappensBeforeTheFirstRun();
    void transferDatasOpensThePortAndArmsTheSendTimer();
    void sendStepPerKind_data();
    void sendStepPerKind();
    void shortRunsEndSilently_data();
    void shortRunsEndSilently();
    void wholeImageAsksAfterEightAttempts_data();
    void wholeImageAsksAfterEightAttempts();
    void retryGrantsEightMoreAttempts();
    void portLostDuringARunIsReopenedForTheQuestion();
    void backToBackRunsKeepThePort();
    void liveRunIsWrittenWithinItsStart_data();
    void liveRunIsWrittenWithinItsStart();
    void portOpenedAnewBetweenRuns_data();
    void portOpenedAnewBetweenRuns();
    void refusedReplyIsResentAtOnce_data();
    void refusedReplyIsResentAtOnce();
    void readReplyFillsTheBlockOnly_data();
    void readReplyFillsTheBlockOnly();
    void completionMessages_data();
    void completionMessages();
    void shortReadReplyGivesNoNotification();
    void instantAnswerIsNotLost_data();
    void instantAnswerIsNotLost();
    void lateNotificationChangesNothing_data();
    void lateNotificationChangesNothing();
    void replacedRunReportsNothing_data();
    void replacedRunReportsNothing();
    void nonReceiveNotificationOnlyEnablesTheSendTimer();
    void transferFailureSendsNothing_data();
    void transferFailureSendsNothing();
    void nestedStepsInsideABoxDoNothing_data();
    void nestedStepsInsideABoxDoNothing();
    void nothingIsReadWhileTheQuestionIsOpen();
    void runStartedInsideABoxReplacesTheRun_data();
    void runStartedInsideABoxReplacesTheRun();
    void answerIsReadWhenItsWaitEnds_data();
    void answerIsReadWhenItsWaitEnds();
    void givenWaitsTakeThePlaceOfTheRadios_data();
    void givenWaitsTakeThePlaceOfTheRadios();
    void lateBytesGetTheirWaitBeforeTheQuestion();
    void runStartedDuringTheWaitReplacesTheRun_data();
    void runStartedDuringTheWaitReplacesTheRun();
};

// With no run started, both steps must be harmless. CommandKind and LastSentKind begin equal, both
// None, which is the same equality transferFailureSendsNothing expects of an engine that has
// nothing left to send.
void TestLinkEngine::nothingHappensBeforeTheFirstRun() {
    Rig rig;
    const corvane::LinkState& s = rig.state;
    QCOMPARE(s.CommandKind, kind::None);
    QCOMPARE(s.TransferDirection, std::uint8_t{0});
    QCOMPARE(s.LastSentKind, kind::None);
    QCOMPARE(s.ExpectedReplyLength, std::uint8_t{0});
    QVERIFY(!s.ReceiveClosed);
    QCOMPARE(s.RetryCount, std::uint8_t{0});
    QVERIFY(s.RequestFrame.empty());
    QCOMPARE(rig.engine.phase(), LinkPhase::Idle);

    // The steps are called directly, past the timers, so the test holds for the engine's own check
    // and not just for timers that are switched off.
    rig.engine.onSendTick();
    rig.engine.onOvertime();
    QVERIFY(rig.fake.line.written.empty());
    QVERIFY(rig.boxes().empty());
    QCOMPARE(rig.image, patternedImage());
}

// Pins the exact sequence of calls at the start of a run, first on a closed port and then on one
// left open by the run before. Starting a run prepares the port and arms the send timer; the frame
// itself has to wait for the tick.
void TestLinkEngine::transferDatasOpensThePortAndArmsTheSendTimer() {
    Rig rig;
    auto& j = rig.fake.journal;
    rig.engine.startRun(kind::TuneGGL, corvane::kToRadio);

    // The whole journal is compared, so an additional call fails the test as much as a missing or
    // misplaced one. The time-out is switched off before the send timer is armed, so an expiry
    // left from an earlier run cannot hit the new one. The threshold stays 0 here; the send step
    // sets it to the length of the reply.
    const corvane::fakes::Journal expected{
        "host.captureFreqSet",
        "line.setPortNumber(4)",
        "line.setBufferSizes(1024,512)",
        "line.open",
        "line.discardReceived",
        "line.discardUnsent",
        "line.configure",
        "line.setReceiveThreshold(0)",
        "tmrOvertime.disable",
        "tmrSend.setInterval(1)",
        "tmrSend.enable",
    };
    QCOMPARE(j, expected);
    QCOMPARE(rig.state.CommandKind, kind::TuneGGL);
    QCOMPARE(rig.state.TransferDirection, corvane::kToRadio);
    // kNotYetSent marks the request as pending. The tick that sends it replaces the mark with the
    // run's kind, and a time-out that grants another attempt puts the mark back.
    QCOMPARE(rig.state.LastSentKind, corvane::kNotYetSent);
    QVERIFY(!rig.state.ReceiveClosed);
    QCOMPARE(rig.state.RetryCount, std::uint8_t{0});
    QCOMPARE(rig.state.BandLowCopy.high, std::uint8_t{40});
    QCOMPARE(rig.state.BandLowCopy.low, std::uint8_t{35});
    QVERIFY(rig.fake.line.isOpen());
    QVERIFY(rig.fake.line.written.empty());
    QCOMPARE(rig.engine.phase(), LinkPhase::Pending);

    // A second run on the same port, still open and connected, uses it as it is.
    j.clear();
    rig.engine.startRun(kind::TuneDGL, corvane::kToRadio);
    const corvane::fakes::Journal kept{
        "host.captureFreqSet",  "line.setPortNumber(4)",  "line.isConnected",
        "line.setReceiveThreshold(0)", "tmrOvertime.disable", "tmrSend.setInterval(1)",
        "tmrSend.enable",
    };
    // Seven calls instead of eleven: isConnected stands where buffer sizes, opening, both discards
    // and configuring were. Discarding here could cut off the frame of the run before.
    QCOMPARE(j, kept);
    QVERIFY(rig.fake.line.isOpen());
}

// One row per kind with the length of its request, the length of the reply it waits for and its
// time-out. Direction 1 is to the radio, 0 from it. The whole image swaps its lengths with the
// direction: a write sends 207 bytes and awaits 9, a read sends 9 and awaits 207. Only the write
// gets 1000 ms, every other row 300.
void TestLinkEngine::sendStepPerKind_data() {
    QTest::addColumn<int>("commandKind");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("frameLength");
    QTest::addColumn<int>("replyLength");
    QTest::addColumn<int>("timeoutMs");
    QTest::newRow("TuneSF") << 2 << 1 << 19 << 0 << 300;
    QTest::newRow("TuneGGL") << 3 << 1 << 27 << 0 << 300;
    QTest::newRow("TuneDGL") << 4 << 1 << 27 << 0 << 300;
    QTest::newRow("TuneST") << 5 << 1 << 30 << 0 << 300;
    QTest::newRow("TuneSQ0K") << 12 << 1 << 20 << 0 << 300;
    QTest::newRow("TuneSQ9K") << 14 << 1 << 18 << 0 << 300;
    QTest::newRow("TuneSQ9G") << 15 << 1 << 18 << 0 << 300;
    QTest::newRow("CalibrateCPU") << 16 << 1 << 10 << 9 << 300;
    QTest::newRow("WholeImage write") << 17 << 1 << 207 << 9 << 1000;
    QTest::newRow("WholeImage read") << 17 << 0 << 9 << 207 << 300;
    // A run without a frame still goes through the send step: nothing is written, yet it is marked
    // sent, waits with threshold 0 and has its time-out armed, so it ends the way a live-tuning
    // run does.
    QTest::newRow("kind without a frame") << 7 << 1 << 0 << 0 << 300;
    QTest::newRow("live kind from the radio") << 3 << 0 << 0 << 0 << 300;
}

// Follows a single tick from the pending request to the armed time-out. The expected bytes come
// from BuildRequestFrame with the same arguments, so this test checks that the engine sends what
// the builder returns; the row fixes just the length.
void TestLinkEngine::sendStepPerKind() {
    QFETCH(int, commandKind);
    QFETCH(int, direction);
    QFETCH(int, frameLength);
    QFETCH(int, replyLength);
    QFETCH(int, timeoutMs);
    Rig rig;
    const auto k = static_cast<corvane::CommandKind>(commandKind);
    const auto d = static_cast<std::uint8_t>(direction);
    rig.engine.startRun(k, d);
    auto& j = rig.fake.journal;
    j.clear();

    QVERIFY(rig.tick());
    const ByteArray frame = corvane::BuildRequestFrame(k, d, rig.image, {40, 35});
    QCOMPARE(static_cast<int>(frame.size()), frameLength);
    QCOMPARE(rig.state.RequestFrame, frame);
    if (frameLength > 0) {
        QCOMPARE(rig.framesWritten(), std::size_t{1});
        QCOMPARE(rig.fake.line.written.front(), frame);
    } else {
        QCOMPARE(rig.fake.line.count("write(0)"), 0);
        QVERIFY(rig.fake.line.written.empty());
    }
    // Unsent and received bytes are dropped before the write, the threshold set after it.
    const int write = find(j, "line.write(" + std::to_string(frameLength) + ")");
    // Without a frame there is no write entry, `write` is -1 and no position can come before it,
    // so the order is not asked for in those rows. The threshold check below needs no such
    // exception: any real position is greater than -1.
    QVERIFY(find(j, "line.discardUnsent") < write || frameLength == 0);
    QVERIFY(find(j, "line.discardReceived") < write || frameLength == 0);
    const int threshold = find(j, "line.setReceiveThreshold(" + std::to_string(replyLength) + ")");
    QVERIFY(threshold > write);
    // A discard after the write would throw away an answer that came while the request was going
    // out, which is the case instantAnswerIsNotLost plays through.
    QCOMPARE(find(j, "line.discardReceived", threshold), -1);

    QCOMPARE(int{rig.state.ExpectedReplyLength}, replyLength);
    QCOMPARE(static_cast<int>(rig.fake.line.threshold()), replyLength);
    QCOMPARE(rig.state.LastSentKind, k);
    // The two timers take turns: the send step switches off its own timer and arms the time-out,
    // which from here on decides when the attempt has failed.
    QVERIFY(!rig.fake.tmrSend.isEnabled());
    QVERIFY(rig.fake.tmrOvertime.isEnabled());
    QCOMPARE(rig.fake.tmrOvertime.interval(), timeoutMs);
    QCOMPARE(rig.engine.phase(), LinkPhase::Awaiting);

    // The request is marked sent: a further tick sends nothing.
    rig.fake.tmrSend.setEnabled(true);
    QVERIFY(rig.tick());
    QCOMPARE(rig.framesWritten(), frameLength > 0 ? std::size_t{1} : std::size_t{0});
}

// The runs that end without any box: live tuning, which awaits no reply and so ends by its
// time-out, and calibration, which ends silently whether its answer comes or not.
void TestLinkEngine::shortRunsEndSilently_data() {
    QTest::addColumn<int>("commandKind");
    QTest::addColumn<bool>("answered");
    QTest::newRow("live tuning, by its time-out") << 3 << false;
    QTest::newRow("live tuning SQ9G, by its time-out") << 15 << false;
    QTest::newRow("calibration, by its time-out") << 16 << false;
    QTest::newRow("calibration, by its 9-byte answer") << 16 << true;
}

// Whichever way the run ends, the state must be the same: port closed, time-out off, receiving
// closed, one frame written and the engine Idle. In contrast to the whole image, a time-out here
// leads to neither a re-send nor a question.
void TestLinkEngine::shortRunsEndSilently() {
    QFETCH(int, commandKind);
    QFETCH(bool, answered);
    Rig rig;
    rig.engine.startRun(static_cast<corvane::CommandKind>(commandKind), corvane::kToRadio);
    QVERIFY(rig.tick());

    if (answered) {
        // Not a valid frame: the calibration answer's content is not examined.
        rig.fake.line.arrive(ByteArray(8, 0x00));
        // Calibration awaits 9 bytes, so 8 stay below the threshold. The single byte that follows
        // makes the ninth and brings the one notification for the whole answer.
        QCOMPARE(rig.fake.line.notifications, 0);
        rig.fake.line.arrive({0x55});
        QCOMPARE(rig.fake.line.notifications, 1);
        // The notification does not lead straight to reading: the engine first waits 30 ms for the
        // rest. The fake records that wait and, with its default setting, ends it at once, so the
        // run is over when arrive() returns.
        QCOMPARE(rig.fake.settles, std::vector<int>{30});
        // The run ended in the receive step: the send timer ticks on, sending nothing.
        QVERIFY(rig.fake.tmrSend.isEnabled());
        QVERIFY(rig.tick());
    } else {
        QVERIFY(rig.expire());
        // Here the send timer is off, while after an answer it stays on. Both are harmless,
        // because the request is already marked sent.
        QVERIFY(!rig.fake.tmrSend.isEnabled());
    }

    QVERIFY(!rig.fake.line.isOpen());
    QVERIFY(!rig.fake.tmrOvertime.isEnabled());
    QVERIFY(rig.state.ReceiveClosed);
    QCOMPARE(rig.framesWritten(), std::size_t{1});
    QVERIFY(rig.boxes().empty());
    QCOMPARE(rig.image, patternedImage());
    QCOMPARE(rig.fake.host.readCompletions, 0);
    QCOMPARE(rig.engine.phase(), LinkPhase::Idle);
}

void TestLinkEngine::wholeImageAsksAfterEightAttempts_data() {
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("languageId");
    QTest::addColumn<QString>("question");
    const QString en = QStringLiteral("Check Connection. Retry or Cancel?");
    const QString zh = QStringLiteral("检测连接。重试或取消？");
    QTest::newRow("read") << 0 << 300 << 0 << en;
    QTest::newRow("write") << 1 << 1000 << 0 << en;
    QTest::newRow("read, Chinese") << 0 << 300 << 1 << zh;
}

// A whole-image request is sent eight times, once plus seven re-sends, before the user is asked.
// RetryCount shows 1 after the first time-out and 7 after the seventh; the eighth opens the
// question instead of preparing another attempt.
void TestLinkEngine::wholeImageAsksAfterEightAttempts() {
    QFETCH(int, direction);
    QFETCH(int, timeoutMs);
    QFETCH(int, languageId);
    QFETCH(QString, question);
    Rig rig;
    rig.settings.languageId = static_cast<std::uint8_t>(languageId);
    rig.engine.startRun(kind::WholeImage, static_cast<std::uint8_t>(direction));

    for (int attempt = 1; attempt <= 8; ++attempt) {
        QVERIFY(rig.tick());
        QCOMPARE(rig.framesWritten(), std::size_t(attempt));
        QCOMPARE(rig.fake.tmrOvertime.interval(), timeoutMs);
        QVERIFY(rig.boxes().empty());
        QVERIFY(rig.expire());
        // The eighth expiry is left out: the question opens and is answered inside that expire(),
        // so on return the run has been cancelled and is no longer Pending.
        if (attempt < 8) {
            QCOMPARE(int{rig.state.RetryCount}, attempt);
            QCOMPARE(rig.state.LastSentKind, corvane::kNotYetSent);
            QCOMPARE(rig.engine.phase(), LinkPhase::Pending);
        }
    }
    // Every attempt sent the same request.
    for (const auto& f : rig.fake.line.written) QCOMPARE(f, rig.fake.line.written.front());

    // The eighth time-out asked; the empty answer queue gives Cancel.
    QCOMPARE(rig.boxes().size(), std::size_t{1});
    QCOMPARE(rig.boxes()[0].kind, Box::Kind::Question);
    QCOMPARE(q(rig.boxes()[0].text), question);
    // The question carries no title, unlike the completion messages and the warnings, which are
    // titled Corvane.
    QVERIFY(rig.boxes()[0].title.empty());

    QVERIFY(!rig.fake.line.isOpen());
    QVERIFY(!rig.fake.tmrSend.isEnabled());
    QVERIFY(!rig.fake.tmrOvertime.isEnabled());
    QCOMPARE(rig.engine.phase(), LinkPhase::Idle);
    // Called directly, since both timers are off: after Cancel, steps that were already on their
    // way must neither send a ninth frame nor ask again.
    rig.engine.onSendTick();
    rig.engine.onOvertime();
    QCOMPARE(rig.framesWritten(), std::size_t{8});
    QCOMPARE(rig.boxes().size(), std::size_t{1});
    QCOMPARE(rig.image, patternedImage());
    QCOMPARE(rig.fake.host.readCompletions, 0);
}

// Retry starts a full new series, not one more attempt. Two questions are answered with Retry, and
// the radio replies to the first attempt of the third series, so the run ends with a completion
// message as its third box.
void TestLinkEngine::retryGrantsEightMoreAttempts() {
    Rig rig;
    rig.fake.user.retryAnswers = {true, true};
    LinkPhase phaseWhileAsking = LinkPhase::Idle;
    bool timersOffWhileAsking = false;
    // The values are kept in locals and compared after the box has closed, because a QCOMPARE that
    // fails inside the lambda would leave just the lambda. Later boxes overwrite them, so they
    // have to be checked before the next question opens.
    rig.fake.user.whileOpen = [&](const Box&) {
        phaseWhileAsking = rig.engine.phase();
        timersOffWhileAsking = !rig.fake.tmrSend.isEnabled() && !rig.fake.tmrOvertime.isEnabled();
    };
    rig.engine.startRun(kind::WholeImage, corvane::kFromRadio);

    rig.unansweredAttempts(8);
    QCOMPARE(rig.boxes().size(), std::size_t{1});
    QCOMPARE(phaseWhileAsking, LinkPhase::Asking);
    QVERIFY(timersOffWhileAsking);
    // Retry: a new series of attempts.
    QCOMPARE(rig.state.RetryCount, std::uint8_t{0});
    QVERIFY(!rig.state.ReceiveClosed);
    QVERIFY(rig.fake.line.isOpen());
    QCOMPARE(rig.engine.phase(), LinkPhase::Pending);

    // Seven unanswered attempts must not bring the question yet, the eighth must. That gives 2 * 8
    // = 16 frames by the second question.
    rig.unansweredAttempts(7);
    QCOMPARE(rig.boxes().size(), std::size_t{1});
    rig.unansweredAttempts(1);
    QCOMPARE(rig.framesWritten(), std::size_t{16});
    QCOMPARE(rig.boxes().size(), std::size_t{2});

    // After the second Retry the radio answers.
    QVERIFY(rig.tick());
    rig.fake.line.arrive(markedReply(207));
    QCOMPARE(rig.boxes().size(), std::size_t{3});
    QCOMPARE(q(rig.boxes()[2].text), QStringLiteral("Reading completed!"));
    QCOMPARE(rig.fake.host.readCompletions, 1);
    QVERIFY(!rig.fake.line.isOpen());
}

// Losing the port does not end the run: the attempts are counted as before, and the port is opened
// again by the time the question stands, so that Retry has a working line.
void TestLinkEngine::portLostDuringARunIsReopenedForTheQuestion() {
    Rig rig;
    rig.fake.user.retryAnswers = {true};
    bool openWhileAsking = false;
    rig.fake.user.whileOpen = [&](const Box&) { openWhileAsking = rig.fake.line.isOpen(); };
    rig.engine.startRun(kind::WholeImage, corvane::kToRadio);
    QVERIFY(rig.tick());
    // The device goes away: the platform closes the port; writes now fail unreported.
    rig.fake.line.close();
    QVERIFY(rig.expire());
    rig.unansweredAttempts(7);
    // One frame went out before the port closed. The seven later attempts call write on a closed
    // port, so the fake counts 8 calls to write but just 1 frame written.
    QCOMPARE(rig.framesWritten(), std::size_t{1});
    QCOMPARE(rig.fake.line.count("write(207)"), 8);
    QCOMPARE(rig.boxes().size(), std::size_t{1});
    QVERIFY(openWhileAsking);

    // Reopened with the line settings; Retry sends again.
    const auto& calls = rig.fake.line.calls;
    const auto open = std::find(calls.rbegin(), calls.rend(), "open");
    // Searching from the back finds the last opening, not the one at the start of the run. The
    // next check looks from the back up to that opening for a configure, so it proves that the
    // line settings were applied again after the port was reopened.
    QVERIFY(open != calls.rend());
    QVERIFY(std::find(calls.rbegin(), open, "configure") != open);
    QVERIFY(rig.tick());
    QCOMPARE(rig.framesWritten(), std::size_t{2});
    rig.fake.line.arrive(markedReply(9));
    QCOMPARE(q(rig.boxes().back().text), QStringLiteral("Writing completed!"));
}

// Runs that follow each other closely share one open port, whatever their kind or direction. The
// port is closed when a run comes to its end, not when another run replaces it.
void TestLinkEngine::backToBackRunsKeepThePort() {
    Rig rig;
    const auto& line = rig.fake.line;
    std::vector<ByteArray> expected;
    for (int i = 0; i < 3; ++i) {
        // The image changes before each run, and the expected frame is built from that same state.
        // The final comparison of the whole list therefore checks content, order and number of
        // frames in one go.
        rig.image.setWordLE(77, static_cast<std::uint16_t>(1000 + i));
        rig.engine.startRun(kind::TuneGGL, corvane::kToRadio);
        QVERIFY(rig.tick());
        expected.push_back(corvane::BuildRequestFrame(kind::TuneGGL, corvane::kToRadio, rig.image, {40, 35}));
    }
    // A read right after the changes takes the port over as well.
    rig.engine.startRun(kind::WholeImage, corvane::kFromRadio);
    QVERIFY(rig.tick());
    expected.push_back(corvane::BuildRequestFrame(kind::WholeImage, corvane::kFromRadio, rig.image, {40, 35}));
    QCOMPARE(line.written, expected);
    QCOMPARE(line.count("open"), 1);
    QCOMPARE(line.count("configure"), 1);
    QCOMPARE(line.count("close"), 0);
    // Only the first run discards unsent output: a later frame must not cut
    // short the one before it, which may still be leaving the port.
    QCOMPARE(line.count("discardUnsent"), 2);

    // The end of the whole-image run closes the port.
    rig.fake.line.arrive(markedReply(207));
    QCOMPARE(rig.fake.host.readCompletions, 1);
    QVERIFY(!line.isOpen());
    QCOMPARE(line.count("close"), 1);

    // So does the time-out after a live-tuning frame; the next run opens it again.
    rig.engine.startRun(kind::TuneGGL, corvane::kToRadio);
    QVERIFY(rig.tick());
    QVERIFY(rig.expire());
    QVERIFY(!line.isOpen());
    // The two closes are the end of the read and the time-out of the live run. The opening after
    // each of them, together with the first, makes the three counted below.
    QCOMPARE(line.count("close"), 2);
    rig.engine.startRun(kind::TuneGGL, corvane::kToRadio);
    QCOMPARE(line.count("open"), 3);
    QCOMPARE(rig.boxes().size(), std::size_t{1});  // the read's completion, no warning
}

// `before` lists the steps that lead up to the live run. Its frame leaves at once if the kind
// awaits no answer, no earlier frame is still waiting for its tick and no read is under way;
// otherwise it waits for the next tick.
void TestLinkEngine::liveRunIsWrittenWithinItsStart_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("commandKind");
    QTest::addColumn<bool>("atOnce");  // the frame leaves within startLiveRun
    QTest::newRow("no run yet") << "" << 3 << true;
    QTest::newRow("live frame sent, its tick gone by") << "live,tick" << 3 << true;
    QTest::newRow("port closed by the time-out") << "live,tick,expire" << 3 << true;
    QTest::newRow("live frame sent, its tick to come") << "live" << 3 << false;
    QTest::newRow("read awaiting its reply") << "read,tick" << 3 << false;
    QTest::newRow("read not yet sent") << "read" << 3 << false;
    QTest::newRow("calibration awaits an answer") << "" << 16 << false;
}

// startLiveRun serves a stream of quick changes: the first is written immediately, those that
// follow before the tick are gathered, and the tick sends one frame with the newest values. The
// radio thus gets the latest state without one frame per change.
void TestLinkEngine::liveRunIsWrittenWithinItsStart() {
    QFETCH(QString, before);
    QFETCH(int, commandKind);
    QFETCH(bool, atOnce);
    Rig rig;
    const auto& line = rig.fake.line;
    // Replays the steps of the row one after another. An empty list gives no step at all, so that
    // row starts on a port that has not been opened yet.
    for (const QString& step : before.split(',', Qt::SkipEmptyParts)) {
        if (step == "live") rig.engine.startLiveRun(kind::TuneDGL);
        if (step == "read") rig.engine.startRun(kind::WholeImage, corvane::kFromRadio);
        if (step == "tick") QVERIFY(rig.tick());
        if (step == "expire") QVERIFY(rig.expire());
    }
    // The steps before may already have written frames, so all the counts below are relative to
    // this one.
    const std::size_t written = rig.framesWritten();
    const auto k = static_cast<corvane::CommandKind>(commandKind);
    // The lambda reads the image anew at each call, so the expected frame follows the value set
    // last and not the one present when the run was started.
    auto frame = [&] { return corvane::BuildRequestFrame(k, corvane::kToRadio, rig.image, {40, 35}); };

    rig.image.setWordLE(77, 1000);
    rig.engine.startLiveRun(k);
    QCOMPARE(rig.framesWritten(), written + (atOnce ? 1 : 0));
    if (atOnce) {
        QCOMPARE(line.written.back(), frame());
        QCOMPARE(rig.engine.phase(), LinkPhase::Awaiting);
    }
    // Changes until the next tick write nothing; the tick sends one frame
    // with the last of them, behind the frame before, which it leaves whole.
    const int discards = line.count("discardUnsent");
    // Three more changes, 1001 to 1003, before the tick. Where the first frame left at once, 1000
    // went out alone and the tick adds 1003, two frames in all; in the other rows the tick sends
    // 1003 as the only one. 1001 and 1002 are not sent.
    for (int v = 1001; v <= 1003; ++v) {
        rig.image.setWordLE(77, static_cast<std::uint16_t>(v));
        rig.engine.startLiveRun(k);
    }
    QCOMPARE(rig.framesWritten(), written + (atOnce ? 1 : 0));
    QVERIFY(rig.tick());
    QCOMPARE(rig.framesWritten(), written + (atOnce ? 2 : 1));
    QCOMPARE(line.written.back(), frame());
    QCOMPARE(line.count("discardUnsent"), discards);
    QVERIFY(!rig.fake.tmrSend.isEnabled());
    // The time-out in the "expire" row closed the port, so the live run had to open it a second
    // time. In the other rows the first opening serves all runs.
    QCOMPARE(line.count("open"), before.contains("expire") ? 2 : 1);

    // With the tick gone by, the next change leaves at once again; a tick
    // with nothing gathered sends nothing and puts the send timer to rest.
    if (k == kind::CalibrateCPU) return;
    // Calibration has left the test by now because it awaits an answer and does not leave at once.
    // For the rest this change makes the third frame where the first had gone at once, and the
    // second elsewhere.
    rig.engine.startLiveRun(k);
    QCOMPARE(rig.framesWritten(), written + (atOnce ? 3 : 2));
    QVERIFY(rig.tick());
    QCOMPARE(rig.framesWritten(), written + (atOnce ? 3 : 2));
    QVERIFY(!rig.fake.tmrSend.isEnabled());
    QVERIFY(rig.expire());
    QVERIFY(!line.isOpen());
}

// The ways in which a port left open by one run can be unusable for the next. Three of them end
// with the frame sent on a newly opened port; the device that stays away ends with a warning.
void TestLinkEngine::portOpenedAnewBetweenRuns_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("warning");  // empty: the next frame goes out
    QTest::newRow("port number changed") << "port" << "";
    QTest::newRow("device gone and plugged in again") << "replug" << "";
    QTest::newRow("device gone for good") << "unplug" << "COM4 (/dev/ttyUSB0): No such file or directory";
    QTest::newRow("port closed by the platform") << "closed" << "";
}

// A kept port is used only while it is still the right one and still connected. Otherwise the next
// start closes it if needed and goes through the full opening again, without telling the user
// unless that opening fails.
void TestLinkEngine::portOpenedAnewBetweenRuns() {
    QFETCH(QString, change);
    QFETCH(QString, warning);
    Rig rig;
    auto& line = rig.fake.line;
    rig.engine.startRun(kind::TuneGGL, corvane::kToRadio);
    QVERIFY(rig.tick());
    QVERIFY(line.isOpen());

    if (change == "port") rig.settings.gbPort = 5;
    if (change == "replug" || change == "unplug") line.unplug(warning.toStdString());
    if (change == "replug") line.plugIn();
    if (change == "closed") line.close();  // as the platform does on a resource error
    // Counted after the change, because the "closed" row has closed the line itself. There the
    // engine finds nothing to close, so the number stays; in the other rows it must close the old
    // port once before opening.
    const int closes = line.count("close");
    rig.fake.journal.clear();
    rig.engine.startRun(kind::TuneDGL, corvane::kToRadio);

    QCOMPARE(line.count("open"), 2);
    QCOMPARE(line.count("close"), change == "closed" ? closes : closes + 1);
    QCOMPARE(line.portNumber, std::uint8_t(change == "port" ? 5 : 4));
    // The failed attempt is counted as an opening too, so the two openings hold here as well. The
    // run is given up at once: one warning with the port's own error text, the send timer off and
    // no second frame.
    if (!warning.isEmpty()) {
        QCOMPARE(rig.boxes().size(), std::size_t{1});
        QCOMPARE(q(rig.boxes()[0].text), warning);
        QCOMPARE(rig.engine.phase(), LinkPhase::Idle);
        QVERIFY(!rig.tick());
        QCOMPARE(rig.framesWritten(), std::size_t{1});
        return;
    }
    // Opened and set up as for a first run, then the frame goes out.
    QVERIFY(find(rig.fake.journal, "line.open") < find(rig.fake.journal, "line.configure"));
    QVERIFY(rig.tick());
    QCOMPARE(rig.framesWritten(), std::size_t{2});
    QCOMPARE(line.written.back(), corvane::BuildRequestFrame(kind::TuneDGL, corvane::kToRadio, rig.image, {40, 35}));
    QVERIFY(rig.boxes().empty());
}

// Each row breaks one condition for a reply: the first byte, the last byte or the length. Rows
// below the threshold, 207 bytes for a read and 9 for a write, bring no notification by
// themselves, so deliverForced has to add a stray one.
void TestLinkEngine::refusedReplyIsResentAtOnce_data() {
    QTest::addColumn<int>("direction");
    QTest::addColumn<ByteArray>("reply");
    QTest::addColumn<bool>("notifies");  // reaches the receive threshold by itself
    ByteArray first67 = markedReply(207);
    first67.front() = 0x67;
    ByteArray noEnd = markedReply(207);
    noEnd.back() = 0x11;
    ByteArray write67 = markedReply(9);
    write67.front() = 0x67;
    QTest::newRow("read, first byte 0x67") << 0 << first67 << true;
    QTest::newRow("read, last byte not 0x10") << 0 << noEnd << true;
    QTest::newRow("read, all zero") << 0 << ByteArray(207, 0) << true;
    QTest::newRow("read, markers but 206 bytes") << 0 << markedReply(206) << false;
    QTest::newRow("read, nothing waiting") << 0 << ByteArray{} << false;
    QTest::newRow("write, first byte 0x67") << 1 << write67 << true;
    QTest::newRow("write, markers but 2 bytes") << 1 << ByteArray{0x68, 0x10} << false;
}

// A refused reply leads to the same path as silence, just sooner: it uses up an attempt, and after
// the eighth the user is asked. Nothing of the refused bytes may reach the image.
void TestLinkEngine::refusedReplyIsResentAtOnce() {
    QFETCH(int, direction);
    QFETCH(ByteArray, reply);
    QFETCH(bool, notifies);
    Rig rig;
    rig.engine.startRun(kind::WholeImage, static_cast<std::uint8_t>(direction));

    for (int attempt = 1; attempt <= 8; ++attempt) {
        QVERIFY(rig.tick());
        const int before = rig.fake.line.notifications;
        rig.deliverForced(reply);
        QCOMPARE(rig.fake.line.notifications - before, notifies ? 1 : 0);

        QVERIFY(rig.state.ReceiveClosed);
        QVERIFY(!rig.fake.tmrSend.isEnabled());
        QVERIFY(rig.fake.tmrOvertime.isEnabled());
        // The re-send is not made in the receive step. The engine shortens the time-out to 1 ms
        // and leaves the rest to that timer, so counting, re-sending and asking stay in one place.
        QCOMPARE(rig.fake.tmrOvertime.interval(), 1);
        QCOMPARE(rig.engine.phase(), LinkPhase::TimedOut);
        QVERIFY(rig.boxes().empty());

        QVERIFY(rig.expire());
        // On the eighth attempt the expiry has asked and been cancelled, so the state is no longer
        // that of a pending re-send.
        if (attempt < 8) {
            QCOMPARE(int{rig.state.RetryCount}, attempt);
            QVERIFY(!rig.state.ReceiveClosed);
        }
    }
    // Refusals count against the seven re-sends like time-outs.
    QCOMPARE(rig.framesWritten(), std::size_t{8});
    // Each of the eight replies got its wait for further bytes before it was judged, even those
    // that were plainly too short.
    QCOMPARE(rig.fake.settles.size(), std::size_t{8});
    QCOMPARE(rig.boxes().size(), std::size_t{1});
    QCOMPARE(rig.boxes()[0].kind, Box::Kind::Question);
    QCOMPARE(rig.image, patternedImage());
    QCOMPARE(rig.fake.host.readCompletions, 0);
}

void TestLinkEngine::readReplyFillsTheBlockOnly_data() {
    QTest::addColumn<ByteArray>("reply");
    QTest::addColumn<bool>("resendPending");
    ByteArray badChecksum = markedReply(207);
    // Bytes 4 and 5 were 0x4D and 0x54 before this. Both lie in front of offset 8, where the block
    // begins, so the change must neither refuse the reply nor show in the image.
    badChecksum[4] = 0x00;
    badChecksum[5] = 0x00;
    QTest::newRow("wrong checksum") << badChecksum << false;
    QTest::newRow("longer than awaited") << markedReply(260, 0x05) << false;
    // A late answer to the last attempt, arriving while its re-send is pending.
    QTest::newRow("while a re-send is pending") << markedReply(207, 0x77) << true;
}

// An accepted reply replaces 198 image bytes and nothing else, whatever its checksum, and also
// when it comes after its attempt has timed out. The test then follows the end of the run: wait,
// read, refresh, message.
void TestLinkEngine::readReplyFillsTheBlockOnly() {
    QFETCH(ByteArray, reply);
    QFETCH(bool, resendPending);
    Rig rig;
    LinkPhase phaseInBox = LinkPhase::Idle;
    bool timersOffInBox = false;
    rig.fake.user.whileOpen = [&](const Box&) {
        phaseInBox = rig.engine.phase();
        timersOffInBox = !rig.fake.tmrSend.isEnabled() && !rig.fake.tmrOvertime.isEnabled();
    };
    rig.engine.startRun(kind::WholeImage, corvane::kFromRadio);
    QVERIFY(rig.tick());
    if (resendPending) {
        QVERIFY(rig.expire());
        // The time-out has already prepared the second request. The late reply must still be
        // accepted, and it must cancel the re-send.
        QCOMPARE(rig.engine.phase(), LinkPhase::Pending);
    }
    auto& j = rig.fake.journal;
    j.clear();
    rig.fake.line.arrive(reply);

    // Reply offsets 8..205 went to image offsets 9..206; the rest is untouched.
    const TuningImage before = patternedImage();
    for (std::size_t i = 0; i < TuningImage::kSize; ++i) {
        // The image offset is one greater than the reply offset: image 9 takes reply 8, and image
        // 206 takes reply 205. With the default seed reply 8 is 0x69, which replaces the pattern's
        // 0xC9. In a reply of 207 bytes the end marker at 206 is not copied.
        const std::uint8_t want = (i >= 9 && i <= 206) ? reply[i - 1] : before.byte(i);
        // A plain QVERIFY would not say which of the bytes differs, so the offset goes into the
        // message.
        QVERIFY2(rig.image.byte(i) == want, qPrintable(QString("offset %1").arg(i)));
    }
    QCOMPARE(rig.fake.host.readCompletions, 1);

    // Wait, then read; the window refreshes before the message.
    const int sleep = find(j, "tmrOvertime.setInterval(30)");
    QVERIFY(sleep >= 0);
    QVERIFY(find(j, "line.readAll") > sleep);
    const int refreshed = find(j, "host.readCompleted");
    QVERIFY(refreshed > sleep);
    QVERIFY(find(j, "user.information(Corvane,Reading completed!)") > refreshed);
    QCOMPARE(rig.boxes().size(), std::size_t{1});
    QCOMPARE(phaseInBox, LinkPhase::Completing);
    QVERIFY(timersOffInBox);

    QVERIFY(!rig.fake.line.isOpen());
    QVERIFY(rig.state.ReceiveClosed);
    QVERIFY(!rig.fake.tmrOvertime.isEnabled());
    QCOMPARE(rig.engine.phase(), LinkPhase::Idle);
    // The send timer ticks on without sending, even if a re-send was pending.
    QVERIFY(rig.tick());
    // The read request is 9 bytes long, so write(9) counts the requests sent. It stays 1 in the
    // row with a pending re-send too.
    QCOMPARE(rig.fake.line.count("write(9)"), 1);
    QVERIFY(!rig.fake.tmrOvertime.isEnabled());
    QCOMPARE(rig.boxes().size(), std::size_t{1});
}

void TestLinkEngine::completionMessages_data() {
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("languageId");
    QTest::addColumn<QString>("message");
    QTest::newRow("read, English") << 0 << 0 << QStringLiteral("Reading completed!");
    QTest::newRow("read, Chinese") << 0 << 1 << QStringLiteral("成功读完！");
    QTest::newRow("write, English") << 1 << 0 << QStringLiteral("Writing completed!");
    QTest::newRow("write, Chinese") << 1 << 1 << QStringLiteral("成功写完！");
}

// The text follows the direction of the run and the language in the settings, while the title
// stays the same. The reply has to match the direction, 207 bytes for a read and 9 for a write, or
// the run would not complete.
void TestLinkEngine::completionMessages() {
    QFETCH(int, direction);
    QFETCH(int, languageId);
    QFETCH(QString, message);
    Rig rig;
    rig.settings.languageId = static_cast<std::uint8_t>(languageId);
    rig.engine.startRun(kind::WholeImage, static_cast<std::uint8_t>(direction));
    QVERIFY(rig.tick());
    rig.fake.line.arrive(markedReply(direction == 0 ? 207 : 9));

    QCOMPARE(rig.boxes().size(), std::size_t{1});
    QCOMPARE(rig.boxes()[0].kind, Box::Kind::Information);
    QCOMPARE(q(rig.boxes()[0].title), QStringLiteral("Corvane"));
    QCOMPARE(q(rig.boxes()[0].text), message);
    QVERIFY(!rig.fake.line.isOpen());
    if (direction == 1) {
        // A write changes nothing in the image.
        QCOMPARE(rig.image, patternedImage());
        QCOMPARE(rig.fake.host.readCompletions, 0);
    }
}

// One byte too few is the same as silence to the engine: no notification comes, and the normal
// time-out of the attempt runs its course.
void TestLinkEngine::shortReadReplyGivesNoNotification() {
    Rig rig;
    rig.engine.startRun(kind::WholeImage, corvane::kFromRadio);
    QVERIFY(rig.tick());
    rig.fake.line.arrive(markedReply(206));
    QCOMPARE(rig.fake.line.notifications, 0);
    QVERIFY(!rig.fake.line.wouldNotify());
    QCOMPARE(rig.engine.phase(), LinkPhase::Awaiting);

    // The time-out re-sends; the partial reply is dropped before the next attempt.
    QVERIFY(rig.expire());
    QCOMPARE(rig.state.RetryCount, std::uint8_t{1});
    // Were the 206 bytes left waiting, the first byte of the next reply would make 207 and reach
    // the threshold with a mixture of both.
    QVERIFY(rig.fake.line.waiting().empty());
    QVERIFY(rig.tick());
    QCOMPARE(rig.framesWritten(), std::size_t{2});
    QCOMPARE(rig.image, patternedImage());
    QVERIFY(rig.boxes().empty());
}

void TestLinkEngine::instantAnswerIsNotLost_data() {
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("replyLength");
    QTest::addColumn<QString>("message");
    QTest::newRow("read") << int(corvane::kFromRadio) << 207 << "Reading completed!";
    QTest::newRow("write") << int(corvane::kToRadio) << 9 << "Writing completed!";
}

// A radio that answers while the request is still being written (a virtual
// radio on a pseudo-terminal does): the answer is kept and completes the run
// at the first attempt.
void TestLinkEngine::instantAnswerIsNotLost() {
    QFETCH(int, direction);
    QFETCH(int, replyLength);
    QFETCH(QString, message);
    Rig rig;
    // The reply arrives inside the write call, before the send step has set the threshold to the
    // reply length. It survives because the engine discards received bytes before writing and not
    // afterwards.
    rig.fake.line.onWrite = [&] { rig.fake.line.arrive(markedReply(static_cast<std::size_t>(replyLength))); };
    rig.engine.startRun(kind::WholeImage, static_cast<std::uint8_t>(direction));
    QVERIFY(rig.tick());
    // The notification is held back until the tick has returned, as an event loop would do, and
    // handed over here. The result true proves that there was one; without it the answer would lie
    // unread until the time-out.
    QVERIFY(rig.fake.line.deliverQueuedNotification());
    QCOMPARE(rig.framesWritten(), std::size_t{1});
    QCOMPARE(rig.boxes().size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(rig.boxes().front().text), message);
    QCOMPARE(rig.engine.phase(), LinkPhase::Idle);
}

void TestLinkEngine::lateNotificationChangesNothing_data() {
    QTest::addColumn<QString>("runEnd");
    QTest::newRow("after a refused reply") << "refused";
    QTest::newRow("after the completion") << "completed";
    QTest::newRow("after Cancel") << "cancelled";
    QTest::newRow("after a live-tuning time-out") << "live";
}

// Once receiving is closed, bytes and notifications must leave everything as it is. The four rows
// bring the engine there in different ways, after which the test takes a full record and compares
// it again at the end.
void TestLinkEngine::lateNotificationChangesNothing() {
    QFETCH(QString, runEnd);
    Rig rig;
    if (runEnd == "live") {
        rig.engine.startRun(kind::TuneST, corvane::kToRadio);
        rig.tick();
        rig.expire();
    } else {
        rig.engine.startRun(kind::WholeImage, corvane::kFromRadio);
        if (runEnd == "refused") {
            rig.tick();
            // 207 bytes are enough for a notification, but the first is not 0x68, so the reply is
            // refused and its 1 ms time-out is still armed when the late notifications come.
            rig.fake.line.arrive(ByteArray(207, 0x67));
        } else if (runEnd == "completed") {
            rig.tick();
            rig.fake.line.arrive(markedReply(207));
        } else {
            rig.unansweredAttempts(8);
        }
    }
    QVERIFY(rig.state.ReceiveClosed);
    // The image, the port calls, the boxes and both timers are noted here. The call list matters
    // most: a single readAll would show up in it even if its bytes were then ignored.
    const TuningImage image = rig.image;
    const auto calls = rig.fake.line.calls;
    const auto boxes = rig.boxes().size();
    const bool sendOn = rig.fake.tmrSend.isEnabled();
    const bool overtimeOn = rig.fake.tmrOvertime.isEnabled();
    const int overtimeMs = rig.fake.tmrOvertime.interval();

    // A reply on the line, and notifications that arrive anyway.
    rig.fake.line.arrive(markedReply(207, 0x99));
    rig.engine.onComm(CommEvent::Receive);
    rig.engine.onComm(CommEvent::Other);

    QCOMPARE(rig.image, image);
    QCOMPARE(rig.fake.line.calls, calls);
    QCOMPARE(rig.boxes().size(), boxes);
    QCOMPARE(rig.fake.tmrSend.isEnabled(), sendOn);
    QCOMPARE(rig.fake.tmrOvertime.isEnabled(), overtimeOn);
    QCOMPARE(rig.fake.tmrOvertime.interval(), overtimeMs);
}

void TestLinkEngine::replacedRunReportsNothing_data() {
    QTest::addColumn<int>("firstDirection");
    QTest::addColumn<int>("secondKind");
    QTest::addColumn<int>("secondDirection");
    QTest::addColumn<QString>("message");  // empty: no box at all
    QTest::newRow("read replaced by a write") << 0 << 17 << 1 << "Writing completed!";
    QTest::newRow("write replaced by a read") << 1 << 17 << 0 << "Reading completed!";
    QTest::newRow("read replaced by live tuning") << 0 << 3 << 1 << "";
}

// Starting a run while another awaits its reply drops the earlier one without a word. Any box,
// completion or frame from here on has to belong to the second run.
void TestLinkEngine::replacedRunReportsNothing() {
    QFETCH(int, firstDirection);
    QFETCH(int, secondKind);
    QFETCH(int, secondDirection);
    QFETCH(QString, message);
    Rig rig;
    rig.engine.startRun(kind::WholeImage, static_cast<std::uint8_t>(firstDirection));
    QVERIFY(rig.tick());
    QVERIFY(rig.fake.tmrOvertime.isEnabled());

    const auto k = static_cast<corvane::CommandKind>(secondKind);
    const auto d = static_cast<std::uint8_t>(secondDirection);
    rig.fake.journal.clear();
    rig.engine.startRun(k, d);
    // The new run takes over the open port.
    QCOMPARE(find(rig.fake.journal, "line.close"), -1);
    QCOMPARE(find(rig.fake.journal, "line.open"), -1);
    // The first run's time-out is disarmed and never fires.
    QVERIFY(!rig.expire());

    QVERIFY(rig.tick());
    QCOMPARE(rig.framesWritten(), std::size_t{2});
    QCOMPARE(rig.fake.line.written[1], corvane::BuildRequestFrame(k, d, rig.image, {40, 35}));

    if (message.isEmpty()) {
        QVERIFY(rig.expire());
    } else {
        // The reply fits the second run's direction. Where the first was a read and the second a
        // write, 9 bytes complete the run although the read would have needed 207.
        rig.fake.line.arrive(markedReply(d == corvane::kFromRadio ? 207 : 9));
    }
    QCOMPARE(rig.boxes().size(), message.isEmpty() ? std::size_t{0} : std::size_t{1});
    if (!message.isEmpty()) QCOMPARE(q(rig.boxes()[0].text), message);
    QCOMPARE(rig.fake.host.readCompletions, secondKind == 17 && secondDirection == 0 ? 1 : 0);
    QVERIFY(!rig.fake.line.isOpen());
    QCOMPARE(rig.engine.phase(), LinkPhase::Idle);
}

// An event other than received bytes does nothing but switch the send timer on. That is harmless
// while a reply is awaited, because the request is marked sent and the extra tick finds nothing to
// send; the time-out keeps running with its 300 ms.
void TestLinkEngine::nonReceiveNotificationOnlyEnablesTheSendTimer() {
    Rig rig;
    rig.engine.startRun(kind::WholeImage, corvane::kFromRadio);
    QVERIFY(rig.tick());
    const auto calls = rig.fake.line.calls;

    rig.fake.line.lineEvent();
    QVERIFY(rig.fake.tmrSend.isEnabled());
    QVERIFY(rig.fake.tmrOvertime.isEnabled());
    QCOMPARE(rig.fake.tmrOvertime.interval(), 300);
    QVERIFY(rig.fake.settles.empty());
    QCOMPARE(rig.fake.line.calls, calls);
    QCOMPARE(rig.engine.phase(), LinkPhase::Awaiting);

    QVERIFY(rig.tick());
    QCOMPARE(rig.framesWritten(), std::size_t{1});

    // The run goes on: its reply is still taken.
    rig.fake.line.arrive(markedReply(207));
    QCOMPARE(rig.fake.host.readCompletions, 1);
}

// Both steps at which the port can fail, each combined with an earlier run that is still pending
// or already sent. In the second case a time-out is armed and has to be switched off.
void TestLinkEngine::transferFailureSendsNothing_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("earlierSent");  // the earlier run's time-out is armed
    for (const char* failure : {"open", "configure"}) {
        QTest::addRow("%s fails, earlier run pending", failure) << failure << false;
        QTest::addRow("%s fails, earlier run awaiting", failure) << failure << true;
    }
}

// If the port cannot be prepared, the new run is given up and the earlier one does not come back.
// The user sees the port's error once, and the engine is left as after any finished run, ready for
// the next start.
void TestLinkEngine::transferFailureSendsNothing() {
    QFETCH(QString, failure);
    QFETCH(bool, earlierSent);
    Rig rig;
    rig.engine.startRun(kind::WholeImage, corvane::kFromRadio);
    if (earlierSent) QVERIFY(rig.tick());
    const std::size_t framesBefore = rig.framesWritten();

    const std::string error = "COM5 (/dev/ttyS4): " + failure.toStdString() + " failed";
    if (failure == "open") rig.fake.line.refuseOpen(error);
    if (failure == "configure") rig.fake.line.refuseConfigure(error);
    // On another port, so that the open port of the earlier run is not kept.
    rig.settings.gbPort = 5;
    rig.engine.startRun(kind::TuneGGL, corvane::kToRadio);

    QCOMPARE(rig.boxes().size(), std::size_t{1});
    QCOMPARE(rig.boxes()[0].kind, Box::Kind::Warning);
    QCOMPARE(q(rig.boxes()[0].title), QStringLiteral("Corvane"));
    QCOMPARE(q(rig.boxes()[0].text), q(error));

    // In the configure rows the opening itself has succeeded, so the engine must close the port
    // again on its way out.
    QVERIFY(!rig.fake.line.isOpen());
    QVERIFY(!rig.fake.tmrSend.isEnabled());
    QVERIFY(!rig.fake.tmrOvertime.isEnabled());
    QCOMPARE(rig.engine.phase(), LinkPhase::Idle);
    // Equal kinds mean that nothing is waiting to be sent. This is what stops the stray ticks
    // below, even with the send timer switched on by force.
    QCOMPARE(rig.state.LastSentKind, rig.state.CommandKind);
    QVERIFY(rig.state.ReceiveClosed);
    // Even a tick or expiry that was already on its way does nothing.
    rig.engine.onSendTick();
    rig.engine.onOvertime();
    rig.fake.tmrSend.setEnabled(true);
    QVERIFY(rig.tick());
    QCOMPARE(rig.framesWritten(), framesBefore);
    QCOMPARE(rig.boxes().size(), std::size_t{1});

    // Once the fault is gone the next run goes out as usual.
    rig.fake.line.allowAll();
    rig.engine.startRun(kind::TuneGGL, corvane::kToRadio);
    QVERIFY(rig.tick());
    QCOMPARE(rig.framesWritten(), framesBefore + 1);
    // 27 bytes is the TuneGGL frame. The whole-image read that was given up would have sent 9.
    QCOMPARE(rig.fake.line.written.back().size(), std::size_t{27});
}

void TestLinkEngine::nestedStepsInsideABoxDoNothing_data() {
    QTest::addColumn<QString>("box");
    QTest::newRow("completion message") << "completion";
    QTest::newRow("Retry or Cancel question") << "question";
    QTest::newRow("transfer warning") << "warning";
}

// A box runs its own event loop, so timers and port events can reach the engine while it is still
// inside the step that opened the box. All of them must be ignored until the box closes, in each
// of the three places where one can open.
void TestLinkEngine::nestedStepsInsideABoxDoNothing() {
    QFETCH(QString, box);
    Rig rig;
    bool checked = false;
    // A check that fails in here leaves only the lambda, and `checked` then stays false. The test
    // looks at it after the box, which also catches the case that no box opened at all.
    rig.fake.user.whileOpen = [&](const Box&) {
        const TuningImage image = rig.image;
        const auto calls = rig.fake.line.calls;
        const auto phase = rig.engine.phase();
        QVERIFY(!rig.fake.tmrSend.isEnabled());
        QVERIFY(!rig.fake.tmrOvertime.isEnabled());
        // What the nested event loop of the box may deliver, even expiries of
        // timers that something else switched on meanwhile.
        rig.fake.tmrSend.setEnabled(true);
        rig.fake.tmrOvertime.setEnabled(true);
        rig.tick();
        rig.expire();
        rig.fake.tmrSend.setEnabled(false);
        rig.fake.tmrOvertime.setEnabled(false);
        // A complete, well-marked reply, which the engine would take if it listened now. The image
        // and the list of port calls must stay as they were.
        rig.fake.line.arrive(markedReply(207, 0x44));
        rig.engine.onComm(CommEvent::Receive);
        rig.engine.onComm(CommEvent::Other);
        QCOMPARE(rig.image, image);
        QCOMPARE(rig.engine.phase(), phase);
        QCOMPARE(rig.boxes().size(), std::size_t{1});
        QCOMPARE(rig.fake.line.calls, calls);
        checked = true;
    };

    if (box == "warning") {
        // The earlier run on port 4 is open and awaiting its reply. The change to port 5 forces a
        // new opening, which is refused, and so brings up the warning.
        rig.engine.startRun(kind::WholeImage, corvane::kFromRadio);
        rig.tick();
        rig.fake.line.refuseOpen("no such device");
        rig.settings.gbPort = 5;  // another port: opened anew
        rig.engine.startRun(kind::WholeImage, corvane::kFromRadio);
    } else {
        rig.engine.startRun(kind::WholeImage, corvane::kFromRadio);
        if (box == "completion") {
            rig.tick();
            rig.fake.line.arrive(markedReply(207));
        } else {
            rig.unansweredAttempts(8);
        }
    }
    QVERIFY(checked);
    QCOMPARE(rig.boxes().size(), std::size_t{1});
    QCOMPARE(rig.engine.phase(), LinkPhase::Idle);
    QVERIFY(!rig.fake.line.isOpen());
    QCOMPARE(rig.fake.host.readCompletions, box == "completion" ? 1 : 0);
}

// While the question is open the line is paused, so a reply that comes too late can neither
// complete the run behind the user's back nor pile up for the next attempt. After Retry the line
// must be listening again.
void TestLinkEngine::nothingIsReadWhileTheQuestionIsOpen() {
    Rig rig;
    rig.fake.user.retryAnswers = {true};
    bool pausedDuring = false;
    int readsDuring = -1;
    int notificationsDuring = -1;
    rig.fake.user.whileOpen = [&](const Box& b) {
        // The completion message at the end calls this lambda as well. Without this return it
        // would overwrite the values taken during the question.
        if (b.kind != Box::Kind::Question) return;
        // The radio answers the last attempt late, while the question is open:
        // the line is paused, so nothing notifies and nothing is read.
        pausedDuring = rig.fake.line.paused();
        const int reads = rig.fake.line.count("readAll");
        rig.fake.line.arrive(markedReply(207, 0x12));
        rig.fake.line.arrive(ByteArray(500, 0x55));
        rig.fake.line.deliverQueuedNotification();
        readsDuring = rig.fake.line.count("readAll") - reads;
        notificationsDuring = rig.fake.line.notifications;
    };
    rig.engine.startRun(kind::WholeImage, corvane::kFromRadio);
    rig.unansweredAttempts(8);
    QVERIFY(pausedDuring);
    QCOMPARE(readsDuring, 0);
    QCOMPARE(notificationsDuring, 0);
    QVERIFY(!rig.fake.line.paused());
    QCOMPARE(rig.image, patternedImage());
    QCOMPARE(rig.engine.phase(), LinkPhase::Pending);
    // Retry starts clean: what came meanwhile is gone before the request goes out.
    QVERIFY(rig.fake.line.waiting().empty());

    // The re-sent request gets its own notification and completes.
    QVERIFY(rig.tick());
    const ByteArray reply = markedReply(207, 0x56);
    rig.fake.line.arrive(reply);
    // Still the first notification of the whole test: the 707 bytes that came during the question
    // have caused none, and they have not kept the line from reporting the new reply.
    QCOMPARE(rig.fake.line.notifications, 1);
    QCOMPARE(rig.fake.host.readCompletions, 1);
    // This byte tells the replies apart. The accepted one gives 0x56 + 56 = 0x8E, the late one
    // would have given 0x12 + 56 = 0x4A, and the untouched image holds 0xC9.
    QCOMPARE(rig.image.byte(9), reply[8]);
    QCOMPARE(q(rig.boxes().back().text), QStringLiteral("Reading completed!"));

    // And so does a later run.
    rig.engine.startRun(kind::CalibrateCPU, corvane::kToRadio);
    QVERIFY(rig.tick());
    rig.fake.line.arrive(ByteArray(9, 0x68));
    QCOMPARE(rig.fake.line.notifications, 2);
    QVERIFY(!rig.fake.line.isOpen());
    QCOMPARE(rig.engine.phase(), LinkPhase::Idle);
}

void TestLinkEngine::runStartedInsideABoxReplacesTheRun_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("retry");  // the answer to the question, where there is one
    QTest::newRow("refresh after a read") << "refresh" << false;
    QTest::newRow("completion message") << "completion" << false;
    QTest::newRow("question answered Cancel") << "question" << false;
    QTest::newRow("question answered Retry") << "question" << true;
    QTest::newRow("transfer warning") << "warning" << false;
}

// A start from inside a box or a refresh is put off: the engine notes it, finishes the step it is
// in and only then turns to the port. The new run also wins over the answer to the question, so
// Retry does not bring the read back.
void TestLinkEngine::runStartedInsideABoxReplacesTheRun() {
    QFETCH(QString, where);
    QFETCH(bool, retry);
    Rig rig;
    rig.fake.user.retryAnswers = {retry};
    std::size_t callsDuring = 0;
    bool started = false;
    const auto startLiveRun = [&] {
        // Lets the start happen once. The same function serves for every box, and a box that
        // followed would otherwise start a further run.
        if (started) return;
        started = true;
        // In the warning row the port is set to refuse opening. The fault has to be gone before
        // the postponed run opens the port, or that run would fail with a second warning.
        rig.fake.line.allowAll();
        const std::size_t before = rig.fake.line.calls.size();
        rig.engine.startRun(kind::TuneGGL, corvane::kToRadio);
        callsDuring = rig.fake.line.calls.size() - before;
    };
    if (where == "refresh") {
        // This call comes after the image has been filled and before the completion message, so
        // the engine is busy although no box is open. The message of the finished read still
        // appears, which is the one box counted below.
        rig.fake.host.onReadCompleted = startLiveRun;
    } else {
        rig.fake.user.whileOpen = [&](const Box&) { startLiveRun(); };
    }

    rig.engine.startRun(kind::WholeImage, corvane::kFromRadio);
    if (where == "refresh" || where == "completion") {
        QVERIFY(rig.tick());
        rig.fake.line.arrive(markedReply(207));
    } else if (where == "question") {
        rig.unansweredAttempts(8);
    } else {
        rig.fake.line.refuseOpen("busy");
        rig.settings.gbPort = 5;  // another port: opened anew
        rig.engine.startRun(kind::WholeImage, corvane::kFromRadio);
    }
    QVERIFY(started);
    // Nothing reached the port while the engine was busy...
    QCOMPARE(callsDuring, std::size_t{0});
    QCOMPARE(rig.boxes().size(), std::size_t{1});

    // ...and once it returned, the new run had replaced the old one.
    QCOMPARE(rig.state.CommandKind, kind::TuneGGL);
    QCOMPARE(rig.engine.phase(), LinkPhase::Pending);
    QVERIFY(rig.fake.line.isOpen());
    QCOMPARE(rig.fake.line.threshold(), std::size_t{0});
    QVERIFY(!rig.fake.tmrOvertime.isEnabled());
    // The rows differ in how many frames they have sent by now, eight for the question and none
    // for the warning, so the new frame is counted from here.
    const std::size_t frames = rig.framesWritten();
    QVERIFY(rig.tick());
    QCOMPARE(rig.framesWritten(), frames + 1);
    QCOMPARE(rig.fake.line.written.back(),
             corvane::BuildRequestFrame(kind::TuneGGL, corvane::kToRadio, rig.image, {40, 35}));
    QVERIFY(rig.expire());
    QVERIFY(!rig.fake.line.isOpen());
    QCOMPARE(rig.boxes().size(), std::size_t{1});
    QCOMPARE(rig.engine.phase(), LinkPhase::Idle);
}

void TestLinkEngine::answerIsReadWhenItsWaitEnds_data() {
    QTest::addColumn<int>("commandKind");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("replyLength");
    QTest::addColumn<bool>("announced");
    QTest::newRow("whole-image read") << int(kind::WholeImage) << int(corvane::kFromRadio) << 207 << true;
    QTest::newRow("whole-image write") << int(kind::WholeImage) << int(corvane::kToRadio) << 9 << true;
    QTest::newRow("calibration") << int(kind::CalibrateCPU) << int(corvane::kToRadio) << 9 << false;
}

// Shows the wait between the notification and the reading, which the other tests pass over. It is
// the same timer as the time-out, so the expiry that ends the wait must lead to reading and not to
// a re-send.
void TestLinkEngine::answerIsReadWhenItsWaitEnds() {
    QFETCH(int, commandKind);
    QFETCH(int, direction);
    QFETCH(int, replyLength);
    QFETCH(bool, announced);
    Rig rig;
    // The fake no longer ends the wait by itself; the test does so with expire(). Without this the
    // run would be over inside arrive(), and the Settling phase could not be seen.
    rig.fake.settleAtOnce = false;
    rig.engine.startRun(static_cast<corvane::CommandKind>(commandKind), static_cast<std::uint8_t>(direction));
    QVERIFY(rig.tick());
    auto& j = rig.fake.journal;
    j.clear();
    rig.fake.line.arrive(markedReply(static_cast<std::size_t>(replyLength)));

    // The wait is the time-out timer set to 30 ms: nothing is read yet.
    QCOMPARE(rig.engine.phase(), LinkPhase::Settling);
    QVERIFY(rig.fake.tmrOvertime.isEnabled());
    QCOMPARE(rig.fake.tmrOvertime.interval(), 30);
    QCOMPARE(find(j, "line.readAll"), -1);
    // Notifications meanwhile neither read nor restart the wait.
    j.clear();
    rig.engine.onComm(CommEvent::Receive);
    rig.engine.onComm(CommEvent::Receive);
    // An empty journal proves that the timer was not set again. If each notification restarted the
    // wait, a steady trickle of bytes could put off the reading without end.
    QVERIFY(j.empty());
    QVERIFY(rig.boxes().empty());
    QCOMPARE(rig.fake.host.readCompletions + rig.fake.host.writeCompletions, 0);

    QVERIFY(rig.expire());
    QCOMPARE(rig.fake.line.count("readAll"), 1);
    // The sum covers both directions with one check. Calibration reads its answer in the same way
    // but reports it to neither the host nor the user.
    QCOMPARE(rig.fake.host.readCompletions + rig.fake.host.writeCompletions, announced ? 1 : 0);
    QCOMPARE(rig.boxes().size(), announced ? std::size_t{1} : std::size_t{0});
    QCOMPARE(rig.engine.phase(), LinkPhase::Idle);
    QVERIFY(!rig.fake.line.isOpen());
    QVERIFY(!rig.fake.tmrOvertime.isEnabled());
    QCOMPARE(rig.framesWritten(), std::size_t{1});
}

void TestLinkEngine::givenWaitsTakeThePlaceOfTheRadios_data() {
    QTest::addColumn<int>("commandKind");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("replyLength");  // 0: no answer awaited
    QTest::addColumn<int>("timeoutMs");
    QTest::newRow("read") << int(kind::WholeImage) << int(corvane::kFromRadio) << 207 << 7;
    QTest::newRow("write") << int(kind::WholeImage) << int(corvane::kToRadio) << 9 << 11;
    QTest::newRow("calibration") << int(kind::CalibrateCPU) << int(corvane::kToRadio) << 9 << 7;
    QTest::newRow("live tuning") << int(kind::TuneGGL) << int(corvane::kToRadio) << 0 << 7;
}

// Every wait of a run is the one given, the time-out of each attempt and the
// wait for the rest of an answer alike.
void TestLinkEngine::givenWaitsTakeThePlaceOfTheRadios() {
    QFETCH(int, commandKind);
    QFETCH(int, direction);
    QFETCH(int, replyLength);
    QFETCH(int, timeoutMs);
    Rig rig;
    rig.fake.settleAtOnce = false;
    // The three values differ from one another and from the usual 300, 1000 and 30, so a wait
    // taken from the wrong field or from the defaults shows. They have to be set before the run
    // starts, as here.
    rig.engine.setTimeouts({.replyMs = 7, .writeReplyMs = 11, .settleMs = 3});
    rig.engine.startRun(static_cast<corvane::CommandKind>(commandKind), static_cast<std::uint8_t>(direction));
    QVERIFY(rig.tick());
    QCOMPARE(rig.fake.tmrOvertime.interval(), timeoutMs);
    if (replyLength == 0) {
        QVERIFY(rig.expire());
        QCOMPARE(rig.engine.phase(), LinkPhase::Idle);
        return;
    }
    // The whole image alone repeats an unanswered request, so the second attempt can be checked
    // just for that kind. For calibration this expiry would end the run before its answer came.
    if (commandKind == int(kind::WholeImage)) {
        QVERIFY(rig.expire());  // unanswered: the attempt again, with the same wait
        QVERIFY(rig.tick());
        QCOMPARE(rig.fake.tmrOvertime.interval(), timeoutMs);
    }
    rig.fake.line.arrive(markedReply(static_cast<std::size_t>(replyLength)));
    QCOMPARE(rig.engine.phase(), LinkPhase::Settling);
    QCOMPARE(rig.fake.tmrOvertime.interval(), 3);
    QVERIFY(rig.expire());
    QCOMPARE(rig.engine.phase(), LinkPhase::Idle);
}

// If bytes are waiting when the last time-out expires, the engine gives them their 30 ms before it
// opens the question. They are then dropped: even a complete reply does not finish the run at this
// point, the user is asked all the same.
void TestLinkEngine::lateBytesGetTheirWaitBeforeTheQuestion() {
    Rig rig;
    rig.fake.settleAtOnce = false;
    rig.engine.startRun(kind::WholeImage, corvane::kFromRadio);
    rig.unansweredAttempts(7);
    QVERIFY(rig.tick());
    // The reply comes as the eighth time-out expires.
    rig.fake.line.arriveUnnoticed(markedReply(207));
    // The bytes came without a notification, so the engine learns of them only in this step. It
    // sets the time-out timer anew instead of asking, and the bytes stay unread.
    QVERIFY(rig.expire());

    QCOMPARE(rig.engine.phase(), LinkPhase::Settling);
    QCOMPARE(rig.fake.tmrOvertime.interval(), 30);
    QVERIFY(rig.boxes().empty());
    QCOMPARE(rig.fake.line.waiting().size(), std::size_t{207});

    // The second expiry ends the wait, empties the line and asks. No ninth frame is sent and the
    // host hears of no completed read.
    QVERIFY(rig.expire());
    QCOMPARE(rig.boxes().size(), std::size_t{1});
    QCOMPARE(rig.boxes()[0].kind, Box::Kind::Question);
    QVERIFY(rig.fake.line.waiting().empty());
    QCOMPARE(rig.fake.host.readCompletions, 0);
    QCOMPARE(rig.framesWritten(), std::size_t{8});
    QCOMPARE(rig.engine.phase(), LinkPhase::Idle);  // Cancel
}

// Both kinds of wait, each replaced by a write, by a live run and by a run whose port cannot be
// opened, six rows in all.
void TestLinkEngine::runStartedDuringTheWaitReplacesTheRun_data() {
    QTest::addColumn<bool>("beforeQuestion");  // the wait for late bytes, not for a reply
    QTest::addColumn<QString>("replacement");
    for (const bool late : {false, true}) {
        const char* wait = late ? "late bytes" : "reply";
        QTest::addRow("%s, write started", wait) << late << "write";
        QTest::addRow("%s, live run started", wait) << late << "live";
        QTest::addRow("%s, run on a port that fails", wait) << late << "port fails";
    }
}

// The wait belongs to its run. A start during it must cancel the timer at once, or the expiry
// would read the old reply or ask the old question in the middle of the new run.
void TestLinkEngine::runStartedDuringTheWaitReplacesTheRun() {
    QFETCH(bool, beforeQuestion);
    QFETCH(QString, replacement);
    Rig rig;
    rig.fake.settleAtOnce = false;
    rig.engine.startRun(kind::WholeImage, corvane::kFromRadio);
    // Two ways into Settling: eight attempts with bytes that come unannounced at the last
    // time-out, or an ordinary reply to the first request. The phase is the same, but what would
    // follow the wait is not.
    if (beforeQuestion) {
        rig.unansweredAttempts(7);
        QVERIFY(rig.tick());
        rig.fake.line.arriveUnnoticed(markedReply(207));
        QVERIFY(rig.expire());
    } else {
        QVERIFY(rig.tick());
        rig.fake.line.arrive(markedReply(207));
    }
    QCOMPARE(rig.engine.phase(), LinkPhase::Settling);
    const std::size_t frames = rig.framesWritten();

    if (replacement == "write") {
        rig.engine.startRun(kind::WholeImage, corvane::kToRadio);
    } else if (replacement == "live") {
        rig.engine.startLiveRun(kind::TuneGGL);
    } else {
        rig.settings.gbPort = 5;
        rig.fake.line.refuseOpen("COM5: no such port");
    }
    if (replacement == "port fails") rig.engine.startRun(kind::WholeImage, corvane::kToRadio);

    // The wait ended with its run: even an expiry already on its way reads
    // and reports nothing of the replaced run.
    QVERIFY(!rig.fake.tmrOvertime.isEnabled());
    // Called directly, as the timer is already off: an expiry that was queued before the start has
    // to find nothing left to do.
    rig.engine.onOvertime();
    QCOMPARE(rig.fake.line.count("readAll"), 0);
    QCOMPARE(rig.fake.host.readCompletions, 0);
    QCOMPARE(rig.image, patternedImage());

    if (replacement == "port fails") {
        QCOMPARE(rig.boxes().size(), std::size_t{1});
        QCOMPARE(rig.boxes()[0].kind, Box::Kind::Warning);
        QCOMPARE(rig.engine.phase(), LinkPhase::Idle);
        QVERIFY(!rig.fake.line.isOpen());
        // Either the send timer is off and tick() gives false, or it does fire and must leave the
        // number of frames unchanged. Both count as nothing sent.
        QVERIFY(!rig.tick() || rig.framesWritten() == frames);
        return;
    }
    // The new run goes out, and the answer that counts is its own.
    QVERIFY(rig.boxes().empty());
    QVERIFY(rig.tick());
    // `frames` was counted before the new start, so exactly one frame may have left between the
    // start and the end of this tick.
    QCOMPARE(rig.framesWritten(), frames + 1);
    QCOMPARE(rig.fake.line.written.back(), rig.state.RequestFrame);
    if (replacement == "write") {
        // 9 bytes answer the write. The 207 bytes from before must have gone, or they would be
        // waiting in front of this reply and its first and last byte could not be judged.
        rig.fake.line.arrive(markedReply(9));
        QCOMPARE(rig.engine.phase(), LinkPhase::Settling);
        QVERIFY(rig.expire());
        QCOMPARE(rig.fake.host.writeCompletions, 1);
        QCOMPARE(rig.boxes().size(), std::size_t{1});
        QCOMPARE(rig.boxes()[0].text, std::string("Writing completed!"));
    } else {
        QVERIFY(rig.expire());  // a live run ends by its time-out, silently
        QVERIFY(rig.boxes().empty());
    }
    QCOMPARE(rig.fake.host.readCompletions, 0);
    QCOMPARE(rig.engine.phase(), LinkPhase::Idle);
}

// This main creates no application object and runs no event loop, which suffices because the tests
// move the fake timers and the line by hand. The moc output is included after it because the
// Q_OBJECT class is defined in this source and not in a header.
QTEST_APPLESS_MAIN(TestLinkEngine)
#include "test_link_engine.moc"
