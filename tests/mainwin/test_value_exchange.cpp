/*
 * Tests value export, value import and the tuning report through the whole main window. A test
 * typically starts a Window, queues answers for the file dialogs, triggers a menu action, then
 * looks at the written file, the image, the recorded messages or the undo state. Answers must be
 * queued before the trigger, because the action asks for its path while it runs. The report opens
 * a preview dialog, and f.modal holds what to do inside it. PDF output is read back as text
 * through the external pdftotext program.
 */
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QStatusBar>
#include <QtTest>

#include "mainwin/frm_main.h"
#include "records/tuning_records.h"
#include "storage/data_file.h"
#include "storage/value_table.h"
#include "support/fake_dialogs.h"
#include "support/main_window.h"
#include "support/output_targets.h"
#include "support/verify_ok.h"

using namespace corvane;

class TestValueExchange : public QObject {
    Q_OBJECT
  private slots:
    void fileMenuHoldsTheItems_data();
    void fileMenuHoldsTheItems();
    void exportThenImportIsOneUndoStep_data();
    void exportThenImportIsOneUndoStep();
    void aBadRowAppliesNothing_data();
    void aBadRowAppliesNothing();
    void exportFailureIsShown();
    void outputsReplaceOnlyAFile_data();
    void outputsReplaceOnlyAFile();
    void reportPreviewSavesAPdf();
    void reportShowsTheValuesBeforeTheLastWrite();
};

namespace {

// Gives the text of a PDF, with "-layout" keeping the columns in place and "-" sending the result
// to standard output. It is empty when the program cannot start or takes over 30 seconds. Both
// tests that use it first look for words that must be there, so an empty text fails them before
// their checks for absent words could pass.
QString pdfText(const QString& pdf) {
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    if (!text.waitForFinished(30000)) return {};
    return QString::fromUtf8(text.readAllStandardOutput());
}

// Prints the window's report to a PDF through the preview's Save as PDF.
QString printedReport(Window& f) {
    const QString pdf = f.file("report.pdf");
    f.dialogs.saveAnswers.push_back(pdf);
    // Must be set before the trigger: the PDF is read as soon as trigger() returns, so the saving
    // has to happen while the preview is open. If the preview has no such action nothing is saved,
    // and the text comes back empty.
    f.modal = [](QDialog& d) {
        if (auto* save = d.findChild<QAction*>("actSaveReportPdf")) save->trigger();
    };
    f.action("mnuFilePrintReport")->trigger();
    return pdfText(pdf);
}

}  // namespace

void TestValueExchange::fileMenuHoldsTheItems_data() {
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("English") << false
                             << QStringList{"&Export Values...", "&Import Values...",
                                            "&Print Report..."};
    QTest::newRow("Chinese") << true
                             << QStringList{"导出数值(&E)...", "导入数值(&I)...",
                                            "打印调试报告(&P)..."};
}

void TestValueExchange::fileMenuHoldsTheItems() {
    QFETCH(bool, chinese);
    QFETCH(QStringList, texts);
    Window f;
    // Set before start(), so the window comes up in Chinese and no later switch is involved.
    if (chinese) f.setChinese();
    f.start();
    const QStringList names{"mnuFileExport", "mnuFileImport", "mnuFilePrintReport"};
    QMenu* file = f.w->findChild<QMenu*>("mnuFile");
    QStringList inMenu;
    // Object names, not texts, are collected, so one order check serves both languages.
    for (QAction* a : file->actions()) inMenu << a->objectName();
    // Between Save As and Exit.
    QVERIFY(inMenu.indexOf("mnuFileSaveAS") < inMenu.indexOf("mnuFileExport"));
    QVERIFY(inMenu.indexOf("mnuFilePrintReport") < inMenu.indexOf("mnuFileExit"));
    for (int i = 0; i < names.size(); ++i) {
        QAction* a = f.action(names[i]);
        QCOMPARE(a->text(), texts[i]);
        QVERIFY(a->isEnabled());
    }
    QCOMPARE(f.action("mnuFilePrintReport")->shortcut(), QKeySequence(QKeySequence::Print));
}

void TestValueExchange::exportThenImportIsOneUndoStep_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("CSV") << "values.csv";
    QTest::newRow("JSON") << "values.json";
}

void TestValueExchange::exportThenImportIsOneUndoStep() {
    QFETCH(QString, name);
    Window f;
    f.start();
    const TuningImage start = f.image();
    f.dialogs.saveAnswers.push_back(f.file(name));
    f.action("mnuFileExport")->trigger();
    // A successful export opens no message box; it names the file in the status bar, checked
    // further down.
    QVERIFY2(f.dialogs.messages.empty(), qPrintable(f.lastMessage()));
    QFile exported(f.file(name));
    QVERIFY(exported.open(QIODevice::ReadOnly));
    const QByteArray text = exported.readAll();
    // The extension chooses the format: only the JSON export may begin with a brace.
    QCOMPARE(text.trimmed().startsWith('{'), name.endsWith(".json"));
    QVERIFY2(f.status().contains(QDir::toNativeSeparators(f.file(name))), qPrintable(f.status()));

    // Values changed in the window, and one carried byte the file does not name.
    QLineEdit* box = f.w->findChild<QLineEdit*>("TxtGGL_2");
    // GGL values are two-byte words starting at byte 77, so element 2 lies at 77 + 2 * 2 = 81, the
    // value that box TxtGGL_2 shows. Byte 76 in front of them is the group's selector.
    f.w->state().document.edit({"GGL", "", 76}, [](TuningImage& i) {
        i.setByte(76, 3);
        i.setWordLE(81, 1111);
    });
    f.w->state().document.edit({"SQ9K", "", -1}, [](TuningImage& i) {
        i.setByte(157, 3);
        i.setByte(200 + 7, 0x5A);  // beyond every value
    });
    const TuningImage edited = f.image();
    QVERIFY(edited != start);

    f.dialogs.openAnswers.push_back(f.file(name));
    f.action("mnuFileImport")->trigger();
    QVERIFY2(f.dialogs.messages.empty(), qPrintable(f.lastMessage()));
    // The expected image starts from the exported state, so the edits to word 81 and byte 157 must
    // be gone. What the file does not name must keep its edited state: bytes 76 and 207.
    TuningImage expected = start;
    expected.setByte(207, 0x5A);
    expected.setByte(76, edited.byte(76));  // the selector is no value: it stays
    QCOMPARE(f.image(), expected);
    QCOMPARE(box->text(), QString::number(start.wordLE(81)));  // the panels show it
    QVERIFY(f.w->windowTitle().endsWith(" *"));
    // One undo takes the whole import back.
    f.action("mnuEditUndo")->trigger();
    // Back to the edited image, not to start: the import has to be a single step on top of the two
    // edits. If it were recorded value by value, one undo would leave part of it in place.
    QCOMPARE(f.image(), edited);
}

void TestValueExchange::aBadRowAppliesNothing_data() {
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");
    const QByteArray rows = "group,title,point,label,value\nGGL,,point 1,,100\nDGL,,point 8,,100\n";
    QTest::newRow("point 8") << false << rows << "line 3: group DGL has no point \"point 8\"";
    QTest::newRow("point 8, Chinese") << true << rows << "第 3 行：参数组 DGL 没有频点 \"point 8\"";
    // 128 is one above the largest SQ0K value.
    QTest::newRow("over the range")
        << false << QByteArray("[{\"group\":\"SQ0K\",\"point\":\"point 1\",\"value\":128}]")
        << "line 1: the value 128 of SQ0K point 1 is outside 0..127";
}

void TestValueExchange::aBadRowAppliesNothing() {
    QFETCH(bool, chinese);
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    Window f;
    if (chinese) f.setChinese();
    f.start();
    const TuningImage start = f.image();
    // The JSON case is written to bad.csv as well, so its expected message can appear only if the
    // import tells the format from the content, not from the name.
    f.write("bad.csv", text);
    f.dialogs.openAnswers.push_back(f.file("bad.csv"));
    f.action("mnuFileImport")->trigger();
    QCOMPARE(f.dialogs.messages.size(), std::size_t(1));
    // Bad content is a warning; a file that could not be written, as in exportFailureIsShown, is
    // critical.
    QCOMPARE(f.dialogs.messages[0].icon, Dialogs::Icon::Warning);
    QVERIFY2(f.lastMessage().contains(expected), qPrintable(f.lastMessage()));
    QVERIFY(f.lastMessage().contains(QDir::toNativeSeparators(f.file("bad.csv"))));
    QCOMPARE(f.image(), start);
    // An equal image is not enough: a rejected import must leave no undo step and must not mark
    // the document as modified.
    QVERIFY(!f.w->state().document.canUndo());
    QVERIFY(!f.w->state().document.modified());
}

void TestValueExchange::exportFailureIsShown() {
    Window f;
    f.start();
    // The folder does not exist, so the file cannot be created there.
    f.dialogs.saveAnswers.push_back(f.file("no-such-folder/values.csv"));
    f.action("mnuFileExport")->trigger();
    QCOMPARE(f.dialogs.messages.size(), std::size_t(1));
    QCOMPARE(f.dialogs.messages[0].icon, Dialogs::Icon::Critical);
    QVERIFY(f.lastMessage().contains("The values were not exported."));
}

void TestValueExchange::outputsReplaceOnlyAFile_data() {
    QTest::addColumn<QString>("output");  // the action's name
    QTest::addColumn<QString>("at");      // what stands where it writes
    // Crosses both outputs with every kind of target, so the two ways of writing are held to the
    // same rules.
    for (const char* output : {"mnuFileExport", "actSaveReportPdf"}) {
        for (const QString& kind : outputtarget::kinds()) {
            QTest::addRow("%s, %s", output, qPrintable(kind)) << QString(output) << kind;
        }
    }
}

// Export Values and the report's Save as PDF write as Save does: a file (or
// the file a link points to) is replaced whole; anything else is refused with
// a message naming the path and what is there, and left as it is.
void TestValueExchange::outputsReplaceOnlyAFile() {
    QFETCH(QString, output);
    QFETCH(QString, at);
    Window f;
    f.start();
    const bool pdf = output == "actSaveReportPdf";
    const QString path = f.file(pdf ? "out.pdf" : "out.csv");
    // make() puts the target in place and returns a reason when it cannot do so on this system;
    // the case is then skipped, not failed.
    if (const QString skip = outputtarget::make(at, path); !skip.isEmpty()) QSKIP(qPrintable(skip));
    // Taken after the target is made and before anything is written, for the comparison that a
    // refusal changed nothing.
    const QString before = outputtarget::state(path);
    f.dialogs.saveAnswers.push_back(path);
    if (pdf) {
        f.modal = [](QDialog& d) { d.findChild<QAction*>("actSaveReportPdf")->trigger(); };
        f.action("mnuFilePrintReport")->trigger();
    } else {
        f.action("mnuFileExport")->trigger();
    }
    if (outputtarget::replaceable(at)) {
        QVERIFY2(f.dialogs.messages.empty(), qPrintable(f.lastMessage()));
        // Looks at the start of the content only: "%PDF" opens every PDF file, and the CSV begins
        // with its serial number line.
        QVERIFY(outputtarget::contents(path).startsWith(pdf ? "%PDF" : "Serial number,"));
        // A link stays a link to the file it named.
        QCOMPARE(outputtarget::state(path).startsWith("link to"), at == "link to file");
        return;
    }
    QCOMPARE(f.dialogs.messages.size(), std::size_t(1));
    QCOMPARE(f.dialogs.messages[0].icon, Dialogs::Icon::Critical);
    QVERIFY2(f.lastMessage().startsWith(QDir::toNativeSeparators(path) + " could not be written: it "),
             qPrintable(f.lastMessage()));
    QVERIFY2(f.lastMessage().contains(outputtarget::refusalWords(at)), qPrintable(f.lastMessage()));
    QCOMPARE(outputtarget::state(path), before);
    // A refused write must not leave its temporary file behind. The name begins with a dot, so on
    // Unix the listing finds it only with QDir::Hidden.
    QVERIFY(QDir(f.dir.path()).entryList({".*saving*"}, QDir::Hidden | QDir::Files).isEmpty());
}

void TestValueExchange::reportPreviewSavesAPdf() {
    Window f;
    f.start();
    const QString pdf = f.file("report.pdf");
    f.dialogs.saveAnswers.push_back(pdf);
    QString title;
    // A failing QVERIFY in here returns from the lambda only, and the test goes on after the
    // trigger. The title is then still empty or no PDF exists, so the checks below fail too.
    f.modal = [&](QDialog& d) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(&d);
        QVERIFY(preview);
        // Copied now, because the dialog may be gone once the trigger returns.
        title = d.windowTitle();
        auto* save = d.findChild<QAction*>("actSaveReportPdf");
        QVERIFY(save);
        save->trigger();
    };
    f.action("mnuFilePrintReport")->trigger();
    QCOMPARE(title, QString("Tuning Report"));
    QVERIFY2(f.dialogs.messages.empty(), qPrintable(f.lastMessage()));
    const QString out = pdfText(pdf);
    QVERIFY2(out.contains("the default file"), qPrintable(out));
    QVERIFY(out.contains("High Power (GGL)"));
    QVERIFY(out.contains("Other values"));
    QVERIFY(!out.contains("Before"));  // the default data: no write recorded
}

void TestValueExchange::reportShowsTheValuesBeforeTheLastWrite() {
    QTemporaryDir dir;
    const QString path = dir.filePath("records.sqlite");
    TuningImage radio = LoadTuningFile(DEFAULT_DAT, LoadForm::Open).image;
    // Writes the serial number into bytes 9 to 13, which lets stored snapshots be matched to this
    // radio.
    for (std::size_t i = 0; i < 5; ++i) radio.setByte(9 + i, static_cast<std::uint8_t>("R0042"[i]));
    {
        // The block ends this TuningRecords before the window opens the same file.
        TuningRecords records;
        VERIFY_OK(records.open(path));
        TuningImage older = radio;
        // Word 77 is the first GGL value. Each snapshot gets its own number there, so the printed
        // report reveals which one it took.
        older.setWordLE(77, 1901);
        TuningImage newer = radio;
        newer.setWordLE(77, 1902);
        TuningImage other = newer;
        other.setByte(9, 'X');  // another radio's write
        other.setWordLE(77, 1903);
        // The order of storing matters. The last BeforeWrite of all belongs to another radio
        // (1903) and this radio has two (1901, then 1902), so the report must go by serial number
        // first and by latest second, giving 1902.
        QVERIFY(records.store(SnapshotEvent::BeforeWrite, older, {}, {}));
        QVERIFY(records.store(SnapshotEvent::BeforeWrite, newer, {}, {}));
        QVERIFY(records.store(SnapshotEvent::AfterWrite, radio, {}, {}));
        QVERIFY(records.store(SnapshotEvent::BeforeWrite, other, {}, {}));
    }
    Window f;
    // Set before start(), so the window finds the prepared records when it comes up.
    f.recordsPath = path;
    f.start();
    // The radio's data, as a file opened into the window.
    ByteArray dat;
    QVERIFY(EncodeTuningFile(radio, dat));
    f.write("radio.dat",
            QByteArray(reinterpret_cast<const char*>(dat.data()), qsizetype(dat.size())));
    f.dialogs.openAnswers.push_back(f.file("radio.dat"));
    f.action("mnuFileOpen")->trigger();
    const QString out = printedReport(f);
    QVERIFY2(out.contains("Before"), qPrintable(out));
    QVERIFY(out.contains("1902"));
    QVERIFY(!out.contains("1901"));
    QVERIFY(!out.contains("1903"));
}

QTEST_MAIN(TestValueExchange)
#include "test_value_exchange.moc"
