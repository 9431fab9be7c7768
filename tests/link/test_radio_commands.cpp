/*
 * Checks the frames that the read and write commands put on the line, the state they leave behind,
 * and when the band check may hold a write back. A test runs one command on a rig of fakes, calls
 * tick() to let the pending frame out, then looks at the bytes written and the host's counters. A
 * write is followed further, through the radio's reply to the closed port.
 */
#include <QtTest>

#include <string>

#include "link/fakes.h"
#include "link/frames.h"
#include "link/radio_commands.h"
#include "model/catalogue.h"
#include "support/bytes.h"

using corvane::ByteArray;
using corvane::fakes::EngineRig;
using Box = corvane::fakes::FakeUser::Box;
namespace kind = corvane::kind;

namespace {

// A rig whose image block and captured band bytes are recognisable in frames.
struct Rig : EngineRig {
    Rig() {
        // The value wraps at 256, so byte 100 holds 300 - 256 = 44. Neighbouring bytes differ,
        // which shows up a block shifted by one place.
        for (std::size_t i = 0; i < corvane::TuningImage::kSize; ++i) {
            image.setByte(i, static_cast<std::uint8_t>(i * 3));
        }
        fake.host.band = {40, 35};
    }
};

// Fixes the first and last byte and fills the rest with 0x5A. The length must be at least 1, as
// front() and back() are undefined on an empty array.
ByteArray markedReply(std::size_t length) {
    ByteArray r(length, 0x5A);
    r.front() = 0x68;
    r.back() = 0x10;
    return r;
}

}  // namespace

class TestRadioCommands : public QObject {
    Q_OBJECT
private slots:
    void readSendsTheReadRequest();
    void writeChecksTheBandOnlyOnItsPanel_data();
    void writeChecksTheBandOnlyOnItsPanel();
};

void TestRadioCommands::readSendsTheReadRequest() {
    Rig rig;
    corvane::ReadFromRadio(rig.engine);
    QCOMPARE(rig.state.CommandKind, kind::WholeImage);
    QCOMPARE(rig.state.TransferDirection, corvane::kFromRadio);
    QCOMPARE(rig.fake.host.captures, 1);
    QVERIFY(rig.tick());
    QCOMPARE(testbytes::hex(rig.fake.line.written.at(0)),
             testbytes::hex(testbytes::fromHex("68 21 02 00 85 DE 00 00 10")));
    // A whole-image reply has 198 data bytes and 9 around them, 207 in all.
    QCOMPARE(rig.fake.line.threshold(), std::size_t{207});
}

void TestRadioCommands::writeChecksTheBandOnlyOnItsPanel_data() {
    QTest::addColumn<bool>("panelOnShow");
    QTest::addColumn<bool>("bandPasses");
    QTest::addColumn<bool>("sent");
    // The check would refuse here, so a write that asked for it anyway would be caught.
    QTest::newRow("other panel: no check, sent") << false << false << true;
    QTest::newRow("band panel, band passes: sent") << true << true << true;
    QTest::newRow("band panel, band refused: nothing") << true << false << false;
}

void TestRadioCommands::writeChecksTheBandOnlyOnItsPanel() {
    QFETCH(bool, panelOnShow);
    QFETCH(bool, bandPasses);
    QFETCH(bool, sent);
    Rig rig;
    rig.fake.host.panelOnShow = panelOnShow;
    rig.fake.host.bandCheckPasses = bandPasses;
    const corvane::LinkState before = rig.state;

    corvane::WriteToRadio(rig.engine, rig.fake.host);

    QCOMPARE(rig.fake.host.bandChecks, panelOnShow ? 1 : 0);
    QVERIFY(rig.fake.user.boxes.empty());
    if (!sent) {
        QCOMPARE(rig.fake.host.captures, 0);
        QVERIFY(rig.fake.line.calls.empty());
        QCOMPARE(rig.state.CommandKind, before.CommandKind);
        QCOMPARE(rig.state.LastSentKind, before.LastSentKind);
        QVERIFY(!rig.tick());
        return;
    }
    // The command's own capture, then the one at the start of the run.
    QCOMPARE(rig.fake.host.captures, 2);
    QCOMPARE(rig.state.CommandKind, kind::WholeImage);
    QCOMPARE(rig.state.TransferDirection, corvane::kToRadio);
    QVERIFY(rig.tick());
    QCOMPARE(rig.fake.line.written.size(), std::size_t{1});
    const ByteArray& frame = rig.fake.line.written[0];
    QCOMPARE(frame.size(), std::size_t{207});
    QCOMPARE(frame[2], std::uint8_t{0x01});
    // Image byte i goes to frame[i - 1]: byte 9 is frame[8], and byte 206 is frame[205], just
    // before the closing byte.
    for (std::size_t i = 9; i <= 206; ++i) QCOMPARE(frame[i - 1], rig.image.byte(i));
    QCOMPARE(rig.fake.tmrOvertime.interval(), 1000);

    rig.fake.line.arrive(markedReply(9));
    QCOMPARE(rig.fake.user.boxes.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(rig.fake.user.boxes[0].text),
             QStringLiteral("Writing completed!"));
    QVERIFY(!rig.fake.line.isOpen());
}

QTEST_APPLESS_MAIN(TestRadioCommands)
#include "test_radio_commands.moc"
