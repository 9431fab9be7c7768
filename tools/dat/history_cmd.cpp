#include "history_cmd.h"
#include "history_list.h"
#include "line_records.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>

#include "rejudge.h"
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

int badOutput() { return bad("standard output: cannot be written"); }

// The command line without --db PATH, which goes to `db`; an exit code when
// the line cannot be run, nothing when it can.
std::optional<int> takeDbOption(const std::vector<std::string>& all,
                                std::optional<std::string>& db, std::vector<std::string>& args) {
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] == "--db") {
            if (i + 1 >= all.size()) {
                return bad("--db needs a records file's path or a postgresql:// address");
            }
            db = all[++i];
        } else {
            args.push_back(all[i]);
        }
    }
    return std::nullopt;
}

int listSnapshots(const TuningRecords& records) {
    QString error;
    switch (WriteSnapshotList(records, stdout, error)) {
        case ListOutcome::ReadFailed:
            return bad(error.toStdString());
        case ListOutcome::WriteFailed:
            return badOutput();
        case ListOutcome::Done:
            break;
    }
    return writeOut({}) ? kExitOk : badOutput();
}

// How `stats` writes its tables.
enum class StatsForm { Text, Csv, Json };

// stats [--csv | --json] [--shifts HOURS]: the options taken out of `args`
// (left as "stats" alone when every one is known); an exit code for a bad
// --shifts.
std::optional<int> takeStatsOptions(std::vector<std::string>& args, StatsForm& form, ShiftPlan& shifts) {
    if (args.empty() || args[0] != "stats") return std::nullopt;
    std::size_t i = 1;
    for (; i < args.size(); ++i) {
        if (args[i] == "--csv" || args[i] == "--json") {
            form = args[i] == "--csv" ? StatsForm::Csv : StatsForm::Json;
        } else if (args[i] == "--shifts" && i + 1 < args.size()) {
            QString why;
            const auto plan = ShiftPlan::parse(QString::fromStdString(args[++i]), why);
            if (!plan) return bad("--shifts " + why.toStdString());
            shifts = *plan;
        } else {
            return std::nullopt;  // an unknown option: the usage says what is known
        }
    }
    args.resize(1);
    return std::nullopt;
}

int writeStats(const TuningRecords& records, StatsForm form, const ShiftPlan& shifts) {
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
    return writeOut(out) ? kExitOk : badOutput();
}

// export ID FILE.dat and diff ID FILE.dat: the snapshot written to FILE, or
// its differences from FILE printed.
int snapshotWithFile(const TuningRecords& records, const std::vector<std::string>& args,
                     const std::string& whereText) {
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
        return bad(args[2] + ": " +
                   (r.detail.empty() ? std::string("not a tuning data file") : r.detail));
    }
    const std::string text = FormatDiff(snap->image, r.image);
    if (text.empty()) return kExitOk;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return kExitDiffer;
}

// --targets FILE taken out of `args` into `file`; an exit code when FILE is missing.
std::optional<int> takeTargetsOption(std::vector<std::string>& args, std::optional<std::string>& file) {
    for (auto it = args.begin(); it != args.end(); ++it) {
        if (*it != "--targets") continue;
        if (std::next(it) == args.end()) return bad("--targets needs a targets file");
        file = *std::next(it);
        args.erase(it, it + 2);
        return std::nullopt;
    }
    return std::nullopt;
}

// The targets file to judge by, and its set as the records name one; an
// exit code when it cannot be read or is not a targets file (with its line).
std::optional<int> readTargets(const std::string& path, Targets& targets, TargetSet& set) {
    if (!KeepsItsBytes(path)) return bad("--targets: the name is not valid UTF-8");
    QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!file.open(QIODevice::ReadOnly)) return bad(path + ": " + file.errorString().toStdString());
    // One byte over the limit is enough for the reader to refuse the file.
    const QByteArray bytes = file.read(static_cast<qint64>(kMaxIniText) + 1);
    IniError why;
    const auto parsed = ParseTargets(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), why);
    if (!parsed) {
        return bad(path + (why.line > 0 ? ", line " + std::to_string(why.line) : std::string()) + ": " +
                   why.message);
    }
    targets = *parsed;
    set = TargetSet::of(QFileInfo(file).fileName(), QString::fromStdString(FormatTargets(targets)));
    return std::nullopt;
}

int rejudgeRadios(const TuningRecords& records, const Targets& targets, const TargetSet& set) {
    const Result<std::vector<AutoTuneRecord>> runs = records.autoTunes(QString(), QString());
    if (!runs) return bad(runs.error().toStdString());
    return writeOut(RejudgedText(Rejudge(*runs, targets), set)) ? kExitOk : badOutput();
}

}  // namespace

int RunHistory(const std::vector<std::string>& all) {
    std::optional<std::string> db;
    std::vector<std::string> args;
    if (const auto refused = takeDbOption(all, db, args)) return *refused;
    std::optional<std::string> targetsFile;
    if (const auto refused = takeTargetsOption(args, targetsFile)) return *refused;
    StatsForm form = StatsForm::Text;
    ShiftPlan shifts;
    if (const auto refused = takeStatsOptions(args, form, shifts)) return *refused;
    const bool list = args.size() == 1 && args[0] == "list";
    const bool stats = args.size() == 1 && args[0] == "stats";
    const bool rejudge = args.size() == 1 && args[0] == "rejudge";
    const bool withFile = args.size() == 3 && (args[0] == "export" || args[0] == "diff");
    if ((!list && !stats && !rejudge && !withFile) || rejudge != targetsFile.has_value()) {
        return bad("usage: corvane-dat history [--db RECORDS] list | stats [--csv | --json] "
                   "[--shifts HOURS] | rejudge --targets FILE | export ID FILE.dat | diff ID FILE.dat");
    }
    // The set to judge by is read before the records are opened.
    Targets targets;
    TargetSet set;
    if (rejudge) {
        if (const auto refused = readTargets(*targetsFile, targets, set)) return *refused;
    }
    CommandApplication app;

    TuningRecords records;
    std::string problem;
    if (!OpenRecordsReadOnly(db, records, problem)) return bad(problem);
    if (list) return listSnapshots(records);
    if (stats) return writeStats(records, form, shifts);
    if (rejudge) return rejudgeRadios(records, targets, set);
    return snapshotWithFile(records, args, records.location().display().toStdString());
}

}  // namespace corvane
