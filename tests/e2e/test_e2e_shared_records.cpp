// A bench on the line: the window with its records on a PostgreSQL server
// that every bench shares (the test's own server, named in the settings
// file's [Records] group, its password only in a pgpass file), the real
// serial port and the corvane-virtual-radio program. The server going away
// never stops the tuning, and what was kept arrives once it is back.

#include <QAction>
#include <QLabel>
#include <QProcess>
#include <QTableView>

#include "e2e/e2e_support.h"
#include "mainwin/frm_history.h"
#include "records/tuning_records.h"
#include "support/pg_server.h"
#include "support/verify_ok.h"

using namespace corvane;
using namespace e2e;

namespace {

constexpr int kServerWaitMs = 30000;

TuningImage radioImage() {
    TuningImage img = defaultImage();
    const char serial[] = "L0042";
    const char machine[] = "M-9";
    for (std::size_t i = 0; i < 5; ++i) img.setByte(9 + i, std::uint8_t(serial[i]));
    for (std::size_t i = 0; i < 3; ++i) img.setByte(21 + i, std::uint8_t(machine[i]));
    img.setWordLE(81, 3000);
    return img;
}

// The server's snapshots, oldest first.
std::vector<Snapshot> onServer(const RecordsLocation& server) {
    TuningRecords records;
    if (!records.openReadOnly(server)) return {};
    std::vector<Snapshot> all = *records.snapshots(0);
    std::reverse(all.begin(), all.end());
    return all;
}

QString statusRecords(const Window& f) { return f.find<QLabel>("StatusRecords")->text(); }

// A cell of the History's snapshot list by its column caption.
QString cell(QTableView* table, int row, const QString& caption) {
    const QAbstractItemModel* m = table->model();
    for (int c = 0; c < m->columnCount(); ++c) {
        if (m->headerData(c, Qt::Horizontal).toString() == caption) {
            return m->index(row, c).data().toString();
        }
    }
    return "no column " + caption;
}

}  // namespace

class TestE2eSharedRecords : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void benchesShareTheirRecords();
    void serverAwayNeverStopsTheTuning();

  private:
    // A rig whose settings name a fresh database on the test's server.
    RecordsLocation nameServer(Rig& rig);
    PgServer m_pg;
    bool m_pgStarted = false;
    QString m_pgWhy;
};

void TestE2eSharedRecords::initTestCase() { m_pgStarted = m_pg.start(m_pgWhy); }

RecordsLocation TestE2eSharedRecords::nameServer(Rig& rig) {
    const RecordsLocation server = m_pg.freshDatabase("line");
    rig.setSetting("Records/driver", "QPSQL");
    rig.setSetting("Records/host", "127.0.0.1");
    rig.setSetting("Records/port", QString::number(m_pg.port()));
    rig.setSetting("Records/database", server.database);
    rig.setSetting("Records/user", PgServer::kUser);
    return server;
}

// The radio was first read at another bench; here it is read and written by
// the operator of this shift. The server holds all of it, the History shows
// both benches, and the radio's original is still the one from the other bench.
void TestE2eSharedRecords::benchesShareTheirRecords() {
    REQUIRE_PG_SERVER(m_pgStarted, m_pgWhy);
    Rig rig;
    const RecordsLocation server = nameServer(rig);
    qint64 original = 0;
    {
        TuningRecords bench7;
        VERIFY_OK(bench7.open(server));
        NewSnapshot s;
        s.image = radioImage();
        s.bench = "bench-7";
        s.operatorName = "Chen";
        s.takenAt = "2026-01-05T09:00:00.000Z";
        original = bench7.store(s).valueOr(0);
        QVERIFY(original > 0);
        // Its auto-tune there, which this bench's report shows.
        AutoTuneRecord run;
        run.startedAt = run.finishedAt = "2026-01-05T09:10:00.000Z";
        run.serial = "L0042";
        run.machineId = "M-9";
        run.instrument = "Bench7Meter,SN42";
        run.outcome = "completed";
        run.rows.push_back({"GGL", 0, 400.225, "W", 2600, 2210, 4.02, 4.0, 3.8, 4.2, "pass", 3, ""});
        VERIFY_OK(bench7.storeAutoTune(run));
    }
    QVERIFY(writeFile(rig.path("radio.dat"), encodedFile(radioImage())));
    RadioProcess radio;
    QVERIFY(radio.start(rig.linkPath(), rig.path("radio.dat")));
    Window f;
    f.start(rig);
    QTRY_COMPARE_WITH_TIMEOUT(statusRecords(f), "Records: shared on " + server.display(),
                              kServerWaitMs);

    f.dialogs.textAnswers.push_back(QString("Li Wei"));
    f.action("mnuFileOperator")->trigger();
    QCOMPARE(f.dialogs.textQuestions.size(), std::size_t{1});
    QVERIFY2(f.dialogs.textQuestions[0].contains("the login name " + DefaultOperator()),
             qPrintable(f.dialogs.textQuestions[0]));
    QCOMPARE(f.find<QLabel>("StatusMessage")->text(),
             QString("Operator: Li Wei (kept with every snapshot from now on)"));

    QVERIFY(f.read());
    QVERIFY(f.waitIdle());
    f.action("mnuProgram_Write")->trigger();
    QVERIFY(f.waitForMessages(2));
    QCOMPARE(f.lastMessage(), QString("Writing completed!"));
    QVERIFY(f.waitIdle());

    QTRY_COMPARE_WITH_TIMEOUT(onServer(server).size(), std::size_t{4}, kServerWaitMs);
    const auto all = onServer(server);
    QCOMPARE(all[0].id, original);
    QVERIFY(all[0].original);
    const char* events[] = {"read", "before-write", "after-write"};
    for (int k = 1; k <= 3; ++k) {
        QCOMPARE(EventName(all[k].event), QString(events[k - 1]));
        QCOMPARE(all[k].bench, DefaultBench());
        QCOMPARE(all[k].operatorName, QString("Li Wei"));
        QVERIFY(!all[k].original);
    }
    QCOMPARE(all[3].verified, std::optional<bool>(true));
    TuningRecords reader;
    VERIFY_OK(reader.openReadOnly(server));
    const auto radios = *reader.radios();
    QCOMPARE(radios.size(), std::size_t{1});
    QCOMPARE(radios[0].originalSnapshot, original);

    // The report names the auto-tune made at the other bench.
    const QString pdf = rig.path("report.pdf");
    f.dialogs.saveAnswers.push_back(pdf);
    f.modal = [](QDialog& d) {
        if (auto* save = d.findChild<QAction*>("actSaveReportPdf")) save->trigger();
    };
    f.action("mnuFilePrintReport")->trigger();
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    QVERIFY(text.waitForFinished(30000));
    const QString report = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(report.contains("Bench7Meter,SN42"), qPrintable(report));

    bool shown = false;
    f.modal = [&](QDialog& d) {
        auto* history = qobject_cast<frmHistory*>(&d);
        QVERIFY(history);
        QCOMPARE(d.findChild<QLabel*>("LblWhere")->text(), "Shared records: " + server.display());
        auto* table = d.findChild<QTableView*>("TblSnapshots");
        QVERIFY(history->choose(original));  // every bench's snapshots
        QCOMPARE(table->model()->rowCount(), 4);
        QCOMPARE(cell(table, 3, "Bench"), QString("bench-7"));
        QCOMPARE(cell(table, 3, "Operator"), QString("Chen"));
        QCOMPARE(cell(table, 0, "Bench"), DefaultBench());
        QCOMPARE(cell(table, 0, "Operator"), QString("Li Wei"));
        QCOMPARE(cell(table, 3, "Event"), QString("read (original)"));
        shown = true;
    };
    f.action("mnuFileHistory")->trigger();
    QVERIFY(shown);
}

// The server stops while the bench works: the read completes as ever, the
// status bar says that the snapshots are kept on the bench (in either
// language), the History shows the bench's own records, and once the server
// is back the retry sends what was kept, each snapshot once.
void TestE2eSharedRecords::serverAwayNeverStopsTheTuning() {
    REQUIRE_PG_SERVER(m_pgStarted, m_pgWhy);
    Rig rig;
    const RecordsLocation server = nameServer(rig);
    QVERIFY(writeFile(rig.path("radio.dat"), encodedFile(radioImage())));
    RadioProcess radio;
    QVERIFY(radio.start(rig.linkPath(), rig.path("radio.dat")));
    Window f;
    f.recordsRetryMs = 300;
    f.linkTimeouts = kPatientLinkTimeouts;  // the radio answers: a late answer is no retry
    f.start(rig);
    QTRY_COMPARE_WITH_TIMEOUT(statusRecords(f), "Records: shared on " + server.display(),
                              kServerWaitMs);

    QVERIFY(m_pg.stop());
    QVERIFY(f.read());
    QVERIFY(f.waitIdle());
    QCOMPARE(f.image().block(), radioImage().block());
    QTRY_COMPARE_WITH_TIMEOUT(statusRecords(f),
                              "Records server " + server.display() +
                                  " cannot be reached; kept on this bench until it is back: 1 "
                                  "(tuning goes on)",
                              kServerWaitMs);
    QVERIFY(f.find<QLabel>("StatusRecords")->toolTip().startsWith("Reason: "));
    f.action("mnuLan_CHS")->trigger();
    QCOMPARE(statusRecords(f),
             "记录服务器 " + server.display() +
                 " 无法连接；保存在本机、待其恢复后发送的快照：1 个（调试照常进行）");
    f.action("mnuLan_Eng")->trigger();

    bool shown = false;
    f.modal = [&](QDialog& d) {
        const QString where = d.findChild<QLabel*>("LblWhere")->text();
        QVERIFY2(
            where.startsWith("The records server cannot be reached (") &&
                where.endsWith("Shown here are this bench's own records: " + rig.recordsPath()),
            qPrintable(where));
        QCOMPARE(d.findChild<QTableView*>("TblSnapshots")->model()->rowCount(), 1);
        shown = true;
    };
    f.action("mnuFileHistory")->trigger();
    QVERIFY(shown);

    QString error;
    QVERIFY2(m_pg.startServer(error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(statusRecords(f),
                              "Records: shared on " + server.display() +
                                  "; sent once it was back, of those kept on this bench: 1",
                              kServerWaitMs);
    const auto all = onServer(server);
    QCOMPARE(all.size(), std::size_t{1});
    QCOMPARE(EventName(all[0].event), QString("read"));
    QVERIFY(all[0].image.block() == radioImage().block());
}

QTEST_MAIN(TestE2eSharedRecords)
#include "test_e2e_shared_records.moc"
