#pragma once

#include <QCoreApplication>
#include <optional>
#include <string>
#include <vector>

#include "records/auto_tune_record.h"
#include "records/line_figures.h"
#include "records/line_stats.h"
#include "records/result.h"
#include "records/station_run.h"
#include "records/tuning_records.h"

namespace corvane {

// The application object a command that reads the records needs: the SQL
// driver is a plugin, and loading it needs one.
class CommandApplication {
public:
    CommandApplication() : m_app(m_argc, m_argv) {}

private:
    int m_argc = 1;
    char m_name[12] = "corvane-dat";
    char* m_argv[2] = {m_name, nullptr};
    QCoreApplication m_app;
};

// Whether a name from the command line survives Qt's file-name conversion
// (a name that is not UTF-8 would open another file than the one given).
bool KeepsItsBytes(const std::string& name);

// Opens the records a command line names with --db (a records file, or a
// postgresql:// address), or this bench's own file when it names none, for
// reading only. False with the problem in one line, never a password.
bool OpenRecordsReadOnly(const std::optional<std::string>& db, TuningRecords& records,
                         std::string& problem);

// Everything the line's figures are made of, read at one time.
struct LineRecords {
    std::vector<Snapshot> radioSnapshots;
    std::vector<StationRun> runs;
    std::vector<AutoTuneRecord> tunes;
};
Result<LineRecords> ReadLineRecords(const TuningRecords& records);

// The figures of `line` as the tables `history stats` writes: the days'
// table (LineStats) first when `withDays`, then the auto-tunes' tables.
std::vector<FigureTable> LineTables(const LineRecords& line, const QTimeZone& zone,
                                    const ShiftPlan& shifts, bool withDays);

}  // namespace corvane
