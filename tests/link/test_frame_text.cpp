/*
 * Checks the one-line texts that describe link traffic in English (language 0) and Chinese
 * (language 1), and that the virtual radio words its own events the same way. One image with
 * recognisable values feeds the request frames, and a virtual radio loaded with that image
 * produces the replies. Each table row pairs bytes and direction with the expected text and
 * checksum verdict. The two come from separate calls, so a frame with a bad checksum can still
 * have a full description.
 */
#include <QtTest>

#include "link/frame_text.h"
#include "link/frames.h"
#include "model/catalogue.h"
#include "support/bytes.h"
#include "virtual-radio/radio_core.h"

using namespace corvane;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Each block gets its own range of values (2400 and up, 2048 and 2050, 100 and up), so a
// description that read the wrong block would show numbers that don't fit its row. Bytes not set
// here stay zero and also appear in the texts.
TuningImage tunedImage() {
    TuningImage img;
    img.setByte(76, 3);  // GGL point 3
    for (int p = 0; p < 7; ++p)
        img.setWordLE(static_cast<std::size_t>(77 + 2 * p), static_cast<std::uint16_t>(2400 + p));
    img.setByte(69, 1);  // SF receive row
    img.setWordLE(70, 2048);
    img.setWordLE(72, 2050);
    // 0x01 then 0x2C gives 0x012C = 300, the offset in the TuneSF row. Read in the low-byte-first
    // order of the two words before it, it would be 11265.
    img.setByte(74, 0x01);  // the offset, big-endian
    img.setByte(75, 0x2C);
    img.setByte(106, 5);  // ST point
    // Fills 107 to 120 with 100 to 113. The ST block runs on to byte 123, which is why the
    // expected text ends in three zeros.
    for (int i = 0; i < 14; ++i)
        img.setByte(static_cast<std::size_t>(107 + i), static_cast<std::uint8_t>(100 + i));
    return img;
}

// The band bytes {40, 0} travel behind the block in some live frames. The expected texts show no
// 40, so they also prove that this trailer isn't listed as tuning data.
ByteArray request(CommandKind commandKind, std::uint8_t direction) {
    return BuildRequestFrame(commandKind, direction, tunedImage(), {40, 0});
}

// The radio's reply to a request.
ByteArray replyTo(const ByteArray& frame) {
    VirtualRadio radio;
    radio.loadImage(tunedImage());
    // Takes the first event without a check, so the frame must be one that the radio answers with
    // an event.
    return radio.receive(frame).front().reply;
}

}  // namespace

class TestFrameText : public QObject {
    Q_OBJECT
  private slots:
    void describesTraffic_data();
    void describesTraffic();
    void hexOfTheBytes();
    void theRadioPrintsTheSameWords();
};

void TestFrameText::describesTraffic_data() {
    QTest::addColumn<ByteArray>("bytes");
    QTest::addColumn<bool>("fromRadio");
    QTest::addColumn<int>("languageId");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("verdict");
    const int ok = int(ChecksumVerdict::Valid);
    const int none = int(ChecksumVerdict::NotAFrame);
    const ByteArray read = request(kind::WholeImage, kFromRadio);
    const ByteArray write = request(kind::WholeImage, kToRadio);
    const ByteArray ggl = request(kind::TuneGGL, kToRadio);
    QTest::newRow("read") << read << false << 0 << "read" << ok;
    QTest::newRow("read, Chinese") << read << false << 1 << QString::fromUtf8("读取") << ok;
    QTest::newRow("write") << write << false << 0 << "write: 198 bytes" << ok;
    QTest::newRow("write, Chinese")
        << write << false << 1 << QString::fromUtf8("写入: 198 字节") << ok;
    QTest::newRow("live words") << ggl << false << 0
                                << "TuneGGL point 3: 2400 2401 2402 2403 2404 2405 2406" << ok;
    QTest::newRow("live words, Chinese")
        << ggl << false << 1
        << QString::fromUtf8("TuneGGL 频点 3: 2400 2401 2402 2403 2404 2405 2406") << ok;
    QTest::newRow("live bytes")
        << request(kind::TuneST, kToRadio) << false << 0
        << "TuneST point 5: 100 101 102 103 104 105 106 107 108 109 110 111 112 113 0 0 0" << ok;
    QTest::newRow("calibration rows") << request(kind::TuneSF, kToRadio) << false << 0
                                      << "TuneSF selector 1: tx 2048 rx 2050 offset 300" << ok;
    QTest::newRow("calibrate") << request(kind::CalibrateCPU, kToRadio) << false << 0 << "calibrate"
                               << ok;
    QTest::newRow("reply to read")
        << replyTo(read) << true << 0 << "reply to read: 198 bytes" << ok;
    QTest::newRow("reply to write, Chinese")
        << replyTo(write) << true << 1 << QString::fromUtf8("写入的应答") << ok;
    // Losing the last byte removes the end marker as well as one byte of length. The text must
    // still name the command and give both counts, while the verdict is that this is no frame at
    // all.
    ByteArray shortReply = replyTo(read);
    shortReply.pop_back();
    QTest::newRow("short reply") << shortReply << true << 0
                                 << "reply to read: 197 bytes (198 expected)" << none;
    // Byte 4 is the high half of the checksum. Flipping one bit there leaves command and length
    // intact, so the words stay the same and only the verdict changes.
    ByteArray badSum = replyTo(request(kind::CalibrateCPU, kToRadio));
    badSum[4] ^= 0x01;
    QTest::newRow("bad checksum") << badSum << true << 0 << "reply to calibrate"
                                  << int(ChecksumVerdict::Invalid);
    ByteArray garbage = replyTo(read);
    garbage.front() = 0x67;
    QTest::newRow("garbage") << garbage << true << 0 << "not a frame (starts 0x67)" << none;
    QTest::newRow("garbage, Chinese")
        << garbage << true << 1 << QString::fromUtf8("不是帧（首字节 0x67）") << none;
    // The markers are right, so this counts as a frame with an invalid checksum: its words 6821
    // 5500 0000 0000 1000 add up to 0xCD21, not 0xFFFF.
    QTest::newRow("unknown command")
        << testbytes::fromHex("68 21 55 00 00 00 00 00 10") << true << 0 << "unknown command 0x55"
        << int(ChecksumVerdict::Invalid);
    // The start byte is correct here; the length alone rules the frame out.
    QTest::newRow("a lone start byte")
        << ByteArray{0x68} << true << 0 << "not a frame (starts 0x68)" << none;
}

void TestFrameText::describesTraffic() {
    QFETCH(ByteArray, bytes);
    QFETCH(bool, fromRadio);
    QFETCH(int, languageId);
    QFETCH(QString, text);
    QFETCH(int, verdict);
    QCOMPARE(q(DescribeTraffic(bytes, fromRadio, static_cast<std::uint8_t>(languageId))), text);
    QCOMPARE(int(CheckFrame(bytes)), verdict);
}

void TestFrameText::hexOfTheBytes() {
    QCOMPARE(q(HexBytes(request(kind::WholeImage, kFromRadio))),
             QString("68 21 02 00 85 DE 00 00 10"));
    QCOMPARE(q(HexBytes({})), QString());
    QCOMPARE(q(HexByte(0x0A)), QString("0x0A"));
}

void TestFrameText::theRadioPrintsTheSameWords() {
    // Every request the tool sends: the radio's line starts with the tool's words.
    for (const FrameLayout& layout : AllFrameLayouts()) {
        // A new radio for each layout keeps one request from influencing the answer to the next.
        const ByteArray frame = BuildFrame(layout, tunedImage(), {40, 0});
        VirtualRadio radio;
        const auto events = radio.receive(frame);
        QCOMPARE(events.size(), std::size_t{1});
        const std::string words = DescribeRequest(layout, frame);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // "starts with" test; whatever the radio adds after the checksum note is left open.
        QVERIFY2(events.front().description.rfind(words + ", checksum ok", 0) == 0,
                 events.front().description.c_str());
    }
}

QTEST_APPLESS_MAIN(TestFrameText)
#include "test_frame_text.moc"
