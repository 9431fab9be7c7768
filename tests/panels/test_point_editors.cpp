/*
 * Drives the point editors as a user would and checks what reaches the image. Each value is shown
 * by a text box, an up-down and a slider. A typed text is clamped when its box commits and is
 * handed to the slider, whose change writes the image and starts the group's live-tuning run, if
 * it has one. The tests therefore compare text, up-down, slider and stored bytes together. The
 * fixture only records the runs, so their kinds and number can be checked, and setSlider gives a
 * start value without leaving a run in that record.
 */
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include "panel_fixture.h"
#include "panels/value_text_box.h"

using namespace corvane;

namespace {

QByteArray bytesOf(const TuningImage& image) {
    // This makes a copy, so a result taken before an edit keeps the old bytes after it.
    return QByteArray(reinterpret_cast<const char*>(image.bytes().data()),
                      static_cast<qsizetype>(image.bytes().size()));
}

// `before` with the (offset, value) pairs of `changes` applied.
QByteArray changed(const TuningImage& before, const QList<int>& changes) {
    QByteArray bytes = bytesOf(before);
    // Offsets and byte values alternate in the list, and the bound i + 1 leaves out an odd entry
    // at the end. The cast keeps the bit pattern, so 0xE8 still equals the image's byte where char
    // is signed.
    for (qsizetype i = 0; i + 1 < changes.size(); i += 2) {
        bytes[changes[i]] = static_cast<char>(changes[i + 1]);
    }
    return bytes;
}

// The value an editor element holds in the image.
int storedValue(const TuningImage& image, const QString& code, int element) {
    // The code must be one that FindEditor knows, as the result is used at once.
    const EditorSpec& row = *FindEditor(code.toStdString());
    const auto offset = static_cast<std::size_t>(EditorValueOffset(row, element));
    // The width comes from the editor's row: GGL, for example, holds a two-byte word for each
    // element and ST a single byte.
    return row.width == ValueWidth::WordLE ? image.wordLE(offset) : image.byte(offset);
}

}  // namespace

class TestPointEditors : public QObject {
    Q_OBJECT
private slots:
    void upDownStepsWithinItsRangeThenReports();

    void sliderChangeWritesAndStartsItsGroup_data();
    void sliderChangeWritesAndStartsItsGroup();
    void sliderChangeDoesNothingWhileLiveTuningIsOff();
    void transmitChangeSetsReceiveAndSendsOnce();

    void commitClampsWritesBackAndMovesTheSlider_data();
    void commitClampsWritesBackAndMovesTheSlider();

    void typedCharacters_data();
    void typedCharacters();
    void enterMovesTheFocusOnInTabOrder_data();
    void enterMovesTheFocusOnInTabOrder();
    void focusSelectsTheWholeText();

    void arrowKeys_data();
    void arrowKeys();
    void upDownButtons_data();
    void upDownButtons();

    void wheelMovesOnlyAFocusedSlider();

    void markerFollowsTheTextOnlyWhenEnabled_data();
    void markerFollowsTheTextOnlyWhenEnabled();
};

void TestPointEditors::upDownStepsWithinItsRangeThenReports() {
    UpDown upDown;
    upDown.setRange(10, 12);
    int seenOnPress = -1;
    // The lambda runs inside the press, so it records the value as it stands at the moment the
    // signal is sent.
    connect(&upDown, &UpDown::upPressed, &upDown, [&] { seenOnPress = upDown.value(); });
    QSignalSpy downs(&upDown, &UpDown::downPressed);

    // No value was set: giving the range has already brought it to the lower end.
    QCOMPARE(upDown.value(), 10);
    QTest::mouseClick(upDown.upButton(), Qt::LeftButton);
    QCOMPARE(seenOnPress, 11);  // stepped before it reported
    upDown.pressUp();
    upDown.pressUp();  // at the top it stays, and still reports
    QCOMPARE(upDown.value(), 12);
    QCOMPARE(seenOnPress, 12);
    // A value outside the range is refused and reported by the return value.
    QVERIFY(!upDown.setValue(13));
    QCOMPARE(upDown.value(), 12);
    QTest::mouseClick(upDown.downButton(), Qt::LeftButton);
    QCOMPARE(upDown.value(), 11);
    QCOMPARE(downs.count(), 1);
}

void TestPointEditors::sliderChangeWritesAndStartsItsGroup_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("element");
    QTest::addColumn<int>("value");
    QTest::addColumn<QList<int>>("changes");  // offset, byte, offset, byte ...
    QTest::addColumn<QList<int>>("runs");

    // GGL stores words from 77, so element 2 is at 77 + 2 * 2 = 81, and 1000 is 0x03E8 with the
    // low byte first. Byte 76 is the selector, which takes the element plus one.
    QTest::newRow("GGL 2") << "GGL" << 2 << 1000 << QList<int>{76, 3, 81, 0xE8, 82, 0x03}
                           << QList<int>{int(kind::TuneGGL)};
    // The same layout with the selector at 91 and words from 92: 92 + 6 * 2 = 104, and 4095 is
    // 0x0FFF.
    QTest::newRow("DGL 6") << "DGL" << 6 << 4095 << QList<int>{91, 7, 104, 0xFF, 105, 0x0F}
                           << QList<int>{int(kind::TuneDGL)};
    // ST keeps one byte for each element from 107, so element 5 is at 112. Its selector at 106
    // counts points and not elements: 5 / 2 + 1 = 3.
    QTest::newRow("ST 5 (Mod2 of point 2)")
        << "ST" << 5 << 200 << QList<int>{106, 3, 112, 200} << QList<int>{int(kind::TuneST)};
    QTest::newRow("ST 0") << "ST" << 0 << 1 << QList<int>{106, 1, 107, 1}
                          << QList<int>{int(kind::TuneST)};
    QTest::newRow("SQ0K 4") << "SQ0K" << 4 << 127 << QList<int>{141, 5, 146, 127}
                            << QList<int>{int(kind::TuneSQ0K)};
    // Without a selector the value is the one byte that changes.
    QTest::newRow("SQ9K 0, no selector")
        << "SQ9K" << 0 << 200 << QList<int>{157, 200} << QList<int>{int(kind::TuneSQ9K)};
    QTest::newRow("SQ9G 6, no selector")
        << "SQ9G" << 6 << 77 << QList<int>{171, 77} << QList<int>{int(kind::TuneSQ9G)};
    QTest::newRow("QTDQT 2 (QT) sends nothing")
        << "QTDQT" << 2 << 50 << QList<int>{192, 50} << QList<int>{};
    // QT starts at 190 but DQT at 199, not directly after the seven QT bytes. Element 9 is DQT
    // point 9 - 7 = 2, at 201. The image is written although no run starts.
    QTest::newRow("QTDQT 9 (DQT) sends nothing")
        << "QTDQT" << 9 << 50 << QList<int>{201, 50} << QList<int>{};
    QTest::newRow("1846 sends nothing") << "1846" << 0 << 15 << QList<int>{178, 15} << QList<int>{};
    // 600 is 2 * 256 + 88. The selector 2 stands for receive, and the transmit word at 70 and 71
    // is not touched.
    QTest::newRow("SF RX 600 leaves TX")
        << "SF" << 1 << 600 << QList<int>{69, 2, 72, 88, 73, 2} << QList<int>{int(kind::TuneSF)};
    // A transmit change also writes receive as transmit plus 10: 1010 is 3 * 256 + 242. The
    // selector stays 1, and the two writes share a single run.
    QTest::newRow("SF TX 1000, RX 1010")
        << "SF" << 0 << 1000 << QList<int>{69, 1, 70, 232, 71, 3, 72, 242, 73, 3}
        << QList<int>{int(kind::TuneSF)};
    // 4105 is 0x1009, so the receive range has to reach ten further than the transmit maximum of
    // 4095.
    QTest::newRow("SF TX 4095, RX 4105")
        << "SF" << 0 << 4095 << QList<int>{69, 1, 70, 0xFF, 71, 0x0F, 72, 0x09, 73, 0x10}
        << QList<int>{int(kind::TuneSF)};
}

void TestPointEditors::sliderChangeWritesAndStartsItsGroup() {
    QFETCH(QString, code);
    QFETCH(int, element);
    QFETCH(int, value);
    QFETCH(QList<int>, changes);
    QFETCH(QList<int>, runs);
    PanelFixture f;
    const TuningImage before = f.state.image();

    f.find<QSlider>(editorName("Sld", code, element))->setValue(value);

    // The whole image is compared, so a write to a byte that the row does not list fails too.
    QCOMPARE(bytesOf(f.state.image()), changed(before, changes));
    QCOMPARE(started(f.kinds), runs);
    QCOMPARE(f.find<QLineEdit>(editorName("Txt", code, element))->text(), QString::number(value));
    QCOMPARE(f.find<UpDown>(editorName("UD", code, element))->value(), value);
    // The flag must still be on afterwards. While it is off, slider changes are ignored, so later
    // moves would be lost.
    QVERIFY(f.state.flags.LiveTuneEnabled);
}

void TestPointEditors::sliderChangeDoesNothingWhileLiveTuningIsOff() {
    PanelFixture f;
    f.state.flags.LiveTuneEnabled = false;
    const TuningImage before = f.state.image();
    f.find<QSlider>("SldGGL_1")->setValue(500);
    f.find<QSlider>("SldSF_0")->setValue(500);
    QCOMPARE(bytesOf(f.state.image()), bytesOf(before));
    QVERIFY(f.kinds.empty());
    QCOMPARE(f.find<QLineEdit>("TxtGGL_1")->text(), QStringLiteral("0"));
    // 10 is the lowest receive value. It would read 510 here if the transmit change had been
    // passed on.
    QCOMPARE(f.find<QLineEdit>("TxtSF_1")->text(), QStringLiteral("10"));
}

void TestPointEditors::transmitChangeSetsReceiveAndSendsOnce() {
    PanelFixture f;
    // The marks follow a changed text only while this flag is on, and the two option checks at the
    // end depend on that.
    f.state.flags.PointMarkerEnabled = true;
    f.find<QSlider>("SldSF_0")->setValue(1000);
    QCOMPARE(f.find<QLineEdit>("TxtSF_1")->text(), QStringLiteral("1010"));
    QCOMPARE(f.find<UpDown>("UDSF_1")->value(), 1010);
    // The slider has moved as well, but its own handler must not act: it would store 2 as the
    // selector and add a second run.
    QCOMPARE(f.find<QSlider>("SldSF_1")->value(), 1010);
    QCOMPARE(f.state.image().byte(69), 1);  // the receive slider's own change did not run
    QCOMPARE(started(f.kinds), QList<int>{int(kind::TuneSF)});
    // The receive text was written last, so its option shows.
    QVERIFY(f.find<QRadioButton>("OptSF_1")->isChecked());
    QVERIFY(!f.find<QRadioButton>("OptSF_0")->isChecked());
}

void TestPointEditors::commitClampsWritesBackAndMovesTheSlider_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("element");
    QTest::addColumn<int>("sliderAt");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QList<int>>("runs");

    const QList<int> ggl{int(kind::TuneGGL)};
    // The slider starts at 300 so that falling to 0 is a real change. From 0 it would not move,
    // and no run would start.
    QTest::newRow("GGL empty reads 0") << "GGL" << 2 << 300 << ""
                                       << "0" << ggl;
    QTest::newRow("GGL 5000 to 4095") << "GGL" << 0 << 0 << "5000"
                                      << "4095" << ggl;
    // The test sets the text directly, which the check on typed keys does not see, so letters can
    // reach the commit. The number ends at the first character that is not a digit.
    QTest::newRow("GGL leading digits") << "GGL" << 1 << 0 << "12abc"
                                        << "12" << ggl;
    QTest::newRow("GGL pasted non-number") << "GGL" << 1 << 5 << "abc"
                                           << "0" << ggl;
    // 0900 reads as 900, where the slider already stands. The text is still rewritten, but the
    // slider reports no change and nothing runs.
    QTest::newRow("GGL equal to the slider sends nothing") << "GGL" << 3 << 900 << "0900"
                                                           << "900" << QList<int>{};
    // The upper limit belongs to the group: 127 here, 255 for ST and QT/DQT, 15 for 1846.
    QTest::newRow("SQ0K 300 to 127") << "SQ0K" << 0 << 0 << "300"
                                     << "127" << QList<int>{int(kind::TuneSQ0K)};
    QTest::newRow("ST 256 to 255") << "ST" << 13 << 0 << "256"
                                   << "255" << QList<int>{int(kind::TuneST)};
    QTest::newRow("QTDQT 999 to 255, nothing sent") << "QTDQT" << 8 << 0 << "999"
                                                    << "255" << QList<int>{};
    QTest::newRow("1846 99 to 15, nothing sent") << "1846" << 0 << 0 << "99"
                                                 << "15" << QList<int>{};
    QTest::newRow("SF TX 5000 to 4095") << "SF" << 0 << 0 << "5000"
                                        << "4095" << QList<int>{int(kind::TuneSF)};
    // Receive starts at 10 and not at 0, so a value can be too small as well.
    QTest::newRow("SF RX 5 to 10") << "SF" << 1 << 600 << "5"
                                   << "10" << QList<int>{int(kind::TuneSF)};
}

// The commit on leaving the box: clamped, written back, then the slider,
// whose change alone writes the image and starts the run.
void TestPointEditors::commitClampsWritesBackAndMovesTheSlider() {
    QFETCH(QString, code);
    QFETCH(int, element);
    QFETCH(int, sliderAt);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(QList<int>, runs);
    PanelFixture f;
    QVERIFY(f.show(panelOf(code)));
    // Placing the slider starts a run of its own, which setSlider drops. What is recorded
    // afterwards comes from the commit.
    f.setSlider(editorName("Sld", code, element), sliderAt);
    auto* box = f.find<QLineEdit>(editorName("Txt", code, element));

    // The box needs the focus before it can lose it, and losing it is what commits the text.
    box->setFocus();
    box->setText(text);
    f.elsewhere->setFocus();

    QCOMPARE(box->text(), shown);
    const int value = shown.toInt();
    QCOMPARE(f.find<QSlider>(editorName("Sld", code, element))->value(), value);
    QCOMPARE(f.find<UpDown>(editorName("UD", code, element))->value(), value);
    QCOMPARE(storedValue(f.state.image(), code, element), value);
    QCOMPARE(started(f.kinds), runs);
    // The slider stood at 300, or 0x012C, so both bytes of the word were set before and must now
    // be cleared. The selector names element 2 as 3.
    if (code == "GGL" && element == 2) {
        QCOMPARE(f.state.image().byte(76), 3);
        QCOMPARE(f.state.image().byte(81), 0);
        QCOMPARE(f.state.image().byte(82), 0);
    }
}

void TestPointEditors::typedCharacters_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("after");

    QTest::newRow("fifth digit refused") << "TxtGGL_0"
                                         << "1234" << false << "5"
                                         << "1234";
    // The limit applies to the text that would result, so a digit that replaces a selection is
    // accepted even in a full box.
    QTest::newRow("fifth digit replaces a selection") << "TxtGGL_0"
                                                      << "1234" << true << "5"
                                                      << "5";
    QTest::newRow("digits up to the limit") << "TxtDGL_0"
                                            << "" << false << "98765"
                                            << "9876";
    QTest::newRow("others refused") << "TxtGGL_0"
                                    << "12" << false << "a-+. x"
                                    << "12";
    // Backspace arrives as a control character, not as a digit, and must still get through the
    // check.
    QTest::newRow("backspace taken") << "TxtGGL_0"
                                     << "123" << false << "\b"
                                     << "12";
    QTest::newRow("byte group takes three") << "TxtST_4"
                                            << "255" << false << "1"
                                            << "255";
    QTest::newRow("1846 takes two") << "Txt1846"
                                    << "1" << false << "23"
                                    << "12";
    QTest::newRow("SF takes four") << "TxtSF_1"
                                   << "" << false << "41059"
                                   << "4105";
    QTest::newRow("value box takes three") << "Text4_1"
                                           << "" << false << "1234"
                                           << "123";
    // Each character is judged by itself: the e is dropped and the digits around it stay.
    QTest::newRow("value box refuses letters") << "Text5"
                                               << "" << false << "1e2"
                                               << "12";
}

void TestPointEditors::typedCharacters() {
    QFETCH(QString, box);
    QFETCH(QString, before);
    QFETCH(bool, selectAll);
    QFETCH(QString, keys);
    QFETCH(QString, after);
    PanelFixture f;
    auto* edit = f.find<QLineEdit>(box);
    edit->setText(before);
    if (selectAll) edit->selectAll();
    QTest::keyClicks(edit, keys);
    QCOMPARE(edit->text(), after);
    // Typing alone starts nothing, because the value has not been committed yet.
    QVERIFY(f.kinds.empty());
}

void TestPointEditors::enterMovesTheFocusOnInTabOrder_data() {
    QTest::addColumn<int>("panelCode");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("next");
    QTest::newRow("GGL point to point") << int(panel::GGL) << "TxtGGL_0"
                                        << "TxtGGL_1";
    QTest::newRow("ST Mod1 to Mod2") << int(panel::ST) << "TxtST_2"
                                     << "TxtST_3";
    QTest::newRow("ST Mod2 to next point") << int(panel::ST) << "TxtST_3"
                                           << "TxtST_4";
    // The elements are numbered by column, but the focus moves by row: QT of point 0 is element 0,
    // DQT of point 0 is element 7, and QT of point 1 is element 1.
    QTest::newRow("QTDQT QT to DQT") << int(panel::QTDQT) << "TxtQTDQT_0"
                                     << "TxtQTDQT_7";
    QTest::newRow("QTDQT DQT to next point") << int(panel::QTDQT) << "TxtQTDQT_7"
                                             << "TxtQTDQT_1";
    // After the last point the order goes on into the separate value boxes of the same panel.
    QTest::newRow("SQ0K last point to Nosize") << int(panel::SQ0K) << "TxtSQ0K_6"
                                               << "Text3_0";
    QTest::newRow("SQ0K Nosize to PK") << int(panel::SQ0K) << "Text3_0"
                                       << "Text4_0";
    QTest::newRow("SF TX to RX") << int(panel::SF) << "TxtSF_0"
                                 << "TxtSF_1";
    QTest::newRow("1846 power to echo") << int(panel::P1846) << "Txt1846"
                                        << "Text5";
}

void TestPointEditors::enterMovesTheFocusOnInTabOrder() {
    QFETCH(int, panelCode);
    QFETCH(QString, from);
    QFETCH(QString, next);
    PanelFixture f;
    QVERIFY(f.show(static_cast<std::uint16_t>(panelCode)));
    auto* box = f.find<QLineEdit>(from);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);
    // focusWidget is null when nothing has the focus, and the next check reads through it.
    QVERIFY(QApplication::focusWidget() != nullptr);
    QCOMPARE(QApplication::focusWidget()->objectName(), next);
    QCOMPARE(box->text(), QStringLiteral("0"));  // committed on the way out
}

void TestPointEditors::focusSelectsTheWholeText() {
    PanelFixture f;
    QVERIFY(f.show(panel::GGL));
    auto* box = f.find<QLineEdit>("TxtGGL_4");
    box->setText("1234");
    box->setFocus();
    QCOMPARE(box->selectedText(), QStringLiteral("1234"));
    f.elsewhere->setFocus();
    // A mouse press normally puts the cursor at the clicked place and ends a selection. The whole
    // text must be selected all the same, so the focus was moved away first to make this click
    // bring it back.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    QVERIFY(box->hasFocus());
    QCOMPARE(box->selectedText(), QStringLiteral("1234"));
    QTest::keyClick(box, '7');  // typing replaces the value
    QCOMPARE(box->text(), QStringLiteral("7"));
}

void TestPointEditors::arrowKeys_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("element");
    QTest::addColumn<int>("sliderAt");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("runs");

    const int up = Qt::Key_Up;
    const int down = Qt::Key_Down;
    QTest::newRow("up at 4095 stays") << "GGL" << 0 << 4095 << "4095" << up << 4095 << 0;
    // The step starts from the up-down and not from the text. The up-down cannot rise above 4095,
    // so the typed 4000 is simply replaced and no run starts.
    QTest::newRow("up with text 4000, up-down at 4095")
        << "GGL" << 0 << 4095 << "4000" << up << 4095 << 0;
    // The up-down goes from 300 to 301 and the typed 50 is dropped without ever being committed,
    // which is why there is one run and not two.
    QTest::newRow("up steps the up-down, not the text")
        << "GGL" << 0 << 300 << "50" << up << 301 << 1;
    QTest::newRow("down from 300") << "DGL" << 3 << 300 << "300" << down << 299 << 1;
    QTest::newRow("down at 0 stays") << "GGL" << 0 << 0 << "0" << down << 0 << 0;
    QTest::newRow("SQ0K up at 127 stays") << "SQ0K" << 1 << 127 << "127" << up << 127 << 0;
    QTest::newRow("ST up to 255") << "ST" << 7 << 254 << "254" << up << 255 << 1;
    QTest::newRow("SF RX down at 10 stays") << "SF" << 1 << 10 << "10" << down << 10 << 0;
    QTest::newRow("SF RX up at 4105 stays") << "SF" << 1 << 4105 << "4105" << up << 4105 << 0;
    QTest::newRow("1846 up at 15 stays") << "1846" << 0 << 15 << "15" << up << 15 << 0;
    // The value does change from 9 to 8; there are no runs because this group has none.
    QTest::newRow("QTDQT down sends nothing") << "QTDQT" << 10 << 9 << "9" << down << 8 << 0;
}

void TestPointEditors::arrowKeys() {
    QFETCH(QString, code);
    QFETCH(int, element);
    QFETCH(int, sliderAt);
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(int, result);
    QFETCH(int, runs);
    PanelFixture f;
    f.setSlider(editorName("Sld", code, element), sliderAt);
    // Taken after the slider was placed. A key that has no effect at the end of the range must
    // then leave every byte alone, the selector included.
    const TuningImage before = f.state.image();
    auto* box = f.find<QLineEdit>(editorName("Txt", code, element));
    box->setText(text);

    // The key goes directly to the box, so the panel need not be shown for this test.
    QTest::keyClick(box, static_cast<Qt::Key>(key));

    QCOMPARE(box->text(), QString::number(result));
    // The new text is selected again, so a digit typed next would replace it.
    QCOMPARE(box->selectedText(), box->text());
    QCOMPARE(f.find<UpDown>(editorName("UD", code, element))->value(), result);
    QCOMPARE(f.find<QSlider>(editorName("Sld", code, element))->value(), result);
    QCOMPARE(static_cast<int>(f.kinds.size()), runs);
    if (result == sliderAt) {
        QCOMPARE(bytesOf(f.state.image()), bytesOf(before));
    } else {
        QCOMPARE(storedValue(f.state.image(), code, element), result);
    }
}

void TestPointEditors::upDownButtons_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("element");
    QTest::addColumn<int>("sliderAt");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("runs");

    // The text equals the slider's value, so neither the commit nor the step moves the slider.
    QTest::newRow("down at 0 writes nothing") << "GGL" << 0 << 0 << "0" << false << "0" << 0;
    QTest::newRow("up from 100") << "GGL" << 5 << 100 << "100" << true << "101" << 1;
    QTest::newRow("up at 4095 writes nothing")
        << "GGL" << 5 << 4095 << "4095" << true << "4095" << 0;
    // The click takes the focus: the typed text commits first, then the step.
    QTest::newRow("typed text commits before the step")
        << "GGL" << 1 << 100 << "700" << true << "701" << 2;
    QTest::newRow("SF RX down at 10 writes nothing")
        << "SF" << 1 << 10 << "10" << false << "10" << 0;
    QTest::newRow("SQ9G down from 1") << "SQ9G" << 2 << 1 << "1" << false << "0" << 1;
    QTest::newRow("1846 up at 15") << "1846" << 0 << 15 << "15" << true << "15" << 0;
}

void TestPointEditors::upDownButtons() {
    QFETCH(QString, code);
    QFETCH(int, element);
    QFETCH(int, sliderAt);
    QFETCH(QString, text);
    QFETCH(bool, up);
    QFETCH(QString, result);
    QFETCH(int, runs);
    PanelFixture f;
    QVERIFY(f.show(panelOf(code)));
    f.setSlider(editorName("Sld", code, element), sliderAt);
    const TuningImage before = f.state.image();
    auto* box = f.find<QLineEdit>(editorName("Txt", code, element));
    auto* upDown = f.find<UpDown>(editorName("UD", code, element));
    // The box holds the focus when the button is clicked, so the click makes it commit first. An
    // arrow key leaves the focus in the box, and there a typed text is dropped instead.
    box->setFocus();
    box->setText(text);

    QTest::mouseClick(up ? upDown->upButton() : upDown->downButton(), Qt::LeftButton);

    QCOMPARE(box->text(), result);
    QCOMPARE(f.find<QSlider>(editorName("Sld", code, element))->value(), result.toInt());
    QCOMPARE(upDown->value(), result.toInt());
    // With 700 typed over 100 there are two runs: the commit moves the slider to 700, and the step
    // moves it on to 701.
    QCOMPARE(static_cast<int>(f.kinds.size()), runs);
    // Some groups write the image without starting a run, so a count of 0 does not prove that
    // nothing was written.
    if (runs == 0) QCOMPARE(bytesOf(f.state.image()), bytesOf(before));
    // The focus is back in the box, with the whole text selected.
    QVERIFY(box->hasFocus());
    QCOMPARE(box->selectedText(), result);
}

void TestPointEditors::wheelMovesOnlyAFocusedSlider() {
    PanelFixture f;
    QVERIFY(f.show(panel::GGL));
    auto* slider = f.find<QSlider>("SldGGL_0");
    // Sends the slider a wheel event for one notch upwards, which is 120 in Qt's eighths of a
    // degree. The event goes to the slider whether or not it has the focus, so the slider itself
    // must turn it down.
    const auto turn = [&] {
        const QPointF at(slider->width() / 2.0, slider->height() / 2.0);
        QWheelEvent wheel(at, slider->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(slider, &wheel);
    };
    f.elsewhere->setFocus();
    turn();
    QCOMPARE(slider->value(), 0);
    QVERIFY(f.kinds.empty());

    slider->setFocus();
    turn();
    // How far one notch moves a slider depends on the scroll settings, so only the direction is
    // checked.
    QVERIFY(slider->value() > 0);
    QCOMPARE(started(f.kinds), QList<int>{int(kind::TuneGGL)});
}

void TestPointEditors::markerFollowsTheTextOnlyWhenEnabled_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("element");
    QTest::addColumn<int>("marker");
    QTest::newRow("GGL 3") << "GGL" << 3 << 3;
    // Markers are numbered by point, not by element: 5 / 2 is point 2 in ST, and 9 - 7 is point 2
    // in QT/DQT.
    QTest::newRow("ST 5 is point 2") << "ST" << 5 << 2;
    QTest::newRow("QTDQT 9 is point 2") << "QTDQT" << 9 << 2;
    QTest::newRow("QTDQT 4 is point 4") << "QTDQT" << 4 << 4;
    QTest::newRow("SQ9K 6") << "SQ9K" << 6 << 6;
}

void TestPointEditors::markerFollowsTheTextOnlyWhenEnabled() {
    QFETCH(QString, code);
    QFETCH(int, element);
    QFETCH(int, marker);
    PanelFixture f;
    // Lists the points whose marker is not hidden. The window is never shown in this test, so
    // isVisible would be false for every marker, while isHidden tells the marker's own state.
    const auto shownMarkers = [&] {
        QList<int> shown;
        for (int p = 0; p < kPoints; ++p) {
            if (!f.find<QLabel>(editorName("Img", code, p))->isHidden()) shown << p;
        }
        return shown;
    };
    auto* box = f.find<QLineEdit>(editorName("Txt", code, element));

    box->setText("1");  // PointMarkerEnabled is false at start
    QCOMPARE(shownMarkers(), QList<int>{});

    f.state.flags.PointMarkerEnabled = true;
    // Another element is changed first, so that its marker has to go away again. Element 0 is used
    // for this, or element 1 when the row itself is about element 0.
    f.find<QLineEdit>(editorName("Txt", code, element == 0 ? 1 : 0))->setText("2");
    box->setText("3");
    QCOMPARE(shownMarkers(), QList<int>{marker});

    // Turning the flag off does not hide the marker. It stays at the last point, and a change
    // elsewhere no longer moves it.
    f.state.flags.PointMarkerEnabled = false;
    f.find<QLineEdit>(editorName("Txt", code, element == 0 ? 1 : 0))->setText("4");
    QCOMPARE(shownMarkers(), QList<int>{marker});
}

QTEST_MAIN(TestPointEditors)
#include "test_point_editors.moc"
