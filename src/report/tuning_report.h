#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QPageSize>
#include <QString>
#include <optional>
#include <vector>

#include "model/catalogue.h"
#include "model/tuning_document.h"
#include "model/tuning_image.h"
#include "records/auto_tune_record.h"
#include "storage/data_file.h"

class QPagedPaintDevice;

namespace corvane {

// What a tuning report shows: the image with where it came from, and, when
// the records hold them, the radio's values from before the last write, shown
// beside the image's ("before" and "after").
struct ReportInput {
    TuningImage image;
    QString source;  // where the data came from, in the report's language (DataSourceText)
    QDateTime printedAt;
    std::uint8_t languageId = 0;
    std::optional<TuningImage> before;
    QString beforeTaken;  // when `before` was read, as the report shows it
    // The radio's last automatic tuning, when the records hold one: its
    // readings beside their limits, pass or fail per point, and a chart of the
    // readings across the points, one part per group it tuned.
    std::optional<AutoTuneRecord> autoTune;
};

// The source of the window's data as the report names it.
QString DataSourceText(const DataSource& source, std::uint8_t languageId);

// One part of the report and the page it lands on.
struct ReportBlock {
    enum class Kind { Header, Group, OtherValues, AutoTune } kind;
    const ParameterGroup* group = nullptr;  // Group: the point group; AutoTune: the group tuned
    double heightMm = 0;
};
using ReportPage = std::vector<ReportBlock>;

// The report's pages for a printable area `paintHeightMm` high: the header
// (title, identity, date, source, band), each point group with its table and
// curve, the other values, then the automatic tuning of each group in
// `autoTuned` (with `rows` points each), each part whole on one page, in that order.
struct AutoTunedGroup {
    const ParameterGroup* group;
    int rows;
};
std::vector<ReportPage> LayoutReport(double paintHeightMm, bool withBefore,
                                     const std::vector<AutoTunedGroup>& autoTuned = {});
// The groups of an auto-tune in the order it tuned them, with their points.
std::vector<AutoTunedGroup> AutoTunedGroups(const AutoTuneRecord& run);

// Paints the report onto a printer or PDF writer, one newPage() between pages.
void PaintReport(QPagedPaintDevice& device, const ReportInput& input);

// The report as the bytes of a PDF on a page of `pageSize` (A4, Letter) with
// 15 mm margins.
QByteArray ReportPdf(const ReportInput& input, const QPageSize& pageSize);

// The report as a PDF file at `path` (the file system's bytes), made in memory
// and written as Save writes: it appears only whole, replaces only a regular
// file, and on failure nothing is left at `path`.
SaveResult WriteReportPdf(const std::string& path, const ReportInput& input,
                          const QPageSize& pageSize);

}  // namespace corvane
