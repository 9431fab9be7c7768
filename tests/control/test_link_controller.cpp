// The link controller without a window: its runs over a real pseudo-terminal
// against the virtual radio, into a document of its own.
#include <QtTest>
#include <memory>
#include <optional>
#include <vector>

#include "control/link_controller.h"
#include "link/radio_commands.h"
#include "model/tuning_document.h"
#include "storage/settings_store.h"
#include "support/fake_dialogs.h"
#include "support/radio_on_pty.h"
#include "text/station_texts.h"

using namespace corvane;

namespace {

// A radio's image: its serial number, machine identification and a few
// values of its own.
TuningImage radioImage(const char* serial, std::uint8_t fill) {
    TuningImage img;
    for (std::size_t i = 0; i < 5 && serial[i]; ++i) img.setByte(9 + i, std::uint8_t(serial[i]));
    for (std::size_t i = 0; i < 4; ++i) img.setByte(21 + i, std::uint8_t("M-77"[i]));
    for (std::size_t i = 60; i < 140; ++i) img.setByte(i, fill);
    return img;
}

struct Stored {
    SnapshotEvent event;
    TuningImage image;
    std::optional<bool> checksumOk;
    std::optional<bool> verified;
};

// One cable: a radio on a pseudo-terminal and the controller of its link,
// with what the controller told its host.
struct Cable {
    RadioOnPty radio;
    LinkState link;
    TuningDocument document;
    AppSettings settings;
    FakeDialogs dialogs;
    std::string device;  // what every COMn opens
    std::vector<Stored> stored;
    std::vector<const TextPair*> results;
    int imagesRead = 0;
    std::unique_ptr<LinkController> controller;

    explicit Cable(FaultMode fault = {}) : radio(fault), device(radio.slavePath()) {
        LinkControllerHost host;
        host.captureFreqSet = [this] {
            return BandLowCopy{document.image().byte(149), document.image().byte(150)};
        };
        host.imageRead = [this] { ++imagesRead; };
        host.report = [this](const TextPair& result, const QString&) {
            results.push_back(&result);
        };
        host.record = [this](SnapshotEvent e, const TuningImage& image, const QString&,
                             std::optional<bool> ok, std::optional<bool> verified) {
            stored.push_back({e, image, ok, verified});
        };
        controller = std::make_unique<LinkController>(
            link, document, settings, dialogs,
            [this](std::uint8_t, std::string&) -> std::optional<std::string> {
                if (device.empty()) return std::nullopt;
                return device;
            },
            std::move(host));
    }
    bool idle() const { return controller->phase() == LinkPhase::Idle && !controller->writing(); }
    int count(SnapshotEvent e) const {
        return static_cast<int>(std::count_if(stored.begin(), stored.end(),
                                              [e](const Stored& s) { return s.event == e; }));
    }
};

struct ReadEnd {
    bool ok = false;
    QString serial;
    QString machineId;
    QString reason;
};

}  // namespace

class TestLinkController : public QObject {
    Q_OBJECT
  private slots:
    void readIntoDocument();
    void quietRead_data();
    void quietRead();
    void writeChecked_data();
    void writeChecked();
    void twoCablesAtOnce();
};

// Device > Read: the radio's image in the document as read from that radio,
// its snapshot, the result and the completion box.
void TestLinkController::readIntoDocument() {
    Cable cable;
    QVERIFY(cable.radio.ok());
    const TuningImage image = radioImage("R0042", 0x5A);
    cable.radio.radio().loadImage(image);
    cable.controller->read();
    QTRY_VERIFY_WITH_TIMEOUT(cable.idle() && cable.imagesRead == 1, 10000);

    QVERIFY(cable.document.image().block() == image.block());
    QCOMPARE(cable.document.source().origin, DataOrigin::Radio);
    QCOMPARE(cable.document.source().radio, RadioKey(RadioIdentity::of(image)));
    QCOMPARE(cable.count(SnapshotEvent::Read), 1);
    QVERIFY(cable.stored.front().image.block() == image.block());
    QCOMPARE(cable.stored.front().checksumOk, std::optional<bool>(true));
    QCOMPARE(cable.results, std::vector<const TextPair*>{&kResultRead});
    QCOMPARE(cable.dialogs.messages.size(), std::size_t(1));
    QCOMPARE(cable.dialogs.messages.front().icon, Dialogs::Icon::Information);
}

// Station mode's read: no box of its own when it works, and its end told
// either way: with the radio's identity, or with why there is none.
void TestLinkController::quietRead_data() {
    QTest::addColumn<bool>("portThere");
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("reasonStart");
    QTest::addColumn<int>("boxes");
    QTest::newRow("answers") << true << int(FaultKind::None) << true << QString() << 0;
    // The open's warning box, and the reason names the failure.
    QTest::newRow("no device") << false << int(FaultKind::None) << false
                               << QString::fromUtf8(Pick(kStationReadFailed, 0)).section(u'%', 0, 0)
                               << 1;
    // The question after the time-outs, answered Cancel.
    QTest::newRow("silent radio") << true << int(FaultKind::Silent) << false
                                  << QString::fromUtf8(Pick(kStationReadCancelled, 0)) << 0;
}

void TestLinkController::quietRead() {
    QFETCH(bool, portThere);
    QFETCH(int, fault);
    QFETCH(bool, ok);
    QFETCH(QString, reasonStart);
    QFETCH(int, boxes);
    Cable cable(FaultMode{FaultKind(fault), 0, 0});
    QVERIFY(cable.radio.ok());
    if (!portThere) cable.device = "/nonexistent/corvane-no-radio";
    const TuningImage image = radioImage("Q7788", 0x33);
    cable.radio.radio().loadImage(image);

    std::optional<ReadEnd> end;
    cable.controller->quietRead(
        [&end](bool good, const QString& serial, const QString& machineId, const QString& reason) {
            end = ReadEnd{good, serial, machineId, reason};
        });
    QTRY_VERIFY_WITH_TIMEOUT(end.has_value() && cable.idle(), 20000);

    QCOMPARE(end->ok, ok);
    QVERIFY2(end->reason.startsWith(reasonStart), qPrintable(end->reason));
    QCOMPARE(static_cast<int>(cable.dialogs.messages.size()), boxes);
    if (ok) {
        QCOMPARE(end->serial, RadioIdentity::of(image).serial);
        QCOMPARE(end->machineId, RadioIdentity::of(image).machineId);
        QVERIFY(cable.document.image().block() == image.block());
    } else {
        QCOMPARE(cable.document.source().origin, DataOrigin::None);
        QCOMPARE(cable.count(SnapshotEvent::Read), 0);
    }
    // Told once: a later run of the technician's says nothing more to it.
    end.reset();
    cable.controller->startOwnRun(kind::WholeImage, kFromRadio);
    QTRY_VERIFY_WITH_TIMEOUT(cable.idle(), 20000);
    QVERIFY(!end.has_value());
}

// A write for station mode: the radio's image kept before it, the write,
// and the read back that says whether the radio holds what was sent.
void TestLinkController::writeChecked_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("how");
    QTest::newRow("radio keeps it") << int(FaultKind::None) << int(WriteEnd::Verified);
    QTest::newRow("radio drops it") << int(FaultKind::DropWrite) << int(WriteEnd::NotVerified);
}

void TestLinkController::writeChecked() {
    QFETCH(int, fault);
    QFETCH(int, how);
    Cable cable(FaultMode{FaultKind(fault), 0, 0});
    QVERIFY(cable.radio.ok());
    const TuningImage original = radioImage("W1234", 0x11);
    cable.radio.radio().loadImage(original);
    // The data on show was read from this radio: no question before the write.
    cable.controller->read();
    QTRY_VERIFY_WITH_TIMEOUT(cable.idle() && cable.imagesRead == 1, 10000);
    // A value changed by the technician.
    QVERIFY(cable.document.edit({}, [](TuningImage& image) { image.setByte(100, 0x77); }));
    const TuningImage changed = cable.document.image();

    std::optional<WriteEnd> ended;
    QVERIFY(cable.controller->write([&ended](WriteEnd e, const QString&) { ended = e; }));
    QVERIFY(!cable.controller->write([](WriteEnd, const QString&) {}));  // one at a time
    QTRY_VERIFY_WITH_TIMEOUT(ended.has_value() && cable.idle(), 20000);

    QCOMPARE(int(*ended), how);
    QVERIFY(cable.dialogs.confirmations.empty());
    QCOMPARE(cable.count(SnapshotEvent::BeforeWrite), 1);
    QCOMPARE(cable.count(SnapshotEvent::AfterWrite), 1);
    for (const Stored& s : cable.stored) {
        if (s.event == SnapshotEvent::BeforeWrite) QVERIFY(s.image.block() == original.block());
        if (s.event == SnapshotEvent::AfterWrite)
            QCOMPARE(s.verified, std::optional<bool>(how == int(WriteEnd::Verified)));
    }
    const bool kept = how == int(WriteEnd::Verified);
    QCOMPARE(cable.radio.radio().block() == changed.block(), kept);
    QCOMPARE(cable.document.modified(), !kept);
}

// Each controller has its engine, line and document: two radios read at the
// same time each end in their own document.
void TestLinkController::twoCablesAtOnce() {
    Cable first;
    Cable second;
    QVERIFY(first.radio.ok() && second.radio.ok());
    const TuningImage a = radioImage("A0001", 0x21);
    const TuningImage b = radioImage("B0002", 0x42);
    first.radio.radio().loadImage(a);
    second.radio.radio().loadImage(b);
    std::optional<ReadEnd> endA, endB;
    first.controller->quietRead(
        [&endA](bool ok, const QString& serial, const QString&, const QString&) {
            endA = ReadEnd{ok, serial, {}, {}};
        });
    second.controller->quietRead(
        [&endB](bool ok, const QString& serial, const QString&, const QString&) {
            endB = ReadEnd{ok, serial, {}, {}};
        });
    QVERIFY(first.controller->busy() && second.controller->busy());
    QTRY_VERIFY_WITH_TIMEOUT(endA && endB && first.idle() && second.idle(), 10000);

    QVERIFY(endA->ok && endB->ok);
    QCOMPARE(endA->serial, QStringLiteral("A0001"));
    QCOMPARE(endB->serial, QStringLiteral("B0002"));
    QVERIFY(first.document.image().block() == a.block());
    QVERIFY(second.document.image().block() == b.block());
    QCOMPARE(first.radio.framesOf(kind::WholeImage), std::size_t(1));
    QCOMPARE(second.radio.framesOf(kind::WholeImage), std::size_t(1));
}

QTEST_GUILESS_MAIN(TestLinkController)
#include "test_link_controller.moc"
