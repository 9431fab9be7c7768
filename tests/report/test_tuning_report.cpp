/*
 * Checks the printed tuning report from the outside: a made-up radio image is written to a PDF,
 * and the poppler command line tools read its pages, words and pixels back for comparison. The
 * expected page count and the parts on each page come from LayoutReport, called with the same
 * height and flags as the PDF, so the plan and the painted result are held against each other. The
 * helpers turn a tool's failure into an empty or impossible value, which makes the comparison
 * after it fail. The tests share a temporary folder, where each writes under file names of its
 * own.
 */
#include <QGuiApplication>
#include <QImage>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "report/tuning_report.h"
#include "storage/value_table.h"

using namespace corvane;

namespace {

// Copies the characters up to the terminating NUL but not the NUL itself, so the bytes after the
// text keep what the image already held.
void setText(TuningImage& img, std::size_t offset, const char* text) {
    for (std::size_t i = 0; text[i] != 0; ++i)
        img.setByte(offset + i, static_cast<std::uint8_t>(text[i]));
}

// A radio tuned for 400..470 MHz with its identity and a value per point that tells the point.
TuningImage fixedImage() {
    // Offsets 9 to 43 take the identity texts, and bytes 149 and 151 the band's ends in tens of
    // MHz: 40 and 47 stand for 400 and 470.
    TuningImage img;
    setText(img, 9, "A7K22");
    setText(img, 15, "CV-8");
    setText(img, 21, "M123456");
    setText(img, 29, "400-470");
    setText(img, 37, "V1.3");
    setText(img, 43, "20261130");
    img.setByte(149, 40);
    img.setByte(151, 47);
    // The values differ by point and series so that a mixed-up slot shows: point 3 of series 1
    // gets 100 + 30 + 1 = 131. A negative point counts as 0, and the slot's minimum and maximum
    // bound the result.
    for (const ValueSlot& s : ValueSlots()) {
        StoreValue(
            img, s,
            std::min(s.maximum, std::max(s.minimum, 100 + 10 * std::max(0, s.point) + s.series)));
    }
    // This has to come after the loop, which would otherwise overwrite it. 2411 does not follow
    // the loop's formula, so finding it in the PDF points to this one slot.
    img.setWordLE(77, 2411);  // GGL point 1
    return img;
}

// The page height less a 15 mm margin at top and bottom: A4 gives 297 - 30 = 267 mm. The margins
// have to match those of the PDF, or the planned pages would differ from the painted ones.
double paintHeightMm(const QPageSize& size) {
    return size.size(QPageSize::Millimeter).height() - 30.0;
}

// Returns the tool's standard output, or an empty string if it does not start, takes longer than
// 30 seconds or exits with an error. Callers don't check for this themselves: the text they look
// for is then simply not there.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Gives -1 when pdfinfo fails or prints no page count, a value no planned number of pages can
// equal.
int pdfPages(const QString& pdf) {
    const QString info = run("pdfinfo", {pdf});
    const QRegularExpressionMatch m = QRegularExpression("Pages:\\s+(\\d+)").match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Pages count from 1 here. The -layout option keeps the columns side by side as on the page, and
// the final "-" sends the text to standard output, where run picks it up.
QString pageText(const QString& pdf, int page) {
    return run("pdftotext",
               {"-layout", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
}

// The ink of a word on page 1 as rendered at `dpi`: the darkness summed over
// its box (pdftotext's word boxes, in points), one word for each time it stands there.
QList<double> wordInk(const QString& pdf, const QString& word, int dpi, const QString& prefix) {
    QList<double> ink;
    const QString boxes = run("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    // With -singlefile the picture is named exactly prefix.png, without a page number. The result
    // of run is not looked at: if rendering fails, the image below is null and the list stays
    // empty.
    run("pdftoppm", {"-r", QString::number(dpi), "-f", "1", "-l", "1", "-singlefile", "-gray",
                     "-png", pdf, prefix});
    const QImage page(prefix + ".png");
    if (page.isNull()) return ink;
    // The raw string needs its own delimiter "re" because the pattern contains )" several times,
    // which would end a plain raw string early.
    const QRegularExpression box(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto it = box.globalMatch(boxes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(5) != word) continue;
        // The boxes are in points, 72 to the inch: at 150 dpi k is about 2.08, so a word starting
        // at 72 points starts at pixel 150.
        const double k = dpi / 72.0;
        const QRect r(QPoint(int(m.captured(1).toDouble() * k), int(m.captured(2).toDouble() * k)),
                      QPoint(int(m.captured(3).toDouble() * k), int(m.captured(4).toDouble() * k)));
        double sum = 0;
        // QRect built from two corner points includes both of them, hence <= in both loops. A
        // white pixel adds 0 and a black one 255.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) sum += 255 - qGray(page.pixel(x, y));
        ink << sum;
    }
    return ink;
}

}  // namespace

// Qt Test runs each slot once per row of the _data slot of the same name, and the QFETCH names and
// types must match the columns added there.
class TestTuningReport : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void layoutKeepsEveryPartWhole_data();
    void layoutKeepsEveryPartWhole();
    void pdfHoldsTheReport_data();
    void pdfHoldsTheReport();
    void pointsAboveTheBandAreLeftOut();
    void autoTuneResultsFollowTheValues_data();
    void autoTuneResultsFollowTheValues();
    void anUnwritableFileLeavesNothing();
    void labelsAreBoldInEitherLanguage_data();
    void labelsAreBoldInEitherLanguage();

  private:
    // Removed with all its files when the test object goes. Tests that run once per row put the
    // row's tag or language in the file name, so no row reads another's PDF.
    QTemporaryDir m_dir;
};

// Qt Test calls this before the other slots and skips them all if it fails, so a missing tool is
// named once instead of showing up as missing text in test after test.
void TestTuningReport::initTestCase() {
    QVERIFY2(!QStandardPaths::findExecutable("pdftotext").isEmpty(),
             "pdftotext and pdfinfo (Debian package poppler-utils) are needed");
}

void TestTuningReport::layoutKeepsEveryPartWhole_data() {
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("before");
    QTest::newRow("A4") << paintHeightMm(QPageSize(QPageSize::A4)) << false;
    QTest::newRow("Letter, before") << paintHeightMm(QPageSize(QPageSize::Letter)) << true;
    QTest::newRow("A5") << paintHeightMm(QPageSize(QPageSize::A5)) << false;
}

// Adds up the block heights page by page, without painting anything, to check that no page is
// planned fuller than the paper.
void TestTuningReport::layoutKeepsEveryPartWhole() {
    QFETCH(double, height);
    QFETCH(bool, before);
    const std::vector<ReportPage> pages = LayoutReport(height, before);
    int groups = 0;
    int blocks = 0;
    for (const ReportPage& page : pages) {
        QVERIFY(!page.empty());
        double used = 0;
        for (const ReportBlock& b : page) {
            used += b.heightMm;
            groups += b.kind == ReportBlock::Kind::Group;
            ++blocks;
        }
        // Only a page with a single block may exceed the height, since a block taller than the
        // paper has no page it would fit on.
        QVERIFY(used <= height || page.size() == 1);
    }
    QCOMPARE(pages.front().front().kind, ReportBlock::Kind::Header);
    QCOMPARE(pages.back().back().kind, ReportBlock::Kind::OtherValues);
    QCOMPARE(groups, 7);  // GGL, DGL, ST, SQ0K, SQ9K, SQ9G, QTDQT
    // The header, the seven groups and the other values; without auto-tuned groups passed to
    // LayoutReport there are no further parts.
    QCOMPARE(blocks, 9);
}

void TestTuningReport::pdfHoldsTheReport_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("before");
    QTest::newRow("A4 English") << int(QPageSize::A4) << 0 << false;
    QTest::newRow("Letter English") << int(QPageSize::Letter) << 0 << false;
    QTest::newRow("A4 Chinese") << int(QPageSize::A4) << 1 << false;
    QTest::newRow("Letter, before the last write") << int(QPageSize::Letter) << 0 << true;
}

// Writes the report, then checks each page against the plan, and the first and last pages for
// their own contents. The page size travels as an int column and is cast back to its enum here.
void TestTuningReport::pdfHoldsTheReport() {
    QFETCH(int, page);
    QFETCH(int, language);
    QFETCH(bool, before);
    const QPageSize size(static_cast<QPageSize::PageSizeId>(page));
    ReportInput in;
    in.image = fixedImage();
    in.languageId = static_cast<std::uint8_t>(language);
    in.printedAt = QDateTime(QDate(2026, 12, 1), QTime(9, 30));
    in.source = DataSourceText(DataSource{DataOrigin::Radio, {}, "09:12", {}}, in.languageId);
    if (before) {
        // The earlier image differs from the current one in a single word, 2398 against 2411, so
        // both numbers must stand on the first page.
        TuningImage was = in.image;
        was.setWordLE(77, 2398);
        in.before = was;
        in.beforeTaken = "2026-12-01 09:20";
    }
    const QString pdf = m_dir.filePath(QString("report-%1.pdf").arg(QTest::currentDataTag()));
    const SaveResult written = WriteReportPdf(pdf.toStdString(), in, size);
    QVERIFY2(written.ok, written.error.c_str());

    // The pages the layout plans, each with its parts.
    const std::vector<ReportPage> pages = LayoutReport(paintHeightMm(size), before);
    QCOMPARE(pdfPages(pdf), static_cast<int>(pages.size()));
    const QString sizeName = run("pdfinfo", {pdf});
    QVERIFY(sizeName.contains(page == QPageSize::A4 ? "(A4)" : "(letter)", Qt::CaseInsensitive));
    for (std::size_t n = 0; n < pages.size(); ++n) {
        const QString text = pageText(pdf, static_cast<int>(n) + 1);
        QVERIFY2(
            text.contains(language == 1 ? QString("第 %1 页，共 %2 页").arg(n + 1).arg(pages.size())
                                        : QString("Page %1 of %2").arg(n + 1).arg(pages.size())),
            qPrintable(text));
        for (const ReportBlock& b : pages[n]) {
            if (b.kind != ReportBlock::Kind::Group) continue;
            // The title is converted with its explicit length, so the text need not end in a NUL.
            const QString title =
                QString::fromUtf8(language == 1 ? b.group->titleZh.data() : b.group->titleEn.data(),
                                  language == 1 ? qsizetype(b.group->titleZh.size())
                                                : qsizetype(b.group->titleEn.size()));
            QVERIFY2(text.contains(title + " (" +
                                   QString::fromLatin1(b.group->code.data(), b.group->code.size()) +
                                   ")"),
                     qPrintable(title + " on page " + QString::number(n + 1)));
        }
    }
    const QString first = pageText(pdf, 1);
    // Identity texts, print time, source time, band and values together show that the image and
    // the input reached the page. The points lie 10 MHz apart, so the first and the seventh are at
    // 400.225 and 460.225 MHz.
    for (const char* expected : {"A7K22", "CV-8", "M123456", "V1.3", "20261130", "2026-12-01 09:30",
                                 "09:12", "400 – 470", "2411", "400.225000", "460.225000"}) {
        QVERIFY2(first.contains(QString::fromUtf8(expected)), expected);
    }
    QVERIFY(first.contains(language == 1 ? "调试报告" : "Tuning Report"));
    QVERIFY(first.contains(language == 1 ? "序列号" : "Serial number"));
    if (before) {
        QVERIFY(first.contains("Before"));
        QVERIFY(first.contains("2398"));
        QVERIFY(first.contains("2026-12-01 09:20"));
    } else {
        QVERIFY(!first.contains("Before"));
    }
    const QString last = pageText(pdf, static_cast<int>(pages.size()));
    QVERIFY(last.contains(language == 1 ? "其他数值" : "Other values"));
    QVERIFY(last.contains(language == 1 ? "Nosize(宽带)" : "Nosize(Wide)"));
}

void TestTuningReport::autoTuneResultsFollowTheValues_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("English") << 0;
    QTest::newRow("Chinese") << 1;
}

// The radio's last auto-tune: a part per group after the other values, with
// each point's reading beside its limits and its result.
void TestTuningReport::autoTuneResultsFollowTheValues() {
    QFETCH(int, language);
    ReportInput in;
    in.image = fixedImage();
    in.languageId = static_cast<std::uint8_t>(language);
    in.printedAt = QDateTime(QDate(2026, 12, 1), QTime(9, 30));
    AutoTuneRecord run;
    run.startedAt = "2026-12-01T08:15:00.000Z";
    run.instrument = "Corvane,Virtual Test Set,VTS-A7K22,1.0";
    run.outcome = "completed";
    run.targets = TargetSet::of("line-7.ini", "[GGL]\nLower = 3.8\n");
    run.calibrationDue = "2026-11-30";
    run.calibrationNote = "spare meter";
    run.rows.push_back({"SF", 0, 435.0, "Hz", 2048, 2031, -12.5, 0, -100, 100, "pass", 3, ""});
    // Every point has target 4.0 and limits 3.8 to 4.2. Points 0 to 5 read 4.011 to 4.061 and
    // pass; the last reads 3.612, below the lower limit, and is the run's only failure.
    for (int p = 0; p < kPoints; ++p) {
        const bool fail = p == 6;
        run.rows.push_back({"GGL", p, 400.225 + 10 * p, "W", 2600, 2200 + p, fail ? 3.612 : 4.011 + 0.01 * p,
                            4.0, 3.8, 4.2, fail ? "fail" : "pass", fail ? 8 : 3, ""});
    }
    in.autoTune = run;
    const QPageSize size(QPageSize::A4);
    const std::vector<AutoTunedGroup> tuned = AutoTunedGroups(run);
    // The eight rows fall into two groups, SF with one row and GGL with seven, and the report's
    // last part must be the GGL one.
    QCOMPARE(tuned.size(), std::size_t{2});
    QCOMPARE(tuned[1].rows, 7);
    const std::vector<ReportPage> pages = LayoutReport(paintHeightMm(size), false, tuned);
    QCOMPARE(pages.back().back().kind, ReportBlock::Kind::AutoTune);
    QCOMPARE(pages.back().back().group->code, std::string_view("GGL"));

    const QString pdf = m_dir.filePath(QString("auto-tune-%1.pdf").arg(language));
    const SaveResult written = WriteReportPdf(pdf.toStdString(), in, size);
    QVERIFY2(written.ok, written.error.c_str());
    QCOMPARE(pdfPages(pdf), static_cast<int>(pages.size()));
    QString text;
    for (int n = 1; n <= pdfPages(pdf); ++n) text += pageText(pdf, n);
    const bool zh = language == 1;
    QVERIFY2(text.contains(zh ? QString::fromUtf8("自动调试：高功率 (GGL)") : QString("Automatic tuning: High Power (GGL)")),
             qPrintable(text));
    QVERIFY(text.contains(zh ? QString::fromUtf8("自动调试：收发频偏校准 (SF)")
                             : QString("Automatic tuning: Freq Deviation Calibration (SF)")));
    QVERIFY(text.contains("Corvane,Virtual Test Set,VTS-A7K22,1.0"));
    // The set that judged the points, by its file and the start of its hash,
    // and the note that let an instrument past its date be used.
    const QString set = (zh ? QString::fromUtf8("目标和限值：line-7.ini（%1）") : QString("Targets and limits: line-7.ini (%1)"))
                            .arg(run.targets.shortHash());
    // Once for each of the two auto-tuned groups, as every part names the set that judged it.
    QCOMPARE(text.count(set), 2);
    // The calibration date is the day before the run started, so the report has to give the date
    // together with the note.
    QVERIFY2(text.contains(zh ? QString::fromUtf8("仪器校准已于 2026-11-30 到期；说明：spare meter")
                              : QString("Instrument calibration due 2026-11-30; note: spare meter")),
             qPrintable(text));
    QVERIFY(text.contains("4.011 W"));
    QVERIFY(text.contains("3.612 W"));
    QVERIFY(text.contains("-12.5 Hz"));
    QVERIFY(text.contains(QString::fromUtf8("3.8 – 4.2")));
    // Each point's distance from its target, signed.
    QVERIFY(text.contains(zh ? QString::fromUtf8("偏离目标") : QString("Off target")));
    // 4.011 - 4.0 = +0.011 for the first point and 3.612 - 4.0 = -0.388 for the failed one.
    QVERIFY2(text.contains("+0.011 W"), qPrintable(text));
    QVERIFY(text.contains("-0.388 W"));
    QCOMPARE(text.count(zh ? QString::fromUtf8("不合格") : QString("FAIL")), 1);
    // Six GGL points and the SF row pass, which makes seven. The Chinese word for a failure
    // contains the word for a pass, so there the failed row is counted as well, hence "at least".
    QVERIFY(text.count(zh ? QString::fromUtf8("合格") : QString("PASS")) >= 7);
}

// The identity text in the image still says 400-470, so leaving points out has to follow the band
// byte. The fourth point, at 430.225 MHz, stays although the band ends at 430; the fifth, at
// 440.225, goes and a note says so.
void TestTuningReport::pointsAboveTheBandAreLeftOut() {
    ReportInput in;
    in.image = fixedImage();
    in.image.setByte(151, 43);  // 400..430 MHz: points 5..7 lie above it
    in.printedAt = QDateTime::currentDateTime();
    const QString pdf = m_dir.filePath("narrow.pdf");
    QVERIFY(WriteReportPdf(pdf.toStdString(), in, QPageSize(QPageSize::A4)).ok);
    const QString text = pageText(pdf, 1);
    QVERIFY(text.contains("430.225000"));
    QVERIFY(!text.contains("440.225000"));
    QVERIFY2(text.contains("Points above the band"), qPrintable(text));
}

// The folder is never created, so the file cannot be opened. The error must name the path followed
// by a colon, and no file may be left behind.
void TestTuningReport::anUnwritableFileLeavesNothing() {
    ReportInput in;
    in.image = fixedImage();
    const QString pdf = m_dir.filePath("no-such-folder/report.pdf");
    const SaveResult written = WriteReportPdf(pdf.toStdString(), in, QPageSize(QPageSize::A4));
    QVERIFY(!written.ok);
    QVERIFY2(written.error.find("no-such-folder/report.pdf: ") != std::string::npos,
             written.error.c_str());
    QVERIFY(!QFile::exists(pdf));
}

void TestTuningReport::labelsAreBoldInEitherLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("resolution");  // 0: the PDF file's own (Save as PDF, the station)
    QTest::newRow("English PDF") << 0 << 0;
    QTest::newRow("Chinese PDF") << 1 << 0;
    QTest::newRow("English printed") << 0 << 1200;
    QTest::newRow("Chinese printed") << 1 << 1200;
}

// A label is bold where its value beside it is not: the same word as the
// data-source label and as its value, the label drawn with clearly more ink.
// Bold must not depend on the language's font having a bold face of its own.
void TestTuningReport::labelsAreBoldInEitherLanguage() {
    QFETCH(int, language);
    QFETCH(int, resolution);
    ReportInput in;
    in.image = fixedImage();
    in.languageId = static_cast<std::uint8_t>(language);
    in.printedAt = QDateTime(QDate(2026, 12, 1), QTime(9, 30));
    const QString word = language == 1 ? QString::fromUtf8("数据来源") : QString("Source");
    in.source = word;
    // The tag's spaces become hyphens: "English PDF" gives bold-English-PDF.pdf, and wordInk's
    // picture is named after it.
    const QString pdf = m_dir.filePath(QString("bold-%1.pdf").arg(QTest::currentDataTag()).replace(' ', '-'));
    if (resolution == 0) {
        const SaveResult written = WriteReportPdf(pdf.toStdString(), in, QPageSize(QPageSize::A4));
        QVERIFY2(written.ok, written.error.c_str());
    } else {
        // As the print preview and a printer paint it.
        QPdfWriter writer(pdf);
        writer.setResolution(resolution);
        // The same 15 mm margins that paintHeightMm takes off. The writer lives only inside this
        // block, so it is gone before wordInk reads the file.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        PaintReport(writer, in);
    }
    if (language == 0) {
        // The English label is "Data source": its second word beside the value.
        const QList<double> source = wordInk(pdf, "source", 150, pdf + "-page");
        const QList<double> value = wordInk(pdf, word, 150, pdf + "-page");
        // The size checks come before any indexing: a failed rendering gives an empty list and
        // ends the test here.
        QCOMPARE(source.size(), 1);
        QCOMPARE(value.size(), 1);
        // Without this, a value with no ink would let any label pass the ratio below.
        QVERIFY2(source[0] > 0 && value[0] > 0, "no ink");
        // "source" and "Source" differ by one letter: bold still shows clearly.
        QVERIFY2(source[0] > 1.15 * value[0], qPrintable(QString("%1 against %2").arg(source[0]).arg(value[0])));
        return;
    }
    const QList<double> ink = wordInk(pdf, word, 150, pdf + "-page");
    // The Chinese label has no space and equals the value, so one search finds both, and the
    // comparison relies on the label coming first. To count as bold it needs over 15 percent more
    // ink: more than 11500 against 10000.
    QCOMPARE(ink.size(), 2);  // the label, then its value
    QVERIFY2(ink[0] > 1.15 * ink[1], qPrintable(QString("label %1 against value %2").arg(ink[0]).arg(ink[1])));
}

// The generated .moc file is included after this because the Q_OBJECT class is declared in a
// source file, not a header; without it the class's meta-object code would be missing at link
// time.
QTEST_MAIN(TestTuningReport)
#include "test_tuning_report.moc"
