/*
 * Checks a byte-elimination coder in both directions: the exact bytes it writes, and that decoding
 * gives the input back. The coder works in passes, each taking one byte value E out of the data
 * and putting a header and control bytes in front of the remaining literals; a last byte holds the
 * number of passes. Encode and decode both rewrite the buffer they are given, so the tests copy it
 * first and compare afterwards. Random input comes from generators with fixed seeds, so a failing
 * round can be repeated.
 */
#include <QtTest>

#include <random>
#include <set>

#include "storage/eliminator.h"
#include "support/bytes.h"

using namespace corvane;
using testbytes::fromHex;
using testbytes::hex;

// Qt Test runs the private slots as test functions and pairs each one with the slot of the same
// name plus _data, which supplies its rows. Renaming one of a pair without the other breaks that
// link.
class TestEliminator : public QObject {
    Q_OBJECT
private slots:
    void writtenExamples_data();
    void writtenExamples();
    void runsAndLongRuns_data();
    void runsAndLongRuns();
    void aFrequentByteIsAlwaysEliminated();
    void roundTrip_data();
    void roundTrip();
    void malformedStreams_data();
    void malformedStreams();
    void zeroPassesDropsTheCountByte();
    void zeroFlagByteMeansSevenLiterals();
    void appendByteGrowsBy500();
};

void TestEliminator::writtenExamples_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("one byte: the pass does not pay off") << "41" << "41 00";
    QTest::newRow("abc: ties go to the highest value, pass discarded") << "61 62 63" << "61 62 63 00";
    // The code length 5 counts E (61), three count bytes and one control byte. Control byte 7F has
    // its seven low bits set, so seven E come out; the literal 62 follows, and 01 is the number of
    // passes.
    QTest::newRow("seven a and one b: one pass kept")
        << "61 61 61 61 61 61 61 62" << "00 00 05 61 00 00 07 7F 62 01";
}

void TestEliminator::writtenExamples() {
    QFETCH(QString, input);
    QFETCH(QString, encoded);
    auto data = fromHex(input.toLatin1().constData());
    const auto original = data;
    QVERIFY(EliminatorEncode(data));
    QCOMPARE(hex(data), encoded);
    QVERIFY(EliminatorDecode(data));
    QCOMPARE(hex(data), hex(original));
}

void TestEliminator::runsAndLongRuns_data() {
    QTest::addColumn<int>("literalsBefore");  // literals before two E in a row
    QTest::addColumn<QString>("control");     // control bytes of the pass
    // In a flag byte the top bit is 0 and bits 6 to 0 stand for seven positions, 1 for E and 0 for
    // a literal. E at positions 0 and 1 sets bits 6 and 5, which gives 60.
    QTest::newRow("E at positions 0 and 1: one flag byte") << 0 << "60";
    QTest::newRow("E at position 6 ends the group") << 6 << "01 40";
    QTest::newRow("7 literals then E: run code 0x80") << 7 << "80 40";
    // A run code is 0x80 plus the number of literals beyond 7, and it includes the E that ends the
    // run: 133 - 7 = 126, so 0xFE.
    QTest::newRow("133 literals then E: run code 0xFE") << 133 << "FE 40";
    QTest::newRow("134 literals: a long run, E in the next group") << 134 << "FF 60";
    // FF stands for 134 literals with no E after them. 300 - 2 * 134 leaves 32 literals, and 0x80
    // + 25 = 0x99 covers them with the first E; 40 is the second E.
    QTest::newRow("300 literals: two long runs and a run code") << 300 << "FF FF 99 40";
}

void TestEliminator::runsAndLongRuns() {
    QFETCH(int, literalsBefore);
    QFETCH(QString, control);
    // Literals take the values 0..199, each at most twice, so E (0xF0, twice)
    // wins every tie as the highest value.
    ByteArray data;
    for (int i = 0; i < literalsBefore; ++i) data.push_back(static_cast<std::uint8_t>(i % 200));
    data.push_back(0xF0);
    data.push_back(0xF0);
    data.push_back(0xE0);  // a literal after the last E
    const auto original = data;
    QVERIFY(EliminatorEncodePass(data, false));
    const std::size_t a = (data[0] << 16) | (data[1] << 8) | data[2];
    QCOMPARE(int(data[3]), 0xF0);
    QCOMPARE((data[4] << 16) | (data[5] << 8) | data[6], 2);
    // The length a starts counting after its own three bytes, so the control bytes run from index
    // 7, behind E and its count, up to 3 + a.
    const ByteArray ctrl(data.begin() + 7, data.begin() + 3 + static_cast<std::ptrdiff_t>(a));
    QCOMPARE(hex(ctrl), control);
    QCOMPARE(data.size(), 3 + a + literalsBefore + 1);
    QVERIFY(EliminatorDecodePass(data));
    QCOMPARE(hex(data), hex(original));
}

void TestEliminator::aFrequentByteIsAlwaysEliminated() {
    // 1100 or more occurrences keep the pass even when it does not pay off.
    std::mt19937 rng(7);
    ByteArray data;
    for (int i = 0; i < 1100; ++i) {
        data.push_back(0x00);
        // These draws lie in 1..255, so 0x00 occurs exactly 1100 times. Eight literals and an E
        // fit run code 0x81, so a removed zero costs about one control byte and the pass saves
        // nothing.
        for (int k = 0; k < 8; ++k) data.push_back(static_cast<std::uint8_t>(1 + rng() % 255));
    }
    const auto original = data;
    QVERIFY(EliminatorEncode(data));
    QVERIFY(data.back() >= 1);
    QVERIFY(EliminatorDecode(data));
    QVERIFY(data == original);
}

void TestEliminator::roundTrip_data() {
    QTest::addColumn<int>("seed");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("alphabet");  // number of distinct values drawn from
    QTest::newRow("record-sized, few values") << 1 << 225 << 3;
    QTest::newRow("record-sized, all values") << 2 << 225 << 256;
    QTest::newRow("mostly one value") << 3 << 225 << 1;
    QTest::newRow("long, two values") << 4 << 5000 << 2;
    QTest::newRow("single byte") << 5 << 1 << 256;
    QTest::newRow("two bytes") << 6 << 2 << 2;
    QTest::newRow("zero runs over 134") << 7 << 900 << 1;
}

void TestEliminator::roundTrip() {
    QFETCH(int, seed);
    QFETCH(int, length);
    QFETCH(int, alphabet);
    std::mt19937 rng(static_cast<unsigned>(seed));
    std::set<int> passCounts;
    for (int round = 0; round < 200; ++round) {
        ByteArray data(static_cast<std::size_t>(length));
        for (auto& b : data) {
            // Skewed draws: value 0 more often, so several passes pay off.
            const unsigned r = rng() % 4;
            // With an alphabet of 1 the remainder is 0 as well, so the whole buffer is zeros.
            b = r == 0 ? 0 : static_cast<std::uint8_t>(rng() % static_cast<unsigned>(alphabet));
        }
        const auto original = data;
        QVERIFY(EliminatorEncode(data));
        passCounts.insert(data.back());
        QVERIFY(EliminatorDecode(data));
        QVERIFY2(data == original, qPrintable(QString("seed %1 round %2").arg(seed).arg(round)));
    }
    QVERIFY(!passCounts.empty());
}

void TestEliminator::malformedStreams_data() {
    QTest::addColumn<QString>("stream");
    QTest::newRow("empty") << "";
    QTest::newRow("one pass, header cut short") << "00 00 05 01";
    QTest::newRow("code length past the end") << "00 00 FF 61 00 00 07 7F 01";
    QTest::newRow("code length below the header") << "00 00 02 61 00 00 07 7F 01";
    QTest::newRow("more E than control bytes give") << "00 00 05 61 00 00 09 7F 62 01";
    QTest::newRow("run code without its literals") << "00 00 05 61 00 00 01 85 62 01";
    QTest::newRow("flag byte without its literal") << "00 00 05 61 00 00 02 50 01";
    // The first pass is valid and yields the single byte 61. The second then finds no complete
    // header, so the decoder must still restore the original after a pass has succeeded.
    QTest::newRow("255 passes of nothing") << "00 00 05 61 00 00 01 40 FF";
    QTest::newRow("huge count") << "00 00 05 61 FF FF FF 7F 01";
}

void TestEliminator::malformedStreams() {
    QFETCH(QString, stream);
    auto data = fromHex(stream.toLatin1().constData());
    const auto original = data;
    QVERIFY(!EliminatorDecode(data));
    QVERIFY(data == original);  // a failed decode leaves the input as it was
}

void TestEliminator::zeroPassesDropsTheCountByte() {
    auto data = fromHex("12 34 00");
    QVERIFY(EliminatorDecode(data));
    QCOMPARE(hex(data), QString("12 34"));
}

void TestEliminator::zeroFlagByteMeansSevenLiterals() {
    // A flag byte 0x00 (never written by the encoder) reads as seven literals.
    auto data = fromHex("00 00 06 61 00 00 01 00 40 31 32 33 34 35 36 37 38 01");
    QVERIFY(EliminatorDecode(data));
    // 00 takes the literals 31 to 37, 40 puts in the one E (61), and 38 is copied as the rest once
    // the count of E is used up.
    QCOMPARE(hex(data), QString("31 32 33 34 35 36 37 61 38"));
}

void TestEliminator::appendByteGrowsBy500() {
    ByteArray buffer(501);
    std::size_t pos = 501;
    AppendByte(buffer, pos, 0xAB);
    QCOMPARE(pos, std::size_t{502});
    // Index 501 is one past the end, so the buffer has to grow before the write: 501 + 500 + 1 =
    // 1002 bytes. The spare bytes lie behind pos, which marks the end of the real data.
    QCOMPARE(buffer.size(), std::size_t{1002});  // last index = position + 500
    QCOMPARE(buffer[501], std::uint8_t{0xAB});
}

// The Q_OBJECT class is declared in a .cpp file, so its moc output has to be included below it for
// the meta-object code to be built.
QTEST_APPLESS_MAIN(TestEliminator)
#include "test_eliminator.moc"
