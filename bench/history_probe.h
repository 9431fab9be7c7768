#pragma once

// What the records benchmarks measure the History window with: the process's
// resident memory, a paint counter, the window made and shown with one of
// its radios' rows clicked, and a sample run as a process of its own (so
// that each starts with the same memory).
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTableView>
#include <QTest>
#include <cstdio>
#include <functional>
#include <optional>

#include "mainwin/frm_history.h"
#include "platform/qt_dialogs.h"
#include "records/tuning_records.h"

namespace corvane::bench {

inline double residentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Counts the paints of a widget.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

inline void waitForPaint(PaintCounter& counter, int after) {
    while (counter.paints <= after) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The window as it is: made, shown, and the radios list's row `row` clicked
// (0: "(all snapshots)"), to the snapshot list's paint after the click.
inline void historyWindow(TuningRecords& records, int row, const std::function<void()>& shown) {
    QtDialogs dialogs(nullptr);
    frmHistory window(records, dialogs, 0, [] { return TuningImage(); }, {});
    auto* list = window.findChild<QTableView*>(QStringLiteral("TblSnapshots"));
    auto* radios = window.findChild<QTableView*>(QStringLiteral("TblRadios"));
    PaintCounter painted;
    list->viewport()->installEventFilter(&painted);
    window.show();
    const int paintsBefore = painted.paints;
    QTest::mouseClick(radios->viewport(), Qt::LeftButton, {},
                      radios->visualRect(radios->model()->index(row, 0)).center());
    waitForPaint(painted, paintsBefore);
    shown();
}

// This program again with `args`, offscreen: the words it printed, or
// nothing when it failed.
inline std::optional<QList<QByteArray>> runSample(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "sample %s failed: %s\n", qPrintable(args.join(' ')),
                     p.readAllStandardError().constData());
        return std::nullopt;
    }
    return p.readAllStandardOutput().simplified().split(' ');
}

}  // namespace corvane::bench
