// Undo, redo, the window title and the half-typed value before a command, with
// the real window, serial port and corvane-virtual-radio program.

#include <QRadioButton>

#include "e2e/e2e_support.h"

using namespace corvane;
using namespace e2e;

namespace {

const QString kDash = QString::fromUtf8(" \xE2\x80\x94 ");

}  // namespace

class TestE2eEdits : public QObject {
    Q_OBJECT
private slots:
    void undoAndRedoFollowTheRadio_data();
    void undoAndRedoFollowTheRadio();
    void titleNamesTheDataAndItsChanges();
    void menuWriteCarriesAHalfTypedValue();
};

void TestE2eEdits::undoAndRedoFollowTheRadio_data() {
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("input");      // typed; empty: the option is clicked
    QTest::addColumn<QString>("changed");    // the radio's line for the change (and the redo)
    QTest::addColumn<QString>("undone");     // ... and for the undo
    const QString p = "128 128 128 128 128 128 128 ";
    // clang-format off
    QTest::newRow("high power, point 4") << "A2" << "TxtGGL_3" << "1234"
        << "TuneGGL point 4: 2600 2600 2600 1234 2600 2600 2600,"
        << "TuneGGL point 4: 2600 2600 2600 2600 2600 2600 2600,";
    QTest::newRow("SF transmit, receive follows") << "A1" << "TxtSF_0" << "1600"
        << "TuneSF selector 1: tx 1600 rx 1610 offset 0,"
        << "TuneSF selector 1: tx 2048 rx 2058 offset 0,";
    QTest::newRow("squelch threshold, point 7") << "B3" << "TxtSQ0K_6" << "100"
        << "TuneSQ0K point 7: 64 64 64 64 64 64 100,"
        << "TuneSQ0K point 7: 64 64 64 64 64 64 64,";
    QTest::newRow("send-signal choice") << "A4" << "OptST_2" << ""
        << ("TuneST point 1: " + p + p + "0 0 3,")
        << ("TuneST point 1: " + p + p + "0 0 1,");
    // clang-format on
}

// Undo and redo of a live-tuned value each send that group once, with the
// selector of the changed point, so that the radio holds what the screen shows.
void TestE2eEdits::undoAndRedoFollowTheRadio() {
    QFETCH(QString, node);
    QFETCH(QString, control);
    QFETCH(QString, input);
    QFETCH(QString, changed);
    QFETCH(QString, undone);
    Rig rig;
    RadioProcess radio;
    QVERIFY(radio.start(rig.linkPath(), DEFAULT_DAT));
    Window f;
    f.linkTimeouts = kQuickLinkTimeouts;  // live frames only: their port closes sooner
    f.start(rig);
    f.confirmPort();
    QVERIFY(activate(f));
    f.click(node);
    const TuningImage start = f.image();

    if (input.isEmpty()) {
        auto* option = f.find<QRadioButton>(control);
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
    } else {
        typeInto(f.find<QLineEdit>(control), input);
    }
    QVERIFY(radio.waitForFrames(1));
    QVERIFY2(radio.lastFrame().contains(changed), qPrintable(radio.lastFrame()));
    QVERIFY(f.waitIdle());
    QVERIFY(f.action("mnuEditUndo")->isEnabled());

    f.action("mnuEditUndo")->trigger();
    QVERIFY(radio.waitForFrames(2));
    QVERIFY2(radio.lastFrame().contains(undone), qPrintable(radio.lastFrame()));
    QVERIFY(f.waitIdle());
    QCOMPARE(radio.frames(), 2);
    // The panel shows the old value again.
    if (!input.isEmpty()) QCOMPARE(f.text(control), QString::number([&] {
        const EditorSpec* e = FindEditor(control.mid(3).section('_', 0, 0).toStdString());
        const int element = control.section('_', 1).toInt();
        const auto off = static_cast<std::size_t>(EditorValueOffset(*e, element));
        return e->width == ValueWidth::WordLE ? int(start.wordLE(off)) : int(start.byte(off));
    }()));
    QVERIFY(radioHolds(rig, f.image()));
    QVERIFY(!f.action("mnuEditUndo")->isEnabled());
    QVERIFY(f.action("mnuEditRedo")->isEnabled());

    QVERIFY(activate(f));
    QTest::keyClick(f.w.get(), Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(radio.waitForFrames(4));  // the read-back was the third
    QVERIFY2(radio.lastFrame().contains(changed), qPrintable(radio.lastFrame()));
    QVERIFY(f.waitIdle());
    QVERIFY(radioHolds(rig, f.image()));
    QCOMPARE(radio.refused(), 0);
    QVERIFY(f.dialogs.messages.empty());  // an undo writes nothing whole
}

void TestE2eEdits::titleNamesTheDataAndItsChanges() {
    Rig rig;
    TuningImage radioImg = defaultImage();
    const char serial[] = "A1234";
    for (int i = 0; i < 5; ++i) radioImg.setByte(9 + static_cast<std::size_t>(i), std::uint8_t(serial[i]));
    QVERIFY(writeFile(rig.path("radio.dat"), encodedFile(radioImg)));
    RadioProcess radio;
    QVERIFY(radio.start(rig.linkPath(), rig.path("radio.dat")));
    Window f;
    frmMain& w = f.start(rig);
    auto* notice = f.find<QLabel>("StatusDataSource");
    QCOMPARE(w.windowTitle(), "Corvane Tune" + kDash + "default data, not read from a radio");
    QVERIFY(notice->isVisible());
    QVERIFY(notice->text().contains("Read from the radio first"));
    f.action("mnuLan_CHS")->trigger();
    QCOMPARE(w.windowTitle(), "Corvane Tune" + kDash + QString::fromUtf8("默认数据，未从对讲机读取"));
    QVERIFY(notice->text().contains(QString::fromUtf8("请先从对讲机读取")));
    f.action("mnuLan_Eng")->trigger();

    QVERIFY(f.read());
    QVERIFY(f.waitIdle());
    const QRegularExpression readTitle("^Corvane Tune \u2014 radio A1234 \\(read \\d\\d:\\d\\d\\)$");
    QVERIFY2(readTitle.match(w.windowTitle()).hasMatch(), qPrintable(w.windowTitle()));
    QVERIFY(!notice->isVisible());

    QVERIFY(activate(f));
    f.click("A2");
    typeInto(f.find<QLineEdit>("TxtGGL_0"), "1111");
    QVERIFY(f.waitIdle());
    QVERIFY2(w.windowTitle().endsWith(") *"), qPrintable(w.windowTitle()));
    f.action("mnuEditUndo")->trigger();  // back to what was read
    QVERIFY(f.waitIdle());
    QVERIFY2(readTitle.match(w.windowTitle()).hasMatch(), qPrintable(w.windowTitle()));
    f.action("mnuEditRedo")->trigger();
    QVERIFY(f.waitIdle());

    f.dialogs.saveAnswers.push_back(rig.path("radio1.dat"));
    f.action("mnuFileSave")->trigger();
    QCOMPARE(w.windowTitle(), "Corvane Tune" + kDash + "radio1.dat");
    typeInto(f.find<QLineEdit>("TxtGGL_5"), "2222");
    QVERIFY(f.waitIdle());
    QCOMPARE(w.windowTitle(), "Corvane Tune" + kDash + "radio1.dat *");

    // A write makes the radio hold it: no longer modified.
    const std::size_t shown = f.dialogs.messages.size();
    f.action("mnuProgram_Write")->trigger();
    QVERIFY(f.waitForMessages(shown + 1));
    QCOMPARE(f.lastMessage(), QString("Writing completed!"));
    QVERIFY(f.waitIdle());
    QCOMPARE(w.windowTitle(), "Corvane Tune" + kDash + "radio1.dat");

    f.dialogs.openAnswers.push_back(rig.path("radio.dat"));
    f.action("mnuFileOpen")->trigger();
    QCOMPARE(w.windowTitle(), "Corvane Tune" + kDash + "radio.dat");
    QVERIFY(!f.action("mnuEditUndo")->isEnabled());  // Open starts a fresh history
}

// The menu's Write (Ctrl+W) sends what the screen shows, a value still being
// typed included.
void TestE2eEdits::menuWriteCarriesAHalfTypedValue() {
    Running run;
    QVERIFY(run.start());
    auto& [rig, radio, f] = run;
    QVERIFY(activate(f));
    f.click("A2");
    auto* box = f.find<QLineEdit>("TxtGGL_3");
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClicks(box, "1234");  // not left: nothing committed yet
    QCOMPARE(int(f.image().wordLE(83)), 2600);

    f.dialogs.confirmAnswers.push_back(true);  // the default data goes to this radio
    QTest::keyClick(box, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(f.waitForMessages(1));
    QCOMPARE(f.lastMessage(), QString("Writing completed!"));
    QVERIFY(f.waitIdle());
    QCOMPARE(int(f.image().wordLE(83)), 1234);
    const auto held = readBack(rig);
    QVERIFY(held);
    QCOMPARE(int(held->wordLE(83)), 1234);
    QVERIFY(held->block() == f.image().block());
}

QTEST_MAIN(TestE2eEdits)
#include "test_e2e_edits.moc"
