/*
 * Files the tuning report of the data on show as an A4 PDF named after the radio's serial number.
 * The input starts out as the one the print command uses, gains the last write and the last
 * auto-tune when the records are open, and goes straight to the PDF with no dialog.
 */
#include "mainwin/station_report.h"

#include <QDir>
#include <QFile>
#include <QPageSize>

#include "mainwin/file_commands.h"
#include "mainwin/value_exchange.h"
#include "platform/qt_text.h"
#include "records/bench_records.h"
#include "records/tuning_records.h"
#include "report/tuning_report.h"
#include "storage/data_file.h"
#include "text/station_texts.h"

namespace corvane {

bool WriteStationReport(const TuningDocument& document, BenchRecords& records,
                        std::uint8_t languageId, const QString& folder, QString& path,
                        QString& error) {
    const std::uint8_t lang = languageId;
    // Set before the first step that can fail, so the caller can name the file in its error
    // message too.
    path = QDir(folder).filePath(SerialFileStem(RadioIdentity::of(document.image()).serial) +
                                 QStringLiteral(".pdf"));
    // What File > Print Report shows of the data on show.
    ReportInput input = ReportOfShownData(document, lang);
    if (records.isOpen()) {
        TuningRecords shared;
        const TuningRecords& from = records.forReading(shared).records;
        if (const auto last = LastWriteOf(from, document.image())) {
            input.before = last->before;
            input.beforeTaken = last->taken;
        }
        input.autoTune = LastAutoTuneOf(from, document.image());
    }
    // mkpath also succeeds for a folder that is already there; a false here means it could not be
    // made.
    if (!QDir().mkpath(folder)) {
        error = q(Pick(kStationFolderMissing, lang));
        return false;
    }
    const SaveResult r =
        WriteReportPdf(QFile::encodeName(path).toStdString(), input, QPageSize(QPageSize::A4));
    if (!r.ok) error = q(SaveFailureReason(r, lang));
    return r.ok;
}

}  // namespace corvane
