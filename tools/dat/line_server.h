#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QString>
#include <QUrlQuery>
#include <optional>
#include <string>
#include <vector>

#include "records/tuning_records.h"

namespace corvane {

// A request as the line's server sees it.
struct WebRequest {
    QByteArray method;  // "GET"
    QString path;       // "/api/stats"
    QUrlQuery query;
    QByteArray acceptLanguage;  // the Accept-Language header
};

// What it answers: a status, a type and a body (empty for HEAD; the length
// is the body's all the same).
struct WebReply {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
};

// 1 (Chinese) or 0 (English) from the browser's Accept-Language, by the
// first language of the two with the highest weight; English when it names
// neither.
std::uint8_t LanguageFromHeader(const QByteArray& acceptLanguage);

// The answer to one request, from the records as they are now: the page at
// "/", the figures at "/api/stats", the station runs at "/api/runs". GET
// and HEAD only (405 otherwise); 404 for any other path; 400 for a bad
// `since` or `lang`; 503 when the records cannot be read.
WebReply AnswerWebRequest(const WebRequest& request, const TuningRecords& records, const QDateTime& now);

// Serves AnswerWebRequest over HTTP.
class LineServer : public QAbstractHttpServer {
public:
    explicit LineServer(const TuningRecords& records, QObject* parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    const TuningRecords& m_records;
};

// "127.0.0.1:8080", "[::1]:8080", "0.0.0.0:80": the address and port to
// listen on; nothing for anything else.
std::optional<std::pair<QHostAddress, quint16>> ParseListen(const QString& text);

// corvane-dat serve --db RECORDS [--listen ADDRESS:PORT]: the exit status.
int RunServe(const std::vector<std::string>& args);

}  // namespace corvane
