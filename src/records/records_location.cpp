#include "records/records_location.h"

#include <QSettings>
#include <QUrl>
#include <QUrlQuery>

namespace corvane {

namespace {

bool validPort(const QString& text, int& port) {
    bool ok = false;
    port = text.toInt(&ok);
    return ok && port >= 1 && port <= 65535;
}

// Sets one of the four names from a key of libpq's forms; a failure with the
// reason for a key this program does not take.
Result<void> setKey(RecordsLocation& l, const QString& key, const QString& value) {
    if (key == QLatin1String("password")) {
        return Failure{
            QStringLiteral("a password is not taken here: put it in ~/.pgpass (mode 0600)")};
    }
    if (key == QLatin1String("host")) {
        l.host = value;
    } else if (key == QLatin1String("port")) {
        if (!validPort(value, l.port))
            return Failure{QStringLiteral("'%1' is not a port number").arg(value)};
    } else if (key == QLatin1String("dbname")) {
        l.database = value;
    } else if (key == QLatin1String("user")) {
        l.user = value;
    } else {
        return Failure{
            QStringLiteral("'%1' is not taken here (host, port, dbname and user are)").arg(key)};
    }
    return {};
}

const QLatin1String kHidden("***");

// The address with the password of its user part and of its query hidden.
QString uriWithoutPassword(const QString& text) {
    const qsizetype from = text.indexOf(QLatin1String("://")) + 3;
    qsizetype end = from;
    while (end < text.size() && text[end] != u'/' && text[end] != u'?' && text[end] != u'#') ++end;
    QString authority = text.mid(from, end - from);
    const qsizetype at = authority.lastIndexOf(u'@');
    const qsizetype colon = authority.indexOf(u':');
    if (at >= 0 && colon >= 0 && colon < at) authority.replace(colon + 1, at - colon - 1, kHidden);
    QString rest = text.mid(end);
    const qsizetype query = rest.indexOf(u'?');
    if (query >= 0) {
        const qsizetype fragment = rest.indexOf(u'#', query);
        const qsizetype length = fragment < 0 ? -1 : fragment - query - 1;
        QStringList items = rest.mid(query + 1, length).split(u'&');
        for (QString& item : items) {
            const QString key = item.section(u'=', 0, 0);
            if (QUrl::fromPercentEncoding(key.toUtf8()).trimmed() == QLatin1String("password"))
                item = key + u'=' + kHidden;
        }
        rest = rest.left(query + 1) + items.join(u'&') + (fragment < 0 ? QString() : rest.mid(fragment));
    }
    return text.left(from) + authority + rest;
}

Result<RecordsLocation> parseUri(const QString& text) {
    // The text goes into no message as it stands: it may hold a password.
    const QString shown = uriWithoutPassword(text);
    const auto passwordRefused = [] {
        return Failure{QStringLiteral(
            "a password is not taken in the address: put it in ~/.pgpass (mode 0600)")};
    };
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        const QUrl hidden(shown, QUrl::StrictMode);
        // Valid once its password is hidden: the password was the fault.
        if (hidden.isValid()) return passwordRefused();
        return Failure{QStringLiteral("'%1' is not a postgresql:// address (%2)")
                           .arg(shown, hidden.errorString())};
    }
    RecordsLocation l;
    l.backend = RecordsBackend::PostgreSQL;
    if (!url.password().isEmpty()) return passwordRefused();
    l.user = url.userName();
    l.host = url.host();
    if (url.port() > 0) l.port = url.port();
    QString path = url.path();
    if (path.startsWith(u'/')) path.remove(0, 1);
    if (path.contains(u'/')) {
        return Failure{QStringLiteral("'%1': the database name may not hold '/'").arg(shown)};
    }
    l.database = path;
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto& [key, value] : items) {
        if (const Result<void> set = setKey(l, key, value); !set) return set.failure();
    }
    return l;
}

// One key=value pair of libpq's keyword form, with where its value stands in
// the text (quotes and all).
struct KeywordPair {
    QString key;
    QString value;
    qsizetype valueFrom = 0;
    qsizetype valueTo = 0;
};

// Splits libpq's key=value form: values may be quoted with '...', with \' and
// \\ inside. A pair the text breaks off in (no '=', an unclosed quote) is
// the last one, its value running to the end, with the reason in `error`.
std::vector<KeywordPair> keywordPairs(const QString& text, QString& error) {
    std::vector<KeywordPair> pairs;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (true) {
        while (i < n && text[i].isSpace()) ++i;
        if (i >= n) break;
        const qsizetype keyStart = i;
        while (i < n && text[i] != u'=' && !text[i].isSpace()) ++i;
        KeywordPair pair;
        pair.key = text.mid(keyStart, i - keyStart);
        while (i < n && text[i].isSpace()) ++i;
        if (i >= n || text[i] != u'=') {
            error = QStringLiteral("'%1' has no value (write %1=...)").arg(pair.key);
            pair.valueFrom = i;
            pair.valueTo = n;
            pairs.push_back(pair);
            return pairs;
        }
        ++i;
        while (i < n && text[i].isSpace()) ++i;
        pair.valueFrom = i;
        if (i < n && text[i] == u'\'') {
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == u'\\' && i + 1 < n) {
                    pair.value += text[i + 1];
                    i += 2;
                } else if (text[i] == u'\'') {
                    ++i;
                    closed = true;
                    break;
                } else {
                    pair.value += text[i++];
                }
            }
            if (!closed) {
                error = QStringLiteral("the value of '%1' lacks its closing quote").arg(pair.key);
                pair.valueTo = n;
                pairs.push_back(pair);
                return pairs;
            }
        } else {
            while (i < n && !text[i].isSpace()) pair.value += text[i++];
        }
        pair.valueTo = i;
        pairs.push_back(pair);
    }
    return pairs;
}

Result<RecordsLocation> parseKeywords(const QString& text) {
    RecordsLocation l;
    l.backend = RecordsBackend::PostgreSQL;
    QString broken;
    const std::vector<KeywordPair> pairs = keywordPairs(text, broken);
    if (!broken.isEmpty()) return Failure{broken};
    for (const KeywordPair& pair : pairs) {
        if (const Result<void> set = setKey(l, pair.key, pair.value); !set) return set.failure();
    }
    return l;
}

bool isUri(const QString& text) {
    return text.startsWith(QLatin1String("postgresql://")) ||
           text.startsWith(QLatin1String("postgres://"));
}

// A path starts with a folder or a name; the key=value form with a key
// and '='. A file whose name holds '=' is still a file when it starts
// like a path.
bool isKeywords(const QString& text) {
    const bool pathLike = text.startsWith(u'/') || text.startsWith(u'.') || text.startsWith(u'~');
    static const QStringList keys{"host", "port", "dbname", "user", "password"};
    const QString firstKey = text.section(u'=', 0, 0).trimmed();
    return !pathLike && text.contains(u'=') && keys.contains(firstKey);
}


}  // namespace

RecordsLocation RecordsLocation::file(const QString& path) {
    RecordsLocation l;
    l.path = path;
    return l;
}

QString RecordsLocation::display() const {
    if (!isServer()) return path;
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    if (!user.isEmpty()) url.setUserName(user);
    // A socket folder is not a host name: it goes into the query as libpq reads it.
    const bool socket = host.startsWith(u'/');
    url.setHost(socket ? QString() : host);
    if (port > 0) url.setPort(port);
    if (!database.isEmpty()) url.setPath(u'/' + database);
    if (socket)
        url.setQuery(QStringLiteral("host=") +
                     QString::fromLatin1(QUrl::toPercentEncoding(host, "/")));
    QString text = url.toString(QUrl::FullyEncoded);
    // QUrl writes "postgresql:/db" when there is no host; libpq wants "postgresql:///db".
    if (url.host().isEmpty() && !text.startsWith(QLatin1String("postgresql://"))) {
        text.replace(0, int(qstrlen("postgresql:")), QStringLiteral("postgresql://"));
    }
    return text;
}

Result<RecordsLocation> RecordsLocation::parse(const QString& text) {
    if (text.isEmpty()) return Failure{QStringLiteral("no records named")};
    if (isUri(text)) return parseUri(text);
    if (isKeywords(text)) return parseKeywords(text);
    return file(text);
}

QString RecordsLocation::withoutPassword(const QString& text) {
    if (isUri(text)) return uriWithoutPassword(text);
    if (!isKeywords(text)) return text;
    QString ignored;
    const std::vector<KeywordPair> pairs = keywordPairs(text, ignored);
    QString out = text;
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
        if (it->key == QLatin1String("password"))
            out.replace(it->valueFrom, it->valueTo - it->valueFrom, kHidden);
    }
    return out;
}

Result<std::optional<RecordsLocation>> RecordsLocation::fromSettings(QSettings& settings,
                                                                     QString& warning) {
    warning.clear();
    settings.beginGroup(QStringLiteral("Records"));
    const QString driver = settings.value(QStringLiteral("driver")).toString().trimmed();
    RecordsLocation l;
    l.backend = RecordsBackend::PostgreSQL;
    l.host = settings.value(QStringLiteral("host")).toString().trimmed();
    const QString port = settings.value(QStringLiteral("port")).toString().trimmed();
    l.database = settings.value(QStringLiteral("database")).toString().trimmed();
    l.user = settings.value(QStringLiteral("user")).toString().trimmed();
    const bool password = settings.contains(QStringLiteral("password"));
    settings.endGroup();

    if (driver.isEmpty() || driver.compare(QLatin1String("QSQLITE"), Qt::CaseInsensitive) == 0) {
        return std::optional<RecordsLocation>();
    }
    if (driver.compare(QLatin1String("QPSQL"), Qt::CaseInsensitive) != 0) {
        return Failure{
            QStringLiteral("[Records] driver=%1 is not known (QPSQL for a PostgreSQL server)")
                .arg(driver)};
    }
    if (password) {
        // Never used from there: libpq takes the password from ~/.pgpass.
        warning = QStringLiteral(
            "the password in the settings file's [Records] group is not used: remove it and put it "
            "in ~/.pgpass (mode 0600)");
    }
    if (!port.isEmpty() && !validPort(port, l.port)) {
        return Failure{QStringLiteral("[Records] port=%1 is not a port number").arg(port)};
    }
    return std::optional<RecordsLocation>(l);
}

}  // namespace corvane
