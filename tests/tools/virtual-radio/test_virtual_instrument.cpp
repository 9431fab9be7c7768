// The virtual instrument in-process: what it measures off the radio, and how
// it speaks SCPI, errors and faults included; and radios on one air, whose
// state files (in a real folder) tell the instrument which radio is in front.

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "link/frames.h"
#include "virtual-radio/radio_air.h"
#include "virtual-radio/virtual_instrument.h"

using namespace corvane;

namespace {

// A radio with the band 400..470 MHz, the serial `serial` and its values.
VirtualRadio makeRadio(const char* serial = "A1234") {
    // The image is built by hand at fixed byte offsets. Up to five characters of the serial go to
    // bytes 9 to 13, and the loop stops at the terminating zero, so a shorter serial leaves the
    // remaining bytes as a new image has them.
    TuningImage image;
    for (std::size_t i = 0; i < 5 && serial[i]; ++i) image.setByte(9 + i, static_cast<std::uint8_t>(serial[i]));
    image.setByte(149, 40);
    image.setByte(151, 47);
    // Two tables of little-endian words, at 77 and at 92, and a table of bytes at 157 get one
    // equal value per point. Point p of the first table sits at 77 + 2 * p, so its second point is
    // bytes 79 and 80. Radios made here differ only in their serial.
    for (int p = 0; p < kPoints; ++p) {
        image.setWordLE(static_cast<std::size_t>(77 + 2 * p), 2000);
        image.setWordLE(static_cast<std::size_t>(92 + 2 * p), 1000);
        image.setByte(static_cast<std::size_t>(157 + p), 128);
    }
    image.setWordLE(70, 2048);
    VirtualRadio radio;
    radio.loadImage(image);
    return radio;
}

// Live-tunes one value of `group` at `point`, as the tool's frame would.
void liveTune(VirtualRadio& radio, const char* group, int element, int value) {
    // The code must be one FindGroup knows, since its result is dereferenced at once. The image is
    // a copy, so the radio itself changes only when it receives the frame built below.
    const ParameterGroup& g = *FindGroup(group);
    TuningImage image = radio.image();
    // A negative offset marks a group without a point selector. For the others the selector has to
    // name the same element as the value offset below, because the radio learns from the frame
    // which point is being tuned.
    if (g.editor.selectorOffset >= 0) {
        image.setByte(static_cast<std::size_t>(g.editor.selectorOffset), EditorSelectorValue(g.editor, element));
    }
    const auto offset = static_cast<std::size_t>(EditorValueOffset(g.editor, element));
    // Word groups keep 16 bits of the value and the others only 8, so a byte group takes 0 to 255
    // here while a word group can take the 4000 used in the power test.
    if (g.editor.width == ValueWidth::WordLE) image.setWordLE(offset, static_cast<std::uint16_t>(value));
    else image.setByte(offset, static_cast<std::uint8_t>(value));
    // The frame kind comes from the group, and that is how the radio and its meter can tell which
    // quantity was tuned last.
    const ByteArray frame = BuildRequestFrame(g.live.kind, kToRadio, image, {image.byte(149), image.byte(150)});
    radio.receive(frame);
}

double number(VirtualInstrument& vi, const char* query) {
    const auto a = vi.handle(query);
    return a.line ? QString::fromStdString(*a.line).toDouble() : -1e9;
}

// The power an instrument of the radio's own reads, without noise, at 400.225 MHz.
double ownPower(const VirtualRadio& radio) {
    // A new instrument without an air reads the radio it was given, whatever has been published
    // elsewhere. With the noise off the result repeats exactly, so the air tests can compare
    // against it for equality.
    VirtualInstrument vi(radio);
    vi.setNoise(false);
    vi.handle("FREQ 400.225 MHZ");
    return number(vi, "MEAS:POW?");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    // WriteOnly empties a file that exists already, and the destructor closes the file on return,
    // so a reader called next finds the bytes on disk. A failed check here leaves only this
    // helper, not the test that called it.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray stateText(const AirState& state) {
    // The tests cut and edit the text as bytes, which QByteArray offers with left and replace.
    return QByteArray::fromStdString(FormatAirState(state));
}

}  // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first to fill the rows
// of the slot it is named after. The test object has no fields: each test builds its own radios,
// instruments and folders, so the order of the tests does not matter.
class TestVirtualInstrument : public QObject {
    Q_OBJECT
private slots:
    void powerRisesWithTheValueAtTheLastPoint();
    void frequencyErrorAndDeviationAreLinear();
    void eachRadioIsItsOwn();
    void aReadingFollowsTheGroupTunedLast_data();
    void aReadingFollowsTheGroupTunedLast();
    void scpiErrorsAreQueued();
    void faults_data();
    void faults();
    void driftGrowsWithEachRadio_data();
    void driftGrowsWithEachRadio();
    void faultNames_data();
    void faultNames();
    void airStateRoundTrip_data();
    void airStateRoundTrip();
    void airStateRefused_data();
    void airStateRefused();
    void airLatestPublicationWins();
    void airSkipsWhatIsNoState_data();
    void airSkipsWhatIsNoState();
    void airInstrumentMeasuresTheRadioInFront();
};

void TestVirtualInstrument::powerRisesWithTheValueAtTheLastPoint() {
    VirtualRadio radio = makeRadio();
    VirtualInstrument vi(radio);
    vi.setNoise(false);
    vi.handle("FREQ 420.225 MHZ");
    // Starting below zero lets a first reading of 0 W count as a rise, while the -1e9 of an
    // unanswered query still fails.
    double last = -1.0;
    for (int v = 0; v <= 4000; v += 250) {
        // Elements count from 0, so element 2 is point 3. Tuning again before each query keeps
        // that point and the GGL group the ones the meter reads.
        liveTune(radio, "GGL", 2, v);
        const double w = number(vi, "MEAS:POW?");
        QVERIFY2(w > last || (v == 0 && w == 0.0), qPrintable(QString("%1 at %2").arg(w).arg(v)));
        last = w;
    }
    // The highest value, 4000, has to land at a plausible power in watts, which a curve that
    // merely rises would not guarantee.
    QVERIFY(last > 4.5 && last < 6.0);
    // The point tuned last is read: point 3 holds 4000 now, point 1 2000.
    liveTune(radio, "GGL", 0, 2000);
    QVERIFY(number(vi, "MEAS:POW?") < last);
    // Low power after a DGL change, on its own curve.
    liveTune(radio, "DGL", 2, 1000);
    const double low = number(vi, "MEAS:POW?");
    QVERIFY2(low > 0.5 && low < 1.5, qPrintable(QString::number(low)));
    // Less at the band's edge than at its centre, for the same value.
    liveTune(radio, "GGL", 3, 2000);
    // 435 MHz is the middle of the 400 to 470 MHz band. Nothing is tuned between this reading and
    // the one at 470 MHz, so the frequency alone accounts for the difference.
    vi.handle("FREQ 435 MHZ");
    const double centre = number(vi, "MEAS:POW?");
    vi.handle("FREQ 470 MHZ");
    QVERIFY(number(vi, "MEAS:POW?") < centre);
    // dBm is the same reading.
    QCOMPARE(number(vi, "MEAS:POW:DBM?"), std::round((10 * std::log10(number(vi, "MEAS:POW?")) + 30) * 1000) / 1000);
}

void TestVirtualInstrument::frequencyErrorAndDeviationAreLinear() {
    VirtualRadio radio = makeRadio();
    VirtualInstrument vi(radio);
    vi.setNoise(false);
    // Without a unit the number is in hertz, so this is 435 MHz.
    vi.handle("FREQ 435000000");
    // Tuning comes first and the query second, because a reading follows the group tuned last. One
    // call therefore both sets the value and makes the meter use its group.
    const auto at = [&](const char* group, int element, int value, const char* query) {
        liveTune(radio, group, element, value);
        return number(vi, query);
    };
    const double a = at("SF", 0, 1900, "MEAS:FERR?");
    const double b = at("SF", 0, 2000, "MEAS:FERR?");
    const double c = at("SF", 0, 2100, "MEAS:FERR?");
    // The three values are 100 apart, so on a straight line both steps between the readings are
    // equal. Their difference may be 0.2 at most, which leaves room for rounding in the answers.
    QVERIFY(std::fabs((c - b) - (b - a)) < 0.2);
    QVERIFY(c > b);
    // Voice deviation has no point selector: the point is the one nearest the
    // frequency set, point 1 here.
    vi.handle("FREQ 400.225 MHZ");
    for (const char* group : {"ST", "SQ9K", "SQ9G"}) {
        const double d1 = at(group, 0, 100, "MEAS:FM:DEV?");
        const double d2 = at(group, 0, 150, "MEAS:FM:DEV?");
        const double d3 = at(group, 0, 200, "MEAS:FM:DEV?");
        // Equal steps alone would also hold for a reading that never moves, so the last step must
        // rise as well.
        QVERIFY2(std::fabs((d3 - d2) - (d2 - d1)) < 0.002 && d3 > d2, group);
    }
    // Narrow voice deviation is about half the wide one for the same value.
    const double wide = at("SQ9K", 0, 128, "MEAS:FM:DEV?");
    const double narrow = at("SQ9G", 0, 128, "MEAS:FM:DEV?");
    // The limits of 0.3 and 0.7 leave room around one half, as the two groups need not match
    // exactly. The lower one also catches a query without an answer.
    QVERIFY(narrow < wide * 0.7 && narrow > wide * 0.3);
}

void TestVirtualInstrument::eachRadioIsItsOwn() {
    VirtualRadio one = makeRadio("A0001");
    VirtualRadio two = makeRadio("A0002");
    VirtualRadio again = makeRadio("A0001");
    VirtualInstrument v1(one), v2(two), v3(again);
    // The noise has to be off in all three, or two readings would differ for that reason alone and
    // the comparisons below would show nothing about the serial.
    for (VirtualInstrument* v : {&v1, &v2, &v3}) {
        v->setNoise(false);
        v->handle("FREQ 400.225 MHZ");
    }
    QVERIFY(number(v1, "MEAS:POW?") != number(v2, "MEAS:POW?"));
    // Two separate radios with the same serial read the same, so the differences between radios
    // come from the serial and not from the object or from chance.
    QCOMPARE(number(v1, "MEAS:POW?"), number(v3, "MEAS:POW?"));
    QCOMPARE(QString::fromStdString(v1.identity()), QString("Corvane,Virtual Test Set,VTS-A0001,1.0"));
    // With noise, readings of one value differ a little, and stay near.
    VirtualInstrument noisy(one);
    // Noise is on unless it is switched off, so this instrument is left as constructed.
    noisy.handle("FREQ 400.225 MHZ");
    const double r1 = number(noisy, "MEAS:POW?");
    const double r2 = number(noisy, "MEAS:POW?");
    QVERIFY(r1 != r2);
    QVERIFY(std::fabs(r1 - number(v1, "MEAS:POW?")) < 0.2);
}

void TestVirtualInstrument::aReadingFollowsTheGroupTunedLast_data() {
    QTest::addColumn<QString>("tuned");  // empty: nothing live-tuned yet
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("measured");
    // The measurement travels as an int because that is a type Qt Test can hold in a column
    // without registration. The test casts it back.
    const auto row = [](const char* name, const char* tuned, Measurement m, const char* measured) {
        QTest::newRow(name) << tuned << static_cast<int>(m) << measured;
    };
    row("power at first", "", Measurement::Power, "GGL");
    row("power after low power", "DGL", Measurement::Power, "DGL");
    row("power after high power", "GGL", Measurement::Power, "GGL");
    // ST is no power group, so it does not count for a power reading, and the standing group GGL
    // is used.
    row("power after deviation", "ST", Measurement::Power, "GGL");
    row("deviation at first", "", Measurement::Deviation, "SQ9K");
    row("deviation after digital", "ST", Measurement::Deviation, "ST");
    row("deviation after narrow", "SQ9G", Measurement::Deviation, "SQ9G");
    row("deviation after power", "DGL", Measurement::Deviation, "SQ9K");
    row("frequency error after power", "GGL", Measurement::FrequencyError, "SF");
}

// The radio transmits with the group of the quantity tuned last, otherwise
// with the quantity's standing group.
void TestVirtualInstrument::aReadingFollowsTheGroupTunedLast() {
    QFETCH(QString, tuned);
    QFETCH(int, quantity);
    QFETCH(QString, measured);
    VirtualRadio radio = makeRadio();
    // The value 100 fits byte and word groups alike, and element 0 exists in each group the rows
    // name. What matters is only which group the radio heard last.
    if (!tuned.isEmpty()) liveTune(radio, qPrintable(tuned), 0, 100);
    const ParameterGroup* g = RadioMeter(radio).measuredGroup(static_cast<Measurement>(quantity));
    QVERIFY(g);
    // The code is passed with its length, so the comparison does not rely on a terminating zero.
    QCOMPARE(QString::fromLatin1(g->code.data(), static_cast<qsizetype>(g->code.size())), measured);
}

void TestVirtualInstrument::scpiErrorsAreQueued() {
    VirtualRadio radio = makeRadio();
    VirtualInstrument vi(radio);
    // The header is accepted in lower case, and an empty queue answers with error 0 instead of
    // staying silent.
    QCOMPARE(QString::fromStdString(*vi.handle("syst:err?").line), QString("0,\"No error\""));
    // A measurement before any frequency has no valid reading.
    QCOMPARE(QString::fromStdString(*vi.handle("MEAS:POW?").line), QString("9.91E37"));
    QVERIFY(!vi.handle("MEAS:VOLT?").line);
    // GHZ is not an accepted unit, so this is a data type error. The 1200 MHZ after it can be read
    // but lies outside the range, which gives a different error.
    vi.handle("FREQ 2 GHZ");
    vi.handle("FREQ 1200 MHZ");
    // Errors come out oldest first, one per query: the measurement without a frequency, the
    // unknown header, the bad unit, then the range. The fifth query finds the queue empty again.
    QCOMPARE(QString::fromStdString(*vi.handle("SYST:ERR?").line), QString("-221,\"Settings conflict: no frequency set\""));
    QCOMPARE(QString::fromStdString(*vi.handle("SYST:ERR?").line), QString("-113,\"Undefined header\""));
    QCOMPARE(QString::fromStdString(*vi.handle("SYST:ERR?").line), QString("-104,\"Data type error\""));
    QCOMPARE(QString::fromStdString(*vi.handle("SYST:ERR?").line), QString("-222,\"Data out of range\""));
    QCOMPARE(QString::fromStdString(*vi.handle("SYST:ERR?").line), QString("0,\"No error\""));
    vi.handle("BAD");
    vi.handle("*CLS");
    QCOMPARE(QString::fromStdString(*vi.handle("SYST:ERR?").line), QString("0,\"No error\""));
    // The two refused FREQ commands have left the frequency at 0, which stands for none set.
    QCOMPARE(vi.frequencyMhz(), 0.0);
    vi.handle("FREQ 400225 KHZ");
    QCOMPARE(vi.frequencyMhz(), 400.225);
}

void TestVirtualInstrument::faults_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("idnAnswered");
    QTest::addColumn<bool>("readingIsNumber");
    QTest::addColumn<int>("delayMs");
    QTest::newRow("none") << "none" << true << true << 0;
    QTest::newRow("silent") << "silent" << false << false << 0;
    // Garbage spoils the measurements only: a line still comes back, but it does not parse as a
    // number.
    QTest::newRow("garbage") << "garbage" << true << false << 0;
    QTest::newRow("slow") << "slow:250" << true << true << 250;
}

void TestVirtualInstrument::faults() {
    QFETCH(QString, fault);
    QFETCH(bool, idnAnswered);
    QFETCH(bool, readingIsNumber);
    QFETCH(int, delayMs);
    const auto mode = ParseInstrumentFault(fault.toStdString());
    QVERIFY(mode);
    VirtualRadio radio = makeRadio();
    VirtualInstrument vi(radio, *mode);
    const auto idn = vi.handle("*IDN?");
    QCOMPARE(idn.line.has_value(), idnAnswered);
    // The delay is part of the reply, so the test compares a number and needs no clock.
    QCOMPARE(static_cast<int>(idn.delay.count()), delayMs);
    vi.handle("FREQ 400.225 MHZ");
    const auto reading = vi.handle("MEAS:POW?");
    bool ok = false;
    // ok stays false when there is no line at all, so a silent instrument and a garbled one both
    // count as giving no number.
    if (reading.line) QString::fromStdString(*reading.line).toDouble(&ok);
    QCOMPARE(ok, readingIsNumber);
}

void TestVirtualInstrument::driftGrowsWithEachRadio_data() {
    QTest::addColumn<double>("db");
    QTest::newRow("up") << 0.5;
    QTest::newRow("down") << -0.25;
}

// The first radio is read true; each radio after it (each *IDN?) reads the
// drift higher again, in watts and in dBm alike.
void TestVirtualInstrument::driftGrowsWithEachRadio() {
    QFETCH(double, db);
    VirtualRadio radio = makeRadio();
    VirtualInstrument truth(radio);
    InstrumentFault fault{InstrumentFaultKind::Drift, 0};
    fault.driftDb = db;
    VirtualInstrument vi(radio, fault);
    // Both instruments measure the same radio without noise, so the drift is the only thing that
    // can separate their readings. Neither has been asked *IDN? yet.
    for (VirtualInstrument* v : {&truth, &vi}) {
        v->setNoise(false);
        v->handle("FREQ 400.225 MHZ");
    }
    const double watts = std::stod(*truth.handle("MEAS:POW?").line);
    const double dbm = std::stod(*truth.handle("MEAS:POW:DBM?").line);
    for (int radios = 1; radios <= 3; ++radios) {
        QVERIFY(vi.handle("*IDN?").line);
        // The offset is 0 for the first radio, then db and 2 * db. With 0.5 dB the third radio
        // reads 1 dB high, which is a factor of 10^0.1, about 1.26, in watts and a plain addition
        // in dBm.
        const double off = db * (radios - 1);
        const double w = std::stod(*vi.handle("MEAS:POW?").line);
        QVERIFY2(std::fabs(w - watts * std::pow(10.0, off / 10.0)) < 1e-3, qPrintable(QString::number(w)));
        // Both dBm answers are rounded to three decimals, so together they can be off by up to
        // 0.001. The limit of 2e-3 leaves room for that.
        QVERIFY(std::fabs(std::stod(*vi.handle("MEAS:POW:DBM?").line) - (dbm + off)) < 2e-3);
    }
    // Frequency error is no power: it does not drift.
    QCOMPARE(vi.handle("MEAS:FERR?").line, truth.handle("MEAS:FERR?").line);
}

void TestVirtualInstrument::faultNames_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    // An empty error column means the text is accepted. Otherwise the column holds a part of the
    // expected message.
    QTest::newRow("slow") << "slow:500" << "";
    QTest::newRow("slow without a delay") << "slow:" << "from 1 to 60000";
    QTest::newRow("slow too long") << "slow:60001" << "from 1 to 60000";
    QTest::newRow("slow not whole") << "slow:1.5" << "from 1 to 60000";
    QTest::newRow("drift") << "drift:0.05" << "";
    QTest::newRow("drift down") << "drift:-0.1" << "";
    QTest::newRow("drift without dB") << "drift:" << "dB per radio from -10 to 10";
    QTest::newRow("drift too far") << "drift:10.5" << "dB per radio from -10 to 10";
    // The number must take up all the text after the colon, so a unit behind it is refused and not
    // ignored.
    QTest::newRow("drift not a number") << "drift:0.1dB" << "dB per radio from -10 to 10";
    QTest::newRow("unknown") << "loud" << "unknown instrument fault 'loud'";
}

void TestVirtualInstrument::faultNames() {
    QFETCH(QString, text);
    QFETCH(QString, error);
    const auto mode = ParseInstrumentFault(text.toStdString());
    // The message is copied into a string of its own, so the pointer from c_str() stays valid
    // while the check prints it.
    const std::string why = mode.error();
    QCOMPARE(mode.ok(), error.isEmpty());
    // An accepted fault must turn back into exactly the text it was parsed from, so 0.05 may not
    // come back with more digits or fewer.
    if (mode) QCOMPARE(QString::fromStdString(InstrumentFaultName(*mode)), text);
    else QVERIFY2(QString::fromStdString(why).contains(error), why.c_str());
}


void TestVirtualInstrument::airStateRoundTrip_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("point");
    QTest::addColumn<qlonglong>("ns");
    QTest::addColumn<int>("fill");  // the block's byte i is i * 37 + fill
    QTest::newRow("nothing live-tuned yet") << 0 << -1 << qlonglong(1) << 0;
    // A stamp this large has more digits than a double can hold, so the row fails if the number
    // passes through floating point on its way. Point 7 is index 6.
    QTest::newRow("GGL at point 7") << int(kind::TuneGGL) << 6 << qlonglong(1798749029374172409) << 11;
    QTest::newRow("ST without a point") << int(kind::TuneST) << -1 << qlonglong(-5) << 255;
}

void TestVirtualInstrument::airStateRoundTrip() {
    QFETCH(int, kind);
    QFETCH(int, point);
    QFETCH(qlonglong, ns);
    QFETCH(int, fill);
    AirState state;
    for (std::size_t i = 0; i < state.block.size(); ++i) {
        // The cast keeps the low 8 bits. As 37 is odd, no two bytes of a 198-byte block are equal,
        // so a swapped or shifted byte shows. With fill 11, byte 7 is 259 + 11 = 270, stored as
        // 14.
        state.block[i] = static_cast<std::uint8_t>(i * 37 + static_cast<std::size_t>(fill));
    }
    state.live = {static_cast<CommandKind>(kind), point};
    state.stamp = {ns, 4242};
    const auto back = ParseAirState(FormatAirState(state));
    QVERIFY2(back, back ? "" : back.error().c_str());
    QVERIFY(back->block == state.block);
    QCOMPARE(int(back->live.kind), kind);
    QCOMPARE(back->live.point, point);
    QVERIFY(back->stamp == state.stamp);
}

void TestVirtualInstrument::airStateRefused_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");
    AirState state;
    state.stamp = {77, 12};
    // Each row below damages this one valid text in a single way, so a refusal can be put down to
    // that change. The replacements rely on the exact text of the default state, such as "live 0
    // -1" and a block starting with 00.
    const QByteArray good = stateText(state);
    QTest::newRow("empty") << QByteArray() << "four lines";
    // The block takes up most of the text, so the middle falls inside it. The first three lines
    // are whole, and the complaint is about the length of the block.
    QTest::newRow("cut off in the block") << good.left(good.size() / 2) << "198 bytes";
    QTest::newRow("cut off after the stamp") << good.left(good.indexOf("live")) << "four lines";
    // replace edits in place, so it works on a copy and leaves the good text for the rows after
    // it.
    QTest::newRow("another format") << QByteArray(good).replace("corvane-air 1", "corvane-air 2")
                                    << "four lines";
    QTest::newRow("a line more") << good + "extra\n" << "four lines";
    QTest::newRow("stamp not a number") << QByteArray(good).replace("stamp 77 12", "stamp 7x7 12")
                                        << "stamp is not";
    QTest::newRow("stamp without a pid") << QByteArray(good).replace("stamp 77 12", "stamp 77")
                                         << "no stamp";
    // Points run from 0 to 6, which makes 7 the first one refused.
    QTest::newRow("point beyond the last") << QByteArray(good).replace("live 0 -1", "live 3 7")
                                           << "live line";
    QTest::newRow("kind beyond any") << QByteArray(good).replace("live 0 -1", "live 99999 1")
                                     << "live line";
    // Dropping one "00 " leaves 197 bytes, each still valid hex. The next row keeps the count
    // right and spoils a digit instead.
    QTest::newRow("a byte short") << QByteArray(good).replace("block 00 ", "block ")
                                  << "198 bytes";
    QTest::newRow("a byte not hex") << QByteArray(good).replace("block 00 ", "block G0 ")
                                    << "not hex";
}

void TestVirtualInstrument::airStateRefused() {
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    // The view carries the length of the array, and the array outlives the call.
    const auto state = ParseAirState(std::string_view(text.constData(), text.size()));
    QVERIFY(!state);
    QVERIFY2(QString::fromStdString(state.error()).contains(reason), state.error().c_str());
}

// The radio live-tuned last is in front; one written meanwhile publishes its
// new block but stays behind, and a program that stops takes its file away.
void TestVirtualInstrument::airLatestPublicationWins() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string folder = dir.path().toStdString();
    const RadioAir air(folder);
    QVERIFY(!air.latest());  // nobody on the air yet

    VirtualRadio a = makeRadio("A0001");
    VirtualRadio b = makeRadio("B0002");
    AirPublisher onA(folder, AirFileName("/dev/radio-a"));
    AirPublisher onB(folder, AirFileName("/tmp/slots/radio-b"));
    QCOMPARE(QString::fromStdString(onB.path()), dir.filePath("radio-b.air"));
    // The state in front is played into a fresh radio and the serial is read back from that
    // radio's image. This checks what a listener would end up with, and not just which file was
    // chosen.
    const auto serialInFront = [&] {
        const auto state = air.latest();
        if (!state) return std::string("none");
        VirtualRadio r;
        TransmitAirState(r, *state);
        return r.image().textField(kInfoFields[0].offset, kInfoFields[0].length);
    };
    QVERIFY(onA.putInFront(a));
    QVERIFY(onB.putInFront(b));
    QCOMPARE(serialInFront(), std::string("B0002"));

    liveTune(a, "GGL", 2, 3000);
    // follow is called after the radio has received its frame, since it publishes what the radio
    // holds at that moment.
    QVERIFY(onA.follow(a));
    QCOMPARE(serialInFront(), std::string("A0001"));
    QCOMPARE(int(air.latest()->live.kind), int(kind::TuneGGL));
    QCOMPARE(air.latest()->live.point, 2);

    // A whole-image write to B: its file has the new block, A stays in front.
    TuningImage written = b.image();
    // Bytes 79 and 80 hold the second point of the word table at 77. The live frame sent to B
    // later uses the same value, 1234.
    written.setWordLE(79, 1234);
    b.receive(BuildRequestFrame(kind::WholeImage, kToRadio, written, {}));
    QVERIFY(onB.follow(b));
    QCOMPARE(serialInFront(), std::string("A0001"));
    // The file is read directly because latest() returns only the radio in front, which is still
    // A. Nothing else would show that B's new block was published.
    QFile bFile(dir.filePath("radio-b.air"));
    QVERIFY(bFile.open(QIODevice::ReadOnly));
    const auto bState = ParseAirState(bFile.readAll().toStdString());
    QVERIFY(bState);
    QVERIFY(bState->block == b.block());

    liveTune(b, "GGL", 1, 1234);
    QVERIFY(onB.follow(b));
    QCOMPARE(serialInFront(), std::string("B0002"));
    // The frame A had already, which changes nothing in its block, still
    // brings A in front: it is the one being tuned.
    const VirtualRadio::Block before = a.block();
    liveTune(a, "GGL", 2, 3000);
    // This confirms that the repeated frame left the block as it was. Comparing blocks alone would
    // therefore miss it, so follow has to notice the live frame itself.
    QVERIFY(a.block() == before);
    QVERIFY(onA.follow(a));
    QCOMPARE(serialInFront(), std::string("A0001"));
    // B goes back in front first, so that withdrawing it has a visible effect: the next latest()
    // must fall back to A.
    liveTune(b, "GGL", 1, 1234);
    QVERIFY(onB.follow(b));

    onB.withdraw();
    QVERIFY(!QFile::exists(dir.filePath("radio-b.air")));
    QCOMPARE(serialInFront(), std::string("A0001"));
}

void TestVirtualInstrument::airSkipsWhatIsNoState_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("a half-written file") << "half";
    QTest::newRow("an empty file") << "empty";
    QTest::newRow("a file too large") << "large";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a link to nothing") << "dangling";
    QTest::newRow("a named pipe") << "fifo";
    QTest::newRow("the folder is gone") << "gone";
}

// Beside one good state, something in the folder that is none (with a later
// stamp where it has one) is passed over, and nothing hangs or throws.
void TestVirtualInstrument::airSkipsWhatIsNoState() {
    QFETCH(QString, what);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string folder = dir.path().toStdString();
    AirState good;
    good.stamp = {100, 1};
    // The first byte of the block marks which state was returned, G for the good one and L for the
    // later one.
    good.block[0] = 'G';
    AirState later = good;
    // The stamp is later than the good one, so the odd file would win if its contents were
    // accepted.
    later.stamp = {200, 2};
    later.block[0] = 'L';
    const QByteArray laterText = stateText(later);
    writeFile(dir.filePath("good.air"), stateText(good));
    const QString odd = dir.filePath("odd.air");
    if (what == "half") {
        // Only the end of the block is missing, so the later stamp can still be read. A reader
        // that compared stamps before checking the whole text would choose this file.
        writeFile(odd, laterText.left(laterText.size() - 40));
    } else if (what == "empty") {
        writeFile(odd, {});
    } else if (what == "large") {
        // The extra newlines push the file far beyond the size of a real state.
        writeFile(odd, laterText + QByteArray(8192, '\n'));
    } else if (what == "folder") {
        QVERIFY(QDir(dir.path()).mkdir("odd.air"));
    } else if (what == "dangling") {
        // The target is never created, so the name is listed in the folder but cannot be opened.
        QVERIFY(QFile::link(dir.filePath("nowhere"), odd));
    } else if (what == "fifo") {
        // Opening a pipe for plain reading waits until somebody writes to it, and nobody does
        // here. A reader that opens whatever it finds would hang at this point.
        QCOMPARE(::mkfifo(QFile::encodeName(odd).constData(), 0600), 0);
    }
    const RadioAir air(what == "gone" ? folder + "/missing" : folder);
    const auto state = air.latest();
    if (what == "gone") {
        QVERIFY(!state);
        // With no folder there is no good state to find either, so the checks below do not apply.
        return;
    }
    QVERIFY(state);
    QCOMPARE(int(state->block[0]), int('G'));
}

// The instrument reads the radio in front with its own serial's traits, its
// own radio until any has published, and still answers *IDN? as itself.
void TestVirtualInstrument::airInstrumentMeasuresTheRadioInFront() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string folder = dir.path().toStdString();
    VirtualRadio a = makeRadio("A0001");
    VirtualRadio b = makeRadio("B0002");
    const RadioAir air(folder);
    VirtualInstrument vi(a);
    // The instrument is given a pointer and consults the air at later measurements, so the air
    // must outlive it. Declaring the air first ensures that, as locals are destroyed in reverse
    // order.
    vi.setAir(&air);
    vi.setNoise(false);
    vi.handle("FREQ 400.225 MHZ");
    // Nothing has been published yet, so the instrument falls back to the radio it was constructed
    // with.
    QCOMPARE(number(vi, "MEAS:POW?"), ownPower(a));

    AirPublisher onA(folder, "a.air");
    AirPublisher onB(folder, "b.air");
    QVERIFY(onA.putInFront(a));
    QVERIFY(onB.putInFront(b));
    // Both radios hold the same values; the readings differ by their serials.
    QVERIFY(ownPower(a) != ownPower(b));
    QCOMPARE(number(vi, "MEAS:POW?"), ownPower(b));
    liveTune(b, "GGL", 0, 3000);
    QVERIFY(onB.follow(b));
    // The instrument is not told about the change. It picks up the new value from the published
    // state at its next query.
    QCOMPARE(number(vi, "MEAS:POW?"), ownPower(b));
    QCOMPARE(QString::fromStdString(*vi.handle("*IDN?").line),
             QString("Corvane,Virtual Test Set,VTS-A0001,1.0"));

    liveTune(a, "GGL", 0, 2500);
    QVERIFY(onA.follow(a));
    QCOMPARE(number(vi, "MEAS:POW?"), ownPower(a));
    // A broken file of B written since is passed over.
    writeFile(dir.filePath("b.air"), "corvane-air 1\nstamp");
    QCOMPARE(number(vi, "MEAS:POW?"), ownPower(a));
}

// The tests need no event loop, so this main creates no application object. The moc file is
// included after it because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_APPLESS_MAIN(TestVirtualInstrument)
#include "test_virtual_instrument.moc"
