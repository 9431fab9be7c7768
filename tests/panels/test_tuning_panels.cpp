/*
 * Drives the tuning panels through their real widgets and checks three results: what the editors
 * show, which bytes the tuning image holds and which commands were started. A test usually pokes
 * bytes into the document's image, then refreshes the panels from it or works a widget as a user
 * would, and compares the whole image where stray writes matter. Every test builds its own panels
 * and state, so nothing carries over from one test or table row to the next. Commands are not
 * sent; a callback records their kinds, and an empty list means that nothing would have gone out.
 */
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QRadioButton>
#include <QtTest>

#include "panel_fixture.h"
#include "support/image_poke.h"
#include "link/frames.h"

using namespace corvane;

namespace {

// The size is passed explicitly, so zero bytes in the image do not end the copy. As a QByteArray
// the whole image can go through one QCOMPARE.
QByteArray bytesOf(const TuningImage& image) {
    return QByteArray(reinterpret_cast<const char*>(image.bytes().data()),
                      static_cast<qsizetype>(image.bytes().size()));
}

// What a refresh leaves in the five volume bytes of an image that held zeros
// there: the fallback items' codes, and position 0 stored as 1.
void expectVolumeFallbacksForZero(TuningImage& image) {
    // Byte 155 falls back to a different item than 154 and 156 do: 0xCC is the code of item 19,
    // 0xC2 that of item 9. refreshStoresTheVolumeFallbacks() checks the same pairs one by one.
    image.setByte(155, 0xCC);
    image.setByte(156, 0xC2);
    image.setByte(154, 0xC2);
    image.setByte(68, 1);
    image.setByte(153, 1);
}

// Every text box of the point panels and the value boxes.
QList<QLineEdit*> allBoxes(const PanelFixture& f) {
    // findChildren() searches recursively, so boxes nested deeper inside a panel are found too.
    // Panels without text boxes add nothing.
    QList<QLineEdit*> boxes;
    for (QWidget* p : f.panels->panels()) boxes += p->findChildren<QLineEdit*>();
    return boxes;
}

}  // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared
// here. A slot whose name ends in _data is not a test: it fills the table for the slot of the same
// name, which then runs once per row. Renaming one without the other cuts that link.
class TestTuningPanels : public QObject {
    Q_OBJECT
private slots:
    void panelsInSwitchOrder();

    void refreshShowsTheImageAndWritesOnlyVolumeBytes_data();
    void refreshShowsTheImageAndWritesOnlyVolumeBytes();
    void refreshOfAFullImageChangesNothing();
    void refreshSelectsTheOptions_data();
    void refreshSelectsTheOptions();

    void listSelectionStoresItsByte_data();
    void listSelectionStoresItsByte();
    void refreshStoresTheVolumeFallbacks_data();
    void refreshStoresTheVolumeFallbacks();

    void valueBoxCommit_data();
    void valueBoxCommit();
    void offsetShownAs9999IsStoredByTheCommit();

    void sendSignalChoice_data();
    void sendSignalChoice();

    void commitPanelRunsTheBoxesInOrder_data();
    void commitPanelRunsTheBoxesInOrder();
    void commitPanelStoresAHalfTypedValue();
    void commitPanelWithoutTextBoxesDoesNothing_data();
    void commitPanelWithoutTextBoxesDoesNothing();

    void pointLabelsHideThePointsAboveTheBand_data();
    void pointLabelsHideThePointsAboveTheBand();
    void sfCentreInBothLabels();

    void captionsOfBothLanguages_data();
    void captionsOfBothLanguages();
    void refillingTheListsKeepsTheSelection();

    void aNewGroupRowYieldsItsNodePanelAndFrame();
    void focusComingBackSelectsTheText_data();
    void focusComingBackSelectsTheText();
};

// Compares the object names in list order, so inserting or moving a panel has to be matched here.
// isHidden() reads the widget's own hidden flag, so the check does not depend on whether the
// parent window is on screen.
void TestTuningPanels::panelsInSwitchOrder() {
    PanelFixture f;
    QStringList names;
    for (QWidget* p : f.panels->panels()) {
        names << p->objectName();
        QVERIFY(p->isHidden());
    }
    QCOMPARE(names, QStringList({"PicSF", "PicGGL", "PicDGL", "PicST", "PicVO", "PicSQ0K",
                                 "PicSQ9K", "PicSQ9G", "PicQTDQT", "Pic1846"}));
    QCOMPARE(f.panels->panel(panel::SQ9G)->objectName(), QStringLiteral("PicSQ9G"));
    QCOMPARE(f.panels->panel(panel::P1846)->objectName(), QStringLiteral("Pic1846"));
    // Two codes have no panel of their own, and panel() answers them with nullptr. A caller that
    // passes a code on must be ready for that.
    QCOMPARE(f.panels->panel(panel::FreqSet), nullptr);
    QCOMPARE(f.panels->panel(panel::None), nullptr);
}

// Each row pokes one value and names the box that shows it. The seven GGL points are words from
// offset 77 on, so point 6 lies at 77 + 2 * 6 = 89.
void TestTuningPanels::refreshShowsTheImageAndWritesOnlyVolumeBytes_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("word");  // little-endian word (the SF offset: big-endian)
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("slider");  // empty: a box without a slider
    QTest::addColumn<int>("sliderValue");

    // 0x1234 is 4660, above the editor's limit of 4095. Only the display is limited: the test also
    // demands that the image still holds 0x1234 after the refresh.
    QTest::newRow("GGL 0x1234 shows 4095") << 77 << true << 0x1234 << "TxtGGL_0"
                                           << "4095"
                                           << "SldGGL_0" << 4095;
    QTest::newRow("GGL point 6") << 89 << true << 1000 << "TxtGGL_6"
                                 << "1000"
                                 << "SldGGL_6" << 1000;
    QTest::newRow("DGL point 3") << 98 << true << 77 << "TxtDGL_3"
                                 << "77"
                                 << "SldDGL_3" << 77;
    // ST numbers its editors point by point, two to a point, so point 6 owns elements 12 and 13.
    QTest::newRow("ST Mod2 of point 6") << 120 << false << 200 << "TxtST_13"
                                        << "200"
                                        << "SldST_13" << 200;
    // QTDQT numbers its editors column by column instead: elements 0 to 6 are QT and 7 to 13 are
    // DQT. Point 6 therefore owns elements 6 and 13, as the next row uses.
    QTest::newRow("QTDQT QT of point 1") << 191 << false << 9 << "TxtQTDQT_1"
                                         << "9"
                                         << "SldQTDQT_1" << 9;
    QTest::newRow("QTDQT DQT of point 6") << 205 << false << 255 << "TxtQTDQT_13"
                                          << "255"
                                          << "SldQTDQT_13" << 255;
    QTest::newRow("SQ0K 200 shows 127") << 142 << false << 200 << "TxtSQ0K_0"
                                        << "127"
                                        << "SldSQ0K_0" << 127;
    QTest::newRow("SQ9K point 6") << 163 << false << 255 << "TxtSQ9K_6"
                                  << "255"
                                  << "SldSQ9K_6" << 255;
    QTest::newRow("SQ9G point 0") << 165 << false << 3 << "TxtSQ9G_0"
                                  << "3"
                                  << "SldSQ9G_0" << 3;
    // The limit differs from panel to panel; here 40 is cut to 15 in both the box and the slider,
    // while byte 178 keeps 40.
    QTest::newRow("1846 40 shows 15") << 178 << false << 40 << "Txt1846"
                                      << "15"
                                      << "Sld1846" << 15;
    // The value boxes have no slider beside them. The empty slider name makes the test skip that
    // comparison, and the 0 after it is a filler.
    QTest::newRow("PK (Narrow)") << 182 << false << 250 << "Text4_1"
                                 << "250"
                                 << "" << 0;
    QTest::newRow("Nosize (Wide)") << 179 << false << 1 << "Text3_0"
                                   << "1"
                                   << "" << 0;
    QTest::newRow("Digital Echo") << 183 << false << 7 << "Text5"
                                  << "7"
                                  << "" << 0;
    QTest::newRow("SF TX 0xFFFF shows 4095") << 70 << true << 0xFFFF << "TxtSF_0"
                                             << "4095"
                                             << "SldSF_0" << 4095;
    QTest::newRow("SF RX 5000 shows 4095") << 72 << true << 5000 << "TxtSF_1"
                                           << "4095"
                                           << "SldSF_1" << 4095;
    // Below the receive slider's range: the text shows it, the slider keeps its value.
    QTest::newRow("SF RX 5: slider stays") << 72 << true << 5 << "TxtSF_1"
                                           << "5"
                                           << "SldSF_1" << 10;
    // The offset box stops at 9999, so 10000 is the first value shown differently from what is
    // stored. The next row, 9999 itself, pins the other side of the limit.
    QTest::newRow("offset 10000 shows 9999") << 74 << false << 10000 << "TxtSF1"
                                             << "9999"
                                             << "" << 0;
    QTest::newRow("offset 9999") << 74 << false << 9999 << "TxtSF1"
                                 << "9999"
                                 << "" << 0;
    QTest::newRow("offset 0") << 74 << false << 0 << "TxtSF1"
                              << "0"
                              << "" << 0;
}

// The expected image is copied after the poke and before the refresh, then given the volume
// fallbacks. Comparing all bytes afterwards catches any other write, such as a limited value going
// back into the image while the boxes are being filled.
void TestTuningPanels::refreshShowsTheImageAndWritesOnlyVolumeBytes() {
    QFETCH(int, offset);
    QFETCH(bool, word);
    QFETCH(int, stored);
    QFETCH(QString, box);
    QFETCH(QString, shown);
    QFETCH(QString, slider);
    QFETCH(int, sliderValue);
    PanelFixture f;
    const auto at = static_cast<std::size_t>(offset);
    // The offset has to go in through its own setter because its high byte comes first. Its rows
    // leave the word column false, so this test must come before the other two branches.
    if (offset == 74) {
        Poke(f.state.document).setSfOffset(static_cast<std::uint16_t>(stored));
    } else if (word) {
        Poke(f.state.document).setWordLE(at, static_cast<std::uint16_t>(stored));
    } else {
        Poke(f.state.document).setByte(at, static_cast<std::uint8_t>(stored));
    }
    TuningImage expected = f.state.image();
    expectVolumeFallbacksForZero(expected);

    f.panels->Refreshdata();

    QCOMPARE(f.find<QLineEdit>(box)->text(), shown);
    if (!slider.isEmpty()) QCOMPARE(f.find<QSlider>(slider)->value(), sliderValue);
    QCOMPARE(bytesOf(f.state.image()), bytesOf(expected));
    // Filling the editors moves sliders, which for a user's move would start a command. None may
    // start here, and both flags must be on when the refresh returns, or later slider moves would
    // have no effect.
    QVERIFY(f.kinds.empty());
    QVERIFY(f.state.flags.LiveTuneEnabled);
    QVERIFY(f.state.flags.PointMarkerEnabled);
}

// An image whose every byte is set and whose volume bytes have list items:
// the refresh changes nothing, starts nothing, and leaves live tuning on.
void TestTuningPanels::refreshOfAFullImageChangesNothing() {
    PanelFixture f;
    // Since 37 is odd, 256 consecutive offsets get 256 different values: offset 0 holds 11, offset
    // 1 holds 48, and offset 7 holds 270 - 256 = 14. A byte copied to a neighbouring offset would
    // therefore show up in the comparison.
    for (std::size_t i = 0; i < TuningImage::kSize; ++i) {
        Poke(f.state.document).setByte(i, static_cast<std::uint8_t>((i * 37 + 11) % 256));
    }
    // These five pokes must follow the loop, whose pattern would otherwise leave codes without a
    // list item. 0xC0 is item 8, 0x9E item 7 and 0xCF item 22; 15 and 7 stand for positions 14 and
    // 6. With them the refresh has no fallback to store.
    Poke(f.state.document).setByte(155, 0xC0);
    Poke(f.state.document).setByte(156, 0x9E);
    Poke(f.state.document).setByte(154, 0xCF);
    Poke(f.state.document).setByte(68, 15);
    Poke(f.state.document).setByte(153, 7);
    const TuningImage before = f.state.image();

    f.panels->Refreshdata();
    QCOMPARE(bytesOf(f.state.image()), bytesOf(before));
    QVERIFY(f.kinds.empty());
    // No marker moved while the boxes were filled.
    for (QLabel* marker : f.area->findChildren<QLabel*>(QRegularExpression("^Img"))) {
        QVERIFY2(marker->isHidden(), qPrintable(marker->objectName()));
    }

    // The counterpart of the silent refresh: the next slider move must start its command once. If
    // the refresh left live tuning off, the list would stay empty.
    f.find<QSlider>("SldSQ9G_3")->setValue(1);
    QCOMPARE(started(f.kinds), QList<int>{int(kind::TuneSQ9G)});
}

// Byte 123 counts from 1 while the options count from 0, so 3 selects option 2. Values outside 1
// to 4 have no option and show the first; 0 and 5 are the nearest ones on either side.
void TestTuningPanels::refreshSelectsTheOptions_data() {
    QTest::addColumn<int>("choice");  // byte 123
    QTest::addColumn<int>("selected");
    QTest::newRow("1 is +3") << 1 << 0;
    QTest::newRow("3 is ±3") << 3 << 2;
    QTest::newRow("4 is random") << 4 << 3;
    QTest::newRow("0 shows the first") << 0 << 0;
    QTest::newRow("5 shows the first") << 5 << 0;
}

void TestTuningPanels::refreshSelectsTheOptions() {
    QFETCH(int, choice);
    QFETCH(int, selected);
    PanelFixture f;
    // Both groups start on option 1, which no row expects, so a refresh that selected nothing
    // would fail. The poke comes afterwards so that byte 123 holds the row's value whatever these
    // two calls do.
    f.find<QRadioButton>("OptST_1")->setChecked(true);
    f.find<QRadioButton>("OptSF_1")->setChecked(true);
    Poke(f.state.document).setByte(123, static_cast<std::uint8_t>(choice));
    f.panels->Refreshdata();
    QVERIFY(f.find<QRadioButton>(QStringLiteral("OptST_%1").arg(selected))->isChecked());
    QVERIFY(f.find<QRadioButton>("OptSF_0")->isChecked());
    // Showing option 0 for 0 or 5 does not correct the byte. In this the options differ from the
    // volume lists, whose fallback is stored.
    QCOMPARE(f.state.image().byte(123), choice);
    QVERIFY(f.kinds.empty());
}

// The digital and analog lists do not map items to codes evenly. Items 0 to 7 step by two from
// 144, so item 3 is 144 + 6 = 150 and item 7 is 158. Item 8 is 192, and from item 9 on the code is
// the item plus 185: 194 for 9, 207 for 22. Combo5 and Combo6 store the position plus 1.
void TestTuningPanels::listSelectionStoresItsByte_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("stored");
    QTest::newRow("Combo1 item 0") << "Combo1" << 0 << 155 << 144;
    QTest::newRow("Combo1 item 7") << "Combo1" << 7 << 155 << 158;
    QTest::newRow("Combo1 item 8") << "Combo1" << 8 << 155 << 192;
    QTest::newRow("Combo1 item 9") << "Combo1" << 9 << 155 << 194;
    QTest::newRow("Combo1 item 22") << "Combo1" << 22 << 155 << 207;
    QTest::newRow("Combo2 item 8") << "Combo2" << 8 << 156 << 192;
    QTest::newRow("Combo4 item 3") << "Combo4" << 3 << 154 << 150;
    QTest::newRow("Combo6 item \"15\"") << "Combo6" << 14 << 68 << 15;
    QTest::newRow("Combo5 item \"1\"") << "Combo5" << 0 << 153 << 1;
}

// Selecting an item is enough to store its byte; no commit follows and no command is started.
void TestTuningPanels::listSelectionStoresItsByte() {
    QFETCH(QString, list);
    QFETCH(int, item);
    QFETCH(int, offset);
    QFETCH(int, stored);
    PanelFixture f;
    f.find<QComboBox>(list)->setCurrentIndex(item);
    QCOMPARE(f.state.image().byte(static_cast<std::size_t>(offset)), stored);
    QVERIFY(f.kinds.empty());
}

// Codes that fall between two items get a fixed fallback, not the nearest one. 0x91 lies between
// items 0 and 1, yet it selects item 19 in Combo1 and item 9 in Combo4.
void TestTuningPanels::refreshStoresTheVolumeFallbacks_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("after");
    QTest::newRow("155 = 0x91: item 19") << "Combo1" << 155 << 0x91 << 19 << 0xCC;
    QTest::newRow("154 = 0x91: item 9") << "Combo4" << 154 << 0x91 << 9 << 0xC2;
    QTest::newRow("156 = 0xC1: item 9") << "Combo2" << 156 << 0xC1 << 9 << 0xC2;
    QTest::newRow("155 = 0xC0 has its item") << "Combo1" << 155 << 0xC0 << 8 << 0xC0;
    QTest::newRow("68 = 0: item 0, stored 1") << "Combo6" << 68 << 0 << 0 << 1;
    // The position lists limit instead: 16 and 200 both end at the last item, 14, and are stored
    // as 15. Zero goes to the first item and becomes 1.
    QTest::newRow("68 = 16: item 14") << "Combo6" << 68 << 16 << 14 << 15;
    QTest::newRow("153 = 200: item 14") << "Combo5" << 153 << 200 << 14 << 15;
    QTest::newRow("153 = 9: item 8") << "Combo5" << 153 << 9 << 8 << 9;
}

void TestTuningPanels::refreshStoresTheVolumeFallbacks() {
    QFETCH(QString, list);
    QFETCH(int, offset);
    QFETCH(int, stored);
    QFETCH(int, item);
    QFETCH(int, after);
    PanelFixture f;
    auto* combo = f.find<QComboBox>(list);
    const auto at = static_cast<std::size_t>(offset);
    // The first pass starts the list one item further on, wrapping at the end: item 19 starts from
    // 20, item 14 of 15 from 15 % 15 = 0. The second pass starts it at the expected item.
    for (bool alreadyThere : {false, true}) {
        // When the list stands at the item already, selecting it raises no
        // change; the refresh must store the byte all the same.
        combo->setCurrentIndex(alreadyThere ? item : (item + 1) % combo->count());
        // The poke must come after the list is set, because a changed selection stores its own
        // byte at this offset. In the second pass it also brings back the row's value, which the
        // first refresh had replaced.
        Poke(f.state.document).setByte(at, static_cast<std::uint8_t>(stored));
        f.panels->Refreshdata();
        QCOMPARE(combo->currentIndex(), item);
        QCOMPARE(f.state.image().byte(at), after);
    }
    QVERIFY(f.kinds.empty());
}

// The rows cover how a text becomes a byte: too large is cut to 255, empty and negative become 0,
// leading zeros are dropped, and reading stops at the first character that is not a digit, so
// "12x" gives 12.
void TestTuningPanels::valueBoxCommit_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("stored");
    QTest::newRow("PK (Narrow) 300 to 255") << "Text4_1" << 182 << "300"
                                            << "255" << 255;
    QTest::newRow("Digital Echo empty to 0") << "Text5" << 183 << ""
                                             << "0" << 0;
    QTest::newRow("Nosize (Wide) 007 to 7") << "Text3_0" << 179 << "007"
                                            << "7" << 7;
    QTest::newRow("Nosize (Narrow) pasted -5") << "Text3_1" << 181 << "-5"
                                               << "0" << 0;
    QTest::newRow("PK (Wide) leading digits") << "Text4_0" << 180 << "12x"
                                              << "12" << 12;
}

// The commit on leaving the box; nothing is sent.
void TestTuningPanels::valueBoxCommit() {
    QFETCH(QString, box);
    QFETCH(int, offset);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(int, stored);
    PanelFixture f;
    // 99 is a value no row expects. Without it, the rows that end in 0 would pass on a zeroed
    // image even if the commit stored nothing.
    Poke(f.state.document).setByte(static_cast<std::size_t>(offset), 99);
    // The box can take the focus only while its panel is visible. Text5 sits on the 1846 panel,
    // the other boxes of the table on the SQ0K panel.
    QVERIFY(f.show(box == "Text5" ? panel::P1846 : panel::SQ0K));
    auto* edit = f.find<QLineEdit>(box);
    edit->setFocus();
    // setText() does not ask a validator, which lets the test put in texts that typing might not
    // produce.
    edit->setText(text);
    // Moving the focus away is what triggers the commit; up to here the image still holds 99.
    f.elsewhere->setFocus();
    QCOMPARE(edit->text(), shown);
    QCOMPARE(f.state.image().byte(static_cast<std::size_t>(offset)), stored);
    QVERIFY(f.kinds.empty());
}

// Refresh and commit treat a value over the limit differently. The refresh shows 12345 as 9999 and
// leaves the image alone; the commit takes the text of the box as the value and so replaces 12345.
void TestTuningPanels::offsetShownAs9999IsStoredByTheCommit() {
    PanelFixture f;
    Poke(f.state.document).setSfOffset(12345);
    f.panels->Refreshdata();
    QCOMPARE(f.find<QLineEdit>("TxtSF1")->text(), QStringLiteral("9999"));
    // The box is hidden at this point, and the commit below still has to store its text.
    QVERIFY(f.find<QLineEdit>("TxtSF1")->isHidden());
    QCOMPARE(f.state.image().sfOffset(), 12345);

    f.panels->commitPanel(panel::SF);
    // The high byte is stored first: 39 * 256 + 15 = 9999.
    QCOMPARE(f.state.image().byte(74), 39);
    QCOMPARE(f.state.image().byte(75), 15);
    QVERIFY(f.kinds.empty());
}

// Bytes 121 and 122 start at 9 in every row. A choice that goes through sets both to 0 along with
// the new value of byte 123, so a remaining 9 shows that nothing was written.
void TestTuningPanels::sendSignalChoice_data() {
    QTest::addColumn<bool>("portConfirmed");
    QTest::addColumn<int>("choice");  // byte 123 before
    QTest::addColumn<int>("clicked");
    QTest::addColumn<QList<int>>("bytes");  // 121, 122, 123 after
    QTest::addColumn<QList<int>>("runs");
    QTest::addColumn<int>("selected");

    QTest::newRow("±3 after the port dialog")
        << true << 1 << 2 << QList<int>{0, 0, 3} << QList<int>{int(kind::TuneST)} << 2;
    QTest::newRow("the selected one again sends again")
        << true << 2 << 1 << QList<int>{0, 0, 2} << QList<int>{int(kind::TuneST)} << 1;
    // Before the port was ever confirmed nothing changes, and the options go
    // back to the choice the image holds.
    QTest::newRow("before the port dialog")
        << false << 2 << 3 << QList<int>{9, 9, 2} << QList<int>{} << 1;
    QTest::newRow("before the port dialog, byte 0 shows +3")
        << false << 0 << 2 << QList<int>{9, 9, 0} << QList<int>{} << 0;
}

void TestTuningPanels::sendSignalChoice() {
    QFETCH(bool, portConfirmed);
    QFETCH(int, choice);
    QFETCH(int, clicked);
    QFETCH(QList<int>, bytes);
    QFETCH(QList<int>, runs);
    QFETCH(int, selected);
    PanelFixture f;
    Poke(f.state.document).setByte(106, 4);
    Poke(f.state.document).setByte(121, 9);
    Poke(f.state.document).setByte(122, 9);
    Poke(f.state.document).setByte(123, static_cast<std::uint8_t>(choice));
    // The refresh checks the option that byte 123 names. Without it the row that clicks the
    // selected option again would not start from that option.
    f.panels->Refreshdata();
    f.state.flags.PortConfirmed = portConfirmed;
    QVERIFY(f.show(panel::ST));

    // Clicking a radio button that is already checked emits clicked() but not toggled(). The row
    // that sends the same choice again depends on that difference.
    QTest::mouseClick(f.find<QRadioButton>(QStringLiteral("OptST_%1").arg(clicked)),
                      Qt::LeftButton);

    QCOMPARE(
        (QList<int>{f.state.image().byte(121), f.state.image().byte(122), f.state.image().byte(123)}),
        bytes);
    QCOMPARE(started(f.kinds), runs);
    // The click itself moves the check mark before the panel can refuse the choice. Looking at all
    // four options shows that it was put back, and that exactly one is checked.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(f.find<QRadioButton>(QStringLiteral("OptST_%1").arg(i))->isChecked(),
                 i == selected);
    }
    QCOMPARE(f.state.image().byte(106), 4);  // the point selector travels as it is
    // Putting the options back must not leave live tuning switched off.
    QVERIFY(f.state.flags.LiveTuneEnabled);
}

// The runs column tells which commits start a command. On SQ0K the seven point boxes start one
// each and the four value boxes none, hence seven entries for eleven boxes.
void TestTuningPanels::commitPanelRunsTheBoxesInOrder_data() {
    QTest::addColumn<int>("panelCode");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QList<int>>("runs");
    const int sq = int(kind::TuneSQ0K);
    QTest::newRow("SQ0K: points, then Nosize and PK")
        << int(panel::SQ0K)
        << QStringList{"TxtSQ0K_0", "TxtSQ0K_1", "TxtSQ0K_2", "TxtSQ0K_3", "TxtSQ0K_4", "TxtSQ0K_5",
                       "TxtSQ0K_6", "Text3_0",   "Text4_0",   "Text3_1",   "Text4_1"}
        << QList<int>{sq, sq, sq, sq, sq, sq, sq};
    QTest::newRow("1846: power, then echo")
        << int(panel::P1846) << QStringList{"Txt1846", "Text5"} << QList<int>{};
    QTest::newRow("QTDQT in element order")
        << int(panel::QTDQT)
        << QStringList{"TxtQTDQT_0",  "TxtQTDQT_1",  "TxtQTDQT_2",  "TxtQTDQT_3", "TxtQTDQT_4",
                       "TxtQTDQT_5",  "TxtQTDQT_6",  "TxtQTDQT_7",  "TxtQTDQT_8", "TxtQTDQT_9",
                       "TxtQTDQT_10", "TxtQTDQT_11", "TxtQTDQT_12", "TxtQTDQT_13"}
        << QList<int>{};
    // The transmit commit sets the receive box to transmit + 10, which the
    // receive commit then finds equal to its slider: one run.
    QTest::newRow("SF: TX, RX, then the offset")
        << int(panel::SF) << QStringList{"TxtSF_0", "TxtSF_1", "TxtSF1"}
        << QList<int>{int(kind::TuneSF)};
}

// Every box holds a half-typed value with a leading zero, so each commit
// rewrites its text: the order of the rewrites is the order of the commits.
void TestTuningPanels::commitPanelRunsTheBoxesInOrder() {
    // The panel is never shown here, so commitPanel() has to work on hidden boxes that do not have
    // the focus.
    QFETCH(int, panelCode);
    QFETCH(QStringList, order);
    QFETCH(QList<int>, runs);
    PanelFixture f;
    QStringList seen;
    for (const QString& name : order) {
        auto* box = f.find<QLineEdit>(name);
        // The texts run from "020" upwards, to "033" for the last of fourteen boxes. A commit
        // turns "020" into "20"; on the 1846 panel, whose limit is 15, it becomes "15", which is a
        // change as well. In the SF row, transmit 20 puts 30 into the receive box.
        box->setText(QStringLiteral("0%1").arg(20 + order.indexOf(name)));
        // Connected only after the text is set, so the preparation is not recorded. A box
        // rewritten twice would appear twice and fail the comparison.
        connect(box, &QLineEdit::textChanged, box, [&seen, name] { seen << name; });
    }
    f.panels->commitPanel(static_cast<std::uint16_t>(panelCode));
    QCOMPARE(seen, order);
    QCOMPARE(started(f.kinds), runs);
}

// The commit must not wait for the focus to leave: the typed digits are stored while the cursor is
// still in the box, and the focus stays there afterwards.
void TestTuningPanels::commitPanelStoresAHalfTypedValue() {
    PanelFixture f;
    QVERIFY(f.show(panel::GGL));
    auto* box = f.find<QLineEdit>("TxtGGL_3");
    box->setFocus();
    QTest::keyClicks(box, "900");
    f.panels->commitPanel(panel::GGL);
    // Point 3 lies at 77 + 2 * 3 = 83. Byte 76 is the group's point selector and counts from 1, so
    // it reads 4.
    QCOMPARE(f.state.image().wordLE(83), 900);
    QCOMPARE(f.state.image().byte(76), 4);
    QCOMPARE(started(f.kinds), QList<int>{int(kind::TuneGGL)});
    QVERIFY(box->hasFocus());
}

// Two of these codes have no panel at all; the volume panel exists but is worked through lists.
void TestTuningPanels::commitPanelWithoutTextBoxesDoesNothing_data() {
    QTest::addColumn<int>("panelCode");
    QTest::newRow("no panel yet") << int(panel::None);
    QTest::newRow("volume") << int(panel::VO);
    QTest::newRow("band and model") << int(panel::FreqSet);
}

void TestTuningPanels::commitPanelWithoutTextBoxesDoesNothing() {
    QFETCH(int, panelCode);
    PanelFixture f;
    // Text set this way is not committed yet, so any commit would be noticed: 77 would reach the
    // image, and the 1846 box would also change its text to 15.
    for (QLineEdit* box : allBoxes(f)) box->setText("77");
    const TuningImage before = f.state.image();
    f.panels->commitPanel(static_cast<std::uint16_t>(panelCode));
    QCOMPARE(bytesOf(f.state.image()), bytesOf(before));
    QVERIFY(f.kinds.empty());
    for (QLineEdit* box : allBoxes(f)) QCOMPARE(box->text(), QStringLiteral("77"));
}

// Label numbers are not point numbers: the label of point 0 is number 2 or 3, depending on the
// panel. The last column lists the editors of the seventh point, two of them where a point has two
// values.
void TestTuningPanels::pointLabelsHideThePointsAboveTheBand_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("firstLabel");
    QTest::addColumn<QList<int>>("lastPointElements");
    QTest::newRow("GGL") << "GGL" << 2 << QList<int>{6};
    QTest::newRow("DGL") << "DGL" << 2 << QList<int>{6};
    QTest::newRow("ST") << "ST" << 3 << QList<int>{12, 13};
    QTest::newRow("SQ0K") << "SQ0K" << 2 << QList<int>{6};
    QTest::newRow("SQ9K") << "SQ9K" << 2 << QList<int>{6};
    QTest::newRow("SQ9G") << "SQ9G" << 2 << QList<int>{6};
    QTest::newRow("QTDQT") << "QTDQT" << 3 << QList<int>{6, 13};
}

void TestTuningPanels::pointLabelsHideThePointsAboveTheBand() {
    QFETCH(QString, code);
    QFETCH(int, firstLabel);
    QFETCH(QList<int>, lastPointElements);
    PanelFixture f;
    const std::uint16_t panelCode = panelOf(code);
    QVERIFY(f.show(panelCode));
    // Each hidden editor gets a value of its own, such as 112 and 113 on ST, so a mix-up between
    // them would show later.
    for (int e : lastPointElements) f.setSlider(editorName("Sld", code, e), 100 + e);
    const TuningImage before = f.state.image();
    const auto label = [&](int p) {
        return f.find<QLabel>(QStringLiteral("Lab%1_%2").arg(code).arg(firstLabel + p));
    };

    // Points lie 10 apart, each shifted by 0.225. With an upper end of 450 the sixth point,
    // 450.225000, still counts as inside, so the shift does not push it out; 460.225000 is the
    // first one hidden. Its label gets the text all the same.
    f.panels->showPointLabels(panelCode, 400.0, 450.0);
    for (int p = 0; p < 6; ++p) {
        QVERIFY(label(p)->isVisible());
        QCOMPARE(label(p)->text(), QStringLiteral("4") + QString::number(p) + "0.225000");
    }
    QVERIFY(label(6)->isHidden());
    QCOMPARE(label(6)->text(), QStringLiteral("460.225000"));
    for (int e : lastPointElements) {
        // A value is edited through three widgets, and all of them have to disappear together.
        for (const char* prefix : {"Sld", "Txt", "UD"}) {
            QVERIFY2(f.find(editorName(prefix, code, e))->isHidden(), prefix);
        }
        // Hidden editors keep their values, and the refresh still fills them.
        QCOMPARE(f.find<QLineEdit>(editorName("Txt", code, e))->text(), QString::number(100 + e));
    }
    // The element just before the hidden ones must stay: 5 on most panels, 11 on ST, which is the
    // second value of point 5.
    QVERIFY(f.find(editorName("Txt", code, lastPointElements[0] - 1))->isVisible());
    QCOMPARE(bytesOf(f.state.image()), bytesOf(before));
    QVERIFY(f.kinds.empty());

    // Hiding can be undone: a wider band brings the label and the editors back.
    f.panels->showPointLabels(panelCode, 400.0, 470.0);
    QVERIFY(label(6)->isVisible());
    for (int e : lastPointElements) QVERIFY(f.find(editorName("Txt", code, e))->isVisible());
}

// The text goes to both labels as it is handed in, with no formatting in between.
void TestTuningPanels::sfCentreInBothLabels() {
    PanelFixture f;
    f.panels->showSfCentre("435.000000");
    QCOMPARE(f.find<QLabel>("LabSF_3")->text(), QStringLiteral("435.000000"));
    QCOMPARE(f.find<QLabel>("LabSF_4")->text(), QStringLiteral("435.000000"));
}

// Captions are compared character by character, including the four leading spaces of the two SF
// options. "±3" reads the same in both languages.
void TestTuningPanels::captionsOfBothLanguages_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");
    QTest::newRow("LabGGL_0") << "LabGGL_0"
                              << "Tunning frequency"
                              << "调试频率";
    QTest::newRow("LabQTDQT_0") << "LabQTDQT_0"
                                << "Tunning frequency"
                                << "调试频率";
    QTest::newRow("Lab1846_1") << "Lab1846_1"
                               << "TX Power Value"
                               << "发射功率值";
    QTest::newRow("LabSQ0K_1") << "LabSQ0K_1"
                               << "SQ Threshold"
                               << "SQ门限值";
    QTest::newRow("LabSQ9G_1") << "LabSQ9G_1"
                               << "VoiceSwing(Narrow)"
                               << "话音频偏(窄带)";
    QTest::newRow("LabST_10") << "LabST_10"
                              << "Send Signal Selection"
                              << "发送信号选择";
    QTest::newRow("OptST_2") << "OptST_2"
                             << "±3"
                             << "±3";
    QTest::newRow("OptST_3") << "OptST_3"
                             << "Random"
                             << "随机数";
    QTest::newRow("OptSF_0") << "OptSF_0"
                             << "    TX"
                             << "    发射";
    QTest::newRow("OptSF_1") << "OptSF_1"
                             << "    RX"
                             << "    接收";
    QTest::newRow("LabSF_1") << "LabSF_1"
                             << "Frequency(MHZ)"
                             << "频点(MHZ)";
    QTest::newRow("LabSF_5") << "LabSF_5"
                             << "Offset"
                             << "偏移量";
    QTest::newRow("LabVO_0") << "LabVO_0"
                             << "Frequency(MHZ)"
                             << "频点(MHZ)";
    QTest::newRow("LabVO_6") << "LabVO_6"
                             << "Analog 1846(Narrow)"
                             << "模拟1846(窄带)";
    QTest::newRow("Label5_1") << "Label5_1"
                              << "Nosize(Narrow)"
                              << "Nosize(窄带)";
    QTest::newRow("Label5_2") << "Label5_2"
                              << "Digital Echo"
                              << "数字回音";
    QTest::newRow("Label6_0") << "Label6_0"
                              << "PK(Wide)"
                              << "PK(宽带)";
}

void TestTuningPanels::captionsOfBothLanguages() {
    QFETCH(QString, control);
    QFETCH(QString, english);
    QFETCH(QString, chinese);
    PanelFixture f;
    // Captions sit on labels and on radio buttons, which share no base class with a text. A
    // control added to the table has to be one of these two kinds, because the second cast is used
    // without a check.
    const auto caption = [&] {
        QWidget* w = f.find(control);
        if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
        return qobject_cast<QAbstractButton*>(w)->text();
    };
    QCOMPARE(caption(), english);  // the state's language at construction
    // 1 selects Chinese and 0 English. Switching back shows that the texts are set anew each time
    // and not only once.
    f.panels->applyTexts(1);
    QCOMPARE(caption(), chinese);
    f.panels->applyTexts(0);
    QCOMPARE(caption(), english);
}

// Refilling a combo box changes its current index: clearing sets it to -1, and the first item
// added makes it 0. The test makes sure that none of these changes reaches the image and that the
// old selection is restored.
void TestTuningPanels::refillingTheListsKeepsTheSelection() {
    PanelFixture f;
    Poke(f.state.document).setByte(155, 0xC5);  // item 12
    Poke(f.state.document).setByte(68, 3);      // item 2
    f.panels->Refreshdata();
    // Now the image and the list disagree on purpose. If the refill stored the code of item 12, or
    // of any item it passes through, 0x11 would be lost and the comparison at the end would fail.
    Poke(f.state.document).setByte(155, 0x11);  // the refill must not store anything
    const TuningImage before = f.state.image();

    f.panels->applyTexts(1);
    f.panels->applyTexts(0);

    auto* digital = f.find<QComboBox>("Combo1");
    auto* analog1846 = f.find<QComboBox>("Combo6");
    QCOMPARE(digital->currentIndex(), 12);
    QCOMPARE(analog1846->currentIndex(), 2);
    // The digital list counts from 0 to 22, the 1846 list from 1 to 15, so equal item texts mean
    // different positions in the two.
    QCOMPARE(digital->count(), 23);
    QCOMPARE(digital->itemText(22), QStringLiteral("22"));
    QCOMPARE(analog1846->count(), 15);
    QCOMPARE(analog1846->itemText(0), QStringLiteral("1"));
    QCOMPARE(bytesOf(f.state.image()), bytesOf(before));
}

// A parameter group is one catalogue row (and its texts): from it come its
// tree node, its panel with its editors, and the frame a change sends.
// The row leaves members to their defaults, as the catalogue's rows do.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
void TestTuningPanels::aNewGroupRowYieldsItsNodePanelAndFrame() {
    // The row is static because others point to it instead of copying it: the tree node's group is
    // compared by address below. Its block 124 to 131 is eight bytes, the selector followed by
    // seven one-byte values.
    static constexpr std::array<ParameterGroup, 1> rows{Group({
        .code = "XT", .treeKey = "C9", .parentKey = "JS", .treeIcon = 6, .panelCode = 40,
        .titleZh = "试验", .titleEn = "Trial", .pointLabels = true,
        .live = {.kind = CommandKind{99}, .kindName = "TuneXT", .commandByte = 0x55, .block = {124, 131},
                 .trailer = FrameTrailer::Flag, .lengthByte = -1},
        .editor = {.layout = EditorLayout::PerPoint, .elements = 7, .selectorOffset = 124,
                   .firstValueOffset = 125, .secondValueOffset = -1, .width = ValueWidth::Byte,
                   .minimum = 0, .maximum = 200, .secondMinimum = 0, .secondMaximum = 0,
                   .digits = 3},
    })};
    const ParameterGroup& row = rows[0];

    const std::vector<TreeNode> nodes = TreeNodes(rows);
    const auto node = std::find_if(nodes.begin(), nodes.end(),
                                   [](const TreeNode& n) { return n.key == "C9"; });
    QVERIFY(node != nodes.end());
    QCOMPARE(node->parentKey, std::string_view("JS"));
    QCOMPARE(node->group, &row);

    // State, recorded kinds and parent widget are declared before the panels, which use them, and
    // so are destroyed after them. The panels take the test's rows here, so exactly one panel is
    // expected.
    MainState state;
    std::vector<CommandKind> kinds;
    QWidget area;
    const PanelContext context{state.document, state.flags,
                               [&](CommandKind k) { kinds.push_back(k); }};
    TuningPanels panels(context, 0, &area, rows);
    QCOMPARE(panels.panels().size(), std::size_t{1});
    QWidget* panel = panels.panel(40);
    QVERIFY(panel);
    QCOMPARE(panel->objectName(), QString("PicXT"));
    for (int p = 0; p < kPoints; ++p) {
        QVERIFY(panel->findChild<QSlider*>("SldXT_" + QString::number(p)));
        QVERIFY(panel->findChild<QLineEdit*>("TxtXT_" + QString::number(p)));
    }
    auto* slider = panel->findChild<QSlider*>("SldXT_2");
    QCOMPARE(slider->maximum(), 200);
    // One slider move goes the whole way: the selector takes the point number counted from 1, the
    // value lands at 125 + 2 = 127, the row's command kind is started once, and the undo group
    // takes the row's code.
    slider->setValue(150);
    QCOMPARE(int(state.image().byte(124)), 3);  // the selector names point 3
    QCOMPARE(int(state.image().byte(127)), 150);
    QCOMPARE(kinds, std::vector<CommandKind>{CommandKind{99}});
    QCOMPARE(state.document.undoGroup(), std::string_view("XT"));

    const auto layout = LiveFrameLayout(row);
    QVERIFY(layout);
    const ByteArray frame = BuildFrame(*layout, state.image(), BandLowCopy{});
    // Eight bytes come before the image block, then the block itself, the flag and a closing byte,
    // 18 in all. Image byte 124 is thus frame byte 8, and byte 127, the value 150, is frame byte 8
    // + 3 = 11. The flag follows the block at 16.
    QCOMPARE(frame.size(), std::size_t{8 + 8 + 1 + 1});
    QCOMPARE(int(frame[2]), 0x55);
    QCOMPARE(int(frame[6]), 9);  // the body: eight image bytes and the flag
    QCOMPARE(int(frame[8]), 3);
    QCOMPARE(int(frame[11]), 150);
    QCOMPARE(int(frame[16]), 0x01);
    QCOMPARE(int(frame[17]), 0x10);
    QVERIFY(FrameChecksumValid(frame));
}
#pragma GCC diagnostic pop

// One row for each kind of box, as both must react to the returning focus.
void TestTuningPanels::focusComingBackSelectsTheText_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("box");
    QTest::newRow("point value") << "GGL" << "TxtGGL_2";
    QTest::newRow("value box") << "SQ0K" << "Text4_1";
}

// When a message box (or any other window) closes, the focus comes back to the
// box it left; its text is selected again, so the digits typed next replace
// the value instead of being refused by a full box.
void TestTuningPanels::focusComingBackSelectsTheText() {
    QFETCH(QString, code);
    QFETCH(QString, box);
    PanelFixture f;
    // Offset 81 is GGL point 2 (77 + 2 * 2), and byte 182 belongs to Text4_1. Both are set in
    // either row, so each box starts with as many digits as it can hold.
    Poke(f.state.document).setWordLE(81, 2600);
    Poke(f.state.document).setByte(182, 250);
    f.panels->Refreshdata();  // full boxes: "2600" and "250"
    QVERIFY(f.show(panelOf(code)));
    auto* edit = f.find<QLineEdit>(box);
    edit->setFocus();
    // Placing the cursor clears the selection made when the focus arrived, so a selection found
    // later can only come from the focus coming back.
    edit->setCursorPosition(edit->text().size());  // nothing selected
    QVERIFY(!edit->hasSelectedText());

    {
        // The dialog lives only inside these braces; leaving them destroys it and frees the
        // activation. Within them its name hides the box name fetched above.
        QDialog box;  // a window of its own, as a message box is
        box.show();
        box.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&box));
    }
    // The area is activated explicitly, so the test does not depend on which window the platform
    // picks after the dialog closes.
    f.area->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.area.get()));
    // Focus and selection arrive with events, so both checks retry while the event loop runs
    // instead of looking once.
    QTRY_VERIFY(edit->hasFocus());
    QTRY_COMPARE(edit->selectedText(), edit->text());
    QTest::keyClicks(edit, "12");
    QCOMPARE(edit->text(), QString("12"));
}

// Supplies main() with a QApplication, which the widgets need. The moc include below is required
// because a class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestTuningPanels)
#include "test_tuning_panels.moc"
