// The link alone, without the window: a live-tuning run started in code (as
// the window's editors start one) to the last byte of its frame at the radio,
// beside the same frame written on a port that is already open (the floor)
// and opened, set up and written; taken in turn, round after round. The part
// of the window benchmark's figure that belongs to the engine and the port.
#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "bench_support.h"
#include "sample_image.h"
#include "link/link_engine.h"
#include "model/catalogue.h"
#include "platform/qt_link_timer.h"
#include "platform/qt_serial_line.h"
#include "portdlg/mod_comm.h"

using namespace corvane;
using namespace corvane::bench;

namespace {

class QuietUser : public LinkUser {
  public:
    int warnings = 0;
    void warning(const std::string&, const std::string& t) override {
        ++warnings;
        std::fprintf(stderr, "warning: %s\n", t.c_str());
    }
    void information(const std::string&, const std::string&) override {}
    bool askRetry(const std::string&) override { return false; }
};

class Host : public LinkHost {
  public:
    BandLowCopy captureFreqSet() override { return {40, 0}; }
    bool readCompleted(std::span<const std::uint8_t>) override { return true; }
    bool writeCompleted() override { return true; }
    bool bandPanelOnShow() const override { return false; }
    bool checkFreqSetBand() override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 5;
    const int samples = argc > 2 ? std::max(5, std::atoi(argv[2])) : 200;
    RadioThread radio, floorRadio, openRadio;
    LinkState state;
    TuningImage image;
    AppSettings settings;
    QuietUser user;
    Host host;
    // The port is found as the window finds it: COM9 through the port map.
    QTemporaryDir dir;
    QSettings portMap(dir.filePath("ports.conf"), QSettings::IniFormat);
    portMap.setValue("SerialPorts/COM9", QString::fromStdString(radio.path()));
    settings.gbPort = 9;
    QtSerialLine line(
        [&](std::uint8_t n, std::string& why) { return ResolvePort(n, portMap, why); });
    LinkEngine* enginePtr = nullptr;
    QtLinkTimer tmrSend([&] { enginePtr->onSendTick(); });
    QtLinkTimer tmrOvertime([&] { enginePtr->onOvertime(); });
    LinkEngine engine(state, image, settings, line, tmrSend, tmrOvertime, user, host);
    enginePtr = &engine;
    line.setNotificationHandler([&](CommEvent e) { engine.onComm(e); });

    int value = 0;
    const std::size_t offset = editorOffset("GGL", 0);
    auto change = [&]() -> double {
        image.setWordLE(offset, static_cast<std::uint16_t>(1000 + value++ % 2000));
        const auto before = radio.frames();
        const auto start = Clock::now();
        engine.startRun(kind::TuneGGL, kToRadio);
        if (!waitUntil([&] { return radio.frames() > before; }, 2000)) {
            std::fprintf(stderr, "bench_link: a live-tuning frame never arrived\n");
            std::exit(1);
        }
        return ms(radio.lastFrameAt() - start);
    };
    for (int i = 0; i < 20; ++i) change();
    const ByteArray frame = BuildRequestFrame(kind::TuneGGL, kToRadio, image, {40, 0});
    OpenPort floorPort(floorRadio);
    if (!floorPort.ok()) return 1;

    Paired vsFloor, vsOpen;
    if (!timeAgainstBaselines(rounds, samples, change, floorPort, openRadio, frame, vsFloor,
                              vsOpen)) {
        return 1;
    }
    printHeader();
    printRow("link alone: live-tuning run started to the last byte at the radio", vsFloor,
             "write of the same frame on an open port (floor)", 3, " ms", samples);
    printRow("the same runs", vsOpen, "open, set up and write the frame", 3, " ms", samples);
    return user.warnings == 0 ? 0 : 1;
}
