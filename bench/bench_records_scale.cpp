// How each cost of the tuning records grows with them: records of one radio
// holding 1,000, 10,000, 100,000 and 1,000,000 snapshots. Per size, round
// after round, each sample a process of its own:
//   - open: what the window's thread pays to open the records
//     (TuningRecords::openUnchecked), and the check for damage that then runs
//     off it: the quick one (after a clean close) and the full one (after an
//     unclean end);
//   - the window's longest stall: the main window started as the program
//     starts it (records opened after the first paint) over records left
//     by a killed program (so the full check runs), a 1 ms timer on its
//     thread from show() until well after the check's end, against the same
//     window over records with none;
//   - the History on show: the window made to the paint of the radio's
//     first page, and how much resident memory grew meanwhile;
//   - `corvane-dat history list` to /dev/null against `sqlite3` reading the
//     same columns of the same rows, in turn: time and peak resident memory.
// The records are filled through TuningRecords::store, one transaction per
// snapshot as the program stores, up to `store-up-to` snapshots (default
// 10,000); above that, with the store's rate printed, through
// StoreManySnapshots (one transaction, the same schema and rows).
//   bench_records_scale [rounds] [largest] [store-up-to]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "history_probe.h"
#include "mainwin/frm_main.h"
#include "sample_image.h"
#include "stats.h"
#include "storage/settings_store.h"
#include "support/many_snapshots.h"

extern char** environ;

using namespace corvane;
using namespace corvane::bench;

namespace {

TuningImage radioImage(int k) {
    TuningImage img;
    setInfoText(img, kInfoFields[0], "A1234");
    setInfoText(img, kInfoFields[2], "M-77");
    for (std::size_t i = 60; i < 200; ++i) img.setByte(i, std::uint8_t(k + int(i)));
    img.setWordLE(200, std::uint16_t(k));
    return img;
}

// --sample open FILE: "open quick full" in ms.
int sampleOpen(const QString& path) {
    TuningRecords records;
    QElapsedTimer clock;
    clock.start();
    if (const auto opened = records.openUnchecked(path); !opened) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.error().why));
        return 1;
    }
    const double openMs = double(clock.nsecsElapsed()) / 1e6;
    double checkMs[2] = {0, 0};
    for (RecordsCheck how : {RecordsCheck::Quick, RecordsCheck::Full}) {
        clock.restart();
        if (const auto checked = TuningRecords::checkFile(path, how); !checked) {
            std::fprintf(stderr, "%s\n", qPrintable(checked.error().why));
            return 1;
        }
        checkMs[how == RecordsCheck::Full] = double(clock.nsecsElapsed()) / 1e6;
    }
    std::printf("%.3f %.3f %.3f\n", openMs, checkMs[0], checkMs[1]);
    return 0;
}

// --sample stall FILE WATCH_MS: the longest gap between two ticks of a 1 ms
// timer on the window's thread, from show() for WATCH_MS, in ms.
int sampleStall(const QString& path, int watchMs) {
    QTemporaryDir dir;
    QFile::copy(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("CSWJ.dat")),
                dir.filePath(QStringLiteral("CSWJ.dat")));
    MemorySettingsBackend settings;
    MainWindowOptions o;
    o.programDir = dir.path();
    o.settings = &settings;
    o.portList = [] { return std::vector<std::string>{"COM1"}; };
    o.recordsPath = path;
    o.afterFirstPaint = true;
    frmMain window(o);
    window.load();
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    window.show();
    clock.start();
    tick.start();
    QTimer::singleShot(watchMs, qApp, &QCoreApplication::quit);
    qApp->exec();
    std::printf("%.3f\n", double(longest) / 1e6);
    return 0;
}

// --sample history FILE: the radio's first page on show, "ms MiB".
int sampleHistory(const QString& path) {
    TuningRecords records;
    if (const Result<void> attached = records.attach(RecordsLocation::file(path)); !attached) {
        std::fprintf(stderr, "%s\n", qPrintable(attached.error()));
        return 1;
    }
    const double before = residentMiB();
    QElapsedTimer clock;
    clock.start();
    historyWindow(records, 1, [&] {
        std::printf("%.3f %.2f\n", double(clock.nsecsElapsed()) / 1e6, residentMiB() - before);
    });
    return 0;
}

struct Spent {
    double ms = 0;
    double peakMiB = 0;
};

// A program run to its end with its output to /dev/null: its time and its
// peak resident memory, as GNU time reads it from wait4 (a child spawned
// from this program would count this program's memory until its exec).
std::optional<Spent> spend(const QString& peakFile, const std::vector<std::string>& argv) {
    const std::string peak = peakFile.toStdString();
    std::vector<std::string> all{"/usr/bin/time", "-f", "%M", "-o", peak};
    all.insert(all.end(), argv.begin(), argv.end());
    std::vector<char*> args;
    for (const std::string& a : all) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &files, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0].c_str());
        return std::nullopt;
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    QFile kib(peakFile);
    if (!kib.open(QIODevice::ReadOnly)) return std::nullopt;
    return Spent{ms, kib.readAll().trimmed().toDouble() / 1024.0};
}

struct Size {
    Size(int n, QString file) : count(n), path(std::move(file)) {}
    int count = 0;
    QString path;
    double fillSeconds = 0;
    double storeMs = 0;  // per snapshot through TuningRecords::store; 0: not measured
    std::vector<double> openMs, quickMs, fullMs, historyMs, historyMiB;
    Paired stall, listTime, listMemory;
};

bool fill(Size& s, int storeUpTo) {
    QString error;
    QElapsedTimer clock;
    clock.start();
    {
        TuningRecords records;
        if (const auto opened = records.open(s.path); !opened) {
            std::fprintf(stderr, "%s\n", qPrintable(opened.error().why));
            return false;
        }
        if (s.count <= storeUpTo) {
            for (int k = 1; k <= s.count; ++k) {
                NewSnapshot n;
                n.image = radioImage(k);
                n.replyChecksumOk = true;
                n.bench = QStringLiteral("bench-1");
                n.operatorName = QStringLiteral("Li Wei");
                if (const Result<qint64> stored = records.store(n); !stored) {
                    std::fprintf(stderr, "%s\n", qPrintable(stored.error()));
                    return false;
                }
            }
            s.storeMs = double(clock.nsecsElapsed()) / 1e6 / std::max(1, s.count);
        }
    }
    if (s.count > storeUpTo && !StoreManySnapshots(s.path, s.count, radioImage, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    s.fillSeconds = double(clock.elapsed()) / 1000.0;
    return true;
}

// Records left as a killed program leaves them: the full check is due.
void leaveUnclean(const QString& path) {
    QFile marker(TuningRecords::openMarkerPath(path));
    marker.open(QIODevice::WriteOnly);
}

bool round(Size& s, const QString& none, const std::string& dat) {
    const auto open = runSample({"--sample", "open", s.path});
    if (!open || open->size() != 3) return false;
    s.openMs.push_back(open->at(0).toDouble());
    s.quickMs.push_back(open->at(1).toDouble());
    s.fullMs.push_back(open->at(2).toDouble());
    const QString watch = QString::number(int(2 * open->at(2).toDouble()) + 500);
    leaveUnclean(s.path);
    const auto stall = runSample({"--sample", "stall", s.path, watch});
    leaveUnclean(none);
    const auto stallNone = runSample({"--sample", "stall", none, watch});
    if (!stall || !stallNone) return false;
    s.stall.addRound(stall->at(0).toDouble(), stallNone->at(0).toDouble());
    const auto history = runSample({"--sample", "history", s.path});
    if (!history || history->size() != 2) return false;
    s.historyMs.push_back(history->at(0).toDouble());
    s.historyMiB.push_back(history->at(1).toDouble());
    const std::string file = s.path.toStdString();
    const QString peak = s.path + QStringLiteral(".peak");
    const auto list = spend(peak, {dat, "history", "--db", file, "list"});
    const auto sqlite = spend(peak, {"/usr/bin/sqlite3", "-readonly", file,
                               "SELECT id, taken_at, event, serial, substr(sha256, 1, 12), bench,"
                               " operator_name, original FROM snapshots ORDER BY id"});
    if (!list || !sqlite) return false;
    s.listTime.addRound(list->ms, sqlite->ms);
    s.listMemory.addRound(list->peakMiB, sqlite->peakMiB);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && QByteArray(argv[1]) == "--sample") {
        QApplication app(argc, argv);
        const QByteArray kind = argv[2];
        const QString path = QString::fromLocal8Bit(argv[3]);
        if (kind == "open") return sampleOpen(path);
        if (kind == "stall" && argc == 5) return sampleStall(path, std::atoi(argv[4]));
        if (kind == "history") return sampleHistory(path);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 3;
    const int largest = argc > 2 ? std::max(1000, std::atoi(argv[2])) : 1000000;
    const int storeUpTo = argc > 3 ? std::atoi(argv[3]) : 10000;
    const std::string dat =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("corvane-dat")).toStdString();
    QTemporaryDir dir;
    const QString none = dir.filePath(QStringLiteral("none.sqlite"));
    Size empty(0, none);
    if (!fill(empty, storeUpTo)) return 1;
    std::vector<Size> sizes;
    for (int n = 1000; n <= largest; n *= 10) sizes.emplace_back(n, dir.filePath(QStringLiteral("r%1.sqlite").arg(n)));
    double storeMs = 0;
    for (Size& s : sizes) {
        if (!fill(s, storeUpTo)) return 1;
        if (s.storeMs > 0) storeMs = s.storeMs;
        std::fprintf(stderr, "%d snapshots filled in %.1f s%s (%.0f MB)\n", s.count, s.fillSeconds,
                     s.storeMs > 0 ? " through store" : " in one transaction",
                     double(QFile(s.path).size()) / 1e6);
    }
    // Once each first, not counted: the page cache warm.
    for (Size& s : sizes) {
        Size warm = s;
        if (!round(warm, none, dat)) return 1;
    }
    for (int r = 0; r < rounds; ++r) {
        for (Size& s : sizes) {
            if (!round(s, none, dat)) return 1;
        }
    }
    std::printf("| snapshots | file | open, window's thread | check off it: quick / full | longest "
                "stall of the window (records with none) | History of the radio on show | memory "
                "grown | `history list` (`sqlite3`) | ratio | peak memory of `history list` "
                "(`sqlite3`) |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Size& s : sizes) {
        std::printf("| %d | %.0f MB | %s | %s / %s | %s (%s) | %s | %s | %s (%s) | %s | %s (%s) |\n",
                    s.count, double(QFile(s.path).size()) / 1e6, figure(s.openMs, 1, " ms").c_str(),
                    figure(s.quickMs, 0, " ms").c_str(), figure(s.fullMs, 0, " ms").c_str(),
                    figure(s.stall.measure, 1, " ms").c_str(), figure(s.stall.baseline, 1, " ms").c_str(),
                    figure(s.historyMs, 1, " ms").c_str(), figure(s.historyMiB, 1, " MiB").c_str(),
                    figure(s.listTime.measure, 0, " ms").c_str(),
                    figure(s.listTime.baseline, 0, " ms").c_str(), figure(s.listTime.ratio, 2, " ×").c_str(),
                    figure(s.listMemory.measure, 1, " MiB").c_str(),
                    figure(s.listMemory.baseline, 1, " MiB").c_str());
    }
    std::printf("\n%d rounds, each size in turn, medians (spread). Through TuningRecords::store: "
                "%.2f ms a snapshot (one committed transaction each), so %.0f s for 1,000,000.\n",
                rounds, storeMs, storeMs * 1000.0);
    return 0;
}
