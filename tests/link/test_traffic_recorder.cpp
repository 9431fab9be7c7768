/*
 * Checks how traffic on the serial line is logged and how the link engine's runs are counted and
 * judged. The rig puts the recorder between engine and fake line, so frames and replies both pass
 * through it, while the run tracker follows the link state and the recorder. Timers are fired by
 * hand: a test starts a run, fires the send timer to let the frame out, puts bytes on the line
 * and, where needed, fires the time-out. That order matters, since the radio's answer is worked
 * out from the last frame written.
 */
#include <QtTest>

#include "link/fakes.h"
#include "link/frame_text.h"
#include "link/run_tracker.h"
#include "link/traffic_recorder.h"
#include "model/catalogue.h"
#include "support/verify_ok.h"
#include "virtual-radio/radio_core.h"

using namespace corvane;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The engine on the fake line with the recorder in between, as the window wires it.
struct RecordedRig {
    // Members are built in this order and destroyed in reverse, and later ones are built from
    // earlier ones: the recorder from the line, the tracker from state and recorder, the engine
    // from nearly all of them. Moving one up could hand it an object that does not exist yet.
    AppSettings settings;
    LinkState state;
    TuningImage image;
    fakes::LinkFakes fake;
    TrafficRecorder recorder{fake.line};
    RunTracker runs{state, recorder};
    // The engine gets the recorder in place of fake.line; given the line itself, it would bypass
    // the log.
    LinkEngine engine{state,     image,    settings, recorder, fake.tmrSend, fake.tmrOvertime,
                      fake.user, fake.host};
    std::vector<std::pair<RunTally, RunEnd>> ended;

    RecordedRig() {
        fake.connect(engine);
        fake.host.image = &image;
        // The tally is stored as a copy, so a later run cannot change it. The listener captures
        // this, so a rig has to stay at the address where it was built.
        runs.addEndListener([this](const RunTally& t, RunEnd how) { ended.push_back({t, how}); });
    }
    // The radio's answer to what the tool sent last.
    ByteArray answer() {
        // A new radio for each call, so nothing carries over from one answer to the next. At least
        // one frame must have been written before back() is used. A frame that brings no event
        // gives an empty array, which the tests that change a byte of the reply could not use.
        VirtualRadio radio;
        const auto events = radio.receive(fake.line.written.back());
        return events.empty() ? ByteArray{} : events.front().reply;
    }
    // The log as "direction|command|length|checksum" lines.
    QStringList log() const {
        QStringList out;
        for (const TrafficEntry& e : recorder.entries()) {
            out << q(TrafficDirectionText(e.direction, 0) + "|" + TrafficCommandText(e, 0) + "|" +
                     std::to_string(e.bytes.size()) + "|" + TrafficChecksumText(e, 0));
        }
        return out;
    }
};

}  // namespace

class TestTrafficRecorder : public QObject {
    Q_OBJECT
  private slots:
    void entriesOfARun_data();
    void entriesOfARun();
    void keepsTheNewestEntries();
    void offPassesEverythingStraightOn();
    void runEnds_data();
    void runEnds();
    void repliesPastTheirWaitAreNotedForTheQuestion_data();
    void repliesPastTheirWaitAreNotedForTheQuestion();
};

void TestTrafficRecorder::entriesOfARun_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("read") << "read"
                          << QStringList{"sent|read|9|ok",
                                         "received|reply to read: 198 bytes|207|ok"};
    // Point 3 comes from image byte 76 and 1234 from the word at 83, shown as the fourth of the
    // seven values; the test sets no others, so they read zero.
    QTest::newRow("live change") << "live"
                                 << QStringList{"sent|TuneGGL point 3: 0 0 0 1234 0 0 0|27|ok"};
    QTest::newRow("refused reply, re-sent")
        << "refused"
        << QStringList{"sent|read|9|ok", "received|not a frame (starts 0x67)|207|-",
                       "sent|read|9|ok"};
    QTest::newRow("bytes dropped before the re-send")
        << "dropped"
        << QStringList{"sent|read|9|ok", "dropped|not a frame (starts 0x55)|20|-",
                       "sent|read|9|ok"};
    QTest::newRow("a short answer dropped as the port closes")
        << "short"
        << QStringList{"sent|calibrate|10|ok",
                       "dropped|reply to calibrate: 8 bytes (9 expected)|8|-"};
}

void TestTrafficRecorder::entriesOfARun() {
    QFETCH(QString, script);
    QFETCH(QStringList, log);
    RecordedRig rig;
    rig.settings.gbPort = 4;
    if (script == "live") {
        rig.image.setByte(76, 3);
        rig.image.setWordLE(83, 1234);
        rig.engine.startRun(kind::TuneGGL, kToRadio);
        QVERIFY(rig.fake.tmrSend.fire());
        QVERIFY(rig.fake.tmrOvertime.fire());  // no reply is awaited: the run ends
    } else if (script == "short") {
        rig.engine.startRun(kind::CalibrateCPU, kToRadio);
        QVERIFY(rig.fake.tmrSend.fire());
        ByteArray reply = rig.answer();
        // Eight bytes are one under the nine awaited, so they are still unread when the time-out
        // comes, and the log has them as dropped, not received.
        reply.pop_back();
        rig.fake.line.arrive(reply);           // below the threshold: never read
        QVERIFY(rig.fake.tmrOvertime.fire());  // the run ends and the port closes
        QVERIFY(!rig.fake.line.isOpen());
    } else {
        rig.engine.startRun(kind::WholeImage, kFromRadio);
        QVERIFY(rig.fake.tmrSend.fire());
        if (script == "read") {
            rig.fake.line.arrive(rig.answer());
        } else if (script == "refused") {
            ByteArray reply = rig.answer();
            // The length stays at 207, so the threshold is met and the reply is read; the start
            // byte alone makes it fail.
            reply.front() = 0x67;
            rig.fake.line.arrive(reply);
            QVERIFY(rig.fake.tmrOvertime.fire());  // the refused reply: re-sent at once
            QVERIFY(rig.fake.tmrSend.fire());
        } else if (script == "dropped") {
            rig.fake.line.arrive(ByteArray(20, 0x55));  // too few to notify
            QVERIFY(rig.fake.tmrOvertime.fire());
            QVERIFY(rig.fake.tmrSend.fire());
        }
    }
    QCOMPARE(rig.log(), log);
    // The numbers count up from 1 and the times from the first entry.
    const auto& entries = rig.recorder.entries();
    QCOMPARE(entries.front().number, std::uint64_t{1});
    QCOMPARE(entries.front().elapsedUs, std::int64_t{0});
    for (std::size_t i = 1; i < entries.size(); ++i) {
        QCOMPARE(entries[i].number, entries[i - 1].number + 1);
        QVERIFY(entries[i].elapsedUs >= entries[i - 1].elapsedUs);
    }
}

void TestTrafficRecorder::keepsTheNewestEntries() {
    fakes::FakeSerialLine line;
    TrafficRecorder recorder(line);
    QCOMPARE(recorder.capacity(), std::size_t{10000});
    VERIFY_OK(recorder.open());
    const ByteArray frame = BuildRequestFrame(kind::WholeImage, kFromRadio, TuningImage{}, {});
    // Five more than fit: entries 1 to 5 drop out and 6 to 10005 stay. Opening the port takes no
    // number, or the last would be 10006.
    for (int i = 0; i < 10005; ++i) recorder.write(frame);
    QCOMPARE(recorder.entries().size(), std::size_t{10000});
    QCOMPARE(recorder.entries().front().number, std::uint64_t{6});
    QCOMPARE(recorder.entries().back().number, std::uint64_t{10005});
    // Clear starts the numbers again; the line is not touched.
    recorder.clear();
    recorder.write(frame);
    QCOMPARE(recorder.entries().size(), std::size_t{1});
    QCOMPARE(recorder.entries().front().number, std::uint64_t{1});
    // The 10005 writes before the clear and the one after it all reached the line, though the log
    // now begins at 1 again.
    QCOMPARE(line.written.size(), std::size_t{10006});
}

void TestTrafficRecorder::offPassesEverythingStraightOn() {
    fakes::FakeSerialLine line;
    TrafficRecorder recorder(line);
    int events = 0;
    recorder.addListener([&](LineEvent, const TrafficEntry*) { ++events; });
    recorder.setRecording(false);
    VERIFY_OK(recorder.open());
    line.arrive(ByteArray(5, 0x11));
    recorder.discardReceived();
    recorder.write(ByteArray{1, 2, 3});
    recorder.close();
    QVERIFY(recorder.entries().empty());
    QCOMPARE(events, 0);
    // Without the recorder's look at the waiting bytes, the line sees only the link's calls.
    QStringList calls;
    for (const std::string& c : line.calls) calls << q(c);
    QCOMPARE(calls.join(','), QString("open,discardReceived,write(3),close"));
    // A failed open is kept for the window's message whether or not it records.
    line.refuseOpen("COM4 (/dev/ttyUSB1): Permission denied");
    const PlainResult<void> refused = recorder.open();
    QVERIFY(!refused);
    QCOMPARE(recorder.lastOpenError(), refused.error());
}

void TestTrafficRecorder::runEnds_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("end");  // RunEnd
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("framesSent");
    QTest::addColumn<int>("bytesBack");
    QTest::addColumn<int>("validReplies");
    QTest::addColumn<int>("lateReplies");
    QTest::newRow("calibration answered")
        << "calibrate" << int(RunEnd::Answered) << int(kind::CalibrateCPU) << 1 << 9 << 1 << 0;
    QTest::newRow("calibration answered wrongly")
        << "calibrate garbage" << int(RunEnd::InvalidAnswer) << int(kind::CalibrateCPU) << 1 << 9
        << 0 << 0;
    // A calibration is sent once and not repeated, so a single time-out ends its run, where a read
    // goes on to eight attempts.
    QTest::newRow("calibration unanswered") << "calibrate silent" << int(RunEnd::NoAnswer)
                                            << int(kind::CalibrateCPU) << 1 << 0 << 0 << 0;
    QTest::newRow("a live change taken over by a calibration on the kept port")
        << "replaced" << int(RunEnd::Replaced) << int(kind::TuneGGL) << 1 << 0 << 0 << 0;
    QTest::newRow("that calibration, answered") << "replaced, answered" << int(RunEnd::Answered)
                                                << int(kind::CalibrateCPU) << 1 << 9 << 1 << 0;
    QTest::newRow("live changes of one group on the kept port: one run")
        << "drag" << int(RunEnd::NoAnswer) << int(kind::TuneGGL) << 3 << 0 << 0 << 0;
    QTest::newRow("the port cannot be opened")
        << "open fails" << int(RunEnd::OpenFailed) << int(kind::WholeImage) << 0 << 0 << 0 << 0;
    // The 414 bytes are two replies of 207: the first refused, the second whole but never read, so
    // it counts as late and not as valid. The silent attempts after them do not turn the end into
    // NoAnswer.
    QTest::newRow("a read cancelled, its reply dropped after a refused one")
        << "late" << int(RunEnd::InvalidAnswer) << int(kind::WholeImage) << 8 << 414 << 0 << 1;
}

void TestTrafficRecorder::runEnds() {
    QFETCH(QString, script);
    QFETCH(int, end);
    // This local does not hide the namespace of the same name: a name before :: is looked up only
    // among namespaces, types and templates, so kind::CalibrateCPU below still works.
    QFETCH(int, kind);
    QFETCH(int, framesSent);
    QFETCH(int, bytesBack);
    QFETCH(int, validReplies);
    QFETCH(int, lateReplies);
    RecordedRig rig;
    if (script.startsWith("calibrate")) {
        rig.engine.startRun(kind::CalibrateCPU, kToRadio);
        QVERIFY(rig.fake.tmrSend.fire());
        ByteArray reply = rig.answer();
        if (script.endsWith("garbage")) reply[3] ^= 0xFF;  // the checksum no longer adds up
        if (script.endsWith("silent"))
            QVERIFY(rig.fake.tmrOvertime.fire());
        else
            rig.fake.line.arrive(reply);
    } else if (script.startsWith("replaced")) {
        rig.engine.startRun(kind::TuneGGL, kToRadio);
        QVERIFY(rig.fake.tmrSend.fire());
        // The calibration within the 300 ms of the live frame keeps the port.
        rig.engine.startRun(kind::CalibrateCPU, kToRadio);
        QVERIFY(rig.fake.line.isOpen());
        QVERIFY(rig.fake.tmrSend.fire());
        if (script.endsWith("answered")) rig.fake.line.arrive(rig.answer());
    } else if (script == "drag") {
        for (int i = 0; i < 3; ++i) {
            // The same kind on the port that is still open carries the run on, so three frames
            // fall to one tally and one time-out at the end closes it.
            rig.engine.startRun(kind::TuneGGL, kToRadio);
            QVERIFY(rig.fake.tmrSend.fire());
        }
        QVERIFY(rig.fake.tmrOvertime.fire());
    } else if (script == "open fails") {
        rig.fake.line.refuseOpen("no such device");
        // The refusal is dealt with inside startRun, so the run has ended before any timer is
        // fired.
        rig.engine.startRun(kind::WholeImage, kFromRadio);
    } else if (script == "late") {
        rig.engine.startRun(kind::WholeImage, kFromRadio);
        QVERIFY(rig.fake.tmrSend.fire());
        ByteArray garbage = rig.answer();
        const ByteArray reply = garbage;
        garbage.front() = 0x67;
        rig.fake.line.arrive(garbage);  // refused: the run waits 1 ms to re-send
        rig.fake.line.arrive(reply);    // the real reply, after the refusal: unread
        // The first frame is already out, so seven rounds bring the count to eight. Each time-out
        // arms the re-send that the send timer then lets out.
        for (int attempt = 2; attempt <= 8; ++attempt) {
            QVERIFY(rig.fake.tmrOvertime.fire());
            QVERIFY(rig.fake.tmrSend.fire());
        }
        QVERIFY(rig.fake.tmrOvertime.fire());  // the eighth time-out: Cancel
        QCOMPARE(rig.fake.user.boxes.size(), std::size_t{1});
    }
    QVERIFY(!rig.ended.empty());
    // In "replaced" the calibration is still running, so the live run is the single entry. In
    // "replaced, answered" the live run comes first and the calibration, the one checked, last.
    // Both arms are elements of the vector, so the two names refer to it without a copy.
    const auto& [tally, how] = script == "replaced" ? rig.ended.front() : rig.ended.back();
    QCOMPARE(int(rig.ended.size()), script == "replaced, answered" ? 2 : 1);
    QCOMPARE(int(how), end);
    QCOMPARE(int(tally.commandKind), kind);
    QCOMPARE(tally.framesSent, framesSent);
    QCOMPARE(int(tally.bytesBack), bytesBack);
    QCOMPARE(tally.validReplies, validReplies);
    QCOMPARE(tally.lateReplies, lateReplies);
    QVERIFY(!tally.active);
}

void TestTrafficRecorder::repliesPastTheirWaitAreNotedForTheQuestion_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("bytesBack");    // at the question
    QTest::addColumn<int>("lateReplies");  // at the question
    QTest::addColumn<bool>("settled");     // the rest of a reply was given its time
    QTest::newRow("nothing came") << "silent" << 0 << 0 << false;
    QTest::newRow("the last reply, unread when its wait expired") << "last" << 207 << 1 << true;
    QTest::newRow("every reply just after its wait") << "each" << 8 * 207 << 8 << true;
    // Three whole replies and five stray bytes make 626. The strays are 0x68, the byte a frame
    // starts with, so counting start bytes alone would find too many replies.
    QTest::newRow("replies piled up with noise between") << "piled" << 3 * 207 + 5 << 3 << true;
    QTest::newRow("a reply one byte short: not late, short") << "short" << 206 << 0 << true;
}

void TestTrafficRecorder::repliesPastTheirWaitAreNotedForTheQuestion() {
    QFETCH(QString, script);
    QFETCH(int, bytesBack);
    QFETCH(int, lateReplies);
    QFETCH(bool, settled);
    RecordedRig rig;
    RunTally atQuestion;
    // The tally is taken while the box is open, because answering it ends the run and the figures
    // at the question could then no longer be told from the final ones.
    rig.fake.user.whileOpen = [&](const fakes::FakeUser::Box&) { atQuestion = rig.runs.tally(); };
    rig.engine.startRun(kind::WholeImage, kFromRadio);
    for (int attempt = 1; attempt <= 8; ++attempt) {
        QVERIFY(rig.fake.tmrSend.fire());
        // The reply comes as the time-out expires: the event loop has not
        // handed it on before the time-out's turn.
        const ByteArray reply = rig.answer();
        if (script == "each" || (script == "last" && attempt == 8)) {
            rig.fake.line.arriveUnnoticed(reply);
        } else if (script == "short" && attempt == 8) {
            rig.fake.line.arriveUnnoticed(ByteArray(reply.begin(), reply.end() - 1));
        } else if (script == "piled" && attempt == 8) {
            for (int i = 0; i < 3; ++i) {
                rig.fake.line.arriveUnnoticed(reply);
                if (i == 0) rig.fake.line.arriveUnnoticed(ByteArray(5, 0x68));
            }
        }
        QVERIFY(rig.fake.tmrOvertime.fire());
    }
    QCOMPARE(rig.fake.user.boxes.size(), std::size_t{1});  // the question; Cancel
    QCOMPARE(int(atQuestion.bytesBack), bytesBack);
    QCOMPARE(atQuestion.lateReplies, lateReplies);
    QCOMPARE(atQuestion.validReplies, 0);
    // Only bytes found after the last wait cost the receive step's settle.
    QCOMPARE(int(rig.fake.settles.size()), settled ? 1 : 0);
    QVERIFY(rig.fake.line.waiting().empty());
}

// With timers fired by hand, no application object or event loop is needed.
QTEST_APPLESS_MAIN(TestTrafficRecorder)
#include "test_traffic_recorder.moc"
