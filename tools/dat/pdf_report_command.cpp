#include "pdf_report_command.h"

#include <QGuiApplication>
#include <iostream>

#include "report/tuning_report.h"

namespace corvane {

namespace {

// Qt's own remarks (a missing runtime folder, font fallbacks) are not the
// user's concern here; only what makes the report fail is.
void quietQt(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << message.toStdString() << "\n";
}

int fail(const std::string& what) {
    std::cerr << "corvane-dat: " << what << "\n";
    return 2;
}

}  // namespace

int RunReportCommand(const std::vector<std::string>& args, const DatLoader& load) {
    QPageSize page(QPageSize::A4);
    std::uint8_t language = 0;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "--page" || a == "--language") && i + 1 < args.size()) {
            const std::string v = args[++i];
            if (a == "--page" && (v == "A4" || v == "a4")) {
                page = QPageSize(QPageSize::A4);
            } else if (a == "--page" && (v == "Letter" || v == "letter")) {
                page = QPageSize(QPageSize::Letter);
            } else if (a == "--language" && (v == "en" || v == "zh")) {
                language = v == "zh" ? 1 : 0;
            } else {
                return fail("report: " + a + " takes " +
                            (a == "--page" ? "A4 or Letter" : "en or zh") + ", not '" + v + "'");
            }
        } else if (a.size() > 1 && a[0] == '-') {
            return fail("report: unknown option '" + a + "'");
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2)
        return fail(
            "report: usage: corvane-dat report [--page A4|Letter] "
            "[--language en|zh] FILE.dat OUT.pdf");
    TuningImage image;
    std::string problem;
    if (!load(files[0], image, problem)) return fail(problem);

    // The report needs fonts, which come with Qt's GUI; it never needs a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietQt);
    static int argc = 1;
    static char name[] = "corvane-dat";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    ReportInput input;
    input.image = image;
    input.languageId = language;
    input.printedAt = QDateTime::currentDateTime();
    input.source = DataSourceText(DataSource{DataOrigin::File, files[0], {}, {}}, language);
    // The output's name goes to the file system as it was given, byte for byte.
    const SaveResult written = WriteReportPdf(files[1], input, page);
    if (!written.ok) return fail(files[1] + ": cannot be written: " + SaveFailureReason(written, 0));
    return 0;
}

}  // namespace corvane
