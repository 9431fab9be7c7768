#include <QtTest>

#include "link/fakes.h"
#include "link/traffic_recorder.h"
#include "traffic/traffic_model.h"

using namespace corvane;

namespace {

// A recorder keeping five entries over an open fake line.
struct Log {
    fakes::FakeSerialLine line;
    TrafficRecorder recorder{line, 5};
    TrafficModel model{recorder};
    Log() { (void)recorder.open(); }
    void send(int n) {
        for (int i = 0; i < n; ++i)
            recorder.write(ByteArray{0x68, 0x21, static_cast<std::uint8_t>(i), 0x10});
    }
    // The entry numbers of the rows; 0 for a row whose entry is gone.
    QList<int> numbers() const {
        QList<int> out;
        for (int r = 0; r < model.rowCount(); ++r) {
            const TrafficEntry* e = model.entry(r);
            out << (e ? static_cast<int>(e->number) : 0);
        }
        return out;
    }
};

}  // namespace

class TestTrafficModel : public QObject {
    Q_OBJECT
  private slots:
    void rowsFollowTheBoundedLog();
};

void TestTrafficModel::rowsFollowTheBoundedLog() {
    Log log;
    log.send(3);
    QCOMPARE(log.model.rowCount(), 0);  // nothing until told
    log.model.sync();
    QCOMPARE(log.numbers(), (QList<int>{1, 2, 3}));
    QCOMPARE(log.model.index(0, TrafficModel::Direction).data().toString(), QString("sent"));
    QCOMPARE(log.model.index(2, TrafficModel::Bytes).data().toString(), QString("68 21 02 10"));

    log.send(4);  // 7 sent, the newest 5 kept: the rows of 1 and 2 are gone
    QCOMPARE(log.numbers(), (QList<int>{0, 0, 3}));
    QSignalSpy removed(&log.model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&log.model, &QAbstractItemModel::rowsInserted);
    log.model.sync();
    QCOMPARE(log.numbers(), (QList<int>{3, 4, 5, 6, 7}));
    QCOMPARE(removed.size(), 1);
    QCOMPARE(inserted.size(), 1);

    log.send(20);  // more than the log holds since the last look
    log.model.sync();
    QCOMPARE(log.numbers(), (QList<int>{23, 24, 25, 26, 27}));

    log.recorder.clear();
    log.send(2);  // the numbers start again
    log.model.sync();
    QCOMPARE(log.numbers(), (QList<int>{1, 2}));
    log.recorder.clear();
    log.model.sync();
    QCOMPARE(log.model.rowCount(), 0);

    log.model.setLanguage(1);
    QCOMPARE(
        log.model.headerData(TrafficModel::Checksum, Qt::Horizontal, Qt::DisplayRole).toString(),
        QString::fromUtf8("校验和"));
}

QTEST_MAIN(TestTrafficModel)
#include "test_traffic_model.moc"
