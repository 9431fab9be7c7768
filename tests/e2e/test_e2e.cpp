// The whole program as a technician uses it: the main window with its real
// panels and serial port against the corvane-virtual-radio program on a
// pseudo-terminal, a real settings file and real tuning data files.

#include <QRadioButton>

#include "e2e/e2e_support.h"
#include "model/catalogue.h"

using namespace corvane;
using namespace e2e;

namespace {

// A radio whose every group differs from the default file, bytes outside the
// block included (a read must leave those alone).
TuningImage radioImage() {
    TuningImage img = defaultImage();
    for (std::size_t i = 0; i < TuningImage::kBlockFirst; ++i)
        img.setByte(i, static_cast<std::uint8_t>(0xA0 + i));
    img.setByte(207, 0xEE);
    img.setByte(208, 0xEF);
    img.setWordLE(70, 1500);                               // SF transmit
    img.setWordLE(72, 1510);                               // SF receive
    img.setWordLE(83, 3111);                               // high power, point 4
    img.setWordLE(94, 999);                                // low power, point 2
    img.setByte(112, 201);                                 // digital deviation, element 5
    img.setByte(123, 2);                                   // send signal "-3"
    img.setByte(148, 100);                                 // squelch threshold, point 7
    img.setByte(159, 77);                                  // voice deviation wide, point 3
    img.setByte(169, 99);                                  // voice deviation narrow, point 5
    img.setByte(191, 55);                                  // QT/DQT, first column, point 2
    img.setByte(202, 66);                                  // QT/DQT, second column, point 4
    img.setByte(178, 12);                                  // 1846 power
    img.setByte(155, VolumeListByte(kVolumeLists[0], 3));  // digital volume, item 4
    img.setByte(179, 11);                                  // Nosize (wide)
    img.setByte(183, 42);                                  // digital echo
    img.setByte(149, 41);                                  // band 410 .. 460
    img.setByte(150, 0);
    img.setByte(151, 46);
    img.setByte(152, 0);
    img.setByte(173, 2);  // knob type 2
    return img;
}

// Types a limit into the band grid's current cell through its cell editor.
void typeBandCell(Window& f, const QString& text) {
    auto* grid = f.find<QTableWidget>("GridFreqSet");
    grid->setFocus();
    QTest::keyClick(grid, text.at(0).toLatin1());  // a digit opens the editor with it
    auto* editor = f.find<QLineEdit>("TxtFreqSet");
    QTest::keyClicks(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);  // commits and moves to the next limit
}

}  // namespace

class TestE2e : public QObject {
    Q_OBJECT
  private slots:
    void startsWithTheDefaultFile();
    void readFillsEveryPanel_data();
    void readFillsEveryPanel();
    void liveTuningReachesTheRadio_data();
    void liveTuningReachesTheRadio();
    void aDragFasterThanTheLineEndsWithItsLastValue();
    void aKeyIsWrittenBeforeTheEventLoopTurns_data();
    void aKeyIsWrittenBeforeTheEventLoopTurns();
    void writePutsTheImageIntoTheRadio();
    void saveAndOpenKeepEveryByte();
    void shutdownKeepsTheSettingsForTheNextStart();
};

void TestE2e::startsWithTheDefaultFile() {
    Rig rig;
    Window f;
    frmMain& w = f.start(rig);
    QCOMPARE(w.windowTitle(), QString::fromUtf8("Corvane Tune — default data, not read from a radio"));
    QVERIFY(f.image() == defaultImage());
    QVERIFY(f.tree()->isEnabled());
    QVERIFY(f.tree()->node("Root")->isExpanded());
    QCOMPARE(f.statusPort(), QString("COM9"));  // from the settings file
    QVERIFY(f.action("mnuLan_Eng")->isChecked());
    QVERIFY(f.action("mnuProgram_Read")->isEnabled());
    QVERIFY(f.action("mnuProgram_Write")->isEnabled());
    QCOMPARE(f.text("TxtGGL_0"), QString("2600"));
    QCOMPARE(f.text("TxtDGL_6"), QString("1300"));
    QCOMPARE(f.text("TxtSF_1"), QString("2058"));
    QCOMPARE(f.find<QTableWidget>("GridFreqSet")->item(1, 1)->text(), QString("400"));
    QCOMPARE(f.find<QTableWidget>("GridFreqSet")->item(1, 2)->text(), QString("470"));
    QVERIFY(f.dialogs.messages.empty());
    QCOMPARE(w.link().phase(), LinkPhase::Idle);
    QVERIFY(!w.serialLine().isOpen());  // start-up opens no port
}

void TestE2e::readFillsEveryPanel_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("completed");
    QTest::newRow("English") << "0"
                             << "Reading completed!";
    QTest::newRow("Chinese") << "1"
                             << "成功读完！";
}

void TestE2e::readFillsEveryPanel() {
    QFETCH(QString, language);
    QFETCH(QString, completed);
    Rig rig;
    rig.setSetting("Language", language);
    const TuningImage radioImg = radioImage();
    QVERIFY(writeFile(rig.path("radio.dat"), encodedFile(radioImg)));
    RadioProcess radio;
    QVERIFY(radio.start(rig.linkPath(), rig.path("radio.dat")));
    Window f;
    f.linkTimeouts = kPatientLinkTimeouts;  // one attempt, however loaded the machine
    f.start(rig);
    const TuningImage before = f.image();

    f.action("mnuProgram_Read")->trigger();
    QVERIFY(f.waitForMessages(1));
    QCOMPARE(f.dialogs.messages.size(), std::size_t{1});
    QCOMPARE(f.dialogs.messages[0].title, QString("Corvane"));
    QCOMPARE(int(f.dialogs.messages[0].icon), int(Dialogs::Icon::Information));
    QCOMPARE(f.dialogs.messages[0].text, completed);
    QCOMPARE(radio.frames(), 1);
    QVERIFY2(radio.lastFrame().contains("read, checksum ok, reply 207 bytes"),
             qPrintable(radio.lastFrame()));
    QVERIFY(f.waitIdle());

    // The block is the radio's; the bytes around it stay the window's.
    QVERIFY(f.image().block() == radioImg.block());
    for (std::size_t i : {0, 5, 8, 207, 208}) QCOMPARE(int(f.image().byte(i)), int(before.byte(i)));

    // One editor of every group, the band and model panel, the volumes.
    const std::pair<const char*, const char*> texts[] = {
        {"TxtSF_0", "1500"},  {"TxtSF_1", "1510"},   {"TxtGGL_3", "3111"}, {"TxtDGL_1", "999"},
        {"TxtST_5", "201"},   {"TxtSQ0K_6", "100"},  {"TxtSQ9K_2", "77"},  {"TxtSQ9G_4", "99"},
        {"TxtQTDQT_1", "55"}, {"TxtQTDQT_10", "66"}, {"Txt1846", "12"},    {"Text3_0", "11"},
        {"Text5", "42"},      {"Text2", "SLDZ"},
    };
    for (const auto& [name, value] : texts) QCOMPARE(f.text(name), QString(value));
    QCOMPARE(f.find<QSlider>("SldGGL_3")->value(), 3111);
    QCOMPARE(f.find<QSlider>("SldSQ9G_4")->value(), 99);
    QVERIFY(f.find<QRadioButton>("OptST_1")->isChecked());
    QCOMPARE(f.find<QComboBox>("Combo1")->currentIndex(), 3);
    QCOMPARE(f.find<QComboBox>("Combo3")->currentIndex(), 1);
    auto* grid = f.find<QTableWidget>("GridFreqSet");
    QCOMPARE(grid->item(1, 1)->text(), QString("410"));
    QCOMPARE(grid->item(1, 2)->text(), QString("460"));
    // The new band labels the points: 470.225 lies above 460 and is hidden.
    f.click("A2");
    QCOMPARE(f.find<QLabel>("LabGGL_2")->text(), QString("410.225000"));
    QVERIFY(!f.find<QLineEdit>("TxtGGL_6")->isVisible());
    QCOMPARE(radio.frames(), 1);  // choosing a panel sends nothing
}

void TestE2e::liveTuningReachesTheRadio_data() {
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("how");  // slider, keys, typed, option
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("line");  // what the radio reports of the frame
    const QString p = "128 128 128 128 128 128 128 ";
    // clang-format off
    QTest::newRow("SF: transmit slider") << "A1" << "SldSF_0" << "slider" << "1600"
        << "TuneSF selector 1: tx 1600 rx 1610 offset 0,";
    QTest::newRow("SF: receive typed") << "A1" << "TxtSF_1" << "typed" << "3000"
        << "TuneSF selector 2: tx 2048 rx 3000 offset 0,";
    QTest::newRow("GGL: typed") << "A2" << "TxtGGL_3" << "typed" << "1234"
        << "TuneGGL point 4: 2600 2600 2600 1234 2600 2600 2600,";
    QTest::newRow("DGL: arrow key on the slider") << "A3" << "SldDGL_0" << "keys" << "right"
        << "TuneDGL point 1: 1301 1300 1300 1300 1300 1300 1300,";
    QTest::newRow("ST: typed") << "A4" << "TxtST_5" << "typed" << "200"
        << "TuneST point 3: 128 128 128 128 128 200 128 128 128 128 128 128 128 128 0 0 1,";
    QTest::newRow("ST: send-signal choice") << "A4" << "OptST_2" << "option" << ""
        << ("TuneST point 1: " + p + p + "0 0 3,");
    QTest::newRow("SQ0K: slider") << "B3" << "SldSQ0K_6" << "slider" << "100"
        << "TuneSQ0K point 7: 64 64 64 64 64 64 100,";
    QTest::newRow("SQ9K: typed") << "B5" << "TxtSQ9K_2" << "typed" << "77"
        << "TuneSQ9K: 128 128 77 128 128 128 128 0,";
    QTest::newRow("SQ9G: arrow key on the slider") << "B6" << "SldSQ9G_4" << "keys" << "left"
        << "TuneSQ9G: 128 128 128 128 127 128 128 0,";
    // clang-format on
}

void TestE2e::liveTuningReachesTheRadio() {
    QFETCH(QString, node);
    QFETCH(QString, control);
    QFETCH(QString, how);
    QFETCH(QString, input);
    QFETCH(QString, line);
    Rig rig;
    RadioProcess radio;
    QVERIFY(radio.start(rig.linkPath(), DEFAULT_DAT));
    Window f;
    f.linkTimeouts = kQuickLinkTimeouts;  // a live frame awaits no answer: only the close waits
    f.start(rig);
    f.confirmPort();  // the send-signal choice is sent only after this
    QVERIFY(f.w->state().flags.PortConfirmed);
    QVERIFY(activate(f));
    f.click(node);

    if (how == "slider") {
        f.find<QSlider>(control)->setValue(input.toInt());  // where a drag leaves it
    } else if (how == "keys") {
        QTest::keyClick(f.find<QSlider>(control), input == "right" ? Qt::Key_Right : Qt::Key_Left);
    } else if (how == "typed") {
        typeInto(f.find<QLineEdit>(control), input);
    } else {
        auto* option = f.find<QRadioButton>(control);
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
    }

    QVERIFY2(radio.waitForFrames(1), "the change never reached the radio");
    QVERIFY2(radio.lastFrame().contains(line), qPrintable(radio.lastFrame()));
    QVERIFY2(radio.lastFrame().contains("checksum ok"), qPrintable(radio.lastFrame()));
    // The live run closes the port by its time-out, without a message.
    QVERIFY(f.waitIdle());
    QCOMPARE(radio.frames(), 1);  // one frame per change
    QCOMPARE(radio.refused(), 0);
    QVERIFY(f.dialogs.messages.empty());
    QVERIFY(radioHolds(rig, f.image()));
    QVERIFY(f.image().block() != defaultImage().block());  // the change is in both
}

void TestE2e::aDragFasterThanTheLineEndsWithItsLastValue() {
    Running run;
    QVERIFY(run.start());
    auto& [rig, radio, f] = run;
    f.click("A2");
    auto* slider = f.find<QSlider>("SldGGL_2");
    // Each step replaces the run before it: every other one before its frame
    // was sent, the others with the port closed and opened again under a
    // frame just written.
    for (int v = 1000; v <= 1400; v += 10) {
        slider->setValue(v);
        if (v % 20 == 0) QCoreApplication::processEvents();
    }
    QVERIFY(f.waitIdle());
    qInfo("%d of 41 steps reached the radio", radio.frames());
    QVERIFY2(radio.frames() >= 1 && radio.frames() <= 41,
             qPrintable(QString::number(radio.frames())));
    QVERIFY2(radio.refused() == 0, qPrintable(radio.refusedLines().join('\n')));
    QCOMPARE(radio.checksumOk(), radio.frames());
    QVERIFY2(radio.lastFrame().contains("TuneGGL point 3: 2600 2600 1400 2600"),
             qPrintable(radio.lastFrame()));
    QVERIFY(radioHolds(rig, f.image()));
    QVERIFY(f.dialogs.messages.empty());
}

void TestE2e::aKeyIsWrittenBeforeTheEventLoopTurns_data() {
    QTest::addColumn<bool>("portKept");  // a change before, its send tick gone by
    QTest::addColumn<int>("keys");       // pressed one after another, the loop never turning
    QTest::addColumn<int>("frames");     // at the radio once the port has closed
    QTest::newRow("first change, the port opened for it") << false << 1 << 1;
    QTest::newRow("the port kept from the change before") << true << 1 << 2;
    QTest::newRow("a burst while the first frame leaves") << false << 40 << 2;
}

void TestE2e::aKeyIsWrittenBeforeTheEventLoopTurns() {
    QFETCH(bool, portKept);
    QFETCH(int, keys);
    QFETCH(int, frames);
    Running run;
    QVERIFY(run.start());
    auto& [rig, radio, f] = run;
    f.click("A2");
    auto* slider = f.find<QSlider>("SldGGL_2");
    slider->setFocus();
    int before = 0;
    if (portKept) {
        QTest::keyClick(slider, Qt::Key_Right);
        QVERIFY(radio.waitForFrames(1));
        QCoreApplication::processEvents();  // the send tick after the frame
        QVERIFY(f.w->serialLine().isOpen());
        before = 1;
    }
    const int start = slider->value();
    for (int i = 0; i < keys; ++i) QTest::keyClick(slider, Qt::Key_Right);
    QCOMPARE(slider->value(), start + keys);
    // The first frame is at the radio although the event loop has not turned
    // since the key: it was written while the key was handled.
    QVERIFY2(radio.waitForFramesBlocking(before + 1), "no frame left within the key's handling");
    QCOMPARE(radio.frames(), before + 1);

    // The keys after it gather into one frame with the last value.
    QVERIFY(f.waitIdle());
    QCOMPARE(radio.frames(), frames);
    QCOMPARE(radio.checksumOk(), frames);
    QCOMPARE(radio.refused(), 0);
    QVERIFY(radioHolds(rig, f.image()));
    QCOMPARE(f.text("TxtGGL_2"), QString::number(start + keys));
}

void TestE2e::writePutsTheImageIntoTheRadio() {
    Running run;
    QVERIFY(run.start());
    auto& [rig, radio, f] = run;
    f.w->link().setTimeouts(kPatientLinkTimeouts);  // the frames are counted: a late answer is no retry
    QVERIFY(activate(f));
    // Values that travel only with the write: QT/DQT, the 1846 power, a volume.
    f.click("B7");
    typeInto(f.find<QLineEdit>("TxtQTDQT_3"), "45");
    f.click("B8");
    typeInto(f.find<QLineEdit>("Txt1846"), "3");
    f.click("B2");
    QTest::keyClick(f.find<QComboBox>("Combo1"), Qt::Key_Down);
    // The band, the knob and the model on the band panel, left on show.
    f.click("Freq");
    typeBandCell(f, "410");
    typeBandCell(f, "460");
    QTest::keyClick(f.find<QComboBox>("Combo3"), Qt::Key_Down);
    QCOMPARE(radio.frames(), 0);  // nothing so far is live-tuned

    f.dialogs.confirmAnswers.push_back(true);  // the default data, edited, goes to this radio
    f.action("mnuProgram_Write")->trigger();
    QVERIFY(f.waitForMessages(1));
    QCOMPARE(f.dialogs.messages.back().title, QString("Corvane"));
    QCOMPARE(f.lastMessage(), QString("Writing completed!"));
    QCOMPARE(radio.frames(), 3);  // the backup, the write, the read back
    QCOMPARE(radio.countLines("write: 198 bytes, checksum ok, reply 9 bytes"), 1);
    QVERIFY(f.waitIdle());

    const TuningImage& img = f.image();
    QCOMPARE(int(img.byte(193)), 45);
    QCOMPARE(int(img.byte(178)), 3);
    QCOMPARE(int(img.byte(155)),
             int(VolumeListByte(kVolumeLists[0], f.find<QComboBox>("Combo1")->currentIndex())));
    QVERIFY(img.byte(155) != defaultImage().byte(155));
    // What the capture put there: band 410 .. 460, knob 2, model SLDZ.
    QCOMPARE(int(img.byte(149)), 41);
    QCOMPARE(int(img.byte(151)), 46);
    QCOMPARE(int(img.byte(173)), 2);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(&img.bytes()[174]), 4), QByteArray("SLDZ"));

    QVERIFY(radioHolds(rig, img));
}

void TestE2e::saveAndOpenKeepEveryByte() {
    Rig rig;
    QVERIFY(writeFile(rig.path("radio.dat"), encodedFile(radioImage())));
    RadioProcess radio;
    QVERIFY(radio.start(rig.linkPath(), rig.path("radio.dat")));
    Window f;
    f.start(rig);
    QVERIFY(f.read());
    f.click("B7");
    f.find<QLineEdit>("TxtQTDQT_13")->setText("201");  // half-typed: Save commits it
    const QString saved = rig.path("saved.dat");
    f.dialogs.saveAnswers.push_back(saved);
    f.action("mnuFileSave")->trigger();
    QCOMPARE(int(f.image().byte(205)), 201);
    QCOMPARE(f.dialogs.messages.size(), std::size_t{1});  // only the read's message
    QCOMPARE(f.dialogs.filters.back(), QString("FPU Data Files (*.dat)"));
    QCOMPARE(fileBytes(saved), encodedFile(f.image()));

    // Another window opens it (through the toolbar) and saves it again.
    Window g;
    g.start(rig, false);
    QVERIFY(!g.tree()->isEnabled());
    g.dialogs.openAnswers.push_back(saved);
    g.find<QAction>("tlbActions_Open")->trigger();
    QVERIFY(g.dialogs.messages.empty());
    QVERIFY(g.image() == f.image());  // all 209 bytes
    QVERIFY(g.tree()->isEnabled());
    QCOMPARE(g.text("TxtQTDQT_13"), QString("201"));
    QCOMPARE(g.text("TxtGGL_3"), QString("3111"));
    QCOMPARE(g.find<QTableWidget>("GridFreqSet")->item(1, 2)->text(), QString("460"));
    const QString again = rig.path("again.dat");
    g.dialogs.saveAnswers.push_back(again);
    g.find<QAction>("tlbActions_Save")->trigger();
    QCOMPARE(fileBytes(again), fileBytes(saved));
    QVERIFY(!fileBytes(again).isEmpty());
}

void TestE2e::shutdownKeepsTheSettingsForTheNextStart() {
    Rig rig;
    rig.setSetting("gbPort", "1");
    {
        Window f;
        frmMain& w = f.start(rig);
        QCOMPARE(f.statusPort(), QString("COM1"));
        f.confirmPort(kRadioPort);
        QCOMPARE(f.statusPort(), QString("COM9"));
        f.action("mnuLan_CHS")->trigger();
        QVERIFY(w.close());
    }
    // The file holds the three settings, and the port map is still there.
    QtSettingsBackend stored(rig.settingsPath());
    const AppSettings s = ReadAppSettings(stored);
    QCOMPARE(int(s.languageId), 1);
    QCOMPARE(int(s.gbPort), kRadioPort);
    QCOMPARE(int(s.gbBTL), 6);
    QCOMPARE(stored.settings().value("SerialPorts/COM9").toString(), rig.linkPath());

    RadioProcess radio;
    QVERIFY(radio.start(rig.linkPath(), DEFAULT_DAT));
    Window again;
    again.start(rig);
    QCOMPARE(again.statusPort(), QString("COM9"));
    QVERIFY(again.action("mnuLan_CHS")->isChecked());
    QVERIFY(!again.action("mnuLan_Eng")->isChecked());
    QCOMPARE(again.find<QMenu>("mnuFile")->title(), QString(" 文件(&F)"));
    QCOMPARE(again.tree()->node("Root")->text(0), QString("Corvane 电调"));
    // The stored port is the radio's: a read goes there and says so in Chinese.
    QVERIFY(again.read());
    QCOMPARE(again.lastMessage(), QString("成功读完！"));
}

QTEST_MAIN(TestE2e)
#include "test_e2e.moc"
