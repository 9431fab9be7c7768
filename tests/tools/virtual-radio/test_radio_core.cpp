// The virtual radio in-process: frame parsing over arbitrary chunks, what each
// frame changes in the block, the replies, refusals and fault modes.

#include <QTemporaryDir>
#include <QtTest>
#include <random>

#include "model/catalogue.h"
#include "storage/data_file.h"
#include "virtual-radio/radio_core.h"

using namespace corvane;

namespace {

constexpr BandLowCopy kBand{0x12, 0x34};

// Every byte differs from its neighbours and from the radio's start block.
TuningImage patternImage() {
    TuningImage image;
    for (std::size_t i = 0; i < TuningImage::kSize; ++i) {
        image.setByte(i, static_cast<std::uint8_t>(i * 37 + 11));
    }
    return image;
}

VirtualRadio::Block startBlock() {
    VirtualRadio::Block block;
    const auto source = patternImage().block();
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(~source[i]);
    return block;
}

QByteArray toQ(const ByteArray& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

std::span<const std::uint8_t> bytesOf(const QByteArray& q) {
    return {reinterpret_cast<const std::uint8_t*>(q.constData()),
            static_cast<std::size_t>(q.size())};
}

QByteArray frameOf(CommandKind kind, std::uint8_t direction, const TuningImage& image = {}) {
    return toQ(BuildRequestFrame(kind, direction, image, kBand));
}

// Changes header bytes and puts a correct checksum back, so only they are wrong.
QByteArray withHeader(QByteArray frame, int offset, std::uint8_t value) {
    frame[offset] = static_cast<char>(value);
    frame[4] = 0;
    frame[5] = 0;
    const std::uint16_t c = ComputeFrameChecksum(bytesOf(frame));
    frame[4] = static_cast<char>(c >> 8);
    frame[5] = static_cast<char>(c & 0xFF);
    return frame;
}

QByteArray flipped(QByteArray frame, qsizetype offset) {
    frame[offset] = static_cast<char>(frame[offset] ^ 0x01);
    return frame;
}

QByteArray blockBytes(const VirtualRadio::Block& block) {
    return QByteArray(reinterpret_cast<const char*>(block.data()),
                      static_cast<qsizetype>(block.size()));
}

}  // namespace

class TestRadioCore : public QObject {
    Q_OBJECT

  private slots:
    void appliesExactlyItsGroup_data();
    void appliesExactlyItsGroup();
    void describesFrame_data();
    void describesFrame();
    void parsesAcrossChunks_data();
    void parsesAcrossChunks();
    void skipsJunkBeforeFrame_data();
    void skipsJunkBeforeFrame();
    void staysBoundedUnderFlood_data();
    void staysBoundedUnderFlood();
    void lineClosedDropsUnfinishedFrame();
    void refusesBadFrame_data();
    void refusesBadFrame();
    void faultModes_data();
    void faultModes();
    void parsesFaultMode_data();
    void parsesFaultMode();
    void loadsFile_data();
    void loadsFile();
};

void TestRadioCore::appliesExactlyItsGroup_data() {
    QTest::addColumn<int>("commandKind");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("first");  // image bytes the frame carries; -1: none
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("replyLength");
    QTest::newRow("TuneSF") << int(kind::TuneSF) << int(kToRadio) << 69 << 75 << 0;
    QTest::newRow("TuneGGL") << int(kind::TuneGGL) << int(kToRadio) << 76 << 90 << 0;
    QTest::newRow("TuneDGL") << int(kind::TuneDGL) << int(kToRadio) << 91 << 105 << 0;
    QTest::newRow("TuneST") << int(kind::TuneST) << int(kToRadio) << 106 << 123 << 0;
    QTest::newRow("TuneSQ0K") << int(kind::TuneSQ0K) << int(kToRadio) << 141 << 148 << 0;
    QTest::newRow("TuneSQ9K") << int(kind::TuneSQ9K) << int(kToRadio) << 157 << 164 << 0;
    QTest::newRow("TuneSQ9G") << int(kind::TuneSQ9G) << int(kToRadio) << 165 << 172 << 0;
    QTest::newRow("calibrate") << int(kind::CalibrateCPU) << int(kToRadio) << -1 << -1 << 9;
    QTest::newRow("write") << int(kind::WholeImage) << int(kToRadio) << 9 << 206 << 9;
    QTest::newRow("read") << int(kind::WholeImage) << int(kFromRadio) << -1 << -1 << 207;
}

void TestRadioCore::appliesExactlyItsGroup() {
    QFETCH(int, commandKind);
    QFETCH(int, direction);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, replyLength);

    const TuningImage source = patternImage();
    VirtualRadio radio;
    radio.setBlock(startBlock());
    const auto events = radio.receive(bytesOf(frameOf(
        static_cast<CommandKind>(commandKind), static_cast<std::uint8_t>(direction), source)));

    QCOMPARE(events.size(), std::size_t{1});
    const FrameEvent& event = events.front();
    QVERIFY2(!event.refused, event.description.c_str());
    QCOMPARE(int(event.commandKind), commandKind);

    VirtualRadio::Block expected = startBlock();
    for (int off = first; first >= 0 && off <= last; ++off) {
        expected[static_cast<std::size_t>(off) - TuningImage::kBlockFirst] =
            source.byte(static_cast<std::size_t>(off));
    }
    QCOMPARE(blockBytes(radio.block()).toHex(' '), blockBytes(expected).toHex(' '));

    QCOMPARE(event.reply.size(), std::size_t(replyLength));
    QCOMPARE(event.replyDelay.count(), 0);
    if (replyLength > 0) {
        QCOMPARE(event.reply.front(), kFrameStart);
        QCOMPARE(event.reply.back(), kFrameEnd);
        QVERIFY(FrameChecksumValid(event.reply));
    }
    if (replyLength == 207) {
        const QByteArray carried = toQ(event.reply).mid(8, 198);
        QCOMPARE(carried.toHex(' '), blockBytes(radio.block()).toHex(' '));
    }
    QCOMPARE(radio.frameCount(), std::uint64_t{1});
    QCOMPARE(radio.refusedCount(), std::uint64_t{0});
}

void TestRadioCore::describesFrame_data() {
    QTest::addColumn<int>("commandKind");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QList<int>>("patch");  // image offset, value, offset, value ...
    QTest::addColumn<QString>("expected");
    QTest::newRow("GGL point 3 at 1000")
        << int(kind::TuneGGL) << int(kToRadio) << QList<int>{76, 3, 81, 0xE8, 82, 0x03}
        << "TuneGGL point 3: 0 0 1000 0 0 0 0, checksum ok, no reply";
    QTest::newRow("DGL point 7 at 4095")
        << int(kind::TuneDGL) << int(kToRadio) << QList<int>{91, 7, 104, 0xFF, 105, 0x0F}
        << "TuneDGL point 7: 0 0 0 0 0 0 4095, checksum ok, no reply";
    // Transmit and receive little-endian, the offset big-endian.
    QTest::newRow("SF words")
        << int(kind::TuneSF) << int(kToRadio)
        << QList<int>{69, 2, 70, 0x00, 71, 0x08, 72, 0x02, 73, 0x08, 74, 0x01, 75, 0x2C}
        << "TuneSF selector 2: tx 2048 rx 2050 offset 300, checksum ok, no reply";
    QTest::newRow("ST point 2")
        << int(kind::TuneST) << int(kToRadio) << QList<int>{106, 2, 107, 9, 123, 4}
        << "TuneST point 2: 9 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 4, checksum ok, no reply";
    QTest::newRow("SQ0K point 1") << int(kind::TuneSQ0K) << int(kToRadio)
                                  << QList<int>{141, 1, 142, 127}
                                  << "TuneSQ0K point 1: 127 0 0 0 0 0 0, checksum ok, no reply";
    QTest::newRow("SQ9K carried byte")
        << int(kind::TuneSQ9K) << int(kToRadio) << QList<int>{157, 200, 164, 9}
        << "TuneSQ9K: 200 0 0 0 0 0 0 9, checksum ok, no reply";
    QTest::newRow("read") << int(kind::WholeImage) << int(kFromRadio) << QList<int>{}
                          << "read, checksum ok, reply 207 bytes";
    QTest::newRow("write") << int(kind::WholeImage) << int(kToRadio) << QList<int>{}
                           << "write: 198 bytes, checksum ok, reply 9 bytes";
    QTest::newRow("calibrate") << int(kind::CalibrateCPU) << int(kToRadio) << QList<int>{}
                               << "calibrate, checksum ok, reply 9 bytes";
}

void TestRadioCore::describesFrame() {
    QFETCH(int, commandKind);
    QFETCH(int, direction);
    QFETCH(QList<int>, patch);
    QFETCH(QString, expected);
    TuningImage image;
    for (qsizetype i = 0; i + 1 < patch.size(); i += 2) {
        image.setByte(static_cast<std::size_t>(patch[i]), static_cast<std::uint8_t>(patch[i + 1]));
    }
    VirtualRadio radio;
    const auto events = radio.receive(bytesOf(frameOf(
        static_cast<CommandKind>(commandKind), static_cast<std::uint8_t>(direction), image)));
    QCOMPARE(events.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(events.front().description), expected);
    QCOMPARE(QString::fromStdString(radio.lastFrame()), expected);
}

void TestRadioCore::parsesAcrossChunks_data() {
    QTest::addColumn<int>("chunk");
    QTest::newRow("byte by byte") << 1;
    QTest::newRow("2 bytes") << 2;
    QTest::newRow("7 bytes") << 7;
    QTest::newRow("26 bytes") << 26;
    QTest::newRow("208 bytes") << 208;
    QTest::newRow("all at once") << 100000;
}

// A write, a live-tuning frame, a read and a calibration back to back, cut
// into chunks that split frames anywhere and hold several at once.
void TestRadioCore::parsesAcrossChunks() {
    QFETCH(int, chunk);
    const TuningImage written = patternImage();
    TuningImage tuned = written;
    tuned.setByte(76, 5);
    tuned.setWordLE(85, 1234);
    const QByteArray stream =
        frameOf(kind::WholeImage, kToRadio, written) + frameOf(kind::TuneGGL, kToRadio, tuned) +
        frameOf(kind::WholeImage, kFromRadio) + frameOf(kind::CalibrateCPU, kToRadio);

    VirtualRadio radio;
    std::vector<FrameEvent> events;
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        const auto got = radio.receive(bytesOf(stream.mid(at, chunk)));
        events.insert(events.end(), got.begin(), got.end());
        QVERIFY(radio.pendingBytes() < FrameParser::kLongestFrame);
    }

    QCOMPARE(events.size(), std::size_t{4});
    const std::vector<CommandKind> kinds{kind::WholeImage, kind::TuneGGL, kind::WholeImage,
                                          kind::CalibrateCPU};
    for (std::size_t i = 0; i < events.size(); ++i) {
        QVERIFY2(!events[i].refused, events[i].description.c_str());
        QCOMPARE(events[i].commandKind, kinds[i]);
        QCOMPARE(events[i].number, std::uint64_t(i + 1));
    }
    QCOMPARE(events[0].reply.size(), std::size_t{9});
    QCOMPARE(events[1].reply.size(), std::size_t{0});
    // The read reply carries the written block with the tuned group in it.
    QCOMPARE(toQ(events[2].reply).mid(8, 198).toHex(' '), blockBytes(tuned.block()).toHex(' '));
    QCOMPARE(events[3].reply.size(), std::size_t{9});
    QCOMPARE(radio.pendingBytes(), std::size_t{0});
}

void TestRadioCore::skipsJunkBeforeFrame_data() {
    QTest::addColumn<QByteArray>("junk");
    QTest::addColumn<int>("refusedBefore");  // refused events the junk itself gives
    QTest::newRow("plain bytes") << QByteArray::fromHex("00ff1021a5") << 0;
    QTest::newRow("start bytes only") << QByteArray::fromHex("686868") << 0;
    QTest::newRow("start then wrong second") << QByteArray::fromHex("6822681068") << 0;
    QTest::newRow("end markers") << QByteArray::fromHex("10101010") << 0;
    // A torn header right before a whole frame: refused, then the frame is found.
    QTest::newRow("torn read header") << QByteArray::fromHex("682102") << 1;
    QTest::newRow("torn GGL frame") << frameOf(kind::TuneGGL, kToRadio).left(20) << 1;
}

void TestRadioCore::skipsJunkBeforeFrame() {
    QFETCH(QByteArray, junk);
    QFETCH(int, refusedBefore);
    TuningImage image;
    image.setByte(76, 2);
    image.setWordLE(79, 777);
    const QByteArray good = frameOf(kind::TuneGGL, kToRadio, image);

    VirtualRadio radio;
    const auto events = radio.receive(bytesOf(junk + good));
    QVERIFY(!events.empty());
    const FrameEvent& last = events.back();
    QVERIFY2(!last.refused, last.description.c_str());
    QCOMPARE(last.commandKind, kind::TuneGGL);
    QCOMPARE(radio.block()[79 - 9], 777 & 0xFF);
    QCOMPARE(radio.block()[80 - 9], 777 >> 8);
    QCOMPARE(radio.refusedCount(), std::uint64_t(refusedBefore));
    QCOMPARE(events.size(), std::size_t(refusedBefore + 1));
    QVERIFY(QString::fromStdString(last.description).contains("stray bytes"));
    QCOMPARE(radio.pendingBytes(), std::size_t{0});
}

void TestRadioCore::staysBoundedUnderFlood_data() {
    QTest::addColumn<QByteArray>("flood");
    std::mt19937 gen(20240917);
    QByteArray random(1 << 20, '\0');
    for (auto& c : random) c = static_cast<char>(gen() & 0xFF);
    QTest::newRow("random bytes") << random;
    QTest::newRow("start bytes") << QByteArray(1 << 20, '\x68');
    QTest::newRow("headers that never fit") << QByteArray::fromHex("68210100").repeated(1 << 18);
    // The head of a write frame and then no end for a long while.
    QTest::newRow("endless write")
        << frameOf(kind::WholeImage, kToRadio).left(8) + QByteArray(1 << 20, '\x00');
}

// Nothing the other side sends grows the parser's memory or stops it from
// taking the next good frame.
void TestRadioCore::staysBoundedUnderFlood() {
    QFETCH(QByteArray, flood);
    VirtualRadio radio;
    std::uint64_t events = 0;
    for (qsizetype at = 0; at < flood.size(); at += 65536) {
        radio.receive(bytesOf(flood.mid(at, 65536)), [&](const FrameEvent&) { ++events; });
        QVERIFY(radio.pendingBytes() < FrameParser::kLongestFrame);
    }
    // One call with the whole flood holds no more than a slice at any moment.
    std::size_t held = 0;
    radio.receive(bytesOf(flood), [&](const FrameEvent&) {
        ++events;
        held = std::max(held, radio.pendingBytes());
    });
    QVERIFY2(held < FrameParser::kSlice + FrameParser::kLongestFrame,
             qPrintable(QString::number(held)));
    QVERIFY(radio.pendingBytes() < FrameParser::kLongestFrame);
    QCOMPARE(radio.frameCount(), events);

    radio.lineClosed();
    const auto after = radio.receive(bytesOf(frameOf(kind::WholeImage, kFromRadio)));
    QCOMPARE(after.size(), std::size_t{1});
    QCOMPARE(after.front().reply.size(), std::size_t{207});
}

void TestRadioCore::lineClosedDropsUnfinishedFrame() {
    VirtualRadio radio;
    const QByteArray torn = frameOf(kind::TuneGGL, kToRadio).left(10);
    QVERIFY(radio.receive(bytesOf(torn)).empty());
    QCOMPARE(radio.pendingBytes(), std::size_t(torn.size()));

    QCOMPARE(radio.lineClosed(), std::size_t(torn.size()));
    QCOMPARE(radio.pendingBytes(), std::size_t{0});
    // The next run's read is answered at once instead of completing the torn frame.
    const auto events = radio.receive(bytesOf(frameOf(kind::WholeImage, kFromRadio)));
    QCOMPARE(events.size(), std::size_t{1});
    QVERIFY(!events.front().refused);
    QCOMPARE(events.front().reply.size(), std::size_t{207});
}

void TestRadioCore::refusesBadFrame_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("reason");
    const TuningImage image = patternImage();
    const QByteArray ggl = frameOf(kind::TuneGGL, kToRadio, image);
    const QByteArray write = frameOf(kind::WholeImage, kToRadio, image);
    const QByteArray read = frameOf(kind::WholeImage, kFromRadio);
    const QByteArray sf = frameOf(kind::TuneSF, kToRadio, image);
    const QByteArray calibrate = frameOf(kind::CalibrateCPU, kToRadio);

    QTest::newRow("GGL body byte") << flipped(ggl, 12) << "REFUSED: bad checksum";
    QTest::newRow("GGL trailer byte") << flipped(ggl, 24) << "REFUSED: bad checksum";
    QTest::newRow("write body byte") << flipped(write, 100) << "REFUSED: bad checksum";
    QTest::newRow("read checksum byte") << flipped(read, 5) << "REFUSED: bad checksum";
    QTest::newRow("SF end marker")
        << flipped(sf, sf.size() - 1) << "REFUSED: 0x11 where the end marker 0x10 belongs";
    QTest::newRow("GGL length byte")
        << withHeader(ggl, 6, 0x15) << "REFUSED: length byte 0x15, expected 0x12";
    QTest::newRow("calibrate with length 1")
        << withHeader(calibrate, 6, 0x01) << "REFUSED: length byte 0x01, expected 0x03";
    // The radio's own read reply, as an echo on the line would bring it back.
    QTest::newRow("echoed read reply") << toQ(VirtualRadio().receive(bytesOf(read)).front().reply)
                                       << "REFUSED: length byte 0xC6, expected 0x00";
    QTest::newRow("unknown command")
        << withHeader(read, 2, 0x55) << "command 0x55 REFUSED: unknown command";
}

void TestRadioCore::refusesBadFrame() {
    QFETCH(QByteArray, frame);
    QFETCH(QString, reason);
    VirtualRadio radio;
    radio.setBlock(startBlock());

    const auto events = radio.receive(bytesOf(frame));
    QCOMPARE(events.size(), std::size_t{1});
    const FrameEvent& event = events.front();
    QVERIFY(event.refused);
    QVERIFY2(QString::fromStdString(event.description).contains(reason), event.description.c_str());
    QVERIFY(event.reply.empty());
    QCOMPARE(blockBytes(radio.block()).toHex(' '), blockBytes(startBlock()).toHex(' '));
    QCOMPARE(radio.frameCount(), std::uint64_t{1});
    QCOMPARE(radio.refusedCount(), std::uint64_t{1});
    QCOMPARE(radio.lastFrame(), event.description);

    // The parser is not stuck on it: the next good frame is answered.
    const auto next = radio.receive(bytesOf(frameOf(kind::WholeImage, kFromRadio)));
    QVERIFY(!next.empty());
    QVERIFY2(!next.back().refused, next.back().description.c_str());
    QCOMPARE(next.back().reply.size(), std::size_t{207});
}

void TestRadioCore::faultModes_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("commandKind");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("replyLength");
    QTest::addColumn<int>("firstByte");  // -1: no reply
    QTest::addColumn<bool>("endsWithMarker");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("changesBlock");
    const int r = kFromRadio;
    const int t = kToRadio;
    const int wi = int(kind::WholeImage);
    QTest::newRow("none write") << "none" << wi << t << 9 << 0x68 << true << 0 << true;
    QTest::newRow("silent read") << "silent" << wi << r << 0 << -1 << false << 0 << false;
    QTest::newRow("silent write still applies")
        << "silent" << wi << t << 0 << -1 << false << 0 << true;
    QTest::newRow("silent GGL still applies")
        << "silent" << int(kind::TuneGGL) << t << 0 << -1 << false << 0 << true;
    QTest::newRow("silent calibrate")
        << "silent" << int(kind::CalibrateCPU) << t << 0 << -1 << false << 0 << false;
    QTest::newRow("garbage read") << "garbage" << wi << r << 207 << 0x67 << true << 0 << false;
    QTest::newRow("garbage write") << "garbage" << wi << t << 9 << 0x67 << true << 0 << true;
    QTest::newRow("garbage GGL no reply")
        << "garbage" << int(kind::TuneGGL) << t << 0 << -1 << false << 0 << true;
    QTest::newRow("short read") << "short" << wi << r << 206 << 0x68 << false << 0 << false;
    QTest::newRow("short calibrate")
        << "short" << int(kind::CalibrateCPU) << t << 8 << 0x68 << false << 0 << false;
    QTest::newRow("late read") << "late:250" << wi << r << 207 << 0x68 << true << 250 << false;
    QTest::newRow("late write") << "late:1000" << wi << t << 9 << 0x68 << true << 1000 << true;
    QTest::newRow("drop-write: answered, not kept")
        << "drop-write" << wi << t << 9 << 0x68 << true << 0 << false;
    QTest::newRow("drop-write: GGL still applies")
        << "drop-write" << int(kind::TuneGGL) << t << 0 << -1 << false << 0 << true;
    QTest::newRow("drop-write: read as usual")
        << "drop-write" << wi << r << 207 << 0x68 << true << 0 << false;
    QTest::newRow("flip: kept with a byte changed")
        << "flip:81" << wi << t << 9 << 0x68 << true << 0 << true;
}

void TestRadioCore::faultModes() {
    QFETCH(QString, fault);
    QFETCH(int, commandKind);
    QFETCH(int, direction);
    QFETCH(int, replyLength);
    QFETCH(int, firstByte);
    QFETCH(bool, endsWithMarker);
    QFETCH(int, delayMs);
    QFETCH(bool, changesBlock);

    const auto mode = ParseFaultMode(fault.toStdString());
    QVERIFY2(mode.ok(), mode.error().c_str());
    VirtualRadio radio(*mode);
    radio.setBlock(startBlock());
    const auto events =
        radio.receive(bytesOf(frameOf(static_cast<CommandKind>(commandKind),
                                      static_cast<std::uint8_t>(direction), patternImage())));

    QCOMPARE(events.size(), std::size_t{1});
    const FrameEvent& event = events.front();
    QVERIFY(!event.refused);
    QCOMPARE(event.reply.size(), std::size_t(replyLength));
    if (firstByte >= 0) QCOMPARE(int(event.reply.front()), firstByte);
    if (replyLength > 0) QCOMPARE(event.reply.back() == kFrameEnd, endsWithMarker);
    QCOMPARE(int(event.replyDelay.count()), delayMs);
    QCOMPARE(radio.block() != startBlock(), changesBlock);
    if (fault.startsWith("flip:")) {
        TuningImage written = patternImage();
        written.setByte(81, written.byte(81) ^ 0x5A);
        QVERIFY(radio.block() == written.block());
    }
    // Only a frame that has a reply says which fault changed it; the write
    // faults show only on a write.
    const bool writeFault = fault == "drop-write" || fault.startsWith("flip:");
    const bool mentionsFault = fault != "none" && commandKind != int(kind::TuneGGL) &&
                               (!writeFault || direction == kToRadio);
    QCOMPARE(QString::fromStdString(event.description).contains("(fault "), mentionsFault);
}

void TestRadioCore::parsesFaultMode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("faultKind");
    QTest::addColumn<int>("lateMs");
    QTest::newRow("none") << "none" << true << int(FaultKind::None) << 0;
    QTest::newRow("silent") << "silent" << true << int(FaultKind::Silent) << 0;
    QTest::newRow("garbage") << "garbage" << true << int(FaultKind::Garbage) << 0;
    QTest::newRow("short") << "short" << true << int(FaultKind::Short) << 0;
    QTest::newRow("late:1") << "late:1" << true << int(FaultKind::Late) << 1;
    QTest::newRow("late:60000") << "late:60000" << true << int(FaultKind::Late) << 60000;
    QTest::newRow("drop-write") << "drop-write" << true << int(FaultKind::DropWrite) << 0;
    QTest::newRow("flip:9") << "flip:9" << true << int(FaultKind::FlipByte) << 0;
    QTest::newRow("flip:206") << "flip:206" << true << int(FaultKind::FlipByte) << 0;
    for (const char* bad : {"", "loud", "Silent", "late", "late:", "late:abc", "late:-5", "late:+5",
                            "late:0", "late:60001", "late:5x", "late: 5", "late:99999999999",
                            "flip:", "flip:8", "flip:207", "flip:x81", "drop"}) {
        QTest::newRow(qPrintable(QString("bad '%1'").arg(bad))) << bad << false << 0 << 0;
    }
}

void TestRadioCore::parsesFaultMode() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, faultKind);
    QFETCH(int, lateMs);
    const auto mode = ParseFaultMode(text.toStdString());
    QCOMPARE(mode.ok(), valid);
    if (!valid) {
        const std::string error = mode.error();
        QVERIFY(!error.empty());
        QVERIFY2(QString::fromStdString(error).contains("'" + text + "'"), error.c_str());
        return;
    }
    QCOMPARE(int(mode->kind), faultKind);
    QCOMPARE(mode->lateMs, lateMs);
    QCOMPARE(QString::fromStdString(FaultModeName(*mode)), text);
}

void TestRadioCore::loadsFile_data() {
    QTest::addColumn<QString>("content");  // "image", "junk" or "none"
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QString>("reason");
    QTest::newRow("tuning data file") << "image" << true << "";
    QTest::newRow("not a tuning file") << "junk" << false << "not a tuning data file";
    QTest::newRow("missing") << "none" << false << "cannot read it";
}

void TestRadioCore::loadsFile() {
    QFETCH(QString, content);
    QFETCH(bool, loads);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = dir.filePath("radio.dat").toStdString();
    if (content == "image") {
        QVERIFY(SaveTuningFile(path, patternImage()).ok);
    } else if (content == "junk") {
        QFile f(QString::fromStdString(path));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(300, '\x68'));
    }

    VirtualRadio radio;
    radio.setBlock(startBlock());
    const PlainResult<void> loaded = radio.loadFile(path, LoadForm::Open);
    const std::string error = loaded.error();
    QCOMPARE(loaded.ok(), loads);
    if (loads) {
        QCOMPARE(blockBytes(radio.block()).toHex(' '),
                 blockBytes(patternImage().block()).toHex(' '));
        QCOMPARE(radio.image().block(), patternImage().block());
    } else {
        QVERIFY2(QString::fromStdString(error).contains(reason), error.c_str());
        QCOMPARE(radio.block(), startBlock());
    }
}

QTEST_APPLESS_MAIN(TestRadioCore)
#include "test_radio_core.moc"
