/*
 * Drives a BandPanel through its real widgets and checks what it shows, what it writes into the
 * image and where the focus goes. Each test builds its own Rig with a fresh state, fake dialogs
 * and a shown panel, so no test depends on another. The usual course is to set image bytes,
 * refresh the panel, act on a cell or a box, and then compare cells, stored limits or bytes. Tests
 * that type wait for an active window first, because the keys go to whichever widget has the
 * focus.
 */
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <array>
#include <memory>

#include "band/band_panel.h"
#include "state/main_state.h"
#include "support/fake_dialogs.h"
#include "support/image_poke.h"

using corvane::BandLowCopy;
using corvane::BandPanel;
using corvane::MainState;

namespace {

const QString kEnglishBandMessage =
    QString::fromUtf8("Frequency is wrong\xEF\xBC\x8CPlease reset.");
const QString kChineseBandMessage = QString::fromUtf8("频段错误,请重新设置");

// A band panel on a fresh state, shown in an active window so that focus
// moves as it does for a user.
struct Rig {
    // The panel is built on the state and the dialogs, so it is declared after them: members are
    // destroyed in reverse order and the panel goes first.
    MainState state;
    FakeDialogs dialogs;
    std::unique_ptr<BandPanel> panel;

    explicit Rig(std::uint8_t languageId = 0) {
        state.settings.languageId = languageId;
        // The language is set before this line because the constructor is handed the settings.
        panel = std::make_unique<BandPanel>(state.document, state.band, state.settings, dialogs);
        panel->resize(500, 300);
        panel->show();
        panel->activateWindow();
    }

    QTableWidget* grid() const { return panel->findChild<QTableWidget*>("GridFreqSet"); }
    QLineEdit* editor() const { return panel->findChild<QLineEdit*>("TxtFreqSet"); }
    QComboBox* knob() const { return panel->findChild<QComboBox*>("Combo3"); }
    QLineEdit* model() const { return panel->findChild<QLineEdit*>("Text2"); }
    // Needs a cell that has an item: QTableWidget::item returns null for one that was never
    // filled.
    QString cell(int row, int column) const { return grid()->item(row, column)->text(); }

    // Image bytes 149..152 and a refresh, as after a file load or a read.
    void showBand(std::uint8_t b149, std::uint8_t b150, std::uint8_t b151, std::uint8_t b152) {
        // Bytes 149 and 150 hold the lower limit, 151 and 152 the upper. The first byte of a pair
        // counts tens of MHz and the second tenths of a MHz: 40 and 35 make 400 + 3.5 = 403.5.
        Poke(state.document).setByte(149, b149);
        Poke(state.document).setByte(150, b150);
        Poke(state.document).setByte(151, b151);
        Poke(state.document).setByte(152, b152);
        panel->RefreshFreqSet();
    }

    void clickCell(int row, int column) {
        // visualRect answers in the viewport's coordinates, which is why the click goes to the
        // viewport and not to the grid.
        const QRect rect = grid()->visualRect(grid()->model()->index(row, column));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Keys as the user types them: each goes to the widget that has the focus.
    // '\b' stands for Backspace.
    static void type(const QString& keys) {
        // The focus is looked up again for each key, since a key can move it: a digit typed in the
        // grid opens the editor, and the digits after it belong there.
        for (const QChar ch : keys) {
            QWidget* target = QApplication::focusWidget();
            // A failing QVERIFY returns from this helper only. The test that called it is marked
            // as failed but runs on.
            QVERIFY(target);
            if (ch == u'\b') {
                QTest::keyClick(target, Qt::Key_Backspace);
            } else {
                // toLatin1 gives 0 for a character outside Latin-1, so such a key has to be sent
                // with sendKeyEvent instead.
                QTest::keyClick(target, ch.toLatin1());
            }
        }
    }
    static void press(Qt::Key key) {
        QWidget* target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, key);
    }

    // Opens the editor over a limit cell the way a user does: a click.
    void openEditor(int row, int column) {
        clickCell(row, column);
        QVERIFY(panel->freqSetEditorVisible());
        QCOMPARE(QApplication::focusWidget(), editor());
    }
};

// A macro and not a member of Rig, so that a failing QVERIFY returns from the test itself.
#define ACTIVATE(rig) QVERIFY(QTest::qWaitForWindowActive((rig).panel.get()))

}  // namespace

// Qt Test runs each private slot as a test. A slot of the same name ending in _data runs first and
// fills a table, and the test is then run once per row. QFETCH finds a column by its variable's
// name and type, so both must agree with addColumn.
class TestBandPanel : public QObject {
    Q_OBJECT
private slots:
    void namedChildrenAndLayout();
    void refreshThenCaptureRoundTrip_data();
    void refreshThenCaptureRoundTrip();
    void knobType_data();
    void knobType();
    void knobWithoutSelectionCapturesOne();
    void modelBytes_data();
    void modelBytes();
    void captureAcceptsWhatCanBeHeld_data();
    void captureAcceptsWhatCanBeHeld();
    void emptyCellsKeepTheImageBand();
    void captureKeepsWhatCannotBeHeld_data();
    void captureKeepsWhatCannotBeHeld();
    void validateCommitsTheTypedLimit_data();
    void validateCommitsTheTypedLimit();
    void editorPassesOnlyNumberKeys();
    void enterOverUpperLimitMovesToLowerLimit();
    void digitInGridStartsAnEdit();
    void escapeRestoresTheOldText();
    void arrowsStayOnTheLimitCells();
    void leavingTheEditorCommitsIt();
    void clickOnCaptionDoesNothing_data();
    void clickOnCaptionDoesNothing();
    void bandCheck_data();
    void bandCheck();
    void modelBoxKeys();
    void calibrationButtonRunsHandler();
    void applyTexts_data();
    void applyTexts();
    void applyTextsCommitsAnOpenEdit();
};

void TestBandPanel::namedChildrenAndLayout() {
    Rig rig;
    ACTIVATE(rig);
    QCOMPARE(rig.panel->objectName(), QString("PicCPU"));
    for (const char* name : {"Label2", "Label3", "LabCPU"}) {
        // The name doubles as the failure message, to tell which child is absent.
        QVERIFY2(rig.panel->findChild<QLabel*>(name), name);
    }
    QVERIFY(rig.panel->findChild<QPushButton*>("CmdCPU"));
    QVERIFY(rig.model());
    QVERIFY(!rig.knob()->isEditable());
    QVERIFY(rig.editor()->isHidden());

    QTableWidget* grid = rig.grid();
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(grid->columnCount(), 3);
    for (int c = 0; c < 3; ++c) QCOMPARE(grid->columnWidth(c), 107);
    for (int r = 0; r < 2; ++r) QCOMPARE(grid->rowHeight(r), 27);
    // All of the grid shows: no scrolling, no Qt header views.
    QVERIFY(!grid->horizontalHeader()->isVisible());
    QVERIFY(!grid->verticalHeader()->isVisible());
    // The viewport must be exactly the sum of the cells, 321 by 54. A scroll bar or a visible
    // header would take room from it.
    QCOMPARE(grid->viewport()->width(), 3 * 107);
    QCOMPARE(grid->viewport()->height(), 2 * 27);
    // The lower limit's cell is current from the start, before any refresh.
    QCOMPARE(grid->currentRow(), 1);
    QCOMPARE(grid->currentColumn(), 1);
}

void TestBandPanel::refreshThenCaptureRoundTrip_data() {
    QTest::addColumn<QList<int>>("bytes");  // 149..152
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::newRow("whole limits") << QList<int>{40, 0, 47, 0} << "400" << "470";
    QTest::newRow("a decimal") << QList<int>{40, 35, 47, 0} << "403.5" << "470";
}

void TestBandPanel::refreshThenCaptureRoundTrip() {
    QFETCH(QList<int>, bytes);
    QFETCH(QString, low);
    QFETCH(QString, high);
    Rig rig;
    // The first half goes from bytes to text: 40, 35 must show as 403.5, in the cell and in the
    // stored limit alike.
    rig.showBand(bytes[0], bytes[1], bytes[2], bytes[3]);
    QCOMPARE(rig.cell(1, 1), low);
    QCOMPARE(rig.cell(1, 2), high);
    QCOMPARE(QString::fromStdString(rig.state.band.StoredBandLow), low);
    QCOMPARE(QString::fromStdString(rig.state.band.StoredBandHigh), high);

    // Capture writes the same bytes back, into a cleared band.
    for (int offset = 149; offset <= 152; ++offset) Poke(rig.state.document).setByte(offset, 0xEE);
    // The band was overwritten with 0xEE, so a capture that writes nothing fails here. The
    // returned copy repeats the lower limit's pair: byte 149 in high and byte 150 in low.
    const BandLowCopy copy = rig.panel->CaptureFreqSet();
    for (int i = 0; i < 4; ++i) QCOMPARE(int(rig.state.image().byte(149 + i)), bytes[i]);
    QCOMPARE(int(copy.high), bytes[0]);
    QCOMPARE(int(copy.low), bytes[1]);
    QCOMPARE(QString::fromStdString(rig.state.band.StoredBandLow), low);
}

void TestBandPanel::knobType_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shownIndex");
    QTest::addColumn<int>("captured");
    // Stored values 1 to 10 select the entry one index lower, so 7 selects index 6 and is captured
    // as 7 again. A value outside that range selects the first entry, so 0 and 11 come back as 1.
    QTest::newRow("0 shows the first") << 0 << 0 << 1;
    QTest::newRow("11 shows the first") << 11 << 0 << 1;
    QTest::newRow("1") << 1 << 0 << 1;
    QTest::newRow("7") << 7 << 6 << 7;
    QTest::newRow("10") << 10 << 9 << 10;
}

void TestBandPanel::knobType() {
    QFETCH(int, stored);
    QFETCH(int, shownIndex);
    QFETCH(int, captured);
    Rig rig;
    // Set before showBand, whose refresh is what carries the byte into the list.
    Poke(rig.state.document).setByte(173, static_cast<std::uint8_t>(stored));
    rig.showBand(40, 0, 47, 0);
    QCOMPARE(rig.knob()->currentIndex(), shownIndex);
    QCOMPARE(rig.knob()->currentText(), QString::number(shownIndex + 1));
    rig.panel->CaptureFreqSet();
    QCOMPARE(int(rig.state.image().byte(173)), captured);
}

void TestBandPanel::knobWithoutSelectionCapturesOne() {
    Rig rig;
    // Before any refresh the list has its entries but no selection.
    QCOMPARE(rig.knob()->count(), 10);
    QCOMPARE(rig.knob()->currentIndex(), -1);
    Poke(rig.state.document).setByte(173, 6);
    rig.showBand(40, 0, 47, 0);
    // Clears the selection that the refresh made from the stored 6. Index plus one would now give
    // 0, which is no knob type; the capture has to write 1, neither 0 nor the old 6.
    rig.knob()->setCurrentIndex(-1);
    rig.panel->CaptureFreqSet();
    QCOMPARE(int(rig.state.image().byte(173)), 1);
}

void TestBandPanel::modelBytes_data() {
    QTest::addColumn<QByteArray>("bytes");  // 174..177
    QTest::addColumn<QString>("shown");
    QTest::newRow("four characters") << QByteArray("ABCD", 4) << "ABCD";
    // One zero byte blanks the whole box, wherever it stands. The explicit length matters: without
    // it the QByteArray would end at the zero and have no fourth byte to poke.
    QTest::newRow("a zero among them") << QByteArray("AB\0D", 4) << "";
    QTest::newRow("a zero first") << QByteArray("\0BCD", 4) << "";
}

void TestBandPanel::modelBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    Rig rig;
    for (int i = 0; i < 4; ++i) Poke(rig.state.document).setByte(174 + i, std::uint8_t(bytes[i]));
    rig.showBand(40, 0, 47, 0);
    QCOMPARE(rig.model()->text(), shown);

    // Whatever the box shows or the user typed, the capture writes "SLDZ".
    rig.model()->setText("QQ");
    rig.panel->CaptureFreqSet();
    const QByteArray expected("SLDZ");
    // Both sides are checked, the bytes here and the box below, because the capture also replaces
    // the QQ on the screen.
    for (int i = 0; i < 4; ++i) QCOMPARE(char(rig.state.image().byte(174 + i)), expected[i]);
    QCOMPARE(rig.model()->text(), QString("SLDZ"));
}

void TestBandPanel::captureAcceptsWhatCanBeHeld_data() {
    QTest::addColumn<QString>("limit");
    QTest::addColumn<int>("highPair");
    QTest::addColumn<int>("lowPair");
    // 403.5 MHz is 4035 tenths; divided by 100 that leaves the pair 40 and 35. The largest limit,
    // 9999 tenths, fills the pair with 99 and 99.
    QTest::newRow("four digits of tenths") << "403.5" << 40 << 35;
    QTest::newRow("lowest") << "100" << 10 << 0;
    QTest::newRow("largest") << "999.9" << 99 << 99;
    // 400.3 has no exact double, so a conversion that cuts instead of rounding could arrive at
    // 4002 tenths and store 2 in place of 3.
    QTest::newRow("a decimal that binary cannot hold") << "400.3" << 40 << 3;
}

// A limit the cell editor would never produce, as a cell can hold it after a
// refresh of any image: it is stored so that a refresh shows it again.
void TestBandPanel::captureAcceptsWhatCanBeHeld() {
    QFETCH(QString, limit);
    QFETCH(int, highPair);
    QFETCH(int, lowPair);
    Rig rig;
    rig.showBand(40, 0, 47, 0);
    // Written straight into the cell, past the editor, which would have rounded 403.5 to a whole
    // number.
    rig.grid()->item(1, 1)->setText(limit);
    const BandLowCopy copy = rig.panel->CaptureFreqSet();
    QCOMPARE(int(rig.state.image().byte(149)), highPair);
    QCOMPARE(int(rig.state.image().byte(150)), lowPair);
    QCOMPARE(int(copy.high), highPair);
    QCOMPARE(int(copy.low), lowPair);
    // The refresh rebuilds the cell from the bytes, so the comparison after it shows that the text
    // survives storage.
    rig.panel->RefreshFreqSet();
    QCOMPARE(rig.cell(1, 1), limit);
}

// A panel that never showed an image (no default file) has empty cells: the
// image's own band stands, so that the first read from the radio can start.
void TestBandPanel::emptyCellsKeepTheImageBand() {
    Rig rig;
    // No refresh follows the pokes, so the cells stay empty while the image holds a band.
    Poke(rig.state.document).setByte(149, 40);
    Poke(rig.state.document).setByte(151, 47);
    const BandLowCopy copy = rig.panel->CaptureFreqSet();
    QCOMPARE(int(rig.state.image().byte(149)), 40);
    QCOMPARE(int(rig.state.image().byte(151)), 47);
    QCOMPARE(int(copy.high), 40);
    // The stored limits are made from the bytes that were kept, not from the empty cells: 40 gives
    // 400 and 47 gives 470.
    QCOMPARE(rig.state.band.StoredBandLow, std::string("400"));
    QCOMPARE(rig.state.band.StoredBandHigh, std::string("470"));
}

void TestBandPanel::captureKeepsWhatCannotBeHeld_data() {
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::addColumn<bool>("lowKept");
    QTest::addColumn<bool>("highKept");
    // A row marks each limit as kept or replaced on its own, so one bad cell must not hold back
    // the good one beside it.
    QTest::newRow("text") << "abc" << "460" << true << false;
    QTest::newRow("blank upper") << "400" << " x" << false << true;
    QTest::newRow("1000 MHz") << "1000" << "460" << true << false;
    // A pair of bytes goes no finer than tenths, so 470.25 is refused rather than rounded.
    QTest::newRow("two decimals") << "400" << "470.25" << false << true;
    QTest::newRow("negative") << "-5" << "460" << true << false;
    // Both cells are numbers but lie under 100, the second by only a tenth.
    QTest::newRow("below 100 (from a file)") << "50" << "99.9" << true << true;
    QTest::newRow("zero") << "0" << "0" << true << true;
}

// A cell that does not hold a limit of 100 to 999.9 MHz leaves its limit's
// bytes as they were; the other limit, the knob and the model are captured.
void TestBandPanel::captureKeepsWhatCannotBeHeld() {
    QFETCH(QString, low);
    QFETCH(QString, high);
    QFETCH(bool, lowKept);
    QFETCH(bool, highKept);
    Rig rig;
    // The old band, 410.5 to 450, shares no limit with the rows, so a kept limit cannot be
    // mistaken for a captured one.
    rig.showBand(41, 5, 45, 0);
    rig.grid()->item(1, 1)->setText(low);
    rig.grid()->item(1, 2)->setText(high);
    rig.model()->setText("AB");

    const BandLowCopy copy = rig.panel->CaptureFreqSet();
    const auto& img = rig.state.image();
    if (lowKept) {
        QCOMPARE(int(img.byte(149)), 41);
        QCOMPARE(int(img.byte(150)), 5);
        // The stored limit follows the kept bytes, 41 and 5, and not the refused text in the cell.
        QCOMPARE(rig.state.band.StoredBandLow, std::string("410.5"));
    } else {
        QCOMPARE(QString::fromStdString(rig.state.band.StoredBandLow), low);
    }
    if (highKept) {
        QCOMPARE(int(img.byte(151)), 45);
        QCOMPARE(int(img.byte(152)), 0);
        QCOMPARE(rig.state.band.StoredBandHigh, std::string("450"));
    } else {
        QCOMPARE(QString::fromStdString(rig.state.band.StoredBandHigh), high);
    }
    // The copy matches the image in either case, whether the lower limit was kept or replaced.
    QCOMPARE(int(copy.high), int(img.byte(149)));
    QCOMPARE(int(copy.low), int(img.byte(150)));
    QCOMPARE(rig.model()->text(), QString("SLDZ"));
}

void TestBandPanel::validateCommitsTheTypedLimit_data() {
    QTest::addColumn<QList<int>>("bytes");  // 149, 150: the old lower limit
    QTest::addColumn<QString>("keys");      // typed over the selected old text; \b Backspace
    QTest::addColumn<QString>("committed");
    const QList<int> b400{40, 0};
    // An exact half goes to the even neighbour, so 403.5 rises to 404 while 402.5 falls to 402.
    // The two rows together rule out plain rounding up.
    QTest::newRow("403.5 to even 404") << b400 << "403.5" << "404";
    QTest::newRow("402.5 to even 402") << b400 << "402.5" << "402";
    // A typed limit is pulled into 100 to 550. This is narrower than what a capture accepts from a
    // cell, which goes up to 999.9.
    QTest::newRow("90 up to 100") << b400 << "90" << "100";
    QTest::newRow("600 down to 550") << b400 << "600" << "550";
    QTest::newRow("a comma ends the number") << b400 << "403,5" << "403";
    QTest::newRow("a lone point is 0, up to 100") << b400 << "." << "100";
    // The old text is selected when the editor opens, so a single Backspace empties the box.
    QTest::newRow("emptied restores") << b400 << "\b" << "400";
    // No key is typed here. If an untouched 403.5 were treated as an entry, it would be rounded to
    // 404.
    QTest::newRow("unchanged keeps its decimal") << QList<int>{40, 35} << "" << "403.5";
    // Typing the same text again counts as unchanged, so what decides is the comparison with the
    // old text and not whether keys were pressed.
    QTest::newRow("retyped old text stays") << QList<int>{40, 35} << "403.5" << "403.5";
}

void TestBandPanel::validateCommitsTheTypedLimit() {
    QFETCH(QList<int>, bytes);
    QFETCH(QString, keys);
    QFETCH(QString, committed);
    Rig rig;
    ACTIVATE(rig);
    rig.showBand(bytes[0], bytes[1], 47, 0);
    rig.openEditor(1, 1);
    // The whole old text must be selected, or the typed keys would be added to it instead of
    // replacing it.
    QCOMPARE(rig.editor()->selectedText(), rig.cell(1, 1));
    Rig::type(keys);
    Rig::press(Qt::Key_Return);
    QVERIFY(!rig.panel->freqSetEditorVisible());
    QCOMPARE(rig.cell(1, 1), committed);
    QCOMPARE(rig.cell(1, 2), QString("470"));
    // Enter moved the current cell on, and a commit alone leaves the image alone.
    QCOMPARE(rig.grid()->currentColumn(), 2);
    // The bytes change only in a capture, so the lower limit's first byte still holds its old
    // value here.
    QCOMPARE(int(rig.state.image().byte(149)), bytes[0]);
}

void TestBandPanel::editorPassesOnlyNumberKeys() {
    Rig rig;
    ACTIVATE(rig);
    rig.showBand(40, 0, 47, 0);
    rig.openEditor(1, 1);
    // Digits, the point and the comma get through; letters, the blank, the semicolon and the signs
    // are dropped. The comma may be typed although it ends the number at the commit.
    Rig::type("4a0 b.,;5-+");
    QCOMPARE(rig.editor()->text(), QString("40.,5"));
    // Two Backspaces remove the 5 and the comma, and leave 40 with its point.
    Rig::type("\b\b");
    QCOMPARE(rig.editor()->text(), QString("40."));
    QTest::keyClick(rig.editor(), Qt::Key_V, Qt::ControlModifier);  // no paste by keyboard
    // The fullwidth 5 is a digit to Unicode, and QChar::isDigit accepts it, so the key filter has
    // to compare with the ASCII digits.
    QTest::sendKeyEvent(QTest::Click, rig.editor(), Qt::Key_unknown, QString::fromUtf8("５"),
                        Qt::NoModifier);
    QCOMPARE(rig.editor()->text(), QString("40."));
    // Arrows still move the caret.
    Rig::press(Qt::Key_Left);
    // The caret stood at 3, behind the point, and one step left makes it 2.
    QCOMPARE(rig.editor()->cursorPosition(), 2);
}

void TestBandPanel::enterOverUpperLimitMovesToLowerLimit() {
    Rig rig;
    ACTIVATE(rig);
    rig.showBand(40, 0, 47, 0);
    rig.openEditor(1, 2);
    QCOMPARE(rig.panel->freqSetRow(), 1);
    QCOMPARE(rig.panel->freqSetCol(), 2);

    // The box lies over the cell, 2 px inside it at top and bottom.
    const QRect cell = rig.grid()->visualRect(rig.grid()->model()->index(1, 2));
    // The editor's geometry is relative to the panel, so the cell's corner is mapped from the
    // viewport to the panel before the two are compared.
    const QPoint cellTopLeft = rig.grid()->viewport()->mapTo(rig.panel.get(), cell.topLeft());
    QCOMPARE(rig.editor()->geometry(),
             QRect(cellTopLeft.x(), cellTopLeft.y() + 2, cell.width(), cell.height() - 4));

    Rig::type("460");
    Rig::press(Qt::Key_Return);
    QCOMPARE(rig.cell(1, 2), QString("460"));
    QCOMPARE(rig.cell(1, 1), QString("400"));
    QCOMPARE(rig.grid()->currentRow(), 1);
    // Enter goes round between the two limits: from the upper it returns to column 1, as it goes
    // from the lower to column 2.
    QCOMPARE(rig.grid()->currentColumn(), 1);
    QCOMPARE(rig.panel->freqSetCol(), 1);
    QVERIFY(!rig.panel->freqSetEditorVisible());
    QCOMPARE(QApplication::focusWidget(), rig.grid());
}

void TestBandPanel::digitInGridStartsAnEdit() {
    Rig rig;
    ACTIVATE(rig);
    rig.showBand(40, 0, 47, 0);
    rig.grid()->setFocus();
    QCOMPARE(QApplication::focusWidget(), rig.grid());

    // Letters and blanks do nothing in the grid.
    Rig::type("a ");
    // A refused key must leave the current cell alone as well; it may not act as the grid's own
    // search by typing.
    QVERIFY(!rig.panel->freqSetEditorVisible());
    QCOMPARE(rig.grid()->currentColumn(), 1);

    // A digit opens the box with that digit alone, the caret after it.
    Rig::type("4");
    QVERIFY(rig.panel->freqSetEditorVisible());
    QCOMPARE(rig.editor()->text(), QString("4"));
    QCOMPARE(rig.editor()->cursorPosition(), 1);
    // With the 4 still selected, the following 2 would replace it and the cell would end up
    // without its first digit.
    QVERIFY(!rig.editor()->hasSelectedText());
    Rig::type("20");
    Rig::press(Qt::Key_Return);
    QCOMPARE(rig.cell(1, 1), QString("420"));

    // Focus is back on the grid at the upper limit: typing goes on there, and
    // Enter opens the box with the old text selected.
    Rig::type("480");
    Rig::press(Qt::Key_Return);
    QCOMPARE(rig.cell(1, 2), QString("480"));
    // The Return before this one closed the box and moved on to the lower limit. This one reaches
    // the grid itself and opens the box there, over the 420.
    Rig::press(Qt::Key_Return);
    QVERIFY(rig.panel->freqSetEditorVisible());
    QCOMPARE(rig.editor()->selectedText(), QString("420"));
}

void TestBandPanel::escapeRestoresTheOldText() {
    Rig rig;
    ACTIVATE(rig);
    rig.showBand(40, 0, 47, 0);
    rig.openEditor(1, 1);
    Rig::type("500");
    Rig::press(Qt::Key_Escape);
    QCOMPARE(rig.cell(1, 1), QString("400"));
    QVERIFY(!rig.panel->freqSetEditorVisible());
    QCOMPARE(QApplication::focusWidget(), rig.grid());
    // Escape stays on the cell, whereas Return would have moved on to column 2.
    QCOMPARE(rig.grid()->currentColumn(), 1);
    // The closed box's typed text is not committed later by anyone.
    rig.panel->ValidateFreqSet();
    // Called with the box closed, ValidateFreqSet must leave the cell alone, although 500 was the
    // last text typed.
    QCOMPARE(rig.cell(1, 1), QString("400"));
}

void TestBandPanel::arrowsStayOnTheLimitCells() {
    Rig rig;
    ACTIVATE(rig);
    rig.showBand(40, 0, 47, 0);
    rig.grid()->setFocus();
    // The moves build on one another, so their order matters. Left and Home stop at column 1
    // because column 0 is a caption, Up does not enter the caption row, and a second Right stays
    // at column 2.
    const std::pair<Qt::Key, int> moves[] = {
        {Qt::Key_Left, 1}, {Qt::Key_Up, 1}, {Qt::Key_Right, 2}, {Qt::Key_Right, 2},
        {Qt::Key_Up, 2},   {Qt::Key_Home, 1}, {Qt::Key_End, 2}, {Qt::Key_Down, 2}};
    for (const auto& [key, column] : moves) {
        Rig::press(key);
        QCOMPARE(rig.grid()->currentRow(), 1);
        QCOMPARE(rig.grid()->currentColumn(), column);
        // The panel's own column must follow the grid's current cell, not just the editor's
        // openings.
        QCOMPARE(rig.panel->freqSetCol(), column);
    }
    QVERIFY(!rig.panel->freqSetEditorVisible());
}

void TestBandPanel::leavingTheEditorCommitsIt() {
    Rig rig;
    ACTIVATE(rig);
    rig.showBand(40, 0, 47, 0);

    // Clicking back into the grid commits, then opens the box over the cell clicked.
    rig.openEditor(1, 1);
    Rig::type("450");
    // One click does two things in a fixed order: the 450 has to land in the lower limit before
    // the box moves over to the upper one.
    rig.clickCell(1, 2);
    QCOMPARE(rig.cell(1, 1), QString("450"));
    QVERIFY(rig.panel->freqSetEditorVisible());
    QCOMPARE(rig.editor()->text(), QString("470"));
    QCOMPARE(rig.panel->freqSetCol(), 2);

    // Moving on to another control commits too.
    Rig::type("4650");
    QTest::mouseClick(rig.model(), Qt::LeftButton);
    // 4650 is above the editor's largest limit and is pulled down to 550.
    QCOMPARE(rig.cell(1, 2), QString("550"));
    QVERIFY(!rig.panel->freqSetEditorVisible());
    // The focus stays where the user clicked. Only a commit by key hands it back to the grid.
    QCOMPARE(QApplication::focusWidget(), rig.model());
}

void TestBandPanel::clickOnCaptionDoesNothing_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::newRow("Min") << 0 << 1;
    QTest::newRow("Max") << 0 << 2;
    QTest::newRow("Freq Band") << 1 << 0;
    QTest::newRow("corner") << 0 << 0;
}

// A caption cell is no cell to edit: a click on it neither moves the current
// cell nor opens the cell editor.
void TestBandPanel::clickOnCaptionDoesNothing() {
    QFETCH(int, row);
    QFETCH(int, column);
    Rig rig;
    ACTIVATE(rig);
    rig.showBand(40, 0, 47, 0);
    // Starts from the upper limit and not from the initial cell, so that a click which reset the
    // current cell would be noticed.
    rig.grid()->setCurrentCell(1, 2);
    rig.clickCell(row, column);
    QCOMPARE(rig.grid()->currentRow(), 1);
    QCOMPARE(rig.grid()->currentColumn(), 2);
    QVERIFY(!rig.panel->freqSetEditorVisible());
    QCOMPARE(rig.cell(0, 1), QString("Min"));
    QCOMPARE(rig.cell(1, 0), QString("Freq Band"));
    QCOMPARE(rig.cell(1, 1), QString("400"));
}

void TestBandPanel::bandCheck_data() {
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::addColumn<int>("languageId");
    QTest::addColumn<bool>("passes");
    // The span may be 0 to 70 MHz with both ends included.
    QTest::newRow("span 70 passes") << "400" << "470" << 0 << true;
    QTest::newRow("span 0 passes") << "400" << "400" << 0 << true;
    // Neither limit is exact in binary, so their difference may come out slightly off 70. The row
    // holds the check to the decimal meaning of the limits.
    QTest::newRow("decimals, span 70 passes") << "400.3" << "470.3" << 0 << true;
    // Rounding the span to the nearest even number would turn 70.5 into 70 and let it pass.
    QTest::newRow("span 70.5 fails, English") << "400" << "470.5" << 0 << false;
    QTest::newRow("span 70.5 fails, Chinese") << "400" << "470.5" << 1 << false;
    QTest::newRow("span 71 fails, English") << "400" << "471" << 0 << false;
    QTest::newRow("span 71 fails, Chinese") << "400" << "471" << 1 << false;
    QTest::newRow("span -10 fails, English") << "450" << "440" << 0 << false;
    QTest::newRow("span -10 fails, Chinese") << "450" << "440" << 1 << false;
    QTest::newRow("no number fails") << "" << "440" << 0 << false;
}

void TestBandPanel::bandCheck() {
    QFETCH(QString, low);
    QFETCH(QString, high);
    QFETCH(int, languageId);
    QFETCH(bool, passes);
    Rig rig(static_cast<std::uint8_t>(languageId));
    // These limits occur in none of the rows, so a cell that shows them after the check was
    // restored and not merely left alone.
    rig.showBand(41, 0, 45, 5);  // stored limits 410 and 450.5
    // The cells as a refresh or the editor left them.
    rig.grid()->item(1, 1)->setText(low);
    rig.grid()->item(1, 2)->setText(high);
    const corvane::TuningImage before = rig.state.image();

    QCOMPARE(rig.panel->CheckFreqSetBand(), passes);
    // The check must not touch the image whatever its result; only the cells may change.
    QVERIFY(rig.state.image() == before);
    if (passes) {
        QVERIFY(rig.dialogs.messages.empty());
        // A band that passes keeps its cell texts as typed, decimals included, and brings up no
        // message.
        QCOMPARE(rig.cell(1, 1), low);
        QCOMPARE(rig.cell(1, 2), high);
        return;
    }
    QCOMPARE(rig.dialogs.messages.size(), std::size_t(1));
    const FakeDialogs::Shown& shown = rig.dialogs.messages.front();
    QCOMPARE(shown.icon, corvane::Dialogs::Icon::Information);
    QCOMPARE(shown.title, QString("Corvane"));
    QCOMPARE(shown.text, languageId == 1 ? kChineseBandMessage : kEnglishBandMessage);
    // After a failure both cells return to the stored limits, even where only one of them was
    // wrong.
    QCOMPARE(rig.cell(1, 1), QString("410"));
    QCOMPARE(rig.cell(1, 2), QString("450.5"));
}

void TestBandPanel::modelBoxKeys() {
    Rig rig;
    ACTIVATE(rig);
    for (int i = 0; i < 4; ++i) Poke(rig.state.document).setByte(174 + i, std::uint8_t("ABCD"[i]));
    rig.showBand(40, 0, 47, 0);
    QLineEdit* box = rig.model();

    // QLineEdit selects its text by itself when the focus comes by Tab or a shortcut, but not for
    // this reason, so the selection here is the panel's doing.
    box->setFocus(Qt::OtherFocusReason);  // gaining the focus selects all, however it comes
    QCOMPARE(box->selectedText(), QString("ABCD"));
    Rig::type("x");  // a selection is replaced
    QCOMPARE(box->text(), QString("x"));
    Rig::type("yz12");  // four characters at most
    // The x already counts, so y, z and 1 fill the box and the 2 is dropped.
    QCOMPARE(box->text(), QString("xyz1"));
    Rig::type("\b");
    QCOMPARE(box->text(), QString("xyz"));
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString::fromUtf8("é"),
                        Qt::NoModifier);
    // Ctrl+A must select nothing. Otherwise the blank typed below would replace the whole text
    // instead of being added to it.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(box->text(), QString("xyz"));
    QVERIFY(!box->hasSelectedText());
    Rig::type(" ");
    QCOMPARE(box->text(), QString("xyz "));

    // Enter moves the focus on as Tab does.
    Rig::press(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), rig.panel->findChild<QPushButton*>("CmdCPU"));
    QCOMPARE(box->text(), QString("xyz "));
}

void TestBandPanel::calibrationButtonRunsHandler() {
    Rig rig;
    ACTIVATE(rig);
    rig.showBand(40, 0, 47, 0);
    auto* button = rig.panel->findChild<QPushButton*>("CmdCPU");
    QTest::mouseClick(button, Qt::LeftButton);  // no handler yet: nothing happens

    // The window's handler starts a run, whose capture sees an edit still open
    // when the button was pressed: leaving the box for the button committed it.
    int runs = 0;
    std::uint8_t capturedLow = 0;
    // The handler captures by reference. The counters and the rig are locals of this test and
    // outlive the clicks that run it.
    rig.panel->setCalibrateHandler([&] {
        ++runs;
        const BandLowCopy copy = rig.panel->CaptureFreqSet();
        capturedLow = copy.low;
    });
    rig.openEditor(1, 1);
    Rig::type("403.5");
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(runs, 1);
    QCOMPARE(rig.cell(1, 1), QString("404"));
    // The committed 404 is stored as 40 tens and 40 tenths, so this 40 is byte 150 and the next
    // line's is byte 149. Without the commit the old 400 would have given 0 here.
    QCOMPARE(int(capturedLow), 40);
    QCOMPARE(int(rig.state.image().byte(149)), 40);
}

void TestBandPanel::applyTexts_data() {
    QTest::addColumn<int>("languageId");
    QTest::addColumn<QStringList>("gridCaptions");  // (0,1), (0,2), (1,0)
    // The order is fixed by the checks below, which walk the labels by index and take the button's
    // caption as the fourth.
    QTest::addColumn<QStringList>("captions");      // Label2, Label3, LabCPU, CmdCPU
    QTest::newRow("English") << 0 << QStringList{"Min", "Max", "Freq Band"}
                             << QStringList{"Knob Type", "Model", "67HZ Tone Calibration",
                                            "Calibration"};
    QTest::newRow("Chinese") << 1 << QStringList{"下限", "上限", "频率范围"}
                             << QStringList{"旋钮类型", "机型", "67HZ亚音校准", "校准"};
}

void TestBandPanel::applyTexts() {
    QFETCH(int, languageId);
    QFETCH(QStringList, gridCaptions);
    QFETCH(QStringList, captions);
    // Starts in the other language, 1 for 0 and 0 for 1, so that the captions have to change and
    // cannot pass by being right already.
    Rig rig(static_cast<std::uint8_t>(1 - languageId));
    Poke(rig.state.document).setByte(173, 5);
    rig.showBand(40, 0, 47, 0);
    // Moves off the lower limit, so that the reset to column 1 expected below is a real change.
    rig.grid()->setCurrentCell(1, 2);

    rig.panel->applyTexts(static_cast<std::uint8_t>(languageId));
    QTableWidget* grid = rig.grid();
    QCOMPARE(rig.cell(0, 0), QString());
    QCOMPARE(rig.cell(0, 1), gridCaptions[0]);
    QCOMPARE(rig.cell(0, 2), gridCaptions[1]);
    QCOMPARE(rig.cell(1, 0), gridCaptions[2]);
    QCOMPARE(rig.cell(1, 1), QString("400"));  // limits untouched
    QCOMPARE(rig.cell(1, 2), QString("470"));
    QCOMPARE(grid->currentRow(), 1);
    QCOMPARE(grid->currentColumn(), 1);
    QCOMPARE(rig.panel->freqSetRow(), 1);
    QCOMPARE(rig.panel->freqSetCol(), 1);
    // These three are the caption cells. The corner is left out because it has no text to colour.
    for (const auto& [r, c] : std::array<std::pair<int, int>, 3>{{{1, 0}, {0, 1}, {0, 2}}}) {
        QCOMPARE(grid->item(r, c)->foreground().color(), QColor(19, 58, 149));
    }
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c) {
            QCOMPARE(grid->item(r, c)->textAlignment(), int(Qt::AlignCenter));
        }
    }
    for (int c = 0; c < 3; ++c) QCOMPARE(grid->columnWidth(c), 107);

    const char* names[] = {"Label2", "Label3", "LabCPU"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(rig.panel->findChild<QLabel*>(names[i])->text(), captions[i]);
    }
    QCOMPARE(rig.panel->findChild<QPushButton*>("CmdCPU")->text(), captions[3]);

    // A refill that added its entries without clearing the list first would give 20.
    QCOMPARE(rig.knob()->count(), 10);
    for (int i = 0; i < 10; ++i) QCOMPARE(rig.knob()->itemText(i), QString::number(i + 1));
    QCOMPARE(rig.knob()->currentIndex(), 4);  // the selection survives the refill
}

void TestBandPanel::applyTextsCommitsAnOpenEdit() {
    Rig rig;
    ACTIVATE(rig);
    rig.showBand(40, 0, 47, 0);
    rig.openEditor(1, 2);
    Rig::type("460");
    // A language switch resets the current cell to the lower limit; the edit
    // of the upper limit lands in the upper limit all the same.
    rig.panel->applyTexts(1);
    // The edit has to be committed before the current cell is reset. The other way round, 460
    // would land in the lower limit and this cell would still show 470.
    QCOMPARE(rig.cell(1, 2), QString("460"));
    QCOMPARE(rig.cell(1, 1), QString("400"));
    QVERIFY(!rig.panel->freqSetEditorVisible());
    QCOMPARE(rig.panel->freqSetCol(), 1);
}

// QTEST_MAIN creates the application object that the widgets need before the first test runs.
QTEST_MAIN(TestBandPanel)
#include "test_band_panel.moc"
