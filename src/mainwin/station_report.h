#pragma once

#include <QString>
#include <cstdint>

namespace corvane {

class BenchRecords;
class TuningDocument;

// Station mode's report step: the tuning report of the data on show (as
// File > Print Report shows it, with the records' part when they are open) as
// <serial>.pdf in `folder`, which is made when missing. True with the path
// written; false with the path and why it failed.
bool WriteStationReport(const TuningDocument& document, BenchRecords& records,
                        std::uint8_t languageId, const QString& folder, QString& path,
                        QString& error);

}  // namespace corvane
