/*
 * Opens the tuning records for reading, loads what the line's figures are computed from, and turns
 * that into tables. OpenRecordsReadOnly has to succeed before ReadLineRecords is given the same
 * records; LineTables then works on the loaded copy alone.
 */
#include "line_records.h"

#include <QFile>

#include "records/records_location.h"

namespace corvane {

// Decodes the name and encodes it again. A byte that is not valid UTF-8 becomes a replacement
// character, which encodes to different bytes, so the comparison fails.
bool KeepsItsBytes(const std::string& name) {
    const QByteArray bytes = QByteArray::fromStdString(name);
    return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

// Without a name in db the default path is used. On false, problem holds the reason as one message
// for the user.
bool OpenRecordsReadOnly(const std::optional<std::string>& db, TuningRecords& records,
                         std::string& problem) {
    RecordsLocation where;
    if (db) {
        // The records are opened by a name in Unicode: a name that is not UTF-8
        // would open another file than the one given, so it is refused.
        if (!KeepsItsBytes(*db)) {
            problem = "--db: the name is not valid UTF-8 and cannot be opened as given; rename the "
                      "file, or give a link to it with a UTF-8 name";
            return false;
        }
        const QString named = QString::fromStdString(*db);
        const auto parsed = RecordsLocation::parse(named);
        if (!parsed) {
            // What was refused, never a password it holds.
            problem = "--db " + RecordsLocation::withoutPassword(named).toStdString() + ": " +
                      parsed.error().toStdString();
            return false;
        }
        where = *parsed;
    } else {
        where = RecordsLocation::file(TuningRecords::defaultPath());
        if (where.path.isEmpty()) {
            problem = "no records file: neither XDG_DATA_HOME nor HOME names a folder";
            return false;
        }
    }
    if (const Result<void> opened = records.openReadOnly(where); !opened) {
        problem = opened.error().toStdString();
        return false;
    }
    return true;
}

// Each read is checked before the next one starts, and the first failure is returned, so a caller
// gets all three lists or none.
Result<LineRecords> ReadLineRecords(const TuningRecords& records) {
    LineRecords line;
    Result<std::vector<Snapshot>> radio = records.radioSnapshots();
    if (!radio) return radio.failure();
    Result<std::vector<StationRun>> runs = records.runs();
    if (!runs) return runs.failure();
    Result<std::vector<AutoTuneRecord>> tunes = records.autoTunes({}, {});
    if (!tunes) return tunes.failure();
    line.radioSnapshots = std::move(radio).value();
    line.runs = std::move(runs).value();
    line.tunes = std::move(tunes).value();
    return line;
}

std::vector<FigureTable> LineTables(const LineRecords& line, const QTimeZone& zone,
                                    const ShiftPlan& shifts, bool withDays) {
    std::vector<FigureTable> tables =
        FigureTables(LineTuneFigures(line.tunes, zone, shifts), shifts);
    // The days table goes in front of the others, and its statistics are computed only when it is
    // wanted.
    if (withDays) tables.insert(tables.begin(), DaysTable(LineStats(line.radioSnapshots, line.runs, zone)));
    return tables;
}

}  // namespace corvane
