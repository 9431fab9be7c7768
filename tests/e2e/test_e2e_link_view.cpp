// The link as the technician sees it, the whole program against
// corvane-virtual-radio on a pseudo-terminal: the traffic monitor's log, the
// status bar's device, run state, progress and last result, and the likely
// causes that a failed open or an unanswered read carries.

#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>

#include "e2e/e2e_support.h"
#include "support/output_targets.h"
#include "link/traffic_recorder.h"
#include "model/catalogue.h"

using namespace corvane;
using namespace e2e;

namespace {

// Sits between a port name and its device path, so with port 9 the status bar reads COM9, this
// dash, then the link's path. The device label starts with it even when no device was found.
const QString kDash = QString::fromUtf8("\u2014");
// A pattern, not a text: expectations built with it have to go through a regular expression, since
// a plain comparison would look for the backslashes literally.
const QString kTime = QStringLiteral(R"(\d\d:\d\d:\d\d)");

QString label(Window& f, const char* name) { return f.find<QLabel>(name)->text(); }
QProgressBar* progress(Window& f) { return f.find<QProgressBar>("StatusProgress"); }
QTableView* table(Window& f) { return f.find<QTableView>("TrafficTable"); }

// The monitor's rows as "direction|command|length|checksum".
QStringList rows(Window& f) {
    // Read from the model rather than the view, so scrolling and column widths have no influence
    // on the result.
    QAbstractItemModel* m = table(f)->model();
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        // Direction, command, length and checksum. Columns 0 and 1 hold the times, which differ
        // from run to run, and column 6 the raw bytes, so they are left out to keep the rows
        // comparable.
        for (int c : {2, 3, 4, 5}) cells << m->index(r, c).data().toString();
        out << cells.join('|');
    }
    return out;
}

// The pattern has to cover the whole text. Literal parts such as file paths need escaping first,
// and a dot does not match a line break here, which is why the multi-line causes and warnings
// build their own expression.
bool matches(const QString& text, const QString& pattern) {
    return QRegularExpression("^" + pattern + "$").match(text).hasMatch();
}

}  // namespace

// The slots share no members: each test, and each data row, builds its own settings, radio and
// window. A slot ending in _data supplies the rows for the slot of the same name.
class TestE2eLinkView : public QObject {
    Q_OBJECT
  private slots:
    void readInTheStatusBar_data();
    void readInTheStatusBar();
    void trafficMonitorLogsTheRuns();
    void calibrationAnswerInTheStatusBar_data();
    void calibrationAnswerInTheStatusBar();
    void openFailureSaysWhy_data();
    void openFailureSaysWhy();
    void portDialogAndSaveInTheStatusBar();
};

// An empty "asking" also selects the branch in the test: the run must then end with a message and
// no question. "causes" and "result" are patterns, so literal dots in them are escaped.
void TestE2eLinkView::readInTheStatusBar_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("asking");  // the state while the question is open; empty: none
    QTest::addColumn<QString>("causes");  // a pattern the question's causes match
    QTest::addColumn<QString>("result");  // the last result afterwards
    QTest::newRow("answered") << "none"
                              << "0"
                              << ""
                              << ""
                              << "Read " + kTime;
    QTest::newRow("silent")
        << "silent"
        << "0"
        << "Read: asking Retry or Cancel"
        << "Not one byte came back from the radio\\. Is the cable fully inserted.*"
        << "Read cancelled " + kTime;
    // The parenthesised number is captured so that the test can check the byte count the question
    // reports.
    QTest::newRow("garbage")
        << "garbage"
        << "0"
        << "Read: asking Retry or Cancel"
        << "(\\d+) bytes came back, but not one valid reply: another device may be "
           "on this port, or the line speed is wrong.*"
        << "Read cancelled " + kTime;
    // The same fault as the silent row, but with the short timeouts, because its way through the
    // attempts is not watched.
    QTest::newRow("silent, Chinese") << "silent"
                                     << "1" << QString::fromUtf8("读取：询问重试或取消")
                                     << QString::fromUtf8("对讲机没有返回任何字节。.*")
                                     << QString::fromUtf8("读取已取消 ") + kTime;
}

void TestE2eLinkView::readInTheStatusBar() {
    QFETCH(QString, fault);
    QFETCH(QString, language);
    QFETCH(QString, asking);
    QFETCH(QString, causes);
    QFETCH(QString, result);
    Rig rig;
    // Stored before the window starts, so that it comes up in this language.
    rig.setSetting("Language", language);
    RadioProcess radio;
    QVERIFY(radio.start(rig.linkPath(), DEFAULT_DAT, fault));
    Window f;
    // Short waits for a radio that fails to answer, but where the status bar
    // is watched on the way through the attempts: each of them must last
    // long enough to be seen.
    const bool watchedOnTheWay = fault == "silent" && language == "0";
    // The English silent row keeps the default waits, as does the answering radio. Garbage and the
    // Chinese silent row get the short ones.
    if (fault != "none" && !watchedOnTheWay) f.linkTimeouts = kQuickLinkTimeouts;
    f.start(rig);
    QCOMPARE(f.statusPort() + " " + label(f, "StatusPortDevice"),
             "COM9 " + kDash + " " + rig.linkPath());
    QCOMPARE(label(f, "StatusLinkState"),
             language == "1" ? QString::fromUtf8("空闲") : QString("Idle"));
    QVERIFY(!progress(f)->isVisible());

    // The state and progress of a run are gone once it is idle again, so the dialog callbacks copy
    // them while the box is up and the checks follow after the run.
    QString stateAtQuestion;
    QString progressAtQuestion;
    f.dialogs.onQuestion = [&] {
        stateAtQuestion = label(f, "StatusLinkState");
        // A hidden bar is recorded as an empty text, so the later check for the attempt number
        // fails if the bar was not on show, whatever text it still held.
        progressAtQuestion = progress(f)->isVisible() ? progress(f)->text() : QString();
    };
    QString stateAtMessage;
    QString progressAtMessage;
    f.dialogs.onMessage = [&] {
        stateAtMessage = label(f, "StatusLinkState");
        progressAtMessage = progress(f)->text();
    };
    // The read goes on after this returns, so what follows has to poll.
    f.action("mnuProgram_Read")->trigger();
    if (watchedOnTheWay) {
        // On the way: the attempt and the re-sends, nothing received yet.
        QVERIFY(waitFor([&] {
            // Re-sends are counted without the first send: two re-sends make this the third
            // attempt, and seven at most make eight attempts. The 207 bytes are the whole reply
            // frame, which carries 198 bytes of data.
            return label(f, "StatusLinkState") == "Read: waiting for the radio, re-sent 2 of 7" &&
                   progress(f)->isVisible() &&
                   progress(f)->text() == "0 of 207 bytes, attempt 3 of 8";
        }));
    }
    // An answered read ends with a message, an unanswered one with a question, so either will do.
    // The limit has to outlast all eight attempts, at the default timeouts in the watched row.
    QVERIFY(
        waitFor([&] { return f.dialogs.messages.size() + f.dialogs.questions.size() >= 1; }, 8000));
    QVERIFY(f.waitIdle());
    if (asking.isEmpty()) {
        QVERIFY(f.dialogs.questions.empty());
        // Also proves that the message callback ran, since the text would be empty otherwise.
        QCOMPARE(stateAtMessage, QString("Read: completed"));
        QCOMPARE(progressAtMessage, QString("207 of 207 bytes, attempt 1 of 8"));
    } else {
        QCOMPARE(stateAtQuestion, asking);
        // The question may come only after the last attempt has been used up.
        QVERIFY2(progressAtQuestion.contains(language == "1" ? QString::fromUtf8("第 8/8 次")
                                                             : "attempt 8 of 8"),
                 qPrintable(progressAtQuestion));
        QCOMPARE(f.dialogs.questionCauses.size(), std::size_t{1});
        const QString shown = f.dialogs.questionCauses.front();
        // The causes can run over several lines, so the dot has to match line breaks too.
        const auto m =
            QRegularExpression("^" + causes + "$", QRegularExpression::DotMatchesEverythingOption)
                .match(shown);
        QVERIFY2(m.hasMatch(), qPrintable(shown));
        // Every attempt's garbage counts, and nothing else came back.
        if (fault == "garbage") QCOMPARE(m.captured(1).toInt() % 207, 0);
    }
    // Polled rather than compared once, because the label may still be showing how the run ended.
    QVERIFY(waitFor([&] {
        return label(f, "StatusLinkState") ==
               (language == "1" ? QString::fromUtf8("空闲") : "Idle");
    }));
    QVERIFY2(matches(label(f, "StatusLastResult"), result),
             qPrintable(label(f, "StatusLastResult")));
    QVERIFY(!progress(f)->isVisible());
}

void TestE2eLinkView::trafficMonitorLogsTheRuns() {
    Running run;
    QVERIFY(run.start());
    // These names refer to the members of run, which therefore has to outlive them. Capturing f in
    // the lambda further down needs C++20.
    auto& [rig, radio, f] = run;
    // Not on show at the start (nor made until it is first shown).
    auto* dock = f.w->findChild<QDockWidget*>("TrafficMonitor");
    QVERIFY(!dock || !dock->isVisible());
    QVERIFY(!f.action("mnuViewTraffic")->isChecked());
    // F12 opens it, as View > Traffic Monitor does.
    f.w->activateWindow();
    // A shortcut reaches its action only in an active window, so F12 would be lost without this
    // wait.
    QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
    QTest::keyClick(f.w.get(), Qt::Key_F12);
    // Looked up again because the earlier search may have found nothing: the dock can be made by
    // its first showing.
    dock = f.find<QDockWidget>("TrafficMonitor");
    QVERIFY(dock && dock->isVisible());
    QVERIFY(f.action("mnuViewTraffic")->isChecked());
    QCOMPARE(dock->windowTitle(), QString("Traffic Monitor"));

    f.click("A2");
    // The slider names count from 0 and the log's points from 1, so slider 3 appears as point 4,
    // the fourth of the seven values.
    f.find<QSlider>("SldGGL_3")->setValue(2222);
    // The tuning frame has to reach the radio before the read starts, or the order of the three
    // expected rows would not be fixed.
    QVERIFY(radio.waitForFrames(1));
    QVERIFY(f.read());
    const QStringList expected{"sent|TuneGGL point 4: 2600 2600 2600 2222 2600 2600 2600|27|ok",
                               "sent|read|9|ok", "received|reply to read: 198 bytes|207|ok"};
    // Waits for the count alone, so that a wrong row shows up in the comparison below with both
    // lists instead of as a timeout.
    QVERIFY(waitFor([&] { return rows(f).size() == 3; }));
    QCOMPARE(rows(f), expected);
    // The same model is used again after the language change and after Clear, so both have to work
    // on it in place.
    QAbstractItemModel* m = table(f)->model();
    QVERIFY(m->index(2, 6).data().toString().startsWith("68 21 02 00 "));
    // Times count from the first entry, which is therefore at zero.
    QCOMPARE(m->index(0, 0).data().toString(), QString("0.000"));

    // Copy: the selected rows as lines of text.
    table(f)->selectRow(1);
    table(f)->setFocus();
    QTest::keyClick(table(f), Qt::Key_C, Qt::ControlModifier);
    const QString copied = QApplication::clipboard()->text();
    // One selected row gives one line with its own line end, which is trimmed off before matching.
    QCOMPARE(copied.count('\n'), 1);
    // Columns are two spaces apart. The pattern lists nine bytes, in agreement with the length
    // column, and leaves two of them open.
    QVERIFY2(matches(copied.trimmed(),
                     " *[0-9.]+  " + kTime +
                         "\\.\\d\\d\\d  sent  read  9  ok  68 21 02 00 .. .. 00 00 10"),
             qPrintable(copied));

    // Save as Text: the whole log, with where and when it was taken.
    const QString log = rig.path("traffic.txt");
    // Queued before the click, because the save dialog takes its answer from here.
    f.dialogs.saveAnswers.push_back(log);
    QTest::mouseClick(f.find<QPushButton>("TrafficSave"), Qt::LeftButton);
    QCOMPARE(f.dialogs.filters.back(), QString("Text Files (*.txt)"));
    const QStringList lines = QString::fromUtf8(fileBytes(log)).split('\n');
    QVERIFY2(matches(lines.value(0),
                     "Corvane Tune 1\\.10 traffic log, saved \\d{4}-\\d\\d-\\d\\d " + kTime),
             qPrintable(lines.value(0)));
    QCOMPARE(lines.value(1), "Port: COM9 " + kDash + " " + rig.linkPath());
    // The heading counts the three rows checked above. The column titles follow at index 4 and the
    // entries at 5 to 7.
    QCOMPARE(lines.value(2), QString("3 entries (the newest 10000 are kept)"));
    QCOMPARE(lines.value(4),
             QString("Time (ms)  Clock  Direction  Command  Length  Checksum  Bytes"));
    QCOMPARE(lines.mid(5, 3).size(), 3);
    // The third entry, the reply. value() gives an empty text for an index out of range, so a
    // short file fails the check instead of crashing.
    QVERIFY(lines.value(7).contains("  received  reply to read: 198 bytes  207  ok  68 21 02 00 "));
    QVERIFY2(matches(label(f, "StatusLastResult"),
                     "Traffic log saved to " + QRegularExpression::escape(log) + " " + kTime),
             qPrintable(label(f, "StatusLastResult")));
    // Only a file is replaced: a FIFO there is refused, named, and left as it is.
    const QString fifo = rig.path("traffic-fifo.txt");
    // An empty return means the FIFO was made; any other text ends the test here and appears in
    // the failure.
    QCOMPARE(outputtarget::make("fifo", fifo), QString());
    f.dialogs.saveAnswers.push_back(fifo);
    QTest::mouseClick(f.find<QPushButton>("TrafficSave"), Qt::LeftButton);
    // Guards the back() calls below, which need at least one message.
    QVERIFY(!f.dialogs.messages.empty());
    QCOMPARE(f.dialogs.messages.back().icon, Dialogs::Icon::Critical);
    QVERIFY2(f.dialogs.messages.back().text.startsWith(
                 "Cannot save " + fifo + ": it is a FIFO (named pipe), not a file"),
             qPrintable(f.dialogs.messages.back().text));
    QCOMPARE(outputtarget::state(fifo), QString("fifo"));
    f.dialogs.messages.clear();

    // In Chinese the columns and words follow; Clear empties the log.
    f.action("mnuLan_CHS")->trigger();
    QCOMPARE(dock->windowTitle(), QString::fromUtf8("通信监视"));
    QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QString::fromUtf8("方向"));
    // This row was logged while the program was in English, so the wording is chosen when a cell
    // is shown and not when the entry is recorded.
    QCOMPARE(m->index(1, 2).data().toString(), QString::fromUtf8("发送"));
    QCOMPARE(m->index(1, 3).data().toString(), QString::fromUtf8("读取"));
    QTest::mouseClick(f.find<QPushButton>("TrafficClear"), Qt::LeftButton);
    QCOMPARE(m->rowCount(), 0);
    // Clear has to empty the recorder as well as the table's view of it.
    QVERIFY(f.w->traffic().entries().empty());
    QTest::keyClick(f.w.get(), Qt::Key_F12);
    QVERIFY(!dock->isVisible());
    QVERIFY(!f.action("mnuViewTraffic")->isChecked());
}

// The three outcomes differ only in the last result, as none of them opens a box. Garbage has a
// wording of its own, apart from silence.
void TestE2eLinkView::calibrationAnswerInTheStatusBar_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("result");
    QTest::newRow("answered") << "none"
                              << "Calibration answered " + kTime;
    QTest::newRow("silent") << "silent"
                            << "Calibration: no answer from the radio " + kTime;
    QTest::newRow("garbage") << "garbage"
                             << "Calibration: no valid answer from the radio " + kTime;
}

void TestE2eLinkView::calibrationAnswerInTheStatusBar() {
    QFETCH(QString, fault);
    QFETCH(QString, result);
    Rig rig;
    RadioProcess radio;
    QVERIFY(radio.start(rig.linkPath(), DEFAULT_DAT, fault));
    Window f;
    // The answer is waited for as long as a loaded machine may need; no answer
    // at all costs only a short wait.
    if (fault == "none") f.linkTimeouts = kPatientLinkTimeouts;
    // The garbage row matches neither condition and keeps the default timeouts.
    if (fault == "silent") f.linkTimeouts = kQuickLinkTimeouts;
    f.start(rig);
    f.click("Freq");
    QTest::mouseClick(f.find<QPushButton>("CmdCPU"), Qt::LeftButton);
    // Makes sure the request arrived, so that a missing answer is down to the radio's reply and
    // not to the sending.
    QVERIFY(radio.waitForFrames(1));
    QVERIFY(waitFor([&] { return matches(label(f, "StatusLastResult"), result); }));
    QVERIFY(f.waitIdle());
    QVERIFY(f.dialogs.messages.empty());  // no box
    QVERIFY(f.dialogs.questions.empty());
}

void TestE2eLinkView::openFailureSaysWhy_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("message");  // a pattern of the whole warning; %1 the link
    // Port 9 is assigned to the rig's link, but nothing is there. Port 5, in the last row, is
    // assigned to no device at all and gets a different warning without a path.
    QTest::newRow("device gone")
        << "0" << 9
        << "COM9 \\(%1\\): .*\n\nThe device %1 is not there any more: the cable was "
           "pulled out or the adapter restarted\\. .*";
    QTest::newRow("device gone, Chinese")
        << "1" << 9
        << QString::fromUtf8("COM9 \\(%1\\): .*\n\n设备 %1 已不存在：.*“设备 > 通信端口”.*");
    QTest::newRow("no such port, Chinese")
        << "1" << 5 << QString::fromUtf8("COM5：本机没有这个串口。.*“设备 > 通信端口”.*");
}

void TestE2eLinkView::openFailureSaysWhy() {
    QFETCH(QString, language);
    QFETCH(int, port);
    QFETCH(QString, message);
    Rig rig;  // no radio: nothing at the link
    rig.setSetting("Language", language);
    rig.setSetting("gbPort", QString::number(port));
    Window f;
    f.start(rig);
    f.action("mnuProgram_Read")->trigger();
    // Compared without waiting: a failed open has to be reported before the trigger returns.
    QCOMPARE(f.dialogs.messages.size(), std::size_t{1});
    // The path goes into a regular expression, so it is escaped; replace() fills in both places
    // where the warning names it.
    const QString pattern =
        QString(message).replace("%1", QRegularExpression::escape(rig.linkPath()));
    const QString text = f.dialogs.messages[0].text;
    QVERIFY2(QRegularExpression("^" + pattern + "$", QRegularExpression::DotMatchesEverythingOption)
                 .match(text)
                 .hasMatch(),
             qPrintable(text));
    const QString cannot =
        language == "1" ? QString::fromUtf8("无法打开 ") : QString("Cannot open ");
    // The status bar gives the short form, with the port but without the causes.
    QVERIFY2(
        matches(label(f, "StatusLastResult"), cannot + "COM" + QString::number(port) + " " + kTime),
        qPrintable(label(f, "StatusLastResult")));
}

void TestE2eLinkView::portDialogAndSaveInTheStatusBar() {
    Rig rig;
    rig.setSetting("gbPort", "5");  // names nothing: the device says so
    Window f;
    f.start(rig);
    QCOMPARE(label(f, "StatusPortDevice"), kDash + " no such device");
    QString listing;
    // Set before the dialog is opened, because the trigger below does not return until the dialog
    // closes. This callback works the dialog from inside that call.
    f.modal = [&](QDialog& d) {
        auto* combo = d.findChild<QComboBox*>("Combo1");
        // Gives -1 if COM9 is not listed; the tooltip is then empty and the comparison after the
        // dialog fails.
        const int at = combo->findText("COM9");
        // The list entry itself is just the port name; its device path is in the tooltip.
        listing = combo->itemData(at, Qt::ToolTipRole).toString();
        combo->setCurrentIndex(at);
        QTest::mouseClick(d.findChild<QAbstractButton*>("cmdOK"), Qt::LeftButton);
    };
    f.action("mnuSetup_COM")->trigger();
    QCOMPARE(listing, "COM9 " + kDash + " " + rig.linkPath());
    // The new port's device shows at once, without a restart or a read.
    QCOMPARE(label(f, "StatusPortDevice"), kDash + " " + rig.linkPath());

    const QString saved = rig.path("saved.dat");
    f.dialogs.saveAnswers.push_back(saved);
    f.action("mnuFileSave")->trigger();
    QVERIFY(QFile::exists(saved));
    QVERIFY2(matches(label(f, "StatusLastResult"),
                     "Saved " + QRegularExpression::escape(saved) + " " + kTime),
             qPrintable(label(f, "StatusLastResult")));
    // Neither the port change nor the save may open a message box; the status bar alone reports
    // them.
    QVERIFY(f.dialogs.messages.empty());
}

// Supplies main() with a QApplication, which the widgets need. The class is declared in a source
// file, so its moc output has to be included after it.
QTEST_MAIN(TestE2eLinkView)
#include "test_e2e_link_view.moc"
