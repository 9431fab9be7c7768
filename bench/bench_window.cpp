// Measures the whole window in one run (offscreen): start-up to a shown window
// with the default file loaded, the path from a slider change on a panel to
// the last byte of its frame at the virtual radio, whole-image read and write
// from the menu command to the completion message, a refresh of every panel,
// the codec on the 225-byte file record, and the peak resident memory.
#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSerialPort>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "link/frames.h"
#include "mainwin/frm_main.h"
#include "model/catalogue.h"
#include "panels/tuning_panels.h"
#include "platform/dialogs.h"
#include "bench_support.h"
#include "storage/data_file.h"

using namespace corvane;
using corvane::bench::Clock;
using corvane::bench::RadioThread;
using namespace corvane::bench;

namespace {

// Boxes are answered at once; the time of the last one is kept.
class TimedDialogs : public Dialogs {
public:
    int messages = 0;
    Clock::time_point lastAt;
    void message(Icon, const QString&, const QString&) override {
        ++messages;
        lastAt = Clock::now();
    }
    bool askRetryCancel(const QString&, const QString&) override { return false; }
    std::optional<QString> openFileName(const QString&) override { return std::nullopt; }
    bool askConfirm(Icon, const QString&, const QString&, const QString&, const QString&) override {
        return true;
    }
    std::optional<QString> saveFileName(const QString&, const QString&) override {
        return std::nullopt;
    }
};

long statusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(10, std::atoi(argv[1])) : 500;
    RadioThread radio;
    QTemporaryDir dir;
    QSettings portMap(dir.filePath("ports.conf"), QSettings::IniFormat);
    portMap.setValue("SerialPorts/COM9", QString::fromStdString(radio.path()));
    portMap.sync();
    MemorySettingsBackend settings;
    settings.setValue(kSettingsKey, "gbPort", {StoredValue::Kind::Text, "9", 0});
    TimedDialogs dialogs;
    MainWindowOptions options;
    options.programDir = QCoreApplication::applicationDirPath();  // CSWJ.dat lies here
    options.settings = &settings;
    options.portSettings = &portMap;
    options.dialogs = &dialogs;

    // Start-up: construction, the start-up sequence with the default file, shown.
    std::vector<double> startup;
    for (int i = 0; i < 20; ++i) {
        const auto t0 = Clock::now();
        auto w = std::make_unique<frmMain>(options);
        w->load();
        w->show();
        if (!spinUntil([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }, 5000)) return 1;
        startup.push_back(ms(Clock::now() - t0));
        if (w->state().image() == TuningImage{}) {
            std::fprintf(stderr, "the default file did not load\n");
            return 1;
        }
    }

    frmMain w(options);
    w.load();
    w.show();
    spinUntil([&] { return w.windowHandle() && w.windowHandle()->isExposed(); }, 5000);

    // A slider change, as a drag delivers it, to the last byte at the radio.
    auto* slider = w.findChild<QAbstractSlider*>("SldGGL_3");
    std::vector<double> sliderPath;
    for (int i = 0; i < runs; ++i) {
        const auto before = radio.frames();
        const auto start = Clock::now();
        slider->setValue(1000 + (i % 2000));
        if (!spinUntil([&] { return radio.frames() > before; }, 2000)) {
            std::fprintf(stderr, "frame %d never arrived\n", i);
            return 1;
        }
        sliderPath.push_back(ms(radio.lastFrameAt() - start));
    }
    spinUntil([&] { return w.link().phase() == LinkPhase::Idle; }, 1000);

    // The baseline on the same line: open it, set it up, write the same frame.
    const ByteArray frame = BuildRequestFrame(kind::TuneGGL, kToRadio, w.state().image(),
                                              {w.state().image().byte(149), w.state().image().byte(150)});
    const auto bareRuns = bench::bareWrites(radio, frame, runs);
    if (!bareRuns) return 1;
    const std::vector<double>& bare = *bareRuns;

    auto wholeImage = [&](const char* action) {
        std::vector<double> v;
        for (int i = 0; i < 30; ++i) {
            const int done = dialogs.messages;
            const auto start = Clock::now();
            w.findChild<QAction*>(action)->trigger();
            if (!spinUntil([&] { return dialogs.messages > done; }, 5000)) std::exit(1);
            v.push_back(ms(dialogs.lastAt - start));
        }
        return v;
    };
    const auto reads = wholeImage("mnuProgram_Read");
    const auto writes = wholeImage("mnuProgram_Write");
    const long peakKiB = statusKiB("VmHWM");

    // A refresh of every panel, on panels of their own.
    MainState state;
    state.document.replace(
        LoadTuningFile((QCoreApplication::applicationDirPath() + "/CSWJ.dat").toStdString(),
                       LoadForm::Open)
            .image,
        {});
    QWidget area;
    const PanelContext context{state.document, state.flags, [](std::int16_t) {}};
    TuningPanels panels(context, state.languageId(), &area);
    // Two images that differ in every value, taken in turn, so every control changes.
    const TuningImage first = state.image();
    TuningImage second = first;
    for (std::size_t off = 68; off <= 205; ++off) second.setByte(off, static_cast<std::uint8_t>(first.byte(off) ^ 1));
    std::vector<double> refresh;
    for (int i = 0; i < 200; ++i) {
        state.document.replace(i % 2 ? second : first, {});
        const auto t0 = Clock::now();
        panels.Refreshdata();
        refresh.push_back(ms(Clock::now() - t0));
    }

    // The codec on the file record.
    const ByteArray record = BuildTuningFileRecord(first);
    std::vector<double> encode, decode;
    for (int i = 0; i < 5000; ++i) {
        ByteArray data = record;
        auto t0 = Clock::now();
        EliminatorEncode(data);
        encode.push_back(ms(Clock::now() - t0) * 1000.0);
        t0 = Clock::now();
        EliminatorDecode(data);
        decode.push_back(ms(Clock::now() - t0) * 1000.0);
        if (data != record) return 1;
    }

    std::printf("| measure | median | p99 | runs |\n|---|---|---|---|\n");
    std::printf("| start-up to a shown window with the default file | %.1f ms | %.1f ms | 20 |\n",
                median(startup), p99(startup));
    std::printf("| slider change to the last byte at the radio | %.3f ms | %.3f ms | %d |\n",
                median(sliderPath), p99(sliderPath), runs);
    std::printf("| bare open-and-write of the same frame on the same line | %.3f ms | %.3f ms | %d |\n",
                median(bare), p99(bare), runs);
    std::printf("| ratio slider path / bare write (medians) | %.2f | | |\n", median(sliderPath) / median(bare));
    std::printf("| whole-image read, command to completion message | %.2f ms | %.2f ms | 30 |\n",
                median(reads), p99(reads));
    std::printf("| whole-image write, command to completion message | %.2f ms | %.2f ms | 30 |\n",
                median(writes), p99(writes));
    std::printf("| refresh of every panel (Refreshdata) | %.2f ms | %.2f ms | 200 |\n", median(refresh),
                p99(refresh));
    std::printf("| encode the 225-byte record | %.1f us | %.1f us | 5000 |\n", median(encode), p99(encode));
    std::printf("| decode it | %.1f us | %.1f us | 5000 |\n", median(decode), p99(decode));
    std::printf("| peak resident memory after the reads and writes | %.1f MB | | |\n", peakKiB / 1024.0);
    return 0;
}
