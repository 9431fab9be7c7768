// The line's web server over loopback: what each request gets, the JSON a
// manufacturing system reads, the records' texts escaped on the page, the
// language chosen, and the records left as they were.
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "line_page.h"
#include "line_server.h"
#include "records/records_location.h"
#include "support/line_fill.h"
#include "support/program_run.h"

using namespace corvane;

namespace {

struct Answer {
    int status = 0;
    QByteArray type;
    QByteArray body;
};

QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

}  // namespace

class TestLineServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void routes_data();
    void routes();
    void statsJson();
    void runsSince();
    void recordsTextsAreEscaped();
    void language_data();
    void language();
    void listenAddress_data();
    void listenAddress();
    void serveRefuses_data();
    void serveRefuses();
    void cleanupTestCase();

private:
    Answer get(const QByteArray& method, const QString& target, const QByteArray& language = {});

    QTemporaryDir m_dir;
    QString m_file;
    QByteArray m_hash;
    QDateTime m_now;
    TuningRecords m_records;
    std::unique_ptr<LineServer> m_server;
    quint16 m_port = 0;
    QNetworkAccessManager m_net;
};

void TestLineServer::initTestCase() {
    m_file = m_dir.filePath("records.sqlite");
    m_now = QDateTime::currentDateTimeUtc();
    QString error;
    QVERIFY2(linefill::fill(RecordsLocation::file(m_file), m_now, error), qPrintable(error));
    m_hash = fileHash(m_file);
    QVERIFY(m_records.openReadOnly(RecordsLocation::file(m_file)).ok());
    m_server = std::make_unique<LineServer>(m_records);
    m_port = m_server->listen(QHostAddress::LocalHost, 0);
    QVERIFY(m_port != 0);
}

Answer TestLineServer::get(const QByteArray& method, const QString& target, const QByteArray& language) {
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(target)));
    if (!language.isEmpty()) request.setRawHeader("Accept-Language", language);
    QNetworkReply* reply = method == "HEAD" ? m_net.head(request)
                           : m_net.sendCustomRequest(request, method, method == "POST" ? QByteArray("x=1") : QByteArray());
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!reply->isFinished() && !done.wait(20000)) return {};
    Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
             reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), reply->readAll()};
    reply->deleteLater();
    return a;
}

void TestLineServer::routes_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("the page") << QByteArray("GET") << "/" << 200 << QByteArray("text/html");
    QTest::newRow("the page, Chinese") << QByteArray("GET") << "/?lang=zh" << 200 << QByteArray("text/html");
    QTest::newRow("head") << QByteArray("HEAD") << "/" << 200 << QByteArray("text/html");
    QTest::newRow("stats") << QByteArray("GET") << "/api/stats" << 200 << QByteArray("application/json");
    QTest::newRow("runs") << QByteArray("GET") << "/api/runs" << 200 << QByteArray("application/json");
    QTest::newRow("runs since") << QByteArray("GET") << "/api/runs?since=2026-05-04T08:00:00Z" << 200
                                << QByteArray("application/json");
    QTest::newRow("post") << QByteArray("POST") << "/" << 405 << QByteArray("text/plain");
    QTest::newRow("put stats") << QByteArray("PUT") << "/api/stats" << 405 << QByteArray("text/plain");
    QTest::newRow("delete runs") << QByteArray("DELETE") << "/api/runs" << 405 << QByteArray("text/plain");
    QTest::newRow("unknown path") << QByteArray("GET") << "/admin" << 404 << QByteArray("text/plain");
    QTest::newRow("a path below the page") << QByteArray("GET") << "/api/stats/x" << 404 << QByteArray("text/plain");
    QTest::newRow("since not a time") << QByteArray("GET") << "/api/runs?since=yesterday" << 400
                                      << QByteArray("text/plain");
    QTest::newRow("since month 13") << QByteArray("GET") << "/api/runs?since=2026-13-01T00:00:00Z" << 400
                                    << QByteArray("text/plain");
    QTest::newRow("since empty") << QByteArray("GET") << "/api/runs?since=" << 400 << QByteArray("text/plain");
    QTest::newRow("unknown language") << QByteArray("GET") << "/?lang=fr" << 400 << QByteArray("text/plain");
    QTest::newRow("markup as language") << QByteArray("GET") << "/?lang=%3Cscript%3E" << 400
                                        << QByteArray("text/plain");
}

// Every request gets its status, and the server still answers after it.
void TestLineServer::routes() {
    QFETCH(QByteArray, method);
    QFETCH(QString, target);
    QFETCH(int, status);
    QFETCH(QByteArray, type);
    const Answer a = get(method, target);
    QCOMPARE(a.status, status);
    QVERIFY2(a.type.startsWith(type), a.type.constData());
    if (method == "HEAD") QVERIFY(a.body.isEmpty());
    QCOMPARE(get("GET", "/api/stats").status, 200);
}

void TestLineServer::statsJson() {
    const Answer a = get("GET", "/api/stats");
    QCOMPARE(a.status, 200);
    QJsonParseError parsed;
    const QJsonObject stats = QJsonDocument::fromJson(a.body, &parsed).object();
    QCOMPARE(parsed.error, QJsonParseError::NoError);
    for (const char* table : {"days", "points", "benches", "drift"}) QVERIFY2(stats.value(table).isArray(), table);
    const QJsonArray points = stats.value("points").toArray();
    QCOMPARE(points.size(), 1);
    const QJsonObject ggl = points[0].toObject();
    QCOMPARE(ggl.value("group").toString(), QString("GGL"));
    QCOMPARE(ggl.value("radios").toInt(), 50);
    QCOMPARE(ggl.value("final_yield").toDouble(), 1.0);
    QVERIFY(ggl.value("cpk").isDouble());
    QVERIFY(ggl.value("cpk").toDouble() > 1.33);
    bool bench2 = false;
    for (const QJsonValue& d : stats.value("drift").toArray()) {
        bench2 = bench2 || d.toObject().value("name").toString() == QLatin1String("bench-2");
    }
    QVERIFY(bench2);
}

void TestLineServer::runsSince() {
    const QDateTime start = linefill::runsStart(m_now);
    const Answer a = get("GET", "/api/runs?since=" + start.addSecs(90).toString(Qt::ISODate));
    QCOMPARE(a.status, 200);
    const QJsonArray runs = QJsonDocument::fromJson(a.body).object().value("runs").toArray();
    QCOMPARE(runs.size(), 2);  // S-102 and S-200, newest first
    QCOMPARE(runs[0].toObject().value("serial").toString(), QString("S-200"));
    QCOMPARE(runs[1].toObject().value("serial").toString(), QString("S-102"));
    const QJsonObject all = QJsonDocument::fromJson(get("GET", "/api/runs").body).object();
    const QJsonArray every = all.value("runs").toArray();
    QCOMPARE(every.size(), 4);
    const QJsonObject failed = every[2].toObject();
    QCOMPARE(failed.value("serial").toString(), QString("S-101"));
    QCOMPARE(failed.value("outcome").toString(), QString("failed"));
    QCOMPARE(failed.value("failed_step").toString(), QString("auto-tune"));
    QCOMPARE(failed.value("operator").toString(), QString(linefill::kScriptOperator));
    for (const char* key : {"uid", "bench", "machine_id", "started_at", "ended_at", "reason"}) {
        QVERIFY2(failed.contains(key), key);
    }
}

void TestLineServer::recordsTextsAreEscaped() {
    const Answer a = get("GET", "/");
    QCOMPARE(a.status, 200);
    QVERIFY(!a.body.contains("<script"));
    QVERIFY(a.body.contains("&lt;script&gt;window.__injected = 1;&lt;/script&gt;"));
    QVERIFY(a.body.contains("&lt;b&gt;bold&lt;/b&gt; &amp; &quot;quoted&quot;"));
    QVERIFY(!a.body.contains("<b>bold"));
}

void TestLineServer::language_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("chinese");
    QTest::newRow("none") << QByteArray() << "/" << false;
    QTest::newRow("zh-CN first") << QByteArray("zh-CN,zh;q=0.9,en;q=0.8") << "/" << true;
    QTest::newRow("en first") << QByteArray("en-US,en;q=0.9,zh;q=0.8") << "/" << false;
    QTest::newRow("zh weighed higher") << QByteArray("en;q=0.3, zh-TW;q=0.7") << "/" << true;
    QTest::newRow("neither, then zh") << QByteArray("fr-FR, de;q=0.9, zh;q=0.5") << "/" << true;
    QTest::newRow("neither") << QByteArray("fr-FR, de") << "/" << false;
    QTest::newRow("lang=zh over the browser") << QByteArray("en-US") << "/?lang=zh" << true;
    QTest::newRow("lang=en over the browser") << QByteArray("zh-CN") << "/?lang=en" << false;
}

void TestLineServer::language() {
    QFETCH(QByteArray, header);
    QFETCH(QString, target);
    QFETCH(bool, chinese);
    const Answer a = get("GET", target, header);
    QCOMPARE(a.status, 200);
    QCOMPARE(a.body.contains(QStringLiteral("今日各工位").toUtf8()), chinese);
    QCOMPARE(a.body.contains("Today per bench"), !chinese);
    QCOMPARE(a.body.contains("<html lang=\"zh\">"), chinese);
}

void TestLineServer::listenAddress_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::newRow("loopback") << "127.0.0.1:8080" << true << "127.0.0.1" << 8080;
    QTest::newRow("every address") << "0.0.0.0:80" << true << "0.0.0.0" << 80;
    QTest::newRow("IPv6 loopback") << "[::1]:0" << true << "::1" << 0;
    QTest::newRow("no port") << "127.0.0.1" << false << "" << 0;
    QTest::newRow("port too large") << "127.0.0.1:65536" << false << "" << 0;
    QTest::newRow("port not a number") << "127.0.0.1:http" << false << "" << 0;
    QTest::newRow("a host name") << "line-pc:8080" << false << "" << 0;
}

void TestLineServer::listenAddress() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, address);
    QFETCH(int, port);
    const auto parsed = ParseListen(text);
    QCOMPARE(parsed.has_value(), ok);
    if (!ok) return;
    QCOMPARE(parsed->first, QHostAddress(address));
    QCOMPARE(int(parsed->second), port);
}

// corvane-dat serve stops at once, saying why, when it cannot serve.
void TestLineServer::serveRefuses_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("notSaid");
    QTest::newRow("a host name to listen on")
        << QStringList{"--db", m_file, "--listen", "line-pc:8080"} << "--listen line-pc:8080: not an address" << "";
    QTest::newRow("no port") << QStringList{"--db", m_file, "--listen", "127.0.0.1"} << "such as 127.0.0.1:8080"
                             << "";
    QTest::newRow("the port taken")
        << QStringList{"--db", m_file, "--listen", QStringLiteral("127.0.0.1:%1").arg(m_port)} << "cannot listen on"
        << "";
    QTest::newRow("no such records") << QStringList{"--db", m_dir.filePath("none.sqlite"), "--listen", "127.0.0.1:0"}
                                     << "none.sqlite" << "";
    QTest::newRow("a password in the address")
        << QStringList{"--db", "postgresql://tune:hunter2@127.0.0.1:1/records", "--listen", "127.0.0.1:0"}
        << "***" << "hunter2";
    QTest::newRow("an unknown option") << QStringList{"--db", m_file, "--port", "80"} << "usage: corvane-dat serve"
                                       << "";
}

void TestLineServer::serveRefuses() {
    QFETCH(QStringList, args);
    QFETCH(QString, said);
    QFETCH(QString, notSaid);
    const testrun::Run r = testrun::run(DAT_EXE, QStringList{"serve"} + args);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(said.toUtf8()), r.err.constData());
    if (!notSaid.isEmpty()) QVERIFY2(!r.err.contains(notSaid.toUtf8()), r.err.constData());
    QVERIFY(!r.out.contains("serving"));
}

// Whatever was asked, the records file is as it was.
void TestLineServer::cleanupTestCase() {
    m_server.reset();
    m_records.close();
    QCOMPARE(fileHash(m_file), m_hash);
}

QTEST_GUILESS_MAIN(TestLineServer)
#include "test_line_server.moc"
