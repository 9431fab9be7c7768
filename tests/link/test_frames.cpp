/*
 * Pins the bytes of the request frames, the checksum rule, and how a reply is recognised and
 * copied into the image. A frame here is eight header bytes (68 21, command, 0, two checksum
 * bytes, length, 0), then a body, then the end marker 0x10. The body is a block of the image, in
 * some kinds followed by a short trailer, so the block's first byte sits at frame index 8. Most
 * tests fill the image with known patterns to show which byte went where.
 */
#include <QtTest>

#include "link/frames.h"
#include "model/catalogue.h"
#include "support/bytes.h"

using namespace corvane;
using testbytes::fromHex;
using testbytes::hex;

namespace {

// Words of a frame summed with end-around carry: a valid frame gives 0xFFFF.
std::uint32_t foldedSum(const ByteArray& f) {
    std::uint32_t s = 0;
    // Words are high byte first. A frame of odd length is padded with a zero low byte, so a final
    // 0x10 counts as 0x1000.
    for (std::size_t i = 0; i < f.size(); i += 2) s += (f[i] << 8) | (i + 1 < f.size() ? f[i + 1] : 0);
    while (s > 0xFFFF) s = (s >> 16) + (s & 0xFFFF);
    return s;
}

// Each byte holds its own offset, so a value found in a frame tells where it was taken from. This
// is unambiguous for the blocks tested here, which end at 206 and so fit in one byte.
TuningImage numberedImage() {
    TuningImage img;
    for (std::size_t i = 0; i < TuningImage::kSize; ++i) img.setByte(i, static_cast<std::uint8_t>(i));
    return img;
}

}  // namespace

class TestFrames : public QObject {
    Q_OBJECT
private slots:
    void fixedFrames_data();
    void fixedFrames();
    void everyKind_data();
    void everyKind();
    void noFrameForUnknownKinds();
    void checksumCarryIsFoldedBack();
    void theHighPowerExample();
    void replyMarkers_data();
    void replyMarkers();
    void readReplyFillsTheBlockOnly();
};

void TestFrames::fixedFrames_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("frame");
    // Worked checksum: 6821 + 0200 + 0000 + 1000 = 0x7A21, and 0xFFFF - 0x7A21 = 0x85DE. The next
    // row, of even length, ends in the full word 0110 instead: its sum is 0x9431 and its checksum
    // 0x6BCE.
    QTest::newRow("whole-image read request") << int(kind::WholeImage) << int(kFromRadio)
                                              << "68 21 02 00 85 DE 00 00 10";
    QTest::newRow("CPU calibration request") << int(kind::CalibrateCPU) << int(kToRadio)
                                             << "68 21 28 00 6B CE 03 00 01 10";
}

void TestFrames::fixedFrames() {
    QFETCH(int, kind);
    QFETCH(int, direction);
    QFETCH(QString, frame);
    // Neither frame depends on the image or the band bytes.
    for (const TuningImage& img : {TuningImage{}, numberedImage()}) {
        const auto f = BuildRequestFrame(static_cast<CommandKind>(kind),
                                         static_cast<std::uint8_t>(direction), img, {0x12, 0x34});
        QCOMPARE(hex(f), frame);
    }
}

// The length byte counts block plus trailer: TuneGGL has 90 - 76 + 1 = 15 image bytes and 3
// trailer bytes, so 18 = 0x12, and with 8 header bytes and the end marker the frame is 27 long.
// The kind number is not the command byte; kind 3 goes out as command 0x11. Rows of odd and even
// length cover both ways the checksum can end.
void TestFrames::everyKind_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("trailer");
    QTest::addColumn<int>("lengthByte");
    QTest::addColumn<int>("frameLength");
    QTest::newRow("TuneSF") << 2 << 1 << 0x10 << 69 << 75 << "01 28 00" << 0x0A << 19;
    QTest::newRow("TuneGGL") << 3 << 1 << 0x11 << 76 << 90 << "01 28 00" << 0x12 << 27;
    QTest::newRow("TuneDGL") << 4 << 1 << 0x12 << 91 << 105 << "01 28 00" << 0x12 << 27;
    QTest::newRow("TuneST") << 5 << 1 << 0x13 << 106 << 123 << "01 28 00" << 0x15 << 30;
    QTest::newRow("TuneSQ0K") << 12 << 1 << 0x24 << 141 << 148 << "01 28 00" << 0x0B << 20;
    QTest::newRow("TuneSQ9K") << 14 << 1 << 0x26 << 157 << 164 << "01" << 0x09 << 18;
    QTest::newRow("TuneSQ9G") << 15 << 1 << 0x27 << 165 << 172 << "01" << 0x09 << 18;
    QTest::newRow("write") << 17 << 1 << 0x01 << 9 << 206 << "" << 0xC6 << 207;
}

void TestFrames::everyKind() {
    QFETCH(int, kind);
    QFETCH(int, direction);
    QFETCH(int, command);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, trailer);
    QFETCH(int, lengthByte);
    QFETCH(int, frameLength);
    const TuningImage img = numberedImage();
    // The trailer carries the captured copy, not the image's bytes 149 and 150.
    const auto f = BuildRequestFrame(static_cast<CommandKind>(kind),
                                     static_cast<std::uint8_t>(direction), img, {0x28, 0x00});
    // Comes first because a failed QCOMPARE leaves the function, which keeps the indexing below
    // inside the frame.
    QCOMPARE(int(f.size()), frameLength);
    QCOMPARE(hex(ByteArray(f.begin(), f.begin() + 4)),
             hex({0x68, 0x21, static_cast<std::uint8_t>(command), 0x00}));
    QCOMPARE(int(f[6]), lengthByte);
    QCOMPARE(int(f[7]), 0);
    QCOMPARE(int(f[6]), frameLength - 9);  // the body is everything between header and end marker
    for (int off = first; off <= last; ++off) QCOMPARE(int(f[8 + off - first]), off);
    // Starts right behind the block and stops before the end marker; for TuneGGL these are indices
    // 23 to 25. It is empty for the whole-image write.
    const auto tail = ByteArray(f.begin() + 8 + (last - first + 1), f.end() - 1);
    QCOMPARE(hex(tail), trailer);
    QCOMPARE(int(f.back()), 0x10);
    QCOMPARE(foldedSum(f), 0xFFFFu);
    QVERIFY(FrameChecksumValid(f));
    // A single flipped bit in the first body byte moves the sum by 256, which folding can't hide.
    auto broken = f;
    broken[8] ^= 0x01;
    QVERIFY(!FrameChecksumValid(broken));
}

// An unsupported kind, or a live or calibration kind asked for in the read direction, yields an
// empty array rather than an exception, so emptiness is the sign a caller has to look for.
void TestFrames::noFrameForUnknownKinds() {
    const TuningImage img;
    QVERIFY(BuildRequestFrame(kind::None, kToRadio, img, {}).empty());
    QVERIFY(BuildRequestFrame(kind::TuneGGL, kFromRadio, img, {}).empty());
    QVERIFY(BuildRequestFrame(kind::CalibrateCPU, kFromRadio, img, {}).empty());
    QVERIFY(BuildRequestFrame(kind::NotYetSent, kToRadio, img, {}).empty());
}

void TestFrames::checksumCarryIsFoldedBack() {
    // A write frame of 0xFF bytes sums far past 0xFFFF: (S >> 16) + (S & 0xFFFF)
    // itself overflows, and the carry must be added in again for the frame to check.
    TuningImage img;
    for (std::size_t i = 0; i < TuningImage::kSize; ++i) img.setByte(i, 0xFF);
    bool sawDoubleCarry = false;
    for (int v = 0; v < 65536 && !sawDoubleCarry; ++v) {
        // Image bytes 205 and 206 land at frame indices 204 and 205, which form one checksum word.
        // Counting v up therefore raises the sum in steps of one. With v = 0 the sum is 0x633EBF;
        // the double carry first appears at v = 0xC0DE, where 0x63 + 0xFF9D = 0x10000.
        img.setByte(205, static_cast<std::uint8_t>(v >> 8));
        img.setByte(206, static_cast<std::uint8_t>(v & 0xFF));
        auto f = BuildRequestFrame(kind::WholeImage, kToRadio, img, {});
        QCOMPARE(foldedSum(f), 0xFFFFu);
        ByteArray zeroed = f;
        // The checksum is computed with its own field at zero, so the field is cleared to get back
        // the sum it was made from.
        zeroed[4] = zeroed[5] = 0;
        std::uint32_t s = 0;
        for (std::size_t i = 0; i < zeroed.size(); i += 2)
            s += (zeroed[i] << 8) | (i + 1 < zeroed.size() ? zeroed[i + 1] : 0);
        if ((s >> 16) + (s & 0xFFFF) > 0xFFFF) sawDoubleCarry = true;
    }
    // Without this the test could pass without having met the case it is named for.
    QVERIFY(sawDoubleCarry);
}

void TestFrames::theHighPowerExample() {
    // Point 3 of high power set to 1000, band lower limit 400 MHz captured.
    TuningImage img;
    img.setByte(76, 3);
    // Offset 81 is the third word after the point number at 76. 1000 is 0x03E8, stored low byte
    // first, so E8 and 03 fall into two different checksum words, 00E8 and 0300.
    img.setWordLE(81, 1000);
    const auto f = BuildRequestFrame(kind::TuneGGL, kToRadio, img, {40, 0});
    // Words 6821 1100 1200 0300 0000 00E8 0300 0000 0000 0000 0001 2800 1000
    // add up to 0xCA0A, so the checksum is 0xFFFF - 0xCA0A = 0x35F5.
    QCOMPARE(hex(f), QString("68 21 11 00 35 F5 12 00 03 00 00 00 00 E8 03 00 00 00 00 00 00 00 00 "
                             "01 28 00 10"));
    QCOMPARE(foldedSum(f), 0xFFFFu);
}

void TestFrames::replyMarkers_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("accepted");
    // An empty reply has no first or last byte to look at and must be refused, not read.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("short reply with markers") << "68 21 01 00 00 00 00 00 10" << true;
    QTest::newRow("wrong first byte") << "67 21 01 00 00 00 00 00 10" << false;
    QTest::newRow("wrong last byte") << "68 21 01 00 00 00 00 00 11" << false;
    QTest::newRow("wrong checksum is not examined") << "68 21 01 00 12 34 00 00 10" << true;
    // The one byte would have to be start and end marker at once.
    QTest::newRow("one byte 68") << "68" << false;
}

void TestFrames::replyMarkers() {
    QFETCH(QString, reply);
    QFETCH(bool, accepted);
    QCOMPARE(ReplyHasMarkers(fromHex(reply.toLatin1().constData())), accepted);
}

void TestFrames::readReplyFillsTheBlockOnly() {
    TuningImage img;
    // 0xEE (238) lies outside the values 8 to 205 used in the reply, so an untouched byte can't be
    // mistaken for a copied one.
    for (std::size_t i = 0; i < TuningImage::kSize; ++i) img.setByte(i, 0xEE);
    ByteArray reply(207, 0);
    reply.front() = 0x68;
    reply.back() = 0x10;
    for (std::size_t k = 8; k <= 205; ++k) reply[k] = static_cast<std::uint8_t>(k);
    QVERIFY(ReplyHasMarkers(reply));
    CopyReadReply(reply, img);
    for (std::size_t i = 0; i <= 8; ++i) QCOMPARE(img.byte(i), std::uint8_t{0xEE});
    // Reply index 8 goes to image offset 9, hence the shift by one. The end marker at reply index
    // 206 must not spill into image byte 207.
    for (std::size_t i = 9; i <= 206; ++i) QCOMPARE(int(img.byte(i)), int(i - 1));
    QCOMPARE(img.byte(207), std::uint8_t{0xEE});
    QCOMPARE(img.byte(208), std::uint8_t{0xEE});
    // 205 bytes end at index 204, one short of the last byte the block needs.
    const ByteArray tooShort(205, 0);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, CopyReadReply(tooShort, img));
}

QTEST_APPLESS_MAIN(TestFrames)
#include "test_frames.moc"
