// The line's page in a real browser: corvane-dat serve on a records file and
// on a PostgreSQL server, opened in headless Chromium by check_page.mjs.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "support/line_fill.h"
#include "support/pg_server.h"

using namespace corvane;

// Both stores are filled once in initTestCase; each data row then runs its own server process on
// one of them.
class TestLinePage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void inTheBrowser_data();
    void inTheBrowser();

private:
    QTemporaryDir m_dir;
    PgServer m_pg;
    // Kept with the reason in m_pgWhy, so that a PostgreSQL server that does not start affects
    // only its own row.
    bool m_pgStarted = false;
    QString m_pgWhy;
    QString m_file;
};

void TestLinePage::initTestCase() {
    const bool required = PgServer::required();
    // Without the browser or its driver no row can run: a skip here skips the whole class, and a
    // required setup fails instead.
    for (const QString& needed : {QStringLiteral(CHROMIUM), QStringLiteral(WEB_DIR "/node_modules/puppeteer-core")}) {
        if (!QFileInfo::exists(needed)) {
            const QString why = needed + " is missing (apt-get install chromium; npm ci in tests/web)";
            if (required) QFAIL(qPrintable(why));
            QSKIP(qPrintable(why));
        }
    }
    // One time for both fills, so the two backends are filled relative to the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QString error;
    m_file = m_dir.filePath("records.sqlite");
    QVERIFY2(linefill::fill(RecordsLocation::file(m_file), now, error), qPrintable(error));
    m_pgStarted = m_pg.start(m_pgWhy);
    if (m_pgStarted) {
        QVERIFY2(m_pg.createDatabase("line", error), qPrintable(error));
        QVERIFY2(linefill::fill(m_pg.location("line"), now, error), qPrintable(error));
    }
}

void TestLinePage::inTheBrowser_data() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("postgresql") << "postgresql";
}

void TestLinePage::inTheBrowser() {
    QFETCH(QString, backend);
    if (backend != "sqlite") REQUIRE_PG_SERVER(m_pgStarted, m_pgWhy);
    const QString db = backend == "sqlite" ? m_file : m_pg.uri("line");

    QProcess server;
    // The address is parsed from standard output alone; standard error is kept for the failure
    // message.
    server.setProcessChannelMode(QProcess::SeparateChannels);
    // Port 0 lets the system pick a free port, so the real one has to be read from what the server
    // prints.
    server.start(DAT_EXE, {"serve", "--db", db, "--listen", "127.0.0.1:0"});
    QVERIFY2(server.waitForStarted(), qPrintable(server.errorString()));
    // It says where it serves once it listens.
    QByteArray said;
    // Each poll appends what has arrived. A server that exits early also ends the wait, and the
    // next check then fails with its errors.
    QTRY_VERIFY2_WITH_TIMEOUT((said += server.readAllStandardOutput()).contains('\n') ||
                                  server.state() == QProcess::NotRunning,
                              said.constData(), 20000);
    QVERIFY2(said.contains("http://127.0.0.1:"), (said + server.readAllStandardError()).constData());
    const QString url = QString::fromUtf8(said.mid(said.indexOf("http://")).trimmed());

    const QString shot = QStringLiteral(SHOT_DIR "/line_page_%1.png").arg(backend);
    // A picture left by an earlier run would satisfy the size check below.
    QFile::remove(shot);
    QProcess node;
    node.setProcessChannelMode(QProcess::MergedChannels);
    node.start(NODE_EXE, {WEB_DIR "/check_page.mjs", url, shot});
    QVERIFY2(node.waitForStarted(), qPrintable(node.errorString()));
    QVERIFY2(node.waitForFinished(180000), "the browser did not finish");
    const QByteArray out = node.readAll();
    // The exit code means something only after a normal exit, so the status is tested first.
    QVERIFY2(node.exitStatus() == QProcess::NormalExit && node.exitCode() == 0, out.constData());
    QVERIFY(QFileInfo(shot).size() > 0);

    // The browser's requests left the server serving.
    QCOMPARE(server.state(), QProcess::Running);
    server.terminate();
    QVERIFY(server.waitForFinished(20000));
}

// No GUI application is needed here, as the browser runs in a process of its own.
QTEST_GUILESS_MAIN(TestLinePage)
#include "test_line_page.moc"
