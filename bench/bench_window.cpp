// The window as a technician drives it, against the virtual radio, each figure
// beside its baseline in the same run:
//
// - a live change: an arrow key pressed on the shown High Power slider (a real
//   key event through the window, with the window painting as it goes) to the
//   last byte of its frame at the radio; beside the same frame written on a
//   port that is already open (the floor) and opened, set up and written;
//   taken in turn, change, floor, open-and-write, round after round;
// - the first change after the port has closed again (more than 300 ms idle),
//   beside open-and-write;
// - 200 changes queued at once: from the last one handled to the last frame
//   at the radio, and whether the radio ends on the slider's value;
// - whole-image read and write, Ctrl+R and Ctrl+W to the completion message,
//   with corvane-virtual-radio at line speed (paced both ways) and unpaced,
//   in turn, beside the floor of the line: request and reply bytes at 11 bits
//   a byte and 57600 baud plus the 30 ms receive wait; and the longest the
//   event thread went without turning its loop during those runs.
//
// The radio of the live changes runs on a thread of its own and timestamps the
// last byte of each frame; each baseline has a radio thread of its own too.
// The window runs offscreen unless QT_QPA_PLATFORM or DISPLAY says otherwise.
#include <QAbstractSlider>
#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sample_image.h"
#include "window_support.h"
#include "link/frames.h"
#include "mainwin/frm_main.h"
#include "model/catalogue.h"

using namespace corvane;
using namespace corvane::bench;

namespace {

// Boxes are answered at once; the time and text of the last one are kept.
class TimedDialogs : public QuietDialogs {
  public:
    TimedDialogs() : QuietDialogs(true) {}
    int messages = 0;
    QString lastText;
    Clock::time_point lastAt;
    void message(Icon, const QString&, const QString& text) override {
        lastAt = Clock::now();
        lastText = text;
        ++messages;
    }
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "bench_window: %s\n", what);
    std::exit(1);
}

// A virtual radio program on a link of its own.
class RadioProgram {
  public:
    RadioProgram(const QString& link, bool lineSpeed) {
        QStringList args{"--link", link, "--quiet"};
        if (lineSpeed) args << "--line-speed";
        m_process.start(QCoreApplication::applicationDirPath() + "/corvane-virtual-radio", args);
        if (!m_process.waitForStarted(5000)) fail("corvane-virtual-radio did not start");
        if (!waitUntil([&] { return QFile::exists(link); }, 5000))
            fail("the virtual radio put no link");
    }
    ~RadioProgram() {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

  private:
    QProcess m_process;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 5;
    const int samples = argc > 2 ? std::max(5, std::atoi(argv[2])) : 200;
    const int wholeSamples = std::max(3, samples / 20);

    RadioThread live, floorRadio, openRadio;
    QTemporaryDir dir;
    TimedDialogs dialogs;
    WindowFixture fixture(dir.filePath("ports.conf"), QString::fromStdString(live.path()), dialogs);
    QSettings& portMap = fixture.portMap;
    fixture.options.afterFirstPaint = true;  // as the program starts

    frmMain w(fixture.options);
    // High Power chosen in the tree with the mouse, as a technician does; its
    // panel is built when it is first shown.
    const char* failure = "";
    QAbstractSlider* slider = showHighPower(w, failure);
    if (!slider) fail(failure);
    slider->setFocus();
    QWindow* window = w.windowHandle();
    const std::size_t valueOffset = editorOffset("GGL", 3);
    auto radioValue = [&](RadioThread& radio) {
        const auto block = radio.block();
        return block[valueOffset - 9] | block[valueOffset - 8] << 8;
    };

    // One change: the key, then the frame's last byte at the radio.
    int direction = 1;
    auto change = [&]() -> double {
        const auto t = keyToFrame(window, *slider, live, direction);
        if (!t) fail("a live-tuning frame never arrived");
        return *t;
    };
    for (int i = 0; i < 20; ++i) change();
    const ByteArray frame = live.lastChunk();  // the very bytes the slider sends
    if (frame.size() != 27 || frame.front() != kFrameStart)
        fail("the live frame is not a whole TuneGGL frame");
    OpenPort floorPort(floorRadio);
    if (!floorPort.ok()) fail("the floor's port did not open");

    Paired keptVsFloor, keptVsOpen;
    if (!timeAgainstBaselines(rounds, samples, change, floorPort, openRadio, frame, keptVsFloor,
                              keptVsOpen)) {
        fail("a baseline frame never arrived");
    }

    // The first change after the port has closed: opened and set up again.
    Paired idleVsOpen;
    const int idleSamples = 5;
    for (int r = 0; r < rounds; ++r) {
        std::vector<double> a, c;
        for (int i = 0; i < idleSamples; ++i) {
            const auto closes = live.closes();
            if (!waitUntil([&] { return live.closes() > closes; }, 2000))
                fail("the port did not close");
            a.push_back(change());
            const auto o = openSetUpAndWrite(openRadio, frame);
            if (!o) fail("a baseline frame never arrived");
            c.push_back(*o);
        }
        idleVsOpen.addRound(a, c);
    }

    // 200 changes queued at once, up in one round and down in the next.
    std::vector<double> burstLag, burstFrames;
    bool burstValuesMatch = true;
    for (int r = 0; r < rounds; ++r) {
        const Qt::Key key = r % 2 == 0 ? Qt::Key_Up : Qt::Key_Down;
        int handled = 0;
        Clock::time_point lastHandled;
        const auto conn = QObject::connect(slider, &QAbstractSlider::valueChanged, slider, [&] {
            ++handled;
            lastHandled = Clock::now();
        });
        const auto framesBefore = live.frames();
        for (int i = 0; i < 200; ++i) {
            QCoreApplication::postEvent(slider,
                                        new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
            QCoreApplication::postEvent(slider,
                                        new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
        }
        if (!waitUntil([&] { return handled == 200 && radioValue(live) == slider->value(); },
                       5000)) {
            burstValuesMatch = false;
        }
        QTest::qWait(50);  // any frame still to come would arrive now
        QObject::disconnect(conn);
        burstValuesMatch = burstValuesMatch && radioValue(live) == slider->value();
        burstLag.push_back(ms(live.lastFrameAt() - lastHandled));
        burstFrames.push_back(static_cast<double>(live.frames() - framesBefore));
    }

    // Whole-image runs; the port closes at the end of each, so each opens it
    // anew, on the link the port map names at that moment.
    const QString pacedLink = dir.filePath("paced");
    const QString unpacedLink = dir.filePath("unpaced");
    RadioProgram pacedRadio(pacedLink, true);
    RadioProgram unpacedRadio(unpacedLink, false);
    const auto closes = live.closes();
    waitUntil([&] { return live.closes() > closes; }, 2000);
    // The longest the event thread went without turning its loop during a
    // run: a 1 ms timer beats throughout, and the longest gap between two
    // beats (from the key press to the first beat after the message) is kept.
    // The beat itself makes other timers end up to 1 ms late (the loop rounds
    // its waits up to whole milliseconds), so the runs it watches are runs of
    // their own, not the timed ones.
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    Clock::time_point lastBeat;
    double longestGap = 0;
    int beats = 0;
    QObject::connect(&beat, &QTimer::timeout, &beat, [&] {
        const auto now = Clock::now();
        longestGap = std::max(longestGap, ms(now - lastBeat));
        lastBeat = now;
        ++beats;
    });
    std::vector<double>* stalls = nullptr;  // where each run's longest gap goes
    auto whole = [&](const QString& link, Qt::Key key, const char* expected) {
        portMap.setValue("SerialPorts/COM9", link);
        portMap.sync();  // written now, not from the event loop while the run is timed
        const int before = dialogs.messages;
        longestGap = 0;
        if (stalls) beat.start();
        const auto start = Clock::now();
        lastBeat = start;
        QTest::keyClick(window, key, Qt::ControlModifier);
        if (!waitUntil([&] { return dialogs.messages > before; }, 10000))
            fail("a whole-image run did not end");
        if (stalls) {
            const int beatsAtEnd = beats;
            if (!waitUntil([&] { return beats > beatsAtEnd; }, 1000)) fail("the event loop stopped");
            beat.stop();
            stalls->push_back(longestGap);
        }
        if (dialogs.lastText != expected)
            fail(qPrintable("a whole-image run ended with: " + dialogs.lastText));
        return ms(dialogs.lastAt - start);
    };
    const auto readLayout = FindFrameLayout(kind::WholeImage, kFromRadio);
    const auto writeLayout = FindFrameLayout(kind::WholeImage, kToRadio);
    const double settle = 30.0;
    const double readFloor = lineMs(readLayout->frameLength + kReadReplyLength) + settle;
    // Write to Radio reads the radio's image first (the backup), writes, and
    // reads it back to check: three runs on the line, each with its wait.
    const double writeFloor =
        readFloor + lineMs(writeLayout->frameLength + kShortReplyLength) + settle + readFloor;
    Paired pacedRead, pacedWrite, unpacedRead, unpacedWrite;
    std::vector<double> readStall, writeStall;  // per round: the median run's longest gap
    for (int r = 0; r < rounds; ++r) {
        std::vector<double> pr, ur, pw, uw, rs, ws;
        for (int i = 0; i < wholeSamples; ++i) {
            pr.push_back(whole(pacedLink, Qt::Key_R, "Reading completed!"));
            ur.push_back(whole(unpacedLink, Qt::Key_R, "Reading completed!"));
            pw.push_back(whole(pacedLink, Qt::Key_W, "Writing completed!"));
            uw.push_back(whole(unpacedLink, Qt::Key_W, "Writing completed!"));
        }
        for (int i = 0; i < wholeSamples; ++i) {
            stalls = &rs;
            whole(pacedLink, Qt::Key_R, "Reading completed!");
            whole(unpacedLink, Qt::Key_R, "Reading completed!");
            stalls = &ws;
            whole(pacedLink, Qt::Key_W, "Writing completed!");
            whole(unpacedLink, Qt::Key_W, "Writing completed!");
            stalls = nullptr;
        }
        pacedRead.addRound(pr, readFloor);
        unpacedRead.addRound(ur, settle);
        pacedWrite.addRound(pw, writeFloor);
        unpacedWrite.addRound(uw, 3 * settle);
        readStall.push_back(median(rs));
        writeStall.push_back(median(ws));
    }

    std::printf("bench_window on the %s platform\n\n", qPrintable(QGuiApplication::platformName()));
    printHeader();
    printRow("live change: key press on the shown slider to the last byte at the radio",
             keptVsFloor, "write of the same frame on an open port (floor)", 3, " ms", samples);
    printRow("the same live changes", keptVsOpen, "open, set up and write the frame", 3, " ms",
             samples);
    printRow("first live change after the port closed (idle > 300 ms)", idleVsOpen,
             "open, set up and write the frame", 3, " ms", idleSamples);
    printPlainRow("200 changes queued at once: last change handled to the last frame at the radio",
                  burstLag, 3, " ms", 1,
                  burstValuesMatch ? "radio ends on the slider's value: yes"
                                   : "radio ends on the slider's value: NO");
    printPlainRow("frames sent for those 200 changes", burstFrames, 0, "", 1);
    // Each whole-image floor said in its two parts: the bytes' time on the
    // line and the fixed receive waits (none of the bytes' time unpaced).
    const double readBytesMs = lineMs(readLayout->frameLength + kReadReplyLength);
    const double writeBytesMs =
        2 * readBytesMs + lineMs(writeLayout->frameLength + kShortReplyLength);
    char floorText[200];
    std::snprintf(floorText, sizeof floorText,
                  "floor %.2f ms: bytes %.2f ms (%zu + %zu at 57600 baud 8N2) + receive wait %.0f ms",
                  readFloor, readBytesMs, readLayout->frameLength, kReadReplyLength, settle);
    printRow("whole-image read at line speed, Ctrl+R to the completion message", pacedRead,
             floorText, 2, " ms", wholeSamples);
    std::snprintf(floorText, sizeof floorText,
                  "floor %.2f ms: bytes %.2f ms (backup read, write of %zu + %zu, read back; at "
                  "57600 baud 8N2) + receive waits 3 x %.0f ms",
                  writeFloor, writeBytesMs, writeLayout->frameLength, kShortReplyLength, settle);
    printRow("whole-image write at line speed (backup and check on), Ctrl+W to the completion "
             "message", pacedWrite,
             floorText, 2, " ms", wholeSamples);
    std::snprintf(floorText, sizeof floorText,
                  "floor %.0f ms: bytes 0 ms (unpaced) + receive wait %.0f ms", settle, settle);
    printRow("whole-image read unpaced (pseudo-terminal at full speed)", unpacedRead,
             floorText, 2, " ms", wholeSamples);
    std::snprintf(floorText, sizeof floorText,
                  "floor %.0f ms: bytes 0 ms (unpaced) + receive waits 3 x %.0f ms", 3 * settle,
                  settle);
    printRow("whole-image write unpaced (backup and check on)", unpacedWrite,
             floorText, 2, " ms", wholeSamples);
    printPlainRow("longest event-thread stall during a whole-image read (paced and unpaced)",
                  readStall, 2, " ms", 2 * wholeSamples, "1 ms timer beating throughout the run");
    printPlainRow("longest event-thread stall during a whole-image write, backup and check on",
                  writeStall, 2, " ms", 2 * wholeSamples, "1 ms timer beating throughout the run");
    return burstValuesMatch ? 0 : 1;
}
