// The write command's before-write snapshot: kept before the write's frame
// goes, and saying so in its note when the write never began.
#include <QtTest>
#include <deque>

#include "link/frames.h"
#include "control/write_command.h"
#include "model/tuning_document.h"
#include "support/fake_dialogs.h"

using namespace corvane;

namespace {

// A radio's image with a serial number and machine identification.
TuningImage radio(const char* serial) {
    TuningImage img;
    for (std::size_t i = 0; i < 5 && serial[i]; ++i) img.setByte(9 + i, std::uint8_t(serial[i]));
    for (std::size_t i = 0; i < 4; ++i) img.setByte(21 + i, std::uint8_t("M-77"[i]));
    for (std::size_t i = 60; i < 200; ++i) img.setByte(i, 7);
    return img;
}

// The whole-image read reply carrying the image's block.
ByteArray replyOf(const TuningImage& image) {
    ByteArray reply(kReadReplyLength, 0);
    reply.front() = kFrameStart;
    reply.back() = kFrameEnd;
    const TuningImage::Block block = image.block();  // a copy: begin and end of one array
    std::copy(block.begin(), block.end(), reply.begin() + 8);
    return reply;
}

struct Stored {
    SnapshotEvent event;
    QString note;
};

struct Fixture {
    TuningDocument document;
    FakeDialogs dialogs;
    SafetySettings safety;
    std::vector<std::uint8_t> runs;           // the direction of each run started
    std::deque<std::function<void()>> posted;  // the event loop's next turns
    std::vector<Stored> stored;
    WriteCommand command{document, dialogs, safety, host()};

    WriteCommandHost host() {
        WriteCommandHost h;
        h.startWholeImageRun = [this](std::uint8_t direction) { runs.push_back(direction); };
        h.post = [this](std::function<void()> step) { posted.push_back(std::move(step)); };
        h.status = [](const Message&) {};
        h.language = [] { return std::uint8_t{0}; };
        h.captureBand = [] {};
        h.record = [this](SnapshotEvent e, const TuningImage&, const QString& note,
                          std::optional<bool>, std::optional<bool>) { stored.push_back({e, note}); };
        return h;
    }
    void turn() {
        while (!posted.empty()) {
            auto step = std::move(posted.front());
            posted.pop_front();
            step();
        }
    }
};

}  // namespace

class TestWriteCommand : public QObject {
    Q_OBJECT
private slots:
    void backupSaysWhetherItsWriteBegan_data();
    void backupSaysWhetherItsWriteBegan();
};

void TestWriteCommand::backupSaysWhetherItsWriteBegan_data() {
    QTest::addColumn<bool>("fromThisRadio");  // the window's data was read from the radio on the cable
    QTest::addColumn<int>("answer");          // -1 no question, 0 Cancel, 1 Write
    QTest::addColumn<bool>("stoppedFirst");   // another run stops the command before the question
    QTest::addColumn<QString>("note");        // of the before-write snapshot
    QTest::addColumn<bool>("written");
    QTest::newRow("this radio's data: no question") << true << -1 << false << "" << true;
    QTest::newRow("other data, Write") << false << 1 << false << "" << true;
    QTest::newRow("other data, Cancel")
        << false << 0 << false << "write cancelled: nothing was written to the radio" << false;
    QTest::newRow("stopped before the question")
        << false << -1 << true << "write stopped before it began: nothing was written to the radio"
        << false;
}

void TestWriteCommand::backupSaysWhetherItsWriteBegan() {
    QFETCH(bool, fromThisRadio);
    QFETCH(int, answer);
    QFETCH(bool, stoppedFirst);
    QFETCH(QString, note);
    QFETCH(bool, written);
    Fixture f;
    const TuningImage onTheCable = radio("A1234");
    f.document.replace(fromThisRadio ? onTheCable : radio("B5678"),
                       DataSource{DataOrigin::Radio, {}, "10:42",
                                  RadioKey(RadioIdentity::of(fromThisRadio ? onTheCable
                                                                           : radio("B5678")))});
    if (answer >= 0) f.dialogs.confirmAnswers.push_back(answer == 1);

    f.command.start();
    QCOMPARE(f.runs, std::vector<std::uint8_t>{kFromRadio});  // the backup read
    QVERIFY(f.command.readCompleted(replyOf(onTheCable)));
    QVERIFY(f.stored.empty());  // not yet: whether the write goes ahead is not known
    if (stoppedFirst) f.command.stop(&kWriteStopped);
    f.turn();

    QCOMPARE(f.stored.size(), std::size_t{1});
    QCOMPARE(f.stored[0].event, SnapshotEvent::BeforeWrite);
    QCOMPARE(f.stored[0].note, note);
    QCOMPARE(f.runs.size(), std::size_t(written ? 2 : 1));
    if (written) QCOMPARE(f.runs.back(), kToRadio);
    QCOMPARE(f.command.busy(), written);
    f.command.stop(&kWriteStopped);
    QCOMPARE(f.stored.size(), std::size_t{1});  // kept once
}

QTEST_GUILESS_MAIN(TestWriteCommand)
#include "test_write_command.moc"
