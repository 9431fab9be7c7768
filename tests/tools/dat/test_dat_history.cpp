// corvane-dat history: the tuning records listed, counted, exported and
// compared from the shell, without changing them, from a file or a server.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

#include "records/tuning_records.h"
#include "storage/data_file.h"
#include "support/many_snapshots.h"
#include "support/pg_server.h"
#include "support/program_run.h"
#include "support/stored_tunes.h"
#include "support/verify_ok.h"

using namespace corvane;

namespace {

using testrun::Run;

Run dat(const QStringList& args, const QString& timeZone = {}) {
    return testrun::run(DAT_EXE, args, {},
                        timeZone.isEmpty() ? QStringList{} : QStringList{"TZ=" + timeZone});
}

TuningImage image(std::uint8_t fill) {
    TuningImage img;
    for (std::size_t i = 9; i < 209; ++i) img.setByte(i, fill);
    const char serial[] = "A1234";
    for (std::size_t i = 0; i < 5; ++i) img.setByte(9 + i, std::uint8_t(serial[i]));
    return img;
}

}  // namespace

// What the records of each back-end hold: two snapshots of the radio A1234,
// then a day at two benches.
struct Filled {
    QString db;  // what --db names
    qint64 first = 0;
    qint64 second = 0;
};

class TestDatHistory : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void listsEverySnapshot_data();
    void listsEverySnapshot();
    void listsManySnapshotsRowByRow();
    void exportsAndComparesASnapshot_data();
    void exportsAndComparesASnapshot();
    void countsTheLine_data();
    void countsTheLine();
    void figuresOfTheAutoTunes_data();
    void figuresOfTheAutoTunes();
    void readsACopyWritingNothingBesideIt_data();
    void readsACopyWritingNothingBesideIt();
    void rejudgesTheStoredRadios_data();
    void rejudgesTheStoredRadios();
    void errors_data();
    void errors();
    void aPasswordIsNeverShown_data();
    void aPasswordIsNeverShown();

private:
    void backends();
    bool fill(const RecordsLocation& where, Filled& filled);
    bool fillTunes(const RecordsLocation& where);
    const Filled* place(const QString& backend);

    QTemporaryDir m_dir;
    PgServer m_pg;
    bool m_pgStarted = false;
    QString m_pgWhy;
    Filled m_file;
    Filled m_server;
    QString m_tunesFile;    // records of auto-tunes only
    QString m_tunesServer;
};

#define PLACE(backend)                                                    \
    QFETCH(QString, backend);                                             \
    if (backend != "sqlite") REQUIRE_PG_SERVER(m_pgStarted, m_pgWhy);     \
    const Filled& at = *place(backend)

bool TestDatHistory::fill(const RecordsLocation& where, Filled& filled) {
    TuningRecords records;
    if (const auto opened = records.open(where); !opened) {
        qWarning("%s", qPrintable(opened.error().why));
        return false;
    }
    NewSnapshot s;
    s.image = image(0x40);
    s.replyChecksumOk = true;
    s.bench = "bench-1";
    s.operatorName = "Li";
    filled.first = records.store(s).valueOr(0);
    s.event = SnapshotEvent::Saved;
    s.image = image(0x41);
    s.note = "/tmp/x.dat";
    s.replyChecksumOk.reset();
    s.operatorName = "";  // the login name
    filled.second = records.store(s).valueOr(0);
    // A day on the line: bench-1 tunes A1234 (its first check fails, the
    // second holds) and B1 (fails); bench-2 tunes C1.
    const struct {
        const char* at;
        SnapshotEvent event;
        const char* serial;
        const char* bench;
        std::optional<bool> verified;
    } day[] = {
        {"2026-05-04T08:00:00.000Z", SnapshotEvent::Read, "A1234", "bench-1", {}},
        {"2026-05-04T08:05:00.000Z", SnapshotEvent::AfterWrite, "A1234", "bench-1", false},
        {"2026-05-04T08:06:00.000Z", SnapshotEvent::AfterWrite, "A1234", "bench-1", true},
        {"2026-05-04T09:00:00.000Z", SnapshotEvent::BeforeWrite, "B1", "bench-1", {}},
        {"2026-05-04T09:03:00.000Z", SnapshotEvent::AfterWrite, "B1", "bench-1", false},
        {"2026-05-04T10:00:00.000Z", SnapshotEvent::Read, "C1", "bench-2", {}},
        {"2026-05-04T10:07:30.000Z", SnapshotEvent::AfterWrite, "C1", "bench-2", true},
        {"2026-05-04T11:00:00.000Z", SnapshotEvent::Read, "D1", "bench-2", {}},  // only read
    };
    for (const auto& d : day) {
        NewSnapshot n;
        n.event = d.event;
        n.image = image(0x42);
        const std::size_t length = std::strlen(d.serial);
        for (std::size_t i = 0; i < 5; ++i) n.image.setByte(9 + i, i < length ? std::uint8_t(d.serial[i]) : 0);
        n.takenAt = d.at;
        n.bench = d.bench;
        n.verified = d.verified;
        if (!records.store(n)) return false;
    }
    // D1 went through bench-2's station: read, then its auto-tune failed.
    StationRun run;
    run.serial = "D1";
    run.bench = "bench-2";
    run.startedAt = "2026-05-04T11:00:00.000Z";
    run.endedAt = "2026-05-04T11:02:30.000Z";
    run.outcome = StationOutcome::Failed;
    run.failedStep = "auto-tune";
    if (!records.storeRun(run)) return false;
    // Auto-tunes judged by the targets file: R1 and R2 (whose first run
    // failed point 1, its second passed), and R3 from before sets were kept.
    const TargetSet judging = TargetSet::of("autotune-targets.ini", "[GGL]\nLower = 3.8\nUpper = 4.2\n");
    const auto ggl = [](int point, std::optional<double> reading, const char* verdict) {
        return AutoTuneRow{"GGL", point, 400.0, "W", 2600, 2500, reading, 4.0, 3.8, 4.2, verdict, 3, ""};
    };
    const TargetSet none;
    const struct {
        const char* serial;
        const TargetSet* set;
        std::vector<AutoTuneRow> rows;
    } tunes[] = {
        {"R1", &judging, {ggl(0, 3.85, "pass"), ggl(1, 4.12, "pass")}},
        {"R2", &judging, {ggl(0, 3.79, "fail")}},
        {"R2", &judging, {ggl(0, 3.95, "pass")}},
        {"R3", &none,
         {ggl(0, 4.15, "pass"), ggl(1, std::nullopt, "stopped"),
          AutoTuneRow{"SF", 0, 400.0, "Hz", 2048, 2050, 50.0, 0.0, -100.0, 100.0, "pass", 2, ""}}},
    };
    for (const auto& t : tunes) {
        AutoTuneRecord a;
        a.startedAt = a.finishedAt = "2026-05-04T12:00:00.000Z";
        a.serial = t.serial;
        a.machineId = "M";
        a.outcome = "completed";
        a.targets = *t.set;
        a.rows = t.rows;
        if (!records.storeAutoTune(a)) return false;
    }
    return filled.first > 0 && filled.second > 0;
}

void TestDatHistory::initTestCase() {
    QFile badTargets(m_dir.filePath("bad-targets.ini"));
    QVERIFY(badTargets.open(QIODevice::WriteOnly));
    badTargets.write("[GGL]\nLimit = 4\n");
    badTargets.close();
    const QString file = m_dir.filePath("records.sqlite");
    QVERIFY(fill(RecordsLocation::file(file), m_file));
    m_file.db = file;
    m_pgStarted = m_pg.start(m_pgWhy);
    if (m_pgStarted) {
        QString error;
        QVERIFY2(m_pg.createDatabase("line", error), qPrintable(error));
        QVERIFY(fill(m_pg.location("line"), m_server));
        m_server.db = m_pg.uri("line");
        QVERIFY2(m_pg.createDatabase("tunes", error), qPrintable(error));
        QVERIFY(fillTunes(m_pg.location("tunes")));
        m_tunesServer = m_pg.uri("tunes");
    }
    m_tunesFile = m_dir.filePath("tunes.sqlite");
    QVERIFY(fillTunes(RecordsLocation::file(m_tunesFile)));
}

// Three radios auto-tuned at two benches (each bench known by the snapshot
// taken before the tune): R2 failed its first pass high and passed the
// second. Final readings 4.0, 3.9 and 4.1 within 3.8..4.2: mean 4, σ 0.1,
// Cpk 0.2 / 0.3.
bool TestDatHistory::fillTunes(const RecordsLocation& where) {
    TuningRecords records;
    if (const auto opened = records.open(where); !opened) {
        qWarning("%s", qPrintable(opened.error().why));
        return false;
    }
    const testtune::Tune tunes[] = {
        {"2026-05-04T07:00:00.000Z", "R1", "bench-1", "Virtual Test Set", 4.0, "pass", 2},
        {"2026-05-04T07:10:00.000Z", "R2", "bench-1", "Virtual Test Set", 4.3, "fail", 8},
        {"2026-05-04T07:20:00.000Z", "R2", "bench-1", "Virtual Test Set", 3.9, "pass", 3},
        {"2026-05-04T15:00:00.000Z", "R3", "bench-2", "Virtual Test Set", 4.1, "pass", 4},
    };
    for (const testtune::Tune& t : tunes) {
        if (!testtune::store(records, t)) return false;
    }
    return true;
}

void TestDatHistory::backends() {
    addBackendRows();
    QTest::newRow("postgresql, key=value") << "keywords";
}

const Filled* TestDatHistory::place(const QString& backend) {
    static Filled keywords;
    if (backend == "sqlite") return &m_file;
    if (backend == "postgresql") return &m_server;
    keywords = m_server;
    keywords.db = QString("host=127.0.0.1 port=%1 dbname='line' user=%2").arg(m_pg.port()).arg(PgServer::kUser);
    return &keywords;
}

void TestDatHistory::listsEverySnapshot_data() { backends(); }

void TestDatHistory::listsEverySnapshot() {
    PLACE(backend);
    const QByteArray before = [&] {
        QFile f(m_file.db);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const Run r = dat({"history", "--db", at.db, "list"});
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 10);
    const QRegularExpression first(
        QString("^%1  \\d{4}-\\d\\d-\\d\\dT[0-9:.]+Z  read  A1234  %2  bench-1  Li  original$")
            .arg(at.first)
            .arg(ImageSha256(image(0x40)).left(12)));
    QVERIFY2(first.match(lines[0]).hasMatch(), qPrintable(lines[0]));
    QVERIFY2(lines[1].contains("  saved  A1234  ") && lines[1].endsWith("  bench-1  " + DefaultOperator()),
             qPrintable(lines[1]));
    // The option may also come after the command.
    QCOMPARE(dat({"history", "list", "--db", at.db}).out, r.out);
    QFile f(m_file.db);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);  // read only
}

// Many snapshots of a few radios: every row in order of its number, each
// radio's first marked as its original, as they are read.
void TestDatHistory::listsManySnapshotsRowByRow() {
    QTemporaryDir dir;
    const QString path = dir.filePath("many.sqlite");
    {
        TuningRecords made;
        VERIFY_OK(made.open(path));
    }
    constexpr int kCount = 20000;
    const auto radio = [](int k) {
        TuningImage img = image(std::uint8_t(k));
        img.setByte(9, std::uint8_t('A' + k % 7));
        for (std::size_t i = 21; i < 28; ++i) img.setByte(i, std::uint8_t(i == 21 ? 'M' : ' '));
        img.setByte(200, std::uint8_t(k >> 8));
        return img;
    };
    QString error;
    QVERIFY2(StoreManySnapshots(path, kCount, radio, error), qPrintable(error));
    QByteArray expected;
    const QDateTime start = QDateTime::fromString("2026-01-01T00:00:00.000Z", Qt::ISODateWithMs);
    for (int k = 1; k <= kCount; ++k) {
        const TuningImage img = radio(k);
        expected += QString("%1  %2  read  %3  %4  bench-1  Li Wei%5\n")
                        .arg(k)
                        .arg(start.addSecs(k).toString(Qt::ISODateWithMs))
                        .arg(RadioIdentity::of(img).serial)
                        .arg(ImageSha256(img).left(12))
                        .arg(k <= 7 ? "  original" : "")
                        .toUtf8();
    }
    const Run r = dat({"history", "--db", path, "list"});
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out.count('\n'), kCount);
    QCOMPARE(r.out, expected);
}

void TestDatHistory::exportsAndComparesASnapshot_data() { backends(); }

void TestDatHistory::exportsAndComparesASnapshot() {
    PLACE(backend);
    const QString out = m_dir.filePath("exported-" + backend + ".dat");
    QCOMPARE(dat({"history", "--db", at.db, "export", QString::number(at.first), out}).exitCode, 0);
    const LoadResult loaded = LoadTuningFile(out.toStdString(), LoadForm::Open);
    QVERIFY(loaded.ok());
    QVERIFY(loaded.image == image(0x40));

    QCOMPARE(dat({"history", "--db", at.db, "diff", QString::number(at.first), out}).exitCode, 0);
    const Run r = dat({"history", "--db", at.db, "diff", QString::number(at.second), out});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.out.contains("High Power (GGL)\n  point 1: 16705 (shows as 4095) -> 16448 (shows as 4095)"),
             r.out.constData());
}

void TestDatHistory::countsTheLine_data() { backends(); }

// Per day and bench, in the zone TZ names: the day at two benches (one of
// them a station's, whose failed radio was never written), and the two
// snapshots of today (a read and a save: nothing tuned).
void TestDatHistory::countsTheLine() {
    PLACE(backend);
    const Run r = dat({"history", "--db", at.db, "stats"}, "UTC");
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    QCOMPARE(r.exitCode, 0);
    // The days' table; the auto-tunes' figures (these records hold some)
    // follow it after a blank line.
    QCOMPARE(QString::fromUtf8(r.out).section(QStringLiteral("\n\n"), 0, 0) + u'\n',
             QString("day         bench    tuned  passed  failed  median\n"
                     "2026-05-04  bench-1      2       1       1    4:30\n"
                     "2026-05-04  bench-2      2       1       1    5:00\n"));
    // Nine hours ahead, bench-2's radio was tuned on the same day, at 19:00.
    const Run tokyo = dat({"history", "--db", at.db, "stats"}, "Asia/Tokyo");
    QVERIFY(tokyo.out.contains("2026-05-04  bench-2      2       1       1    5:00\n"));
}

void TestDatHistory::rejudgesTheStoredRadios_data() { backends(); }

// Each radio's last reading per group and point, as judged then and under
// tighter high-power limits (3.9 .. 4.1 W): R1's 3.85 W and 4.12 W and R3's 4.15 W
// fail now, R2's second run passes; a stopped point is not counted. A file
// of the same values with other comments is the same set.
void TestDatHistory::rejudgesTheStoredRadios() {
    PLACE(backend);
    const QString tight = m_dir.filePath("tight.ini");
    const QString same = m_dir.filePath("same.ini");
    for (const auto& [path, text] : {std::pair{tight, QByteArray("[GGL]\nLower = 3.9\nUpper = 4.1\n")},
                                     std::pair{same, QByteArray("; tighter\n[GGL]\nUpper = 4.10\n; lower\nLower = 3.90\n")}}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    const Run r = dat({"history", "--db", at.db, "rejudge", "--targets", tight});
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = QString::fromUtf8(r.out).split('\n');
    QCOMPARE(lines.size(), 9);
    QVERIFY2(QRegularExpression("^targets    tight.ini  sha256 [0-9a-f]{12}$").match(lines[0]).hasMatch(),
             qPrintable(lines[0]));
    QVERIFY2(QRegularExpression("^judged by  autotune-targets.ini  sha256 [0-9a-f]{12}  \\(2 radios\\)$")
                 .match(lines[1])
                 .hasMatch(),
             qPrintable(lines[1]));
    QCOMPARE(lines[2], QString("judged by  (not recorded)  (1 radio)"));
    QCOMPARE(lines.mid(3).join('\n'),
             QString("\n"
                     "group  point  radios  passed  failed  now passed  now failed\n"
                     "SF         1       1       1       0           1           0\n"
                     "GGL        1       3       3       0           1           2\n"
                     "GGL        2       1       1       0           0           1\n"));
    const Run again = dat({"history", "--db", at.db, "rejudge", "--targets", same});
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(again.out.split('\n')[0].split(' ').last(), r.out.split('\n')[0].split(' ').last());
}

void TestDatHistory::figuresOfTheAutoTunes_data() {
    addBackendRows();
}

// The auto-tunes' figures after the days' (none here: nothing was written
// to a radio), as text, CSV and JSON.
void TestDatHistory::figuresOfTheAutoTunes() {
    QFETCH(QString, backend);
    if (backend != "sqlite") REQUIRE_PG_SERVER(m_pgStarted, m_pgWhy);
    const QString db = backend == "sqlite" ? m_tunesFile : m_tunesServer;

    const Run text = dat({"history", "--db", db, "stats"}, "UTC");
    QVERIFY2(text.err.isEmpty(), text.err.constData());
    QCOMPARE(text.exitCode, 0);
    const QStringList lines = QString::fromUtf8(text.out).split('\n');
    QCOMPARE(lines[0], QString("day         bench  tuned  passed  failed  median"));
    const auto cells = [&](const QString& table, int row) {
        const auto at = lines.indexOf(table);
        return at < 0 ? QStringList{} : lines.value(at + 2 + row).split(' ', Qt::SkipEmptyParts);
    };
    QCOMPARE(cells("points", 0), QString("GGL 0 W 3.8 4.2 3 0.666667 1 4 0.1 0.666667 4.25").split(' '));
    QCOMPARE(cells("benches", 0), QString("bench-1 2 0.5 1 4.33333").split(' '));
    QCOMPARE(cells("benches", 1), QString("bench-2 1 1 1 4").split(' '));
    QCOMPARE(cells("shifts", 0), QString("2026-05-04 06-14 2 0.5 1 4.33333").split(' '));
    QCOMPARE(cells("shifts", 1), QString("2026-05-04 14-22 1 1 1 4").split(' '));
    // Shifts of the line's own hours.
    const Run late = dat({"history", "--db", db, "stats", "--shifts", "8,20"}, "UTC");
    QVERIFY2(late.out.contains("\n2026-05-03  20-08"), late.out.constData());

    const Run csv = dat({"history", "--db", db, "stats", "--csv"}, "UTC");
    QCOMPARE(csv.exitCode, 0);
    const QString csvText = QString::fromUtf8(csv.out);
    QVERIFY2(csvText.startsWith("days\r\nday,bench,tuned,passed,failed,median_seconds\r\n\r\npoints\r\n"
                                "group,point,unit,lower,upper,radios,first_pass_yield,final_yield,mean,"
                                "sigma,cpk,mean_readings\r\nGGL,0,W,3.8,4.2,3,0.666667,1,4,0.1,0.666667,"
                                "4.25\r\n"),
             csv.out.constData());
    QVERIFY(csvText.contains("\r\ninstruments\r\ninstrument,radios,first_pass_yield,final_yield,"
                             "mean_readings\r\nVirtual Test Set,3,0.666667,1,4.25\r\n"));

    const Run json = dat({"history", "--db", db, "stats", "--json"}, "UTC");
    QCOMPARE(json.exitCode, 0);
    QJsonParseError error;
    const QJsonObject all = QJsonDocument::fromJson(json.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(all.keys(), QStringList({"bench_days", "benches", "days", "drift", "instruments", "points",
                                      "shifts"}));
    const QJsonObject point = all["points"].toArray().at(0).toObject();
    QCOMPARE(point["group"].toString(), QString("GGL"));
    QCOMPARE(point["radios"].toInt(), 3);
    QVERIFY(qAbs(point["cpk"].toDouble() - 2.0 / 3.0) < 1e-5);
    QVERIFY(qAbs(point["sigma"].toDouble() - 0.1) < 1e-9);
    QCOMPARE(all["benches"].toArray().at(1).toObject()["bench"].toString(), QString("bench-2"));
    QVERIFY(all["drift"].toArray().isEmpty());
}

void TestDatHistory::readsACopyWritingNothingBesideIt_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::addColumn<int>("snapshots");
    QTest::newRow("WAL file, read-only folder") << "wal" << true << 10;
    QTest::newRow("WAL file, writable folder") << "wal" << false << 10;
    QTest::newRow("rollback-journal file") << "rollback" << false << 10;
    QTest::newRow("rollback-journal file, read-only folder") << "rollback" << true << 10;
    // Copied while the tool had it open: the newest snapshot is in the -wal.
    QTest::newRow("with its -wal and -shm, read-only folder") << "wal+sidecars" << true << 11;
    QTest::newRow("with its -wal and -shm, writable folder") << "wal+sidecars" << false << 11;
}

// A copy of the records (a backup, a stick): listed without a file made or
// changed beside it. (Run as root, a folder's mode does not stop a write, so
// there the read-only rows show the outcome; the choice of how to open such
// a folder is tested in test_read_only_file.)
void TestDatHistory::readsACopyWritingNothingBesideIt() {
    QFETCH(QString, form);
    QFETCH(bool, readOnlyFolder);
    QFETCH(int, snapshots);
    const QString folder = m_dir.filePath(QString("copy-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
    QVERIFY(QDir().mkpath(folder));
    const QString copy = QDir(folder).filePath("records.sqlite");
    if (form == "wal+sidecars") {
        TuningRecords open;  // the tool, still running as the copy is made
        const QString live = m_dir.filePath(QString("live-%1.sqlite").arg(readOnlyFolder));
        QVERIFY(QFile::copy(m_file.db, live));
        VERIFY_OK(open.open(live));
        QVERIFY(open.store(SnapshotEvent::Read, image(0x50), {}, true));
        for (const char* extra : {"", "-wal", "-shm"}) QVERIFY(QFile::copy(live + extra, copy + extra));
    } else {
        QVERIFY(QFile::copy(m_file.db, copy));
        if (form == "rollback") {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "rollback");
                db.setDatabaseName(copy);
                QVERIFY(db.open());
                QSqlQuery q(db);
                QVERIFY(q.exec("PRAGMA journal_mode=DELETE") && q.next());
                QCOMPARE(q.value(0).toString(), QString("delete"));
            }
            QSqlDatabase::removeDatabase("rollback");
        }
    }
    // The files there and their bytes; a -shm (the readers' shared index of
    // the -wal, where each reader notes what it reads) only by its name.
    const auto contents = [&] {
        QStringList entries;
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
            QFile file(f.filePath());
            file.open(QIODevice::ReadOnly);
            const bool shm = f.fileName().endsWith("-shm");
            entries << f.fileName() + (shm ? QString() : " " + QString::number(qHash(file.readAll())));
        }
        return entries;
    };
    const QStringList before = contents();
    if (readOnlyFolder) QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const Run r = dat({"history", "--db", copy, "list"});
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(QString::fromUtf8(r.out).count('\n'), snapshots);
    QCOMPARE(contents(), before);
}

void TestDatHistory::errors_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("says");
    QTest::newRow("no such records") << QStringList{"history", "--db", "/nonexistent/r.sqlite", "list"}
                                     << "/nonexistent/r.sqlite: no records there";
    QTest::newRow("no such snapshot") << QStringList{"history", "--db", "DB", "export", "999", "x.dat"}
                                      << "no snapshot 999";
    QTest::newRow("not a number") << QStringList{"history", "--db", "DB", "diff", "7x", "x.dat"}
                                  << "'7x' is not a snapshot number";
    QTest::newRow("no command") << QStringList{"history", "--db", "DB"} << "usage: corvane-dat history";
    QTest::newRow("--db alone") << QStringList{"history", "list", "--db"} << "--db needs";
    QTest::newRow("rejudge without a set") << QStringList{"history", "--db", "DB", "rejudge"}
                                           << "usage: corvane-dat history";
    QTest::newRow("a set for another command")
        << QStringList{"history", "--db", "DB", "--targets", "BADT", "stats"} << "usage: corvane-dat history";
    QTest::newRow("--targets alone") << QStringList{"history", "--db", "DB", "rejudge", "--targets"}
                                     << "--targets needs a targets file";
    QTest::newRow("no such targets file")
        << QStringList{"history", "--db", "DB", "rejudge", "--targets", "/nonexistent/t.ini"}
        << "/nonexistent/t.ini: ";
    QTest::newRow("a targets file that is not one")
        << QStringList{"history", "--db", "DB", "rejudge", "--targets", "BADT"}
        << "bad-targets.ini, line 2: unknown key 'Limit'";
    QTest::newRow("a password in the address")
        << QStringList{"history", "--db", "postgresql://tune:secret@db1/records", "list"}
        << "a password is not taken in the address: put it in ~/.pgpass";
    QTest::newRow("a password as a keyword")
        << QStringList{"history", "--db", "host=db1 password=secret", "list"} << "put it in ~/.pgpass";
    QTest::newRow("no server there")
        << QStringList{"history", "--db", "postgresql://corvane@127.0.0.1:1/records", "stats"}
        << "postgresql://corvane@127.0.0.1:1/records: ";
    QTest::newRow("shifts not rising") << QStringList{"history", "--db", "DB", "stats", "--shifts", "14,6"}
                                       << "--shifts shifts '14,6': give the hours";
    QTest::newRow("stats, unknown option") << QStringList{"history", "--db", "DB", "stats", "--xml"}
                                           << "usage: corvane-dat history";
}

void TestDatHistory::errors() {
    QFETCH(QStringList, args);
    QFETCH(QString, says);
    args.replaceInStrings("DB", m_file.db);
    args.replaceInStrings("BADT", m_dir.filePath("bad-targets.ini"));
    const Run r = dat(args);
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(QString::fromUtf8(r.err).startsWith("corvane-dat: history: "), r.err.constData());
    QVERIFY2(QString::fromUtf8(r.err).contains(says), r.err.constData());
    QCOMPARE(r.err.count('\n'), 1);
}

void TestDatHistory::aPasswordIsNeverShown_data() {
    QTest::addColumn<QString>("db");
    QTest::addColumn<QString>("shown");  // what the refusal names instead
    QTest::newRow("address") << "postgresql://tune:s3cr3t@db1/records"
                             << "--db postgresql://tune:***@db1/records: a password is not taken";
    QTest::newRow("address, bad port") << "postgresql://tune:s3cr3t@db1:99999/records"
                                       << "--db postgresql://tune:***@db1:99999/records: ";
    QTest::newRow("address, '@' and ':' in it") << "postgres://tune:s3cr3t:x@y@db1/records"
                                                << "--db postgres://tune:***@db1/records: ";
    QTest::newRow("address, not percent-encoded") << "postgresql://tune:s3cr3t%zz@db1/records"
                                                  << "--db postgresql://tune:***@db1/records: ";
    QTest::newRow("address's query") << "postgresql://db1/records?user=tune&password=s3cr3t"
                                     << "--db postgresql://db1/records?user=tune&password=***: ";
    QTest::newRow("query, bad port") << "postgresql://db1:0x/records?password=s3cr3t#x"
                                     << "--db postgresql://db1:0x/records?password=***#x: ";
    QTest::newRow("query, two slashes") << "postgresql://db1/a/b?password=s3cr3t"
                                        << "the database name may not hold '/'";
    QTest::newRow("keyword") << "host=db1 password=s3cr3t dbname=records"
                             << "--db host=db1 password=*** dbname=records: a password is not taken";
    QTest::newRow("keyword, quoted") << "host=db1 password = 'it\\'s s3cr3t' user=tune"
                                     << "--db host=db1 password = *** user=tune: ";
    QTest::newRow("keyword, quote not closed") << "host=db1 password='s3cr3t user=tune"
                                               << "--db host=db1 password=***: ";
    QTest::newRow("keyword without '='") << "host=db1 password s3cr3t" << "--db host=db1 password ***: ";
}

// A password on the command line is refused without being shown: the
// refusal names the records with the password hidden.
void TestDatHistory::aPasswordIsNeverShown() {
    QFETCH(QString, db);
    QFETCH(QString, shown);
    const Run r = dat({"history", "--db", db, "list"});
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(!r.err.contains("s3cr3t"), r.err.constData());
    QVERIFY2(QString::fromUtf8(r.err).contains(shown), r.err.constData());
}

QTEST_GUILESS_MAIN(TestDatHistory)
#include "test_dat_history.moc"
