#include "history_cmd.h"
#include "history_list.h"
#include "line_records.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <iostream>

#include "report.h"
#include "records/line_figures.h"
#include "records/line_stats.h"
#include "records/tuning_records.h"
#include "storage/data_file.h"

namespace corvane {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitDiffer = 1;
constexpr int kExitBad = 2;

int bad(std::string what) {
    // One line, whatever the driver's message spans.
    std::replace_if(what.begin(), what.end(), [](char c) { return c == '\n' || c == '\t'; }, ' ');
    std::cerr << "corvane-dat: history: " << what << "\n";
    return kExitBad;
}

std::string shown(const QString& s) { return s.isEmpty() ? std::string("\"\"") : s.toStdString(); }

bool writeOut(const std::string& out) {
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

// Per day (local time) and bench: radios tuned, passed, failed, median time.
std::string statsText(const std::vector<LineFigures>& figures) {
    std::size_t benchWidth = 5;
    for (const LineFigures& f : figures) benchWidth = std::max(benchWidth, shown(f.bench).size());
    const auto pad = [](std::string s, std::size_t width, bool right) {
        if (s.size() >= width) return s;
        return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
    };
    std::string out = "day         " + pad("bench", benchWidth, false) + "  tuned  passed  failed  median\n";
    for (const LineFigures& f : figures) {
        out += f.day.toString(Qt::ISODate).toStdString() + "  " + pad(shown(f.bench), benchWidth, false) +
               "  " + pad(std::to_string(f.tuned), 5, true) + "  " + pad(std::to_string(f.passed), 6, true) +
               "  " + pad(std::to_string(f.failed), 6, true) + "  " +
               pad(f.medianSeconds ? FormatDuration(*f.medianSeconds).toStdString() : "-", 6, true) +
               "\n";
    }
    return out;
}

bool parseId(const std::string& text, qint64& id) {
    bool ok = false;
    id = QString::fromStdString(text).toLongLong(&ok);
    return ok && id > 0;
}

}  // namespace

int RunHistory(const std::vector<std::string>& all) {
    std::string db;
    bool dbGiven = false;
    std::vector<std::string> args;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] == "--db") {
            if (i + 1 >= all.size()) {
                return bad("--db needs a records file's path or a postgresql:// address");
            }
            db = all[++i];
            dbGiven = true;
        } else {
            args.push_back(all[i]);
        }
    }
    const bool list = args.size() == 1 && args[0] == "list";
    // stats [--csv | --json] [--shifts HOURS]
    enum class StatsForm { Text, Csv, Json } form = StatsForm::Text;
    ShiftPlan shifts;
    bool stats = !args.empty() && args[0] == "stats";
    for (std::size_t i = 1; stats && i < args.size(); ++i) {
        if (args[i] == "--csv" || args[i] == "--json") {
            form = args[i] == "--csv" ? StatsForm::Csv : StatsForm::Json;
        } else if (args[i] == "--shifts" && i + 1 < args.size()) {
            QString why;
            const auto plan = ShiftPlan::parse(QString::fromStdString(args[++i]), why);
            if (!plan) return bad("--shifts " + why.toStdString());
            shifts = *plan;
        } else {
            stats = false;
        }
    }
    const bool withFile = args.size() == 3 && (args[0] == "export" || args[0] == "diff");
    if (!list && !stats && !withFile) {
        return bad("usage: corvane-dat history [--db RECORDS] list | stats [--csv | --json] "
                   "[--shifts HOURS] | export ID FILE.dat | diff ID FILE.dat");
    }
    // The SQL driver is a plugin; loading it needs an application object.
    int argc = 1;
    char name[] = "corvane-dat";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    QString error;
    TuningRecords records;
    std::string problem;
    if (!OpenRecordsReadOnly(dbGiven ? std::optional<std::string>(db) : std::nullopt, records, problem)) {
        return bad(problem);
    }
    const std::string whereText = records.location().display().toStdString();

    if (list) {
        switch (WriteSnapshotList(records, stdout, error)) {
            case ListOutcome::ReadFailed:
                return bad(error.toStdString());
            case ListOutcome::WriteFailed:
                return bad("standard output: cannot be written");
            case ListOutcome::Done:
                break;
        }
        return writeOut({}) ? kExitOk : bad("standard output: cannot be written");
    }
    if (stats) {
        const Result<LineRecords> line = ReadLineRecords(records);
        if (!line) return bad(line.error().toStdString());
        const QTimeZone zone = QTimeZone::systemTimeZone();
        std::string out;
        if (form == StatsForm::Text) {
            // The auto-tunes' figures follow the days' when there are any.
            out = statsText(LineStats(line->radioSnapshots, line->runs, zone));
            if (!line->tunes.empty()) out += FigureTablesText(LineTables(*line, zone, shifts, false)).toStdString();
        } else {
            const std::vector<FigureTable> tables = LineTables(*line, zone, shifts, true);
            out = form == StatsForm::Csv ? FigureTablesCsv(tables).toStdString()
                                         : FigureTablesJson(tables).toStdString();
        }
        return writeOut(out) ? kExitOk : bad("standard output: cannot be written");
    }

    qint64 id = 0;
    if (!parseId(args[1], id)) return bad("'" + args[1] + "' is not a snapshot number");
    const auto snap = records.snapshot(id);
    if (!snap) return bad("no snapshot " + args[1] + " in " + whereText);
    if (args[0] == "export") {
        const SaveResult r = SaveTuningFile(args[2], snap->image);
        if (!r.ok) return bad(args[2] + ": cannot be written: " + SaveFailureReason(r, 0));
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
