// The History window over a large records file: from the window's making to
// the first paint of "(all snapshots)" chosen with the mouse, and how much
// the process's resident memory grew meanwhile. Each sample is a process of
// its own (this program again, offscreen), so that each starts with the same
// memory; measure and baseline run in turn, round after round:
//   - 1,000,000 snapshots against the same window over records with none;
//   - 100,000 snapshots against the list as it was before it paged (every
//     snapshot read with its image, one table item per cell).
// The files are made first in a temporary folder, each in one transaction.
//   bench_history [rounds] [snapshots]
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

#include "history_probe.h"
#include "sample_image.h"
#include "stats.h"
#include "support/many_snapshots.h"
#include "text/texts.h"

using namespace corvane;
using namespace corvane::bench;

namespace {

// The snapshots are spread over the radios in turn, ten each in a million:
// a line's years of reads, writes and checks.
constexpr int kRadios = 100000;

TuningImage radioImage(int k) {
    TuningImage img;
    const QByteArray serial = QByteArray::number(k % kRadios).rightJustified(5, '0');
    setInfoText(img, kInfoFields[0], serial.toStdString());
    setInfoText(img, kInfoFields[2], "M-77");
    for (std::size_t i = 60; i < 200; ++i) img.setByte(i, std::uint8_t(k + i));
    return img;
}

// The list as it was: every snapshot with its image, one item per cell.
void oldList(TuningRecords& records, const std::function<void()>& shown) {
    auto* table = new QTableWidget(0, static_cast<int>(kHistorySnapshotColumns.size()));
    PaintCounter painted;
    table->viewport()->installEventFilter(&painted);
    table->resize(900, 300);
    table->show();
    const std::vector<Snapshot> all = records.snapshots(0).valueOr({});
    table->setRowCount(static_cast<int>(all.size()));
    for (std::size_t k = 0; k < all.size(); ++k) {
        const Snapshot& s = all[k];
        const QStringList cells{QString::number(s.id), s.takenAt, EventName(s.event), s.serial,
                                s.sha256.left(12), QString(), s.bench, s.operatorName, s.note};
        for (int c = 0; c < cells.size(); ++c) table->setItem(int(k), c, new QTableWidgetItem(cells[c]));
    }
    table->resizeColumnsToContents();
    table->selectRow(0);
    waitForPaint(painted, 0);
    shown();
    delete table;
}

// One sample in this process: milliseconds and MiB of growth on stdout, both
// taken while what was shown still stands.
int sample(const QString& mode, const QString& path) {
    TuningRecords records;
    if (const Result<void> attached = records.attach(RecordsLocation::file(path)); !attached) {
        std::fprintf(stderr, "%s\n", qPrintable(attached.error()));
        return 1;
    }
    const double before = residentMiB();
    QElapsedTimer clock;
    clock.start();
    const auto report = [&] {
        std::printf("%.3f %.2f\n", double(clock.nsecsElapsed()) / 1e6, residentMiB() - before);
    };
    if (mode == QLatin1String("old")) {
        oldList(records, report);
    } else {
        historyWindow(records, 0, report);
    }
    return 0;
}

struct Sample {
    double ms = 0;
    double mib = 0;
};

std::optional<Sample> run(const QString& mode, const QString& path) {
    const auto out = runSample({QStringLiteral("--sample"), mode, path});
    if (!out || out->size() != 2) return std::nullopt;
    return Sample{out->at(0).toDouble(), out->at(1).toDouble()};
}

bool makeRecords(const QString& path, int count) {
    QString error;
    {
        TuningRecords records;
        if (const auto opened = records.open(path); !opened) {
            std::fprintf(stderr, "%s\n", qPrintable(opened.error().why));
            return false;
        }
    }
    QElapsedTimer clock;
    clock.start();
    if (count > 0 && !StoreManySnapshots(path, count, radioImage, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    if (count > 0) {
        std::fprintf(stderr, "%d snapshots stored in %.1f s (%.0f MB)\n", count,
                     double(clock.elapsed()) / 1000.0, double(QFile(path).size()) / 1e6);
    }
    return true;
}

struct Pair {
    Paired time, memory;
};

// One round of measure and baseline, in turn.
bool round(Pair& pair, const QString& measureMode, const QString& measureFile,
           const QString& baseMode, const QString& baseFile) {
    const auto a = run(measureMode, measureFile);
    const auto b = run(baseMode, baseFile);
    if (!a || !b) return false;
    pair.time.addRound(a->ms, b->ms);
    pair.memory.addRound(a->mib, b->mib);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && QByteArray(argv[1]) == "--sample") {
        QApplication app(argc, argv);
        return sample(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 5;
    const int large = argc > 2 ? std::max(1000, std::atoi(argv[2])) : 1000000;
    const int medium = std::min(large, 100000);
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("large.sqlite"));
    const QString mid = dir.filePath(QStringLiteral("medium.sqlite"));
    const QString none = dir.filePath(QStringLiteral("empty.sqlite"));
    if (!makeRecords(big, large) || !makeRecords(mid, medium) || !makeRecords(none, 0)) return 1;
    // Once each first, not counted: the page cache and the font caches warm.
    for (const QString& f : {big, mid, none}) run(QStringLiteral("window"), f);
    run(QStringLiteral("old"), mid);

    Pair largeVsEmpty, pagedVsOld;
    for (int r = 0; r < rounds; ++r) {
        if (!round(largeVsEmpty, "window", big, "window", none)) return 1;
        if (!round(pagedVsOld, "window", mid, "old", mid)) return 1;
    }
    char what[256];
    printHeader();
    std::snprintf(what, sizeof what, "History, \"(all snapshots)\" of %d snapshots: window made to its first paint", large);
    printRow(what, largeVsEmpty.time, "the same window over records with none", 1, " ms", 1);
    std::snprintf(what, sizeof what, "resident memory grown meanwhile (VmRSS), %d snapshots", large);
    printRow(what, largeVsEmpty.memory, "records with none", 1, " MiB", 1);
    std::snprintf(what, sizeof what, "the same, %d snapshots: time", medium);
    printRow(what, pagedVsOld.time, "every snapshot with its image into one item per cell (before)", 1, " ms", 1);
    std::snprintf(what, sizeof what, "the same, %d snapshots: memory grown", medium);
    printRow(what, pagedVsOld.memory, "the list before", 1, " MiB", 1);
    return 0;
}
