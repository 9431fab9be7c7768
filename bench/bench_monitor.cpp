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
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_support.h"
#include "mainwin/frm_main.h"
#include "platform/dialogs.h"

using namespace corvane;
using namespace corvane::bench;

namespace {

constexpr int kBlock = 25;   // changes in one block of one side
constexpr int kPaceMs = 10;  // a change every 10 ms: a key held down repeats about that fast

class QuietDialogs : public Dialogs {
  public:
    void message(Icon, const QString&, const QString&) override {}
    bool askRetryCancel(const QString&, const QString&) override { return false; }
    bool askConfirm(Icon, const QString&, const QString&, const QString&, const QString&) override {
        return false;
    }
    std::optional<QString> openFileName(const QString&) override { return std::nullopt; }
    std::optional<QString> saveFileName(const QString&, const QString&) override {
        return std::nullopt;
    }
};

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
    QSettings portMap(dir.filePath("ports.conf"), QSettings::IniFormat);
    portMap.setValue("SerialPorts/COM9", QString::fromStdString(radio.path()));
    portMap.sync();
    MemorySettingsBackend settings;
    settings.setValue(kSettingsKey, "gbPort", {StoredValue::Kind::Text, "9", 0});
    QuietDialogs dialogs;
    MainWindowOptions options;
    options.programDir = QCoreApplication::applicationDirPath();  // CSWJ.dat lies here
    options.settings = &settings;
    options.portSettings = &portMap;
    options.dialogs = &dialogs;
    options.afterFirstPaint = true;  // as the program starts

    frmMain w(options);
    w.load();
    w.show();
    if (!waitUntil([&] { return w.windowHandle() && w.windowHandle()->isExposed(); }, 5000))
        fail("no window");
    QAbstractSlider* slider = nullptr;
    if (!waitUntil([&] { return (slider = w.findChild<QAbstractSlider*>("SldGGL_3")) != nullptr; },
                   5000)) {
        fail("no slider SldGGL_3");
    }
    auto* tree = w.findChild<QTreeWidget*>("TreeAdv");
    const auto found = tree ? tree->findItems("High Power", Qt::MatchExactly | Qt::MatchRecursive)
                            : QList<QTreeWidgetItem*>{};
    if (found.isEmpty()) fail("no High Power node");
    if (found[0]->parent()) found[0]->parent()->setExpanded(true);
    tree->scrollToItem(found[0]);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualItemRect(found[0]).center());
    if (!waitUntil([&] { return slider->isVisible(); }, 2000))
        fail("the High Power panel did not show");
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
            if (slider->value() >= 3000) direction = -1;
            if (slider->value() <= 1000) direction = 1;
            const auto before = radio.frames();
            const auto start = Clock::now();
            QTest::keyClick(window, direction > 0 ? Qt::Key_Up : Qt::Key_Down);
            if (!waitUntil([&] { return radio.frames() > before; }, 2000))
                fail("a live-tuning frame never arrived");
            into.push_back(ms(radio.lastFrameAt() - start));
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
