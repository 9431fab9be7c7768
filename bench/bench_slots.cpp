// Measures the station's throughput as a line meets it: radios per hour with
// 1, 2 and 4 cable slots. One main window (offscreen) gives each slot a link
// of its own (its own engine and data, on its own COM port), which reads its
// own corvane-virtual-radio program on a pseudo-terminal, paced like a
// 57600-baud line; the slots run
// the station's sequence through StationSlots: the read, an auto-tune of SF,
// high and low power at every point with the shipped virtual profile's settle
// times, and the verified write. The slots' auto-tunes take the one
// instrument in turn, as the scheduler gives it (each radio program answers
// the measurements of its own radio: the instrument switched to the slot
// that holds it). When a slot's radio has ended, the next radio is plugged
// into it: a fresh program with the default data and a serial of its own, so
// every radio starts untuned.
// Beside the throughput, from the same run: the instrument's busy time per
// radio (from the grant to the end of the auto-tune), the floor no number of
// slots can beat, and how long the slots waited for it.
// The configurations alternate in rounds (1, 2, 4, 1, 2, 4, ...); medians and
// spreads over the rounds, and the ratio 4 slots / 1 slot per round.
//   bench_slots [rounds] [radios per configuration]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "autotune/auto_tune_runner.h"
#include "instrument/instrument_profile.h"
#include "radio_program.h"
#include "sample_image.h"
#include "station/frm_station.h"
#include "station/station_slots.h"
#include "stats.h"
#include "storage/data_file.h"
#include "window_support.h"

using namespace corvane;
using namespace corvane::bench;

namespace {

const QStringList kGroups{"SF", "GGL", "DGL"};
const QStringList kPoints{"0", "1", "2", "3", "4", "5", "6"};

// BENCH_TRACE=1 tells each slot's steps on standard error.
const bool g_trace = qEnvironmentVariableIsSet("BENCH_TRACE");

double sinceMs(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// One cable slot: the place of its radio's link, its link of its own from
// the main window and the radio program plugged into it.
struct SlotRig {
    QString folder;
    QString link;
    StationSlotLink own;
    std::unique_ptr<AutoTuneRunner> runner;
    RadioProgram radio;
    int plugged = 0;
};

// The bench: one main window whose port map names each slot's link as COMn,
// the instrument's profile in its settings folder.
struct Bench {
    QuietDialogs dialogs{true};
    std::unique_ptr<WindowFixture> fixture;
    std::unique_ptr<frmMain> window;
    std::unique_ptr<StationWindowHost> host;
};

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QString slotPort(int slot) { return QString("COM%1").arg(slot); }

bool makeBench(Bench& bench, const QString& folder, const QByteArray& profile, int slotCount) {
    if (!QDir().mkpath(folder + "/instruments") || !writeFile(folder + "/instruments/virtual.ini", profile)) {
        return false;
    }
    bench.fixture = std::make_unique<WindowFixture>(folder + "/Corvane Tune.conf", folder + "/slot1/radio", bench.dialogs);
    QSettings& s = bench.fixture->portMap;
    for (int slot = 1; slot <= slotCount; ++slot) {
        s.setValue("SerialPorts/" + slotPort(slot), folder + QString("/slot%1/radio").arg(slot));
    }
    s.setValue("AutoTune/Profile", "virtual.ini");
    s.setValue("AutoTune/Groups", kGroups);
    s.setValue("AutoTune/Points", kPoints);
    s.sync();
    bench.window = std::make_unique<frmMain>(bench.fixture->options);
    bench.window->load();
    bench.window->show();
    bench.host = std::make_unique<StationWindowHost>(bench.window->stationHost());
    return static_cast<bool>(bench.host->ownLink);
}

bool makeRig(SlotRig& rig, Bench& bench, const QString& folder, int slot) {
    rig.folder = folder;
    rig.link = folder + "/radio";
    if (!QDir().mkpath(folder)) return false;
    rig.own = bench.host->ownLink(slotPort(slot));
    return true;
}

// A new radio in the slot: a program serves the default data under `serial`
// (the slot's link closed the old one's port at the end of its last run).
bool plug(SlotRig& rig, const TuningImage& defaults, const QString& serial) {
    TuningImage image = defaults;
    setInfoText(image, kInfoFields[0], serial.toStdString());
    ByteArray file;
    EncodeTuningFile(image, file);
    const QString path = rig.folder + QString("/radio-%1.dat").arg(++rig.plugged);
    if (!writeFile(path, QByteArray(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size())))) {
        return false;
    }
    return rig.radio.start(rig.link, path, {"--line-speed", "--quiet"});
}

struct Figures {
    bool ok = false;
    double wallMs = 0;
    int radios = 0;
    int passed = 0;
    double instrumentMs = 0;  // held, summed over the radios
    double waitedMs = 0;      // slots waiting for it, summed
    std::vector<QString> failures;
    double perHour() const { return radios * 3600000.0 / wallMs; }
    double floorPerHour() const { return radios * 3600000.0 / instrumentMs; }
};

// `radios` radios through the first `slotCount` rigs, every slot started at once
// and given the next radio as soon as its last one has ended.
Figures runLine(Bench& bench, std::vector<std::unique_ptr<SlotRig>>& rigs, int slotCount, int radios,
                const TuningImage& defaults, int& serialNo) {
    Figures f;
    int started = 0;
    std::vector<QElapsedTimer> asked(static_cast<std::size_t>(slotCount));
    std::vector<QElapsedTimer> held(static_cast<std::size_t>(slotCount));
    std::unique_ptr<StationSlots> station;
    auto rigOf = [&](int slot) -> SlotRig& { return *rigs[static_cast<std::size_t>(slot - 1)]; };
    auto startNext = [&](int slot) {
        if (started >= radios) return;
        ++started;
        const QString serial = QString("S%1").arg(++serialNo % 10000, 4, 10, QChar('0'));
        if (!plug(rigOf(slot), defaults, serial)) {
            f.failures.push_back(QString("slot %1: the radio program did not start").arg(slot));
            return;
        }
        station->start(serial, slot);
    };

    std::vector<SlotHost> hosts;
    for (int slot = 1; slot <= slotCount; ++slot) {
        SlotRig& rig = rigOf(slot);
        const auto at = static_cast<std::size_t>(slot - 1);
        auto post = [&bench](std::function<void()> fn) { QTimer::singleShot(0, bench.window.get(), std::move(fn)); };
        SlotHost h;
        h.port = QString("COM%1").arg(slot);
        h.startRead = [&, slot, at, post] {
            if (g_trace) std::fprintf(stderr, "slot %d: read\n", slot);
            rig.own.read([&, slot, at, post](bool ok, const QString& serial, const QString& machineId,
                                           const QString& reason) {
                if (g_trace) std::fprintf(stderr, "slot %d: read %s %s\n", slot, ok ? "ok" : "failed", qPrintable(reason));
                post([&, slot, at, ok, serial, machineId, reason] {
                    // The auto-tune asks for the instrument as the read ends.
                    asked[at].start();
                    station->readFinished(slot, ok, serial, machineId, reason);
                });
            });
        };
        h.startAutoTune = [&, slot, at, post] {
            if (g_trace) std::fprintf(stderr, "slot %d: auto-tune\n", slot);
            f.waitedMs += sinceMs(asked[at]);
            held[at].start();
            // The instrument is switched to the slot that holds it: its radio program answers.
            bench.fixture->portMap.setValue("AutoTune/Port", rig.radio.port());
            rig.runner = std::make_unique<AutoTuneRunner>(rig.own.autoTune());
            QString why;
            const bool ok = rig.runner->start(kGroups, [&, slot, at, post](const AutoTuneRunner::End& end) {
                f.instrumentMs += sinceMs(held[at]);
                post([&, slot, end] { station->stepFinished(slot, end.passed, end.reason); });
            }, why);
            if (!ok) post([&, slot, why] { station->stepFinished(slot, false, why); });
        };
        h.startWrite = [&, slot, post] {
            if (g_trace) std::fprintf(stderr, "slot %d: write\n", slot);
            const bool ok = rig.own.write([&, slot, post](WriteEnd how, const QString& detail) {
                post([&, slot, how, detail] {
                    station->stepFinished(slot, how == WriteEnd::Verified,
                                          how == WriteEnd::Verified ? QString() : "write: " + detail);
                });
            });
            if (!ok) post([&, slot] { station->stepFinished(slot, false, "the link was busy"); });
        };
        h.startReport = [&, slot, post](const QString&) { post([&, slot] { station->stepFinished(slot, true, {}); }); };
        h.stopStep = [&rig](StationStep step) {
            if (step == StationStep::Read) rig.own.stopRead();
            if (step == StationStep::AutoTune && rig.runner) rig.runner->stop();
            if (step == StationStep::Write) rig.own.stopWrite();
        };
        hosts.push_back(std::move(h));
    }
    StationSlotsHost shared;
    shared.storeRun = [&](int slot, const StationRun& run) {
        if (g_trace) std::fprintf(stderr, "slot %d: ended (%s)\n", slot, qPrintable(run.reason));
        ++f.radios;
        if (run.outcome == StationOutcome::Passed) ++f.passed;
        else f.failures.push_back(QString("slot %1, %2: %3 failed: %4").arg(slot).arg(run.serial, run.failedStep, run.reason));
        // Nothing is posted past the line's last radio: the line's state goes with it.
        if (started < radios) QTimer::singleShot(0, bench.window.get(), [&, slot] { startNext(slot); });
    };
    shared.now = [] { return QDateTime::currentDateTimeUtc(); };
    shared.mismatchReason = [](const QString& scanned, const QString& read) {
        return QString("scanned %1, read %2").arg(scanned, read);
    };
    // A failed step would wait for the operator; here it ends the line.
    shared.changed = [&](int slot) {
        const StationSequence& seq = station->sequence(slot);
        if (!seq.failed()) return;
        f.failures.push_back(QString("slot %1, %2: %3").arg(slot).arg(seq.serial(), seq.reason()));
        QTimer::singleShot(0, bench.window.get(), [&, slot] { station->skip(slot, "failed"); });
    };
    station = std::make_unique<StationSlots>(std::move(hosts), std::move(shared));
    station->setPlan({true, true, false});

    QElapsedTimer wall;
    wall.start();
    for (int slot = 1; slot <= slotCount; ++slot) startNext(slot);
    f.ok = waitUntil([&] { return f.radios >= started && (started >= radios || !f.failures.empty()); },
                     300000) && f.failures.empty();
    f.wallMs = sinceMs(wall);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int radios = argc > 2 ? std::max(4, std::atoi(argv[2])) : 8;
    QTemporaryDir dir;
    const std::optional<TuningImage> defaults = defaultData();
    if (!defaults) return 1;
    const QByteArray profile(kShippedProfiles[0].text.data(), static_cast<qsizetype>(kShippedProfiles[0].text.size()));

    const std::vector<int> configurations{1, 2, 4};
    Bench bench;
    if (!makeBench(bench, dir.path(), profile, configurations.back())) {
        std::fprintf(stderr, "the bench could not be set up\n");
        return 1;
    }
    std::vector<std::unique_ptr<SlotRig>> rigs;
    for (int slot = 1; slot <= configurations.back(); ++slot) {
        rigs.push_back(std::make_unique<SlotRig>());
        if (!makeRig(*rigs.back(), bench, dir.filePath(QString("slot%1").arg(slot)), slot)) {
            std::fprintf(stderr, "slot %d could not be set up\n", slot);
            return 1;
        }
    }

    std::vector<std::vector<double>> perHour(configurations.size()), floorPerHour(configurations.size()),
        busyMs(configurations.size()), waitedMs(configurations.size()), radioMs(configurations.size()),
        ofFloor(configurations.size());
    std::vector<double> ratios;
    int serialNo = 0;
    std::printf("%-6s %6s %7s %9s %12s %13s %14s %14s\n", "round", "slots", "radios", "wall s", "radios/h",
                "instr. ms/r", "floor radios/h", "waited ms/r");
    for (int round = 1; round <= rounds; ++round) {
        std::vector<double> thisRound;
        for (std::size_t c = 0; c < configurations.size(); ++c) {
            const int slotCount = configurations[c];
            const Figures f = runLine(bench, rigs, slotCount, radios, *defaults, serialNo);
            if (!f.ok) {
                std::fprintf(stderr, "%d slot(s): the line did not finish (%d of %d radios)\n", slotCount, f.radios,
                             radios);
                for (const QString& why : f.failures) std::fprintf(stderr, "  %s\n", qPrintable(why));
                return 1;
            }
            perHour[c].push_back(f.perHour());
            floorPerHour[c].push_back(f.floorPerHour());
            busyMs[c].push_back(f.instrumentMs / f.radios);
            waitedMs[c].push_back(f.waitedMs / f.radios);
            radioMs[c].push_back(f.wallMs * slotCount / f.radios);
            ofFloor[c].push_back(f.perHour() / f.floorPerHour());
            thisRound.push_back(f.perHour());
            std::printf("%-6d %6d %7d %9.1f %12.0f %13.0f %14.0f %14.0f\n", round, slotCount, f.radios, f.wallMs / 1000,
                        f.perHour(), f.instrumentMs / f.radios, f.floorPerHour(), f.waitedMs / f.radios);
        }
        ratios.push_back(thisRound.back() / thisRound.front());
    }
    std::printf("\n%-8s %-26s %-26s %-22s %-22s\n", "slots", "radios per hour", "floor (instrument busy)",
                "instrument ms/radio", "waited ms/radio");
    for (std::size_t c = 0; c < configurations.size(); ++c) {
        std::printf("%-8d %-26s %-26s %-22s %-22s\n", configurations[c], figure(perHour[c], 0).c_str(),
                    figure(floorPerHour[c], 0).c_str(), figure(busyMs[c], 0, " ms").c_str(),
                    figure(waitedMs[c], 0, " ms").c_str());
    }
    for (std::size_t c = 0; c < configurations.size(); ++c) {
        std::printf("%d slot(s): radios per hour / floor %s\n", configurations[c], figure(ofFloor[c], 2, " ×").c_str());
    }
    std::printf("\n4 slots / 1 slot, radios per hour: median %.2f, %.2f .. %.2f over %d rounds (goal: >= 2.5)\n",
                median(ratios), lowest(ratios), highest(ratios), rounds);
    std::printf("one radio in its slot, from plugging to its end: 1 slot %.0f ms, 4 slots %.0f ms (medians)\n",
                median(radioMs.front()), median(radioMs.back()));
    return 0;
}
