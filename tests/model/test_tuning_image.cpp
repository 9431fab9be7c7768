/*
 * Checks the 209-byte tuning image and the free functions that turn its raw values into what is
 * displayed. Bytes, words, the inner block and text fields are views of the same storage, so the
 * tests write through one view and read back through another. The offsets used are fixed positions
 * in the image, the last valid one being 208. The display functions take plain numbers and need no
 * image. A test with a data function runs once for each of its rows, and the tests that need an
 * image build their own.
 */
#include <QtTest>

#include "model/tuning_image.h"

using corvane::TuningImage;

class TestTuningImage : public QObject {
    Q_OBJECT
private slots:
    void startsZeroAndClears();
    void offsetsAreChecked_data();
    void offsetsAreChecked();
    void wordsLittleEndianAndTheBigEndianOffset();
    void blockAndWholeAccess();
    void textFields_data();
    void textFields();
    void settingTextFields();
    void displayClamps();
    void volumeCodes_data();
    void volumeCodes();
    void positionAndSendSignalDisplay_data();
    void positionAndSendSignalDisplay();
};

void TestTuningImage::startsZeroAndClears() {
    TuningImage img;
    for (auto b : img.bytes()) QCOMPARE(b, std::uint8_t{0});
    img.setByte(0, 1);
    img.setByte(208, 2);
    // Bytes 0 and 208 are the two ends, so a clear that stopped short at either end would leave a
    // difference from a new image.
    corvane::ClearImage(img);
    QCOMPARE(img, TuningImage{});
}

void TestTuningImage::offsetsAreChecked_data() {
    // Offsets are unsigned in the image, so a row can be wrong only by being too large; there is
    // no lower bound to test.
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("valid");
    QTest::newRow("first") << 0 << true;
    QTest::newRow("last") << 208 << true;
    QTest::newRow("one past") << 209 << false;
    QTest::newRow("far") << 100000 << false;
}

void TestTuningImage::offsetsAreChecked() {
    QFETCH(int, offset);
    QFETCH(bool, valid);
    TuningImage img;
    const auto off = static_cast<std::size_t>(offset);
    if (valid) {
        img.setByte(off, 7);
        QCOMPARE(img.byte(off), std::uint8_t{7});
    } else {
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, img.byte(off));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, img.setByte(off, 1));
        // A refused write must leave the image as it was, not just throw.
        QCOMPARE(img, TuningImage{});
    }
    // A word whose high byte would lie past the end is refused too.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, img.wordLE(208));
}

void TestTuningImage::wordsLittleEndianAndTheBigEndianOffset() {
    TuningImage img;
    // 1000 is 0x03E8: the low byte 0xE8 goes to 81 and the high byte 0x03 to 82.
    img.setWordLE(81, 1000);
    QCOMPARE(img.byte(81), std::uint8_t{0xE8});
    QCOMPARE(img.byte(82), std::uint8_t{0x03});
    QCOMPARE(img.wordLE(81), std::uint16_t{1000});
    // This field is stored high byte first and so has its own accessors. 12345 is 0x3039, which
    // puts 0x30 at 74 and 0x39 at 75.
    img.setSfOffset(12345);
    QCOMPARE(img.byte(74), std::uint8_t{0x30});
    QCOMPARE(img.byte(75), std::uint8_t{0x39});
    QCOMPARE(img.sfOffset(), std::uint16_t{12345});
    QCOMPARE(img.wordLE(74), std::uint16_t{0x3930});  // the same bytes read the other way
}

void TestTuningImage::blockAndWholeAccess() {
    TuningImage img;
    TuningImage::Bytes all{};
    // Each byte holds its own offset, which still fits at 208, so a value read from the block
    // tells where it came from. The block runs from 9 to 206, which is 198 bytes.
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i);
    img.setBytes(all);
    const auto block = img.block();
    QCOMPARE(block.size(), std::size_t{198});
    QCOMPARE(block.front(), std::uint8_t{9});
    QCOMPARE(block.back(), std::uint8_t{206});

    // Bytes 8 and 207 lie just outside the block and must keep their old values when it is
    // replaced.
    TuningImage::Block fresh{};
    fresh.fill(0xAA);
    img.setBlock(fresh);
    QCOMPARE(img.byte(8), std::uint8_t{8});
    QCOMPARE(img.byte(9), std::uint8_t{0xAA});
    QCOMPARE(img.byte(206), std::uint8_t{0xAA});
    QCOMPARE(img.byte(207), std::uint8_t{207});

    // One byte short of the block, and also the wrong size for the whole image, so both setters
    // must refuse it.
    const std::vector<std::uint8_t> wrong(197, 0);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, img.setBlock(wrong));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, img.setBytes(wrong));
}

void TestTuningImage::textFields_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("full field, no zero") << QByteArray("12345") << QByteArray("12345");
    // The explicit length keeps the bytes after the embedded zero. Without it the QByteArray would
    // end at the zero and the test would read past its end.
    QTest::newRow("ends at zero") << QByteArray("AB\0DE", 5) << QByteArray("AB");
    QTest::newRow("starts with zero") << QByteArray("\0BCDE", 5) << QByteArray();
}

void TestTuningImage::textFields() {
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, text);
    TuningImage img;
    img.setByte(14, 'X');  // the byte after the field is not part of it
    for (int i = 0; i < 5; ++i) img.setByte(9 + static_cast<std::size_t>(i), static_cast<std::uint8_t>(field[i]));
    QCOMPARE(QByteArray::fromStdString(img.textField(9, 5)), text);
}

// A text shorter than its field clears the rest of it; one too long changes nothing.
void TestTuningImage::settingTextFields() {
    TuningImage img;
    img.setByte(14, 'X');
    QVERIFY(img.setTextField(9, 5, "ABCDE"));
    // The shorter text follows a full one on purpose: bytes 12 and 13 still hold D and E, and both
    // must become zero.
    QVERIFY(img.setTextField(9, 5, "R42"));
    QCOMPARE(img.textField(9, 5), std::string("R42"));
    QCOMPARE(img.byte(12), std::uint8_t{0});
    QCOMPARE(img.byte(13), std::uint8_t{0});
    QCOMPARE(img.byte(14), std::uint8_t{'X'});
    const TuningImage before = img;
    QVERIFY(!img.setTextField(9, 5, "R00420"));
    QCOMPARE(img, before);
    // The field would cover 205 to 209, one byte past the end. That throws whatever the text is,
    // while a text too long for a valid field returns false.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, img.setTextField(205, 5, "A"));
}

void TestTuningImage::displayClamps() {
    QCOMPARE(corvane::DisplayClamp(0x1234, 4095), 4095);
    // 0x8000 is 32768 and must be clamped as a large number. Read as a signed 16-bit value it
    // would be negative and pass below the maximum.
    QCOMPARE(corvane::DisplayClamp(0x8000, 9999), 9999);
    QCOMPARE(corvane::DisplayClamp(4095, 4095), 4095);
    QCOMPARE(corvane::DisplayClamp(17, 127), 17);
}

void TestTuningImage::volumeCodes_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("entry");
    QTest::newRow("0x90 entry 0") << 155 << 0x90 << 0;
    QTest::newRow("0x9E entry 7") << 154 << 0x9E << 7;
    QTest::newRow("0xC0 entry 8") << 156 << 0xC0 << 8;
    QTest::newRow("0xC2 entry 9") << 155 << 0xC2 << 9;
    QTest::newRow("0xCF entry 22") << 155 << 0xCF << 22;
    // A code without an entry gives a default that depends on the offset: 19 for 155, but 9 for
    // 154 and 156.
    QTest::newRow("0x91 on 155 falls back to 19") << 155 << 0x91 << 19;
    QTest::newRow("0x91 on 154 falls back to 9") << 154 << 0x91 << 9;
    QTest::newRow("0x91 on 156 falls back to 9") << 156 << 0x91 << 9;
    // 0xC1 lies between two codes that have entries, so a lookup by range would accept it. The 9
    // here is the default of offset 156, the same number as the entry of 0xC2.
    QTest::newRow("0xC1 has no entry") << 156 << 0xC1 << 9;
    QTest::newRow("0xA5 has no entry") << 155 << 0xA5 << 19;
    QTest::newRow("0 has no entry") << 154 << 0 << 9;
}

void TestTuningImage::volumeCodes() {
    QFETCH(int, offset);
    QFETCH(int, code);
    QFETCH(int, entry);
    QCOMPARE(corvane::VolumeDisplayEntry(static_cast<std::size_t>(offset), static_cast<std::uint8_t>(code)), entry);
    // Every entry's code maps back to it: the table is one to one.
    for (int n = 0; n <= 22; ++n) QCOMPARE(corvane::VolumeEntryForCode(corvane::VolumeCodeForEntry(n)), n);
}

// The position is the value minus one, held between 0 and 14, so 0 and 1 both give 0 and 16 gives
// 14. The choice is also the value minus one, but past 3 it falls back to 0 instead of staying at
// the top: 4 gives 3 and 5 gives 0.
void TestTuningImage::positionAndSendSignalDisplay_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("choice");
    QTest::newRow("0") << 0 << 0 << 0;
    QTest::newRow("1") << 1 << 0 << 0;
    QTest::newRow("3") << 3 << 2 << 2;
    QTest::newRow("4") << 4 << 3 << 3;
    QTest::newRow("5") << 5 << 4 << 0;
    QTest::newRow("15") << 15 << 14 << 0;
    QTest::newRow("16") << 16 << 14 << 0;
    QTest::newRow("255") << 255 << 14 << 0;
}

void TestTuningImage::positionAndSendSignalDisplay() {
    QFETCH(int, value);
    QFETCH(int, position);
    QFETCH(int, choice);
    QCOMPARE(corvane::PositionListDisplayIndex(static_cast<std::uint8_t>(value)), position);
    QCOMPARE(corvane::SendSignalDisplayIndex(static_cast<std::uint8_t>(value)), choice);
}

// Nothing here uses widgets or an event loop, so no application object is created.
QTEST_APPLESS_MAIN(TestTuningImage)
#include "test_tuning_image.moc"
