// The records controller without a window: when the records open, what a
// store leaves in them, and what it says when none can be kept.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

#include "control/records_controller.h"
#include "records/station_run.h"
#include "support/fake_dialogs.h"
#include "support/verify_ok.h"

using namespace corvane;

namespace {

TuningImage radioImage(const char* serial) {
    TuningImage img;
    for (std::size_t i = 0; i < 5 && serial[i]; ++i) img.setByte(9 + i, std::uint8_t(serial[i]));
    for (std::size_t i = 60; i < 140; ++i) img.setByte(i, 0x3C);
    return img;
}

// A bench's records in a folder of their own, and what the controller said.
struct Bench {
    QTemporaryDir dir;
    QString path = dir.filePath("records/tuning.db");
    FakeDialogs dialogs;
    std::vector<Message> said;
    int changes = 0;
    std::unique_ptr<RecordsController> controller;

    void start() {
        RecordsControllerHost host;
        host.language = [] { return std::uint8_t(0); };
        host.status = [this](const Message& m) { said.push_back(m); };
        host.changed = [this] { ++changes; };
        controller = std::make_unique<RecordsController>(RecordsOptions{path, nullptr, 0, {}},
                                                         dialogs, host);
        controller->openWhenNeeded();
    }
    QString lastSaid() const {
        return said.empty() ? QString() : QString::fromStdString(MessageText(said.back(), 0));
    }
};

}  // namespace

class TestRecordsController : public QObject {
    Q_OBJECT
  private slots:
    void opensWhenFirstNeeded();
    void nothingKept_data();
    void nothingKept();
};

// Nothing touches the file until a store needs it; then every kind of store
// lands in it, History reads this bench's own, and the operator is asked once.
void TestRecordsController::opensWhenFirstNeeded() {
    Bench bench;
    bench.start();
    QVERIFY(!QFileInfo::exists(bench.path));
    QVERIFY(!bench.controller->current().isOpen());

    const TuningImage image = radioImage("S0001");
    bench.controller->storeSnapshot(SnapshotEvent::Read, image, QString(), true);
    QVERIFY(QFileInfo::exists(bench.path));
    QVERIFY(bench.controller->current().isOpen());
    const qint64 before = bench.controller->storeBeforeAutoTune(image);
    QVERIFY(before > 0);
    StationRun run;
    run.serial = QStringLiteral("S0001");
    QCOMPARE(bench.controller->storeRun(run), QString());
    QVERIFY2(bench.said.empty(), qPrintable(bench.lastSaid()));
    QVERIFY(bench.dialogs.messages.empty());

    TuningRecords shared;
    QString where;
    TuningRecords& shown = bench.controller->forHistory(shared, where);
    QCOMPARE(&shown, &bench.controller->records().local());
    QCOMPARE(where,
             QString::fromUtf8(kHistoryWhereFile.en).arg(QDir::toNativeSeparators(bench.path)));
    const auto read = shown.radioSnapshots();
    VERIFY_OK(read);
    const std::vector<Snapshot>& snapshots = *read;
    QCOMPARE(snapshots.size(),
             std::size_t(1));  // the read; the one before the auto-tune is no radio's
    QVERIFY(before > snapshots.front().id);

    bench.dialogs.textAnswers = {QStringLiteral("  Lin  ")};
    bench.controller->chooseOperator();
    QCOMPARE(bench.controller->records().operatorName(), QStringLiteral("Lin"));
    QCOMPARE(bench.lastSaid(), QString::fromUtf8(kOperatorSet.en).arg(QStringLiteral("Lin")));
}

// Records that cannot be opened: the status bar says why, naming the file;
// no store keeps anything or opens a box, and the file is left as it was.
void TestRecordsController::nothingKept_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("says");  // the message's English text
    QTest::newRow("another program's database")
        << "foreign" << QString::fromUtf8(kRecordsForeign.en);
    // Off for now: tried again at the next store.
    QTest::newRow("a folder in its place") << "folder" << QString::fromUtf8(kRecordsUnwritable.en);
}

void TestRecordsController::nothingKept() {
    QFETCH(QString, how);
    QFETCH(QString, says);
    Bench bench;
    QVERIFY(QDir().mkpath(QFileInfo(bench.path).absolutePath()));
    if (how == "foreign") {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "contacts");
            db.setDatabaseName(bench.path);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec("CREATE TABLE contacts (name TEXT, phone TEXT)"));
            db.close();
        }
        QSqlDatabase::removeDatabase("contacts");
    } else {
        QVERIFY(QDir().mkpath(bench.path));
    }
    const QFileInfo before(bench.path);
    bench.start();

    bench.controller->storeSnapshot(SnapshotEvent::Opened, radioImage("F0001"),
                                    QStringLiteral("a.dat"));
    QVERIFY(!bench.controller->current().isOpen());
    QVERIFY(!bench.said.empty());
    const QString said = bench.lastSaid();
    QCOMPARE(QString::fromUtf8(bench.said.back().text->en), says);
    QVERIFY2(said.contains(QDir::toNativeSeparators(bench.path)), qPrintable(said));
    QCOMPARE(said, QString::fromStdString(MessageText(bench.controller->offMessage(), 0)));
    QVERIFY(bench.changes > 0);  // the records' field has something to show

    QCOMPARE(bench.controller->storeBeforeAutoTune(radioImage("F0001")), qint64(0));
    QCOMPARE(bench.controller->storeRun(StationRun{}), QString());
    QVERIFY(bench.dialogs.messages.empty());
    QCOMPARE(QFileInfo(bench.path).size(), before.size());
    QCOMPARE(QFileInfo(bench.path).isDir(), how == "folder");
}

QTEST_GUILESS_MAIN(TestRecordsController)
#include "test_records_controller.moc"
