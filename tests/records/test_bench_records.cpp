// A bench's records with a shared server: every snapshot is kept in the
// bench's file first and sent on; a server that goes away and comes back gets
// what was kept, each snapshot once. A real PostgreSQL server of the test's own.
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "records/bench_records.h"
#include "support/pg_server.h"
#include "support/verify_ok.h"

using namespace corvane;

namespace {

constexpr int kWaitMs = 30000;

TuningImage radioImage(const char* serial, std::uint8_t fill) {
    TuningImage img;
    for (std::size_t i = 60; i < 209; ++i) img.setByte(i, fill);
    for (std::size_t i = 0; i < 5 && serial[i]; ++i) img.setByte(9 + i, std::uint8_t(serial[i]));
    return img;
}

NewSnapshot read(const char* serial, std::uint8_t fill, const QString& note = {}) {
    NewSnapshot s;
    s.event = SnapshotEvent::Read;
    s.image = radioImage(serial, fill);
    s.replyChecksumOk = true;
    s.note = note;
    return s;
}

// The uids in records, each as often as it is there.
QStringList uidsIn(const RecordsLocation& where) {
    TuningRecords records;
    QString error;
    if (const Result<void> opened = records.openReadOnly(where); !opened) {
        return {QStringLiteral("unreadable: ") + opened.error()};
    }
    QStringList uids;
    for (const Snapshot& s : *records.snapshots(0)) uids << s.uid;
    uids.sort();
    return uids;
}

// A radio's auto-tune with two points, after the snapshot `before` (0: none).
AutoTuneRecord autoTune(const char* serial, qint64 before) {
    AutoTuneRecord run;
    run.startedAt = "2026-03-01T09:00:00.000Z";
    run.finishedAt = "2026-03-01T09:00:04.000Z";
    run.serial = serial;
    run.instrument = "Maker,Set,1";
    run.profile = "virtual";
    run.outcome = "completed";
    run.snapshotBefore = before;
    run.rows.push_back({"GGL", 0, 400.225, "W", 2600, 2210, 4.02, 4.0, 3.8, 4.2, "pass", 3, "2600:4.4 2210:4.02"});
    run.rows.push_back({"GGL", 1, 410.225, "W", 1500, 1480, 3.9, 4.0, 3.8, 4.2, "pass", 1, "1480:3.9"});
    return run;
}

// Runs `sql` on the bench's file through a connection of its own.
bool execOnFile(const QString& file, const QString& sql) {
    const QString raw = QStringLiteral("raw-exec");
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", raw);
        db.setDatabaseName(file);
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=5000");
        QSqlQuery q(db);
        done = db.open() && q.exec(sql);
        if (!done) qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(raw);
    return done;
}

}  // namespace

class TestBenchRecords : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void serverGoesAwayAndComesBack();
    void whatAnEarlierSessionKeptGoesAtStart();
    void aSnapshotTheServerRefusesHoldsUpNoOther();
    void anAutoTuneGoesWithItsSnapshot();
    void aRecordNotReadBackStaysQueued_data();
    void aRecordNotReadBackStaysQueued();

  private:
    RecordsLocation freshServer();
    QTemporaryDir m_dir;
    PgServer m_pg;
    bool m_pgStarted = false;
    QString m_pgWhy;
};

void TestBenchRecords::initTestCase() {
    qRegisterMetaType<corvane::ServerStatus>();
    m_pgStarted = m_pg.start(m_pgWhy);
}

RecordsLocation TestBenchRecords::freshServer() {
    return m_pg.freshDatabase("line");
}

void TestBenchRecords::serverGoesAwayAndComesBack() {
    REQUIRE_PG_SERVER(m_pgStarted, m_pgWhy);
    const RecordsLocation server = freshServer();
    const QString file = m_dir.filePath("away/records.sqlite");
    BenchRecords bench;
    bench.setRetryInterval(200);
    bench.setOperatorName("Zhang San");
    VERIFY_OK(bench.open(file, server));
    QTRY_COMPARE_WITH_TIMEOUT(bench.status().state, ServerStatus::State::Reachable, kWaitMs);
    QCOMPARE(bench.status().sentSinceAway, 0);

    QVERIFY(bench.store(read("A1", 1)));
    QVERIFY(bench.store(read("A2", 2)));
    QTRY_COMPARE_WITH_TIMEOUT(uidsIn(server).size(), 2, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(bench.status().waiting, 0, kWaitMs);

    // The server stops in the middle of the session: the bench keeps what it
    // takes and says so.
    QVERIFY(m_pg.stop());
    for (std::uint8_t k = 3; k <= 5; ++k)
        VERIFY_OK(bench.store(read("A3", k)));
    StationRun run;  // a station's radio meanwhile: its run waits with the snapshots
    run.serial = "A3";
    run.outcome = StationOutcome::Failed;
    run.failedStep = "write";
    VERIFY_OK(bench.storeRun(run));
    VERIFY_OK(bench.storeAutoTune(autoTune("A3", 0)));  // and its auto-tune
    QTRY_COMPARE_WITH_TIMEOUT(bench.status().state, ServerStatus::State::Unreachable, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(bench.status().waiting, 5, kWaitMs);
    QVERIFY(!bench.status().reason.isEmpty());
    QCOMPARE(uidsIn(RecordsLocation::file(file)).size(), 5);

    // Back again: the retry timer sends the three, with no store to start it.
    QSignalSpy changes(&bench, &BenchRecords::statusChanged);
    QString error;
    QVERIFY2(m_pg.startServer(error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(bench.status().state, ServerStatus::State::Reachable, kWaitMs);
    QCOMPARE(bench.status().waiting, 0);
    QCOMPARE(bench.status().sentSinceAway, 5);
    QVERIFY(!changes.isEmpty());
    const QStringList onServer = uidsIn(server);
    QCOMPARE(onServer, uidsIn(RecordsLocation::file(file)));  // every one, each once

    TuningRecords reader;
    VERIFY_OK(reader.openReadOnly(server));
    for (const Snapshot& s : *reader.snapshots(0)) {
        QCOMPARE(s.bench, DefaultBench());
        QCOMPARE(s.operatorName, QString("Zhang San"));
    }
    const auto runs = *reader.runs();
    QCOMPARE(runs.size(), std::size_t{1});
    QCOMPARE(runs[0].uid, bench.local().runs()->at(0).uid);
    QCOMPARE(runs[0].operatorName, QString("Zhang San"));
    QCOMPARE(runs[0].failedStep, QString("write"));
    QCOMPARE(reader.autoTunes("A3", {})->size(), std::size_t{1});

    // Sent again (as after a crash before the bench noted it): still once.
    QVERIFY(execOnFile(file, QString("INSERT INTO outbox (uid, queued_at) VALUES ('%1', '2026-01-01T00:00:00Z')")
                                 .arg(onServer.first())));
    bench.sendNow();
    QTRY_COMPARE_WITH_TIMEOUT(bench.local().queuedCount().valueOr(-1), 0, kWaitMs);
    QCOMPARE(uidsIn(server), onServer);
}

// The server is away for a whole session; the next session sends what that
// one kept as soon as it starts.
void TestBenchRecords::whatAnEarlierSessionKeptGoesAtStart() {
    REQUIRE_PG_SERVER(m_pgStarted, m_pgWhy);
    const RecordsLocation server = freshServer();
    const QString file = m_dir.filePath("sessions/records.sqlite");
    QVERIFY(m_pg.stop());
    {
        BenchRecords bench;
        VERIFY_OK(bench.open(file, server));
        QVERIFY(bench.store(read("B1", 1)));
        QVERIFY(bench.store(read("B2", 2)));
        QTRY_COMPARE_WITH_TIMEOUT(bench.status().state, ServerStatus::State::Unreachable, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(bench.status().waiting, 2, kWaitMs);
    }
    QString error;
    QVERIFY2(m_pg.startServer(error), qPrintable(error));
    BenchRecords bench;
    VERIFY_OK(bench.open(file, server));
    QCOMPARE(bench.status().waiting, 2);
    QTRY_COMPARE_WITH_TIMEOUT(bench.status().state, ServerStatus::State::Reachable, kWaitMs);
    QCOMPARE(bench.status().sentSinceAway, 2);
    QCOMPARE(bench.status().waiting, 0);
    QCOMPARE(uidsIn(server), uidsIn(RecordsLocation::file(file)));
}

// A snapshot the server will not take (here a rule of the server's own)
// stays kept on the bench, with the server's reason; the others still go.
void TestBenchRecords::aSnapshotTheServerRefusesHoldsUpNoOther() {
    REQUIRE_PG_SERVER(m_pgStarted, m_pgWhy);
    const RecordsLocation server = freshServer();
    {
        TuningRecords made;  // the schema first, then the server's rule on it
        VERIFY_OK(made.open(server));
    }
    const QString raw = "raw-server";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", raw);
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setDatabaseName(server.database);
        db.setUserName(server.user);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(
            q.exec("CREATE FUNCTION no_rejects() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                   " IF new.note = 'reject' THEN RAISE EXCEPTION 'rejected by the line'; END IF;"
                   " RETURN new; END $$"));
        QVERIFY(
            q.exec("CREATE TRIGGER no_rejects BEFORE INSERT ON snapshots FOR EACH ROW"
                   " EXECUTE FUNCTION no_rejects()"));
    }
    QSqlDatabase::removeDatabase(raw);

    BenchRecords bench;
    bench.setRetryInterval(200);
    VERIFY_OK(bench.open(m_dir.filePath("refused/records.sqlite"), server));
    QVERIFY(bench.store(read("C1", 1)));
    QVERIFY(bench.store(read("C2", 2, "reject")));
    QVERIFY(bench.store(read("C3", 3)));
    // The status is what the sender reported at the end of its last pass; the
    // server's rows change during a pass. A pass that began before C3 was kept
    // refuses C2 and reports both C2 and C3 waiting, while the next one may
    // already have put C3 on the server: so the bench's own report is waited
    // for, and the server read after it.
    const auto settled = [&] {
        const ServerStatus& s = bench.status();
        return s.state == ServerStatus::State::Reachable && s.waiting == 1 &&
               s.reason.contains("rejected by the line");
    };
    QTRY_VERIFY_WITH_TIMEOUT(settled(), kWaitMs);
    QCOMPARE(uidsIn(server).size(), 2);
    QCOMPARE(*bench.local().queued(), std::vector<QString>{bench.local().snapshots(0)->at(1).uid});
}

// An auto-tune's results reach the server once, with its points, naming the
// snapshot taken before it as the server numbers it (another bench's records
// there make the numbers differ).
void TestBenchRecords::anAutoTuneGoesWithItsSnapshot() {
    REQUIRE_PG_SERVER(m_pgStarted, m_pgWhy);
    const RecordsLocation server = freshServer();
    {
        TuningRecords bench7;
        VERIFY_OK(bench7.open(server));
        for (std::uint8_t k = 1; k <= 3; ++k) QVERIFY(bench7.store(read("E7", k)));
    }
    BenchRecords bench;
    const QString file = m_dir.filePath("tuned/records.sqlite");
    VERIFY_OK(bench.open(file, server));
    NewSnapshot before = read("D1", 4);
    before.event = SnapshotEvent::BeforeAutoTune;
    const auto snapshot = bench.store(before);
    QVERIFY2(snapshot, qPrintable(snapshot.error()));
    const auto id = bench.storeAutoTune(autoTune("D1", *snapshot));
    QVERIFY2(id, qPrintable(id.error()));

    TuningRecords reader;
    VERIFY_OK(reader.openReadOnly(server));
    QTRY_COMPARE_WITH_TIMEOUT(reader.autoTunes({}, {})->size(), std::size_t{1}, kWaitMs);
    const AutoTuneRecord here = *bench.local().autoTune(*id);
    const AutoTuneRecord there = reader.autoTunes({}, {})->at(0);
    QCOMPARE(there.uid, here.uid);
    QCOMPARE(there.snapshotBeforeUid, bench.local().snapshot(*snapshot)->uid);
    QCOMPARE(there.snapshotBefore, reader.snapshotByUid(there.snapshotBeforeUid)->value().id);
    QVERIFY(there.snapshotBefore != *snapshot);
    QCOMPARE(there.rows.size(), std::size_t{2});
    QCOMPARE(there.rows[1].finalValue, 1480);
    QCOMPARE(there.instrument, QString("Maker,Set,1"));
    QCOMPARE(reader.autoTunes("D1", {})->size(), std::size_t{1});

    // Sent again (as after a crash before the bench noted it): still once.
    QVERIFY(execOnFile(file, QString("INSERT INTO outbox (uid, kind, queued_at) "
                                     "VALUES ('%1', 'auto-tune', '2026-01-01T00:00:00Z')")
                                 .arg(here.uid)));
    bench.sendNow();
    QTRY_COMPARE_WITH_TIMEOUT(bench.local().queuedCount().valueOr(-1), 0, kWaitMs);
    QCOMPARE(reader.autoTunes({}, {})->size(), std::size_t{1});
    QCOMPARE(uidsIn(server).size(), 4);
}

// A queued record that the sender cannot read back from the bench's file (its
// table out of reach for a while) is not taken for one that is gone: it stays
// queued, the reason is shown, and it goes once it can be read.
void TestBenchRecords::aRecordNotReadBackStaysQueued_data() {
    QTest::addColumn<QString>("table");
    QTest::newRow("snapshot") << "snapshots";
    QTest::newRow("auto-tune") << "auto_tunes";
    QTest::newRow("station run") << "station_runs";
}

void TestBenchRecords::aRecordNotReadBackStaysQueued() {
    REQUIRE_PG_SERVER(m_pgStarted, m_pgWhy);
    QFETCH(QString, table);
    const RecordsLocation server = freshServer();
    const QString file = m_dir.filePath(QString("unreadable-%1/records.sqlite").arg(table));
    QVERIFY(m_pg.stop());
    BenchRecords bench;
    bench.setRetryInterval(200);
    VERIFY_OK(bench.open(file, server));
    if (table == "snapshots") {
        VERIFY_OK(bench.store(read("F1", 1)));
    } else if (table == "auto_tunes") {
        VERIFY_OK(bench.storeAutoTune(autoTune("F1", 0)));
    } else {
        StationRun run;
        run.serial = "F1";
        run.outcome = StationOutcome::Passed;
        VERIFY_OK(bench.storeRun(run));
    }
    QTRY_COMPARE_WITH_TIMEOUT(bench.status().state, ServerStatus::State::Unreachable, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(bench.status().waiting, 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!bench.checking(), kWaitMs);

    QVERIFY(execOnFile(file, QString("ALTER TABLE %1 RENAME TO %1_away").arg(table)));
    QString error;
    QVERIFY2(m_pg.startServer(error), qPrintable(error));
    const auto heldBack = [&] {
        const ServerStatus& s = bench.status();
        return s.state == ServerStatus::State::Reachable && s.waiting == 1 && !s.reason.isEmpty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(heldBack(), kWaitMs);
    QCOMPARE(bench.local().queuedCount().valueOr(-1), 1);

    QVERIFY(execOnFile(file, QString("ALTER TABLE %1_away RENAME TO %1").arg(table)));
    bench.sendNow();
    QTRY_COMPARE_WITH_TIMEOUT(bench.local().queuedCount().valueOr(-1), 0, kWaitMs);
    TuningRecords reader;
    VERIFY_OK(reader.openReadOnly(server));
    const std::size_t there = table == "snapshots"    ? reader.snapshots(0)->size()
                              : table == "auto_tunes" ? reader.autoTunes({}, {})->size()
                                                      : reader.runs()->size();
    QCOMPARE(there, std::size_t{1});
}

QTEST_GUILESS_MAIN(TestBenchRecords)
#include "test_bench_records.moc"
