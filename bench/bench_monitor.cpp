// Measures what the traffic monitor costs live tuning, as a technician meets
// it: the whole window offscreen against the virtual radio on a real
// pseudo-terminal, a live change from a real key press (Up or Down on the
// shown High Power slider) to the last byte of its frame at the radio. The
// monitor on (the recorder keeps every frame and the dock is open, following
// the log) and off (the recorder passes every call straight on, the dock
// closed) are measured alternately within every round, in blocks of changes
// paced like a held key, so that the dock's updates fall between and into the
// changes as they would.
//
//   cmake --build build --target bench_monitor && build/bin/bench_monitor [ROUNDS] [SAMPLES]
#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "window_support.h"
#include "mainwin/frm_main.h"

using namespace corvane;
using namespace corvane::bench;

namespace {

constexpr int kBlock = 25;   // changes in one block of one side
constexpr int kPaceMs = 10;  // a change every 10 ms: a key held down repeats about that fast

[[noreturn]] void fail(const char* why) {
    std::fprintf(stderr, "bench_monitor: %s\n", why);
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 5;
    const int samples = argc > 2 ? std::max(kBlock, std::atoi(argv[2])) : 200;
    RadioThread radio;
    QTemporaryDir dir;
    QuietDialogs dialogs;
    WindowFixture fixture(dir.filePath("ports.conf"), QString::fromStdString(radio.path()), dialogs);
    fixture.options.afterFirstPaint = true;  // as the program starts

    frmMain w(fixture.options);
    const char* failure = "";
    QAbstractSlider* slider = showHighPower(w, failure);
    if (!slider) fail(failure);
    QAction* view = w.findChild<QAction*>("mnuViewTraffic");
    if (!view) fail("no View > Traffic Monitor");
    view->trigger();  // the dock is made when first shown
    auto* monitor = w.findChild<QDockWidget*>("TrafficMonitor");
    if (!monitor) fail("no traffic monitor");
    QWindow* window = w.windowHandle();

    int direction = 1;
    // One block of changes on one side: the key press to the last byte at the radio, each.
    auto block = [&](bool monitorOn, std::vector<double>& into) {
        w.traffic().setRecording(monitorOn);
        if (view->isChecked() != monitorOn) view->trigger();
        slider->setFocus();
        for (int i = 0; i < kBlock; ++i) {
            const auto start = Clock::now();
            const auto t = keyToFrame(window, *slider, radio, direction);
            if (!t) fail("a live-tuning frame never arrived");
            into.push_back(*t);
            waitUntil([&] { return ms(Clock::now() - start) >= kPaceMs; }, 1000);
        }
    };

    std::vector<double> warmUp;
    block(true, warmUp);
    block(false, warmUp);
    Paired onVsOff;
    for (int r = 0; r < rounds; ++r) {
        std::vector<double> on, off;
        // On and off in turn, the side that starts changing from block to block.
        for (int b = 0; static_cast<int>(on.size()) < samples; ++b) {
            const bool onFirst = (r + b) % 2 == 0;
            block(onFirst, onFirst ? on : off);
            block(!onFirst, onFirst ? off : on);
        }
        onVsOff.addRound(on, off);
    }

    printHeader();
    printRow("live change with the traffic monitor on (recording, its window open)", onVsOff,
             "the same with it off (passing every call straight on, closed)", 3, " ms", samples);
    std::printf(
        "\nkey press on the shown High Power slider to the last byte at the radio, one "
        "change every %d ms, on and off alternately in blocks of %d; the monitor kept %zu "
        "entries\n",
        kPaceMs, kBlock, w.traffic().entries().size());
    return 0;
}
