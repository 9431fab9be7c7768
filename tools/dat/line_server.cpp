/*
 * Answers HTTP requests about the line with an HTML page or JSON, built from the tuning records.
 * RunServe reads the options, opens the records, starts a LineServer and runs Qt's event loop. For
 * each request the server copies the method, path, query and language header into a WebRequest,
 * lets AnswerWebRequest work out a WebReply, and writes that reply with its headers.
 * AnswerWebRequest touches no socket and takes the time as an argument, so it can be called
 * without a server. The server keeps only a reference to the records, which must outlive it.
 */
#include "line_server.h"

#include <QCoreApplication>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <iostream>

#include "line_page.h"
#include "line_records.h"
#include "text/line_figures_texts.h"
#include "text/line_figures_words.h"
#include "text/web_texts.h"

namespace corvane {

namespace {

constexpr int kExitBad = 2;

WebReply plain(int status, const QString& text) {
    return {status, QByteArrayLiteral("text/plain; charset=utf-8"), (text + u'\n').toUtf8()};
}

// Returns the exit status, so a caller can report the problem and leave in one statement.
int bad(const std::string& what) {
    std::cerr << "corvane-dat: serve: " << what << "\n";
    return kExitBad;
}

}  // namespace

// Walks the comma-separated entries and keeps the heaviest Chinese or English one. "fr, en;q=0.5,
// zh-CN;q=0.9" gives 1: fr is passed over, en sets best to 0.5, and zh-CN beats it with 0.9.
std::uint8_t LanguageFromHeader(const QByteArray& acceptLanguage) {
    double best = 0.0;
    std::uint8_t chosen = 0;
    for (const QByteArray& part : acceptLanguage.split(',')) {
        const QList<QByteArray> fields = part.trimmed().split(';');
        const QByteArray tag = fields.value(0).trimmed().toLower();
        // An entry without a q value has the full weight, as HTTP defines it.
        double weight = 1.0;
        for (qsizetype i = 1; i < fields.size(); ++i) {
            const QByteArray f = fields[i].trimmed();
            if (f.startsWith("q=")) weight = f.mid(2).toDouble();
        }
        const bool zh = tag == "zh" || tag.startsWith("zh-");
        const bool en = tag == "en" || tag.startsWith("en-");
        if ((zh || en) && weight > best) {
            best = weight;
            chosen = zh ? 1 : 0;
        }
    }
    return chosen;
}

// Checks the method, language, path and `since` in that order and reads the records only after all
// of them pass, so a refused request costs no read.
WebReply AnswerWebRequest(const WebRequest& request, const TuningRecords& records, const QDateTime& now) {
    // The header's language is settled first because the refusals below need one; a valid `lang`
    // then overrides it for the replies that follow.
    std::uint8_t languageId = LanguageFromHeader(request.acceptLanguage);
    if (request.method != "GET" && request.method != "HEAD") return plain(405, TextIn(kWebReadOnly, languageId));
    if (request.query.hasQueryItem(QStringLiteral("lang"))) {
        const QString lang = request.query.queryItemValue(QStringLiteral("lang"), QUrl::FullyDecoded);
        if (lang != QLatin1String("en") && lang != QLatin1String("zh")) {
            return plain(400, TextIn(kWebBadLanguage, languageId).arg(lang));
        }
        languageId = lang == QLatin1String("zh") ? 1 : 0;
    }
    const bool page = request.path == QLatin1String("/");
    const bool stats = request.path == QLatin1String("/api/stats");
    const bool runs = request.path == QLatin1String("/api/runs");
    if (!page && !stats && !runs) return plain(404, TextIn(kWebNotFound, languageId));
    // Stays invalid when no `since` was given. The parameter is looked at for the runs only; on
    // the other paths it is ignored.
    QDateTime since;
    if (runs && request.query.hasQueryItem(QStringLiteral("since"))) {
        const QString text = request.query.queryItemValue(QStringLiteral("since"), QUrl::FullyDecoded);
        since = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!since.isValid()) return plain(400, TextIn(kWebBadSince, languageId).arg(text));
        // A time without an offset is UTC, as the records keep theirs.
        if (since.timeSpec() == Qt::LocalTime) since.setTimeSpec(Qt::UTC);
    }
    const Result<LineRecords> line = ReadLineRecords(records);
    if (!line) return plain(503, TextIn(kLineFiguresUnreadable, languageId).arg(line.error()));
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (stats) {
        return {200, QByteArrayLiteral("application/json"),
                FigureTablesJson(LineTables(*line, zone, ShiftPlan{}, true))};
    }
    if (runs) {
        return {200, QByteArrayLiteral("application/json"),
                QJsonDocument(QJsonObject{{"runs", RunsJson(line->runs, since)}}).toJson(QJsonDocument::Compact)};
    }
    return {200, QByteArrayLiteral("text/html; charset=utf-8"),
            LinePageHtml(*line, records.location().display(), now, zone, languageId)};
}

LineServer::LineServer(const TuningRecords& records, QObject* parent)
    : QAbstractHttpServer(parent), m_records(records) {}

// A HEAD request takes the same path as a GET and loses its body only at the last write, so its
// Content-Length is the one a GET would get.
bool LineServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    WebRequest r;
    switch (request.method()) {
        case QHttpServerRequest::Method::Get: r.method = "GET"; break;
        case QHttpServerRequest::Method::Head: r.method = "HEAD"; break;
        // Every other method becomes one word that AnswerWebRequest refuses with 405.
        default: r.method = "OTHER"; break;
    }
    r.path = request.url().path();
    r.query = request.query();
    r.acceptLanguage = request.value("accept-language");
    const WebReply reply = AnswerWebRequest(r, m_records, QDateTime::currentDateTimeUtc());
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    responder.writeHeader("Content-Type", reply.contentType);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    // Nothing on the page runs a script, and nothing may: a text from the
    // records that slipped its escaping still could not run.
    responder.writeHeader("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'");
    responder.writeHeader("X-Content-Type-Options", "nosniff");
    responder.writeHeader("Cache-Control", "no-store");
    // HTTP requires a 405 to name the methods that are allowed.
    if (reply.status == 405) responder.writeHeader("Allow", "GET, HEAD");
    responder.writeBody(r.method == "HEAD" ? QByteArray() : reply.body);
    // True tells the base class that the request was handled, so it does not go on to
    // missingHandler.
    return true;
}

void LineServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

// Splits at the last colon, since an IPv6 address has colons of its own: "[::1]:8080" gives
// "[::1]" and "8080", and the brackets then come off.
std::optional<std::pair<QHostAddress, quint16>> ParseListen(const QString& text) {
    const qsizetype colon = text.lastIndexOf(u':');
    // A colon in first place means an empty host, so ":8080" is refused too.
    if (colon <= 0) return std::nullopt;
    QString host = text.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']')) host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    QHostAddress address;
    // The range is checked before the cast below, which would turn 65536 into 0. Port 0 itself
    // passes and leaves the choice to the system.
    if (!ok || port > 65535 || !address.setAddress(host)) return std::nullopt;
    return std::make_pair(address, static_cast<quint16>(port));
}

int RunServe(const std::vector<std::string>& args) {
    std::optional<std::string> db;
    QString listen = QStringLiteral("127.0.0.1:8080");
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An option in last place has no value and ends in the usage line. When an option is
        // repeated, the last value counts.
        if ((args[i] == "--db" || args[i] == "--listen") && i + 1 < args.size()) {
            if (args[i] == "--db") db = args[++i];
            else listen = QString::fromStdString(args[++i]);
        } else {
            return bad("usage: corvane-dat serve [--db RECORDS] [--listen ADDRESS:PORT]");
        }
    }
    const auto address = ParseListen(listen);
    if (!address) {
        return bad("--listen " + listen.toStdString() + ": not an address and port such as 127.0.0.1:8080");
    }
    // The application must exist before the records are opened, and the order of these locals
    // matters at the end too: the server goes first, then the records it refers to, then the
    // application.
    CommandApplication app;
    TuningRecords records;
    std::string problem;
    if (!OpenRecordsReadOnly(db, records, problem)) return bad(problem);
    LineServer server(records);
    const quint16 port = server.listen(address->first, address->second);
    // listen() gives the port really bound, so 0 means failure even when port 0 was asked for.
    if (port == 0) {
        const QList<QTcpServer*> servers = server.servers();
        return bad("cannot listen on " + listen.toStdString() + ": " +
                   (servers.isEmpty() ? std::string("refused") : servers.front()->errorString().toStdString()));
    }
    // An IPv6 address needs its brackets back, or its colons would run into the port in the
    // printed URL.
    const QString host = address->first.protocol() == QAbstractSocket::IPv6Protocol
                             ? u'[' + address->first.toString() + u']'
                             : address->first.toString();
    // Where the page is, for the people of the line (and a test that chose port 0).
    std::cout << "serving " << records.location().display().toStdString() << " at http://"
              << host.toStdString() << ':' << port << "/" << std::endl;
    return QCoreApplication::exec();
}

}  // namespace corvane
