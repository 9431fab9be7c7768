// Measures automatic tuning as a technician meets it: the whole window
// offscreen, read from the corvane-virtual-radio program on a pseudo-terminal,
// then Tools > Auto-Tune over SF, high and low power at every point against
// the program's instrument on loopback TCP. One radio after the other, each
// with a serial number of its own (so its curves differ), and for each in turn:
//   A  the auto-tune with a profile whose settle time is 0: the tool's own time;
//   B  the floor beside it: as many bare frame writes on a line opened once
//      and SCPI round trips as A made, without the tool;
//   C  the auto-tune with the shipped virtual profile (settle 10 ms a reading),
//      whose settle times are taken off to give the tool's own time again.
// Prints the steps per point (every reading counts, the first one included),
// how far each point ends from its target (as a share of its limits'
// half-width), medians and spreads over the radios, and the goals beside them.
// These radios keep no records, so nothing is learned from one to the next.
// Then a line: as many radios again (at least eleven) at one bench whose
// records each radio's run is stored in, so that a radio's first probes
// follow the slopes of the radios before; its readings per point after the
// first ten radios, beside those of the first radio.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSerialPort>
#include <QSettings>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QAction>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "autotune/frm_auto_tune.h"
#include "radio_program.h"
#include "window_support.h"
#include "instrument/instrument_profile.h"
#include "link/frames.h"
#include "mainwin/frm_main.h"
#include "sample_image.h"
#include "storage/data_file.h"

using namespace corvane;
using namespace corvane::bench;

namespace {

constexpr int kSettleMs = 10;  // the shipped virtual profile's

// Boxes are answered at once; information boxes are counted, warnings kept.
class CountingDialogs : public QuietDialogs {
public:
    CountingDialogs() : QuietDialogs(true) {}
    int information = 0;
    QStringList warnings;
    void message(Icon icon, const QString&, const QString& text) override {
        if (icon == Icon::Information) ++information;
        else warnings << text;
    }
};

struct TuneRun {
    bool ok = false;
    double wallMs = 0;
    int readings = 0;
    int frames = 0;
    int queries = 0;
    int points = 0;
    int passed = 0;
    std::vector<int> steps;
    std::vector<double> offShare;  // |reading - target| / the limits' half-width, per point
};

std::function<void(QDialog&)> g_modal = [](QDialog&) {};

TuneRun autoTune(frmMain& w, QSettings& settings, RadioProgram& radio, const QString& profile) {
    TuneRun run;
    settings.setValue("AutoTune/Port", radio.port());
    settings.setValue("AutoTune/Profile", profile);
    settings.setValue("AutoTune/Groups", QStringList{"SF", "GGL", "DGL"});
    settings.setValue("AutoTune/Points", QStringList{"0", "1", "2", "3", "4", "5", "6"});
    settings.sync();
    const int framesBefore = radio.frames();
    const int queriesBefore = radio.queries();
    std::optional<AutoTuneRecord> record;
    g_modal = [&](QDialog& d) {
        auto& at = dynamic_cast<frmAutoTune&>(d);
        at.show();
        QElapsedTimer clock;
        clock.start();
        at.findChild<QPushButton*>("CmdStart")->click();
        waitUntil([&] { radio.pull(); return !at.running(); }, 120000);
        run.wallMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        record = at.lastRecord();
        at.findChild<QPushButton*>("CmdClose")->click();
    };
    for (QAction* a : w.findChildren<QAction*>()) {
        if (a->objectName() == "mnuToolsAutoTune") a->trigger();
    }
    g_modal = [](QDialog&) {};
    // The last live-tuning run ends by its time-out before the next begins.
    waitUntil([&] { return w.link().phase() == LinkPhase::Idle; }, 5000);
    if (!record) return run;
    run.ok = record->outcome == "completed";
    for (const AutoTuneRow& r : record->rows) {
        ++run.points;
        if (r.verdict == "pass") ++run.passed;
        else std::printf("  %s point %d %s: %s\n", qPrintable(r.group), r.point + 1, qPrintable(r.verdict),
                         qPrintable(r.readings));
        run.steps.push_back(r.steps);
        run.readings += r.steps;
        if (r.offTarget()) run.offShare.push_back(std::fabs(*r.offTarget()) / ((r.upper - r.lower) / 2.0));
    }
    run.frames = radio.frames() - framesBefore;
    run.queries = radio.queries() - queriesBefore;
    return run;
}

// The floor: `frames` writes of a live-tuning frame on a line opened and set
// up once (the tool keeps its port open between runs that follow each other),
// and `queries` SCPI round trips on one connection.
double floorMs(const QString& link, const TuningImage& image, int port, int frames, int queries) {
    const ByteArray frame = BuildRequestFrame(kind::TuneGGL, kToRadio, image, {image.byte(kBandLowHighPair), image.byte(kBandLowLowPair)});
    QElapsedTimer clock;
    clock.start();
    QSerialPort line;
    line.setPortName(link);
    if (!line.open(QIODevice::ReadWrite) || !setUp(line)) return -1;
    for (int i = 0; i < frames; ++i) {
        line.write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
        line.flush();
    }
    line.close();
    QTcpSocket scpi;
    scpi.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    if (!scpi.waitForConnected(5000)) return -1;
    scpi.write("FREQ 400.225 MHZ\n");
    for (int i = 0; i < queries; ++i) {
        scpi.write("MEAS:POW?\n");
        scpi.flush();
        while (!scpi.canReadLine()) {
            if (!scpi.waitForReadyRead(5000)) return -1;
        }
        scpi.readLine();
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// One radio of serial `serial` read into a window of its own, the virtual
// radio program serving it; `recordsPath` the bench's records (empty: none).
// `work` tunes it; false when the radio could not be read.
bool withRadio(const QTemporaryDir& dir, const TuningImage& defaults, const char* serial, int index,
               const QString& recordsPath,
               const std::function<bool(frmMain&, QSettings&, RadioProgram&, const QString&, CountingDialogs&)>& work) {
    TuningImage image = defaults;
    setInfoText(image, kInfoFields[0], serial);
    const QString imagePath = dir.filePath(QString("radio-%1.dat").arg(index));
    ByteArray file;
    EncodeTuningFile(image, file);
    QFile f(imagePath);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(reinterpret_cast<const char*>(file.data()), static_cast<qint64>(file.size()));
    f.close();

    const QString link = dir.filePath(QString("radio-%1").arg(index));
    RadioProgram radio;
    if (!radio.start(link, imagePath)) {
        std::fprintf(stderr, "the virtual radio did not start\n");
        return false;
    }
    // One settings file beside the profiles' folder; each radio has its own link.
    CountingDialogs dialogs;
    WindowFixture fixture(dir.filePath("Corvane Tune.conf"), link, dialogs);
    QSettings& settings = fixture.portMap;
    fixture.options.recordsPath = recordsPath;
    fixture.options.runModal = [](QDialog& d) { g_modal(d); };
    frmMain w(fixture.options);
    w.load();
    w.show();
    for (QAction* a : w.findChildren<QAction*>()) {
        if (a->objectName() == "mnuProgram_Read") a->trigger();
    }
    if (!waitUntil([&] { radio.pull(); return dialogs.information >= 1; }, 5000)) {
        std::fprintf(stderr, "the read did not complete\n");
        return false;
    }
    const bool ok = work(w, settings, radio, link, dialogs);
    radio.stop();
    return ok;
}

void serialOf(int r, char (&serial)[16]) { std::snprintf(serial, sizeof serial, "B%04d", (r + 1) % 10000); }

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int radios = argc > 1 ? std::max(3, std::atoi(argv[1])) : 7;
    QTemporaryDir dir;
    const std::optional<TuningImage> defaults = defaultData();
    if (!defaults) return 1;
    // The profiles: the shipped virtual one, and the same with no settle time.
    QDir(dir.path()).mkpath("instruments");
    const QByteArray shipped(kShippedProfiles[0].text.data(), static_cast<qsizetype>(kShippedProfiles[0].text.size()));
    QByteArray instant = shipped;
    instant.replace("SettleMs = 10", "SettleMs = 0");
    for (const auto& [name, text] : {std::pair{"virtual.ini", shipped}, std::pair{"instant.ini", instant}}) {
        QFile f(dir.filePath(QString("instruments/") + name));
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(text);
    }

    std::vector<double> own, floors, ratios, ownWithSettle, wallWithSettle, offShares;
    std::vector<int> steps;
    int points = 0;
    int passed = 0;
    std::printf("%-7s %7s %6s %6s %9s %9s %7s %11s %11s\n", "radio", "points", "steps", "max",
                "A own ms", "B floor", "A/B", "C wall ms", "C own ms");
    for (int r = 0; r < radios; ++r) {
        char serial[16];
        serialOf(r, serial);
        const bool ok = withRadio(dir, *defaults, serial, r, {}, [&](frmMain& w, QSettings& settings,
                                                                       RadioProgram& radio, const QString& link,
                                                                       CountingDialogs& dialogs) {
            const TuningImage read = w.state().image();
            const TuneRun a = autoTune(w, settings, radio, "instant.ini");
            // The radio returns to its start for C, through the window's undo.
            const double b = floorMs(link, read, radio.port(), a.frames, a.queries);
            for (int k = 0; k < 64 && w.state().document.canUndo(); ++k) w.state().document.undo();
            waitUntil([&] { return w.link().phase() == LinkPhase::Idle; }, 5000);
            const TuneRun c = autoTune(w, settings, radio, "virtual.ini");
            if (!a.ok || !c.ok || b < 0 || !dialogs.warnings.isEmpty()) {
                std::fprintf(stderr, "radio %s: the run did not complete (%s)\n", serial,
                             qPrintable(dialogs.warnings.join("; ")));
                return false;
            }
            const double cOwn = c.wallMs - kSettleMs * c.readings;
            own.push_back(a.wallMs);
            floors.push_back(b);
            ratios.push_back(a.wallMs / b);
            ownWithSettle.push_back(cOwn);
            wallWithSettle.push_back(c.wallMs);
            for (const TuneRun* run : {&a, &c}) {
                steps.insert(steps.end(), run->steps.begin(), run->steps.end());
                offShares.insert(offShares.end(), run->offShare.begin(), run->offShare.end());
                points += run->points;
                passed += run->passed;
            }
            std::vector<double> s(a.steps.begin(), a.steps.end());
            std::printf("%-7s %3d/%-3d %6.1f %6d %9.1f %9.1f %7.2f %11.1f %11.1f\n", serial, a.passed,
                        a.points, median(s), *std::max_element(a.steps.begin(), a.steps.end()), a.wallMs, b,
                        a.wallMs / b, c.wallMs, cOwn);
            return true;
        });
        if (!ok) return 1;
    }
    std::vector<double> s(steps.begin(), steps.end());
    std::sort(s.begin(), s.end());
    const double p90 = s[std::min(s.size() - 1, s.size() * 9 / 10)];
    std::sort(offShares.begin(), offShares.end());
    const double off90 = offShares[std::min(offShares.size() - 1, offShares.size() * 9 / 10)];
    std::printf("\npoints within their limits: %d of %d\n", passed, points);
    std::printf("steps per point: median %.1f, 90th percentile %.0f, most %.0f (goal: median <= 3, "
                "none over 8)\n",
                median(s), p90, s.back());
    std::printf("|reading - target| per point, share of the limits' half-width: median %.0f %%, 90th "
                "percentile %.0f %%, most %.0f %% (goal: median <= 25 %%)\n",
                100 * median(offShares), 100 * off90, 100 * offShares.back());
    std::printf("whole radio, tool's own time, settle 0 (A): median %.0f ms, %.0f .. %.0f ms over %d "
                "radios (goal: <= 5000 ms)\n",
                median(own), lowest(own), highest(own), radios);
    std::printf("floor of the same frames and SCPI round trips (B): median %.0f ms, %.0f .. %.0f ms\n",
                median(floors), lowest(floors), highest(floors));
    std::printf("ratio A/B: median %.2f, %.2f .. %.2f\n", median(ratios), lowest(ratios), highest(ratios));
    std::printf("with the shipped profile's settle times (C): wall median %.0f ms; own time median %.0f "
                "ms, %.0f .. %.0f ms\n",
                median(wallWithSettle), median(ownWithSettle), lowest(ownWithSettle),
                highest(ownWithSettle));

    // The line: one bench's records, radio after radio.
    const int lineRadios = std::max(11, radios);
    const QString lineRecords = dir.filePath("line.sqlite");
    std::vector<double> firstSteps, learnedSteps, learnedOff;
    int linePoints = 0;
    int linePassed = 0;
    std::printf("\nline of %d radios at one bench, each learning from the radios before:\n", lineRadios);
    std::printf("%-7s %7s %6s %6s %9s\n", "radio", "points", "steps", "max", "off med");
    for (int r = 0; r < lineRadios; ++r) {
        char serial[16];
        serialOf(1000 + r, serial);
        const bool ok = withRadio(dir, *defaults, serial, radios + r, lineRecords,
                                  [&](frmMain& w, QSettings& settings, RadioProgram& radio, const QString&,
                                      CountingDialogs& dialogs) {
                                      const TuneRun a = autoTune(w, settings, radio, "instant.ini");
                                      if (!a.ok || !dialogs.warnings.isEmpty()) {
                                          std::fprintf(stderr, "radio %s: the run did not complete (%s)\n",
                                                       serial, qPrintable(dialogs.warnings.join("; ")));
                                          return false;
                                      }
                                      std::vector<double> st(a.steps.begin(), a.steps.end());
                                      if (r == 0) firstSteps = st;
                                      if (r >= 10) {
                                          learnedSteps.insert(learnedSteps.end(), st.begin(), st.end());
                                          learnedOff.insert(learnedOff.end(), a.offShare.begin(), a.offShare.end());
                                      }
                                      linePoints += a.points;
                                      linePassed += a.passed;
                                      std::printf("%-7s %3d/%-3d %6.1f %6d %8.0f%%\n", serial, a.passed, a.points,
                                                  median(st), *std::max_element(a.steps.begin(), a.steps.end()),
                                                  100 * median(a.offShare));
                                      return true;
                                  });
        if (!ok) return 1;
    }
    std::printf("\nline: points within their limits: %d of %d\n", linePassed, linePoints);
    std::printf("line: readings per point, first radio: median %.1f; after ten radios: median %.1f, most "
                "%.0f over %zu points (goal: median <= 2)\n",
                median(firstSteps), median(learnedSteps), highest(learnedSteps), learnedSteps.size());
    std::printf("line: |reading - target| after ten radios, share of the half-width: median %.0f %%\n",
                100 * median(learnedOff));
    return 0;
}
