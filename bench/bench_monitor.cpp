// Measures what the traffic monitor costs live tuning, as a technician meets
// it: the whole window offscreen against the virtual radio on a real
// pseudo-terminal, a live change from a real key press (Up or Down in a value
// box of the shown High Power panel) to the last byte of its frame at the
// radio. Monitor on (the recorder keeps every frame and the dock is open,
// following the log) and off (the recorder passes every call straight on, the
// dock closed) are measured alternately in one run, in blocks of changes paced
// like a held key, so that the dock's updates fall between and into the
// changes as they would.
//
//   cmake --build build --target bench_monitor && build/bin/bench_monitor [ROUNDS]
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "mainwin/frm_main.h"
#include "mainwin/function_tree.h"
#include "platform/dialogs.h"

using namespace corvane;
using namespace corvane::bench;

namespace {

constexpr int kChangesPerBlock = 50;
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

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 10;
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

    frmMain w(options);
    w.load();
    w.show();
    w.activateWindow();
    if (!spinUntil([&] { return w.windowHandle() && w.windowHandle()->isExposed(); }, 5000))
        return 1;
    auto* tree = w.findChild<FunctionTree*>("TreeAdv");
    tree->expandAll();
    QTreeWidgetItem* node = tree->node("A2");  // High Power
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    auto* box = w.findChild<QLineEdit*>("TxtGGL_3");
    auto* monitor = w.findChild<QDockWidget*>("TrafficMonitor");
    QAction* view = w.findChild<QAction*>("mnuViewTraffic");
    if (!box || !box->isVisible() || !monitor || !view) {
        std::fprintf(stderr, "the High Power panel or the monitor is not there\n");
        return 1;
    }
    box->setFocus();

    // One block of changes: the key press to the last byte at the radio, each.
    int step = 0;
    auto block = [&](bool monitorOn, std::vector<double>& into) {
        w.traffic().setRecording(monitorOn);
        if (view->isChecked() != monitorOn) view->trigger();
        spinUntil([] { return false; }, 50);  // the dock shown or hidden, the link idle
        for (int i = 0; i < kChangesPerBlock; ++i) {
            const auto before = radio.frames();
            const auto start = Clock::now();
            // Up and down in turn: the value stays in its range.
            QTest::keyClick(box, (step++ / 2) % 2 == 0 ? Qt::Key_Up : Qt::Key_Down);
            if (!spinUntil([&] { return radio.frames() > before; }, 2000)) {
                std::fprintf(stderr, "the frame of change %d never arrived\n", step);
                std::exit(1);
            }
            into.push_back(ms(radio.lastFrameAt() - start));
            spinUntil([&] { return ms(Clock::now() - start) >= kPaceMs; }, 1000);
        }
    };

    std::vector<double> on;
    std::vector<double> off;
    std::vector<double> roundOn;
    std::vector<double> roundOff;
    block(true, on);  // warm-up, not counted
    block(false, off);
    on.clear();
    off.clear();
    for (int r = 0; r < rounds; ++r) {
        std::vector<double> a;
        std::vector<double> b;
        // A B in one round, B A in the next: neither always goes first.
        if (r % 2 == 0) {
            block(true, a);
            block(false, b);
        } else {
            block(false, b);
            block(true, a);
        }
        roundOn.push_back(median(a));
        roundOff.push_back(median(b));
        on.insert(on.end(), a.begin(), a.end());
        off.insert(off.end(), b.begin(), b.end());
    }
    const std::size_t kept = w.traffic().entries().size();

    std::printf(
        "live change, key press to the last byte at the radio; %d rounds of %d changes each, "
        "monitor on and off alternately, one change every %d ms\n",
        rounds, kChangesPerBlock, kPaceMs);
    std::printf("| monitor | median | p10 .. p90 | p99 | round medians, min .. max | changes |\n");
    std::printf("|---|---|---|---|---|---|\n");
    std::printf(
        "| on (recording, dock open) | %.3f ms | %.3f .. %.3f ms | %.3f ms | %.3f .. %.3f ms | %zu "
        "|\n",
        median(on), percentile(on, 0.10), percentile(on, 0.90), p99(on),
        *std::min_element(roundOn.begin(), roundOn.end()),
        *std::max_element(roundOn.begin(), roundOn.end()), on.size());
    std::printf(
        "| off (passing through, dock closed) | %.3f ms | %.3f .. %.3f ms | %.3f ms | %.3f .. %.3f "
        "ms | %zu |\n",
        median(off), percentile(off, 0.10), percentile(off, 0.90), p99(off),
        *std::min_element(roundOff.begin(), roundOff.end()),
        *std::max_element(roundOff.begin(), roundOff.end()), off.size());
    std::printf("| ratio on / off (medians) | %.2f | | | | |\n", median(on) / median(off));
    std::printf("entries the monitor kept: %zu\n", kept);
    return 0;
}
