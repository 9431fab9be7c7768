#pragma once

#include <QString>
#include <cstdio>

namespace corvane {

class TuningRecords;

// What `history list` ends with.
enum class ListOutcome { Done, ReadFailed, WriteFailed };

// Writes every snapshot of the records, oldest first, one line each (number,
// time, event, serial number, the hash's first 12 digits, bench, operator,
// "original"), each line as it is read: the records may hold millions, and
// no image is read. ReadFailed with the reason in `error`.
ListOutcome WriteSnapshotList(const TuningRecords& records, std::FILE* out, QString& error);

}  // namespace corvane
