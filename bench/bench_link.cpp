// Measures the link over a real pseudo-terminal against the virtual radio:
// the latency from starting a live-tuning run to the last byte of its frame at
// the radio, beside a bare open-and-write of the same frame on the same line,
// and the whole-image read and write from start to completion.
//
// The radio runs on a thread of its own, blocked in poll() on the master side,
// so it timestamps a frame the moment its last byte arrives.
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "link/link_engine.h"
#include "link/radio_commands.h"
#include "model/catalogue.h"
#include "platform/qt_link_timer.h"
#include "platform/qt_serial_line.h"
#include "portdlg/mod_comm.h"
#include "bench_support.h"

using namespace corvane;
using corvane::bench::Clock;
using corvane::bench::RadioThread;
using namespace corvane::bench;

namespace {

class QuietUser : public LinkUser {
public:
    int informations = 0;
    int warnings = 0;
    void warning(const std::string&, const std::string& t) override {
        ++warnings;
        std::fprintf(stderr, "warning: %s\n", t.c_str());
    }
    void information(const std::string&, const std::string&) override { ++informations; }
    bool askRetry(const std::string&) override { return false; }
    void sleep(int ms) override { QThread::msleep(static_cast<unsigned long>(ms)); }
};

class Host : public LinkHost {
public:
    BandLowCopy captureFreqSet() override { return {40, 0}; }
    bool readCompleted(std::span<const std::uint8_t>) override { return true; }
    bool writeCompleted() override { return true; }
    bool bandPanelOnShow() const override { return false; }
    bool checkFreqSetBand() override { return true; }
};

struct Stats {
    double median;
    double p99;
};

Stats stats(const std::vector<double>& v) { return {median(v), p99(v)}; }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(10, std::atoi(argv[1])) : 500;
    RadioThread radio;
    LinkState state;
    TuningImage image;
    AppSettings settings;
    QuietUser user;
    Host host;
    // The port is found as the window finds it: COM9 through the settings
    // file's port map, looked up at the start of every run.
    QTemporaryDir dir;
    QSettings portMap(dir.filePath("ports.conf"), QSettings::IniFormat);
    portMap.setValue("SerialPorts/COM9", QString::fromStdString(radio.path()));
    portMap.sync();
    settings.gbPort = 9;
    QtSerialLine line([&](std::uint8_t n, std::string& why) { return ResolvePort(n, portMap, why); });
    LinkEngine* enginePtr = nullptr;
    QtLinkTimer tmrSend([&] { enginePtr->onSendTick(); });
    QtLinkTimer tmrOvertime([&] { enginePtr->onOvertime(); });
    LinkEngine engine(state, image, settings, line, tmrSend, tmrOvertime, user, host);
    enginePtr = &engine;
    line.setNotificationHandler([&](CommEvent e) { engine.onComm(e); });

    // Live tuning: each change replaces the run before it, as a slider drag does.
    std::vector<double> live;
    for (int i = 0; i < runs; ++i) {
        image.setWordLE(77, static_cast<std::uint16_t>(i % 4096));
        const auto before = radio.frames();
        const auto start = Clock::now();
        engine.startRun(kind::TuneGGL, kToRadio);
        if (!spinUntil([&] { return radio.frames() > before; }, 2000)) {
            std::fprintf(stderr, "live-tuning frame %d never arrived\n", i);
            return 1;
        }
        live.push_back(ms(radio.lastFrameAt() - start));
    }
    spinUntil([&] { return !line.isOpen(); }, 1000);

    // The baseline: open the same line, set it up, write the same frame.
    const ByteArray frame = BuildRequestFrame(kind::TuneGGL, kToRadio, image, {40, 0});
    const auto bareRuns = bench::bareWrites(radio, frame, runs);
    if (!bareRuns) return 1;
    const std::vector<double>& bare = *bareRuns;

    auto whole = [&](std::uint8_t direction) {
        std::vector<double> v;
        for (int i = 0; i < std::max(20, runs / 10); ++i) {
            const int done = user.informations;
            const auto start = Clock::now();
            engine.startRun(kind::WholeImage, direction);
            if (!spinUntil([&] { return user.informations > done; }, 5000)) {
                std::fprintf(stderr, "whole-image run %d did not complete\n", i);
                std::exit(1);
            }
            v.push_back(ms(Clock::now() - start));
        }
        return stats(v);
    };
    const Stats read = whole(kFromRadio);
    const Stats write = whole(kToRadio);

    const Stats l = stats(live);
    const Stats b = stats(bare);
    std::printf("runs: %d live-tuning, %d bare writes, %d whole-image reads and writes\n", runs, runs,
                std::max(20, runs / 10));
    std::printf("live tuning (start to last byte at the radio): median %.3f ms, p99 %.3f ms\n", l.median, l.p99);
    std::printf("bare open-and-write of the same frame:         median %.3f ms, p99 %.3f ms\n", b.median, b.p99);
    std::printf("ratio live / bare (medians): %.2f\n", l.median / b.median);
    std::printf("whole-image read  (start to completion): median %.2f ms, p99 %.2f ms\n", read.median, read.p99);
    std::printf("whole-image write (start to completion): median %.2f ms, p99 %.2f ms\n", write.median, write.p99);
    return user.warnings == 0 ? 0 : 1;
}
