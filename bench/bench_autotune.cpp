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
// medians and spreads over the radios, and the goals beside them.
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
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "autotune/frm_auto_tune.h"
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

// The radio program with its standard output counted line by line.
class RadioProgram {
public:
    ~RadioProgram() { stop(); }
    bool start(const QString& link, const QString& image) {
        m_process.setProgram(QCoreApplication::applicationDirPath() + "/corvane-virtual-radio");
        m_process.setArguments({"--link", link, "--image", image, "--instrument", "0"});
        m_process.start();
        if (!m_process.waitForStarted(5000)) return false;
        return waitUntil([&] { pull(); return m_listening; }, 5000) && m_port > 0;
    }
    void pull() {
        m_partial += m_process.readAllStandardOutput();
        qsizetype at = 0;
        for (qsizetype nl; (nl = m_partial.indexOf('\n', at)) >= 0; at = nl + 1) {
            const QByteArray line = m_partial.mid(at, nl - at);
            if (line.startsWith('#')) ++m_frames;
            if (line.startsWith("instrument: ") && line.contains(" -> ")) ++m_queries;
            if (line.contains("listening on")) m_listening = true;
            if (const qsizetype p = line.indexOf("instrument on 127.0.0.1:"); p >= 0) {
                m_port = line.mid(p + 24).split(' ').value(0).toInt();
            }
        }
        m_partial.remove(0, at);
    }
    int frames() { pull(); return m_frames; }
    int queries() { pull(); return m_queries; }
    int port() const { return m_port; }
    void stop() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
    QByteArray m_partial;
    bool m_listening = false;
    int m_port = 0;
    int m_frames = 0;
    int m_queries = 0;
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

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int radios = argc > 1 ? std::max(3, std::atoi(argv[1])) : 7;
    QTemporaryDir dir;
    const QString bin = QCoreApplication::applicationDirPath();
    const LoadResult defaults = LoadTuningFile((bin + "/CSWJ.dat").toStdString(), LoadForm::Open);
    if (!defaults.ok()) {
        std::fprintf(stderr, "no CSWJ.dat beside the benchmark\n");
        return 1;
    }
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

    std::vector<double> own, floors, ratios, ownWithSettle, wallWithSettle;
    std::vector<int> steps;
    int points = 0;
    int passed = 0;
    std::printf("%-7s %7s %6s %6s %9s %9s %7s %11s %11s\n", "radio", "points", "steps", "max",
                "A own ms", "B floor", "A/B", "C wall ms", "C own ms");
    for (int r = 0; r < radios; ++r) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "B%04d", (r + 1) % 10000);
        TuningImage image = defaults.image;
        setInfoText(image, kInfoFields[0], serial);
        const QString imagePath = dir.filePath(QString("radio-%1.dat").arg(r));
        ByteArray file;
        EncodeTuningFile(image, file);
        QFile f(imagePath);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(reinterpret_cast<const char*>(file.data()), static_cast<qint64>(file.size()));
        f.close();

        const QString link = dir.filePath(QString("radio-%1").arg(r));
        RadioProgram radio;
        if (!radio.start(link, imagePath)) {
            std::fprintf(stderr, "the virtual radio did not start\n");
            return 1;
        }
        // One settings file beside the profiles' folder; each radio has its own link.
        CountingDialogs dialogs;
        WindowFixture fixture(dir.filePath("Corvane Tune.conf"), link, dialogs);
        QSettings& settings = fixture.portMap;
        fixture.options.runModal = [](QDialog& d) { g_modal(d); };
        frmMain w(fixture.options);
        w.load();
        w.show();
        for (QAction* a : w.findChildren<QAction*>()) {
            if (a->objectName() == "mnuProgram_Read") a->trigger();
        }
        if (!waitUntil([&] { radio.pull(); return dialogs.information >= 1; }, 5000)) {
            std::fprintf(stderr, "the read did not complete\n");
            return 1;
        }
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
            return 1;
        }
        const double cOwn = c.wallMs - kSettleMs * c.readings;
        own.push_back(a.wallMs);
        floors.push_back(b);
        ratios.push_back(a.wallMs / b);
        ownWithSettle.push_back(cOwn);
        wallWithSettle.push_back(c.wallMs);
        for (const TuneRun* run : {&a, &c}) {
            steps.insert(steps.end(), run->steps.begin(), run->steps.end());
            points += run->points;
            passed += run->passed;
        }
        std::vector<double> s(a.steps.begin(), a.steps.end());
        std::printf("%-7s %3d/%-3d %6.1f %6d %9.1f %9.1f %7.2f %11.1f %11.1f\n", serial, a.passed,
                    a.points, median(s), *std::max_element(a.steps.begin(), a.steps.end()), a.wallMs, b,
                    a.wallMs / b, c.wallMs, cOwn);
        radio.stop();
    }
    std::vector<double> s(steps.begin(), steps.end());
    std::sort(s.begin(), s.end());
    const double p90 = s[std::min(s.size() - 1, s.size() * 9 / 10)];
    std::printf("\npoints within their limits: %d of %d\n", passed, points);
    std::printf("steps per point: median %.1f, 90th percentile %.0f, most %.0f (goal: median <= 4, "
                "none over 8)\n",
                median(s), p90, s.back());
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
    return 0;
}
