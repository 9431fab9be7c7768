/*
 * Moves the tuning values out to a values file and back in, and shows the printable report. Each
 * command first has the panel's half-typed values committed and stops when that is refused, so it
 * works on what the document holds. Import reads and parses the whole file before it touches the
 * document. The report's input is begun by ReportOfShownData and completed from the records, which
 * LastWriteOf and LastAutoTuneOf search.
 */
#include "mainwin/value_exchange.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

#include "platform/dialogs.h"
#include "platform/qt_text.h"
#include "records/tuning_records.h"
#include "report/tuning_report.h"
#include "storage/data_file.h"
#include "storage/value_table.h"
#include "text/exchange_texts.h"

namespace corvane {

namespace {

// At most this many problems are listed in the refusal; the rest are counted.
constexpr std::size_t kListedProblems = 12;

}  // namespace

// The context holds the document and the dialogs by reference, so both must outlive this object.
// The window is its Qt parent and also the parent of the print preview.
ValueExchange::ValueExchange(Context context, QWidget* window)
    : QObject(window), m_context(std::move(context)), m_window(window) {}

void ValueExchange::exportValues() {
    if (!m_context.commitPending()) return;
    const std::uint8_t lang = m_context.languageId();
    const auto path = m_context.dialogs.saveFileName(q(kExchangeFileFilter));
    if (!path) return;
    // The format follows the part after the last dot, in any case: "a.JSON" is written as JSON,
    // while "a.json.txt" or a name without an extension becomes CSV.
    const ValuesFormat format = QFileInfo(*path).suffix().compare("json", Qt::CaseInsensitive) == 0
                                    ? ValuesFormat::Json
                                    : ValuesFormat::Csv;
    const std::string text = FormatValues(m_context.document.image(), format, lang);
    // Written as Save writes: whole or not at all, and only over a regular file.
    const SaveResult r = WriteFileAtomically(
        QFile::encodeName(*path).toStdString(),
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    const QString shown = QDir::toNativeSeparators(*path);
    if (!r.ok) {
        m_context.dialogs.message(
            Dialogs::Icon::Critical, q(Pick(kExportTitle, lang)),
            q(FillIn(Pick(kExportFailed, lang), {shown.toStdString(), SaveFailureReason(r, lang)})));
        return;
    }
    m_context.status({&kExportDone, {shown.toStdString()}});
}

// A file that cannot be read or has problems is refused before the first change, so the document
// and its history stay as they were.
void ValueExchange::importValues() {
    if (!m_context.commitPending()) return;
    const std::uint8_t lang = m_context.languageId();
    const auto path = m_context.dialogs.openFileName(q(kImportFileFilter));
    if (!path) return;
    const QString shown = QDir::toNativeSeparators(*path);
    const QString title = q(Pick(kImportTitle, lang));
    QFile file(*path);
    // One byte more than a values file may hold tells a file that is too large.
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) bytes = file.read(static_cast<qint64>(kMaxValuesFile) + 1);
    // isOpen() is false when the file could not be opened; error() also catches a read that failed
    // part way.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        m_context.dialogs.message(
            Dialogs::Icon::Warning, title,
            q(FillIn(Pick(kImportCannotRead, lang),
                     {shown.toStdString(), file.errorString().toStdString()})));
        return;
    }
    const ImportResult result =
        ParseValues(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!result.ok()) {
        QString text = q(FillIn(Pick(kImportRefused, lang), {shown.toStdString()}));
        // With 15 problems, the first 12 get a line each and a last line counts the other 3.
        for (std::size_t i = 0; i < result.problems.size() && i < kListedProblems; ++i) {
            text += u'\n' + q(ImportProblemText(result.problems[i], lang));
        }
        if (result.problems.size() > kListedProblems) {
            text += u'\n' + q(FillIn(Pick(kImportMoreProblems, lang),
                                     {std::to_string(result.problems.size() - kListedProblems)}));
        }
        m_context.dialogs.message(Dialogs::Icon::Warning, title, text);
        return;
    }
    // One step of the history for the whole file; nothing is sent to the radio
    // (the values travel with the next write).
    m_context.document.closeStep();
    m_context.document.edit({}, [&](TuningImage& image) { ApplyValues(image, result.values); });
    // Closes the import's step, so that the technician's next edit does not join it and undo takes
    // back the file alone.
    m_context.document.closeStep();
    m_context.showImage();
    m_context.status({&kImportDone, {std::to_string(result.values.size()), shown.toStdString()}});
}

// The time is taken when the input is made, so each repaint of one preview, and a PDF saved from
// it, carries the same time.
ReportInput ReportOfShownData(const TuningDocument& document, std::uint8_t languageId) {
    ReportInput input;
    input.image = document.image();
    input.languageId = languageId;
    input.printedAt = QDateTime::currentDateTime();
    input.source = DataSourceText(document.source(), languageId);
    return input;
}

// The input, the printer and the dialog live on this stack frame and the handlers below refer to
// them, so runModal must not return before the dialog is closed.
void ValueExchange::printReport() {
    if (!m_context.commitPending()) return;
    const std::uint8_t lang = m_context.languageId();
    ReportInput input = ReportOfShownData(m_context.document, lang);
    // The callback may be unset, and calling an empty std::function throws, hence the test before
    // the call.
    if (m_context.lastWrite) {
        if (const std::optional<LastWrite> last = m_context.lastWrite()) {
            input.before = last->before;
            input.beforeTaken = last->taken;
        }
    }
    if (m_context.lastAutoTune) input.autoTune = m_context.lastAutoTune();

    QPrinter printer(QPrinter::HighResolution);
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    printer.setDocName(q(Pick(kReportTitle, lang)));
    QPrintPreviewDialog dialog(&printer, m_window);
    dialog.setObjectName(QStringLiteral("dlgReportPreview"));
    dialog.setWindowTitle(q(Pick(kReportTitle, lang)));
    // The preview asks for a paint each time it lays out its pages and again for printing, so
    // PaintReport has to give the same pages from the same input.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
            [&input](QPrinter* p) { PaintReport(*p, input); });
    // PDF without a printer: the page size chosen in the preview, 15 mm margins.
    auto* savePdf = new QAction(q(Pick(kReportSavePdf, lang)), &dialog);
    savePdf->setObjectName(QStringLiteral("actSaveReportPdf"));
    connect(savePdf, &QAction::triggered, &dialog, [&, lang] {
        const auto path = m_context.dialogs.saveFileName(q(kPdfFileFilter));
        if (!path) return;
        const QString shown = QDir::toNativeSeparators(*path);
        // The page size is read at the moment of saving, so a size changed in the preview counts.
        const SaveResult r = WriteReportPdf(QFile::encodeName(*path).toStdString(), input,
                                            printer.pageLayout().pageSize());
        if (!r.ok) {
            m_context.dialogs.message(Dialogs::Icon::Critical, q(Pick(kReportTitle, lang)),
                                      q(FillIn(Pick(kReportPdfFailed, lang),
                                               {shown.toStdString(), SaveFailureReason(r, lang)})));
            return;
        }
        m_context.status({&kReportPdfDone, {shown.toStdString()}});
    });
    // The toolbar is one that Qt builds inside its preview dialog. Should none be found, the
    // action is still attached to the dialog itself.
    if (auto* toolbar = dialog.findChild<QToolBar*>()) {
        toolbar->addSeparator();
        toolbar->addAction(savePdf);
    } else {
        dialog.addAction(savePdf);
    }
    m_context.runModal(dialog);
}

// Goes through the radios with the same identity and takes the first before-write snapshot met; a
// matching radio without one does not end the search. A query that fails counts as an empty list,
// so the caller gets nullopt, not an error. A blank serial number is turned away first, as it
// cannot tell one radio from another.
std::optional<ValueExchange::LastWrite> LastWriteOf(const TuningRecords& records,
                                                    const TuningImage& image) {
    const RadioIdentity radio = RadioIdentity::of(image);
    if (!records.isOpen() || radio.serial.trimmed().isEmpty()) return std::nullopt;
    for (const RadioRecord& r : records.radios().valueOr({})) {
        if (!r.identity.sameRadio(radio)) continue;
        for (const Snapshot& s : records.snapshots(r.id).valueOr({})) {  // newest first
            if (s.event != SnapshotEvent::BeforeWrite) continue;
            // The stored time is shown in the bench's own time zone: 10:00 UTC reads 12:00 two
            // hours ahead of it. Text that does not parse as a date is shown as it is stored.
            const QDateTime taken = QDateTime::fromString(s.takenAt, Qt::ISODate);
            return ValueExchange::LastWrite{
                s.image, taken.isValid()
                             ? taken.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                             : s.takenAt};
        }
    }
    return std::nullopt;
}

// Runs without rows are passed over, so the result can be older than the newest run. As in
// LastWriteOf, a failed query reads as no runs.
std::optional<AutoTuneRecord> LastAutoTuneOf(const TuningRecords& records, const TuningImage& image) {
    const RadioIdentity radio = RadioIdentity::of(image);
    if (!records.isOpen() || radio.serial.trimmed().isEmpty()) return std::nullopt;
    std::vector<AutoTuneRecord> runs = records.autoTunes(radio.serial, radio.machineId).valueOr({});
    for (AutoTuneRecord& run : runs) {  // newest first
        // `runs` is a local list, so the chosen run can be moved out instead of copied.
        if (!run.rows.empty()) return std::move(run);
    }
    return std::nullopt;
}

}  // namespace corvane
