#include "history_cmd.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>

#include "report.h"
#include "records/tuning_records.h"
#include "storage/data_file.h"

namespace corvane {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitDiffer = 1;
constexpr int kExitBad = 2;

int bad(const std::string& what) {
    std::cerr << "corvane-dat: history: " << what << "\n";
    return kExitBad;
}

bool parseId(const std::string& text, qint64& id) {
    bool ok = false;
    id = QString::fromStdString(text).toLongLong(&ok);
    return ok && id > 0;
}

}  // namespace

int RunHistory(const std::vector<std::string>& all) {
    std::string db;
    std::vector<std::string> args;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] == "--db") {
            if (i + 1 >= all.size()) return bad("--db needs the path of a records file");
            db = all[++i];
        } else {
            args.push_back(all[i]);
        }
    }
    const bool list = args.size() == 1 && args[0] == "list";
    const bool withFile = args.size() == 3 && (args[0] == "export" || args[0] == "diff");
    if (!list && !withFile) {
        return bad("usage: corvane-dat history [--db PATH] list | export ID FILE.dat | diff ID FILE.dat");
    }
    // The SQL driver is a plugin; loading it needs an application object.
    int argc = 1;
    char name[] = "corvane-dat";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    const QString path = db.empty() ? TuningRecords::defaultPath() : QString::fromStdString(db);
    if (path.isEmpty()) return bad("no records file: neither XDG_DATA_HOME nor HOME names a folder");
    TuningRecords records;
    QString error;
    if (!records.openReadOnly(path, error)) return bad(error.toStdString());

    if (list) {
        const std::vector<Snapshot> all = records.snapshots(0, error);
        if (!error.isEmpty()) return bad(error.toStdString());
        std::string out;
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            const Snapshot& s = *it;
            out += std::to_string(s.id) + "  " + s.takenAt.toStdString() + "  " +
                   EventName(s.event).toStdString() + "  " +
                   (s.serial.isEmpty() ? std::string("\"\"") : s.serial.toStdString()) + "  " +
                   s.sha256.left(12).toStdString() + (s.original ? "  original" : "") + "\n";
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? kExitOk
                                                                : bad("standard output: cannot be written");
    }

    qint64 id = 0;
    if (!parseId(args[1], id)) return bad("'" + args[1] + "' is not a snapshot number");
    const auto snap = records.snapshot(id, error);
    if (!snap) return bad("no snapshot " + args[1] + " in " + path.toStdString());
    if (args[0] == "export") {
        const SaveResult r = SaveTuningFile(args[2], snap->image);
        if (!r.ok) return bad(args[2] + ": " + r.error);
        return kExitOk;
    }
    const LoadResult r = LoadTuningFile(args[2], LoadForm::Open);
    if (!r.ok()) {
        return bad(args[2] + ": " + (r.detail.empty() ? std::string("not a tuning data file") : r.detail));
    }
    const std::string text = FormatDiff(snap->image, r.image);
    if (text.empty()) return kExitOk;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return kExitDiffer;
}

}  // namespace corvane
