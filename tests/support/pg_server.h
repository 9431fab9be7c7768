#pragma once

// A PostgreSQL server of the test's own: a cluster made with initdb in a
// temporary folder, started with pg_ctl on a free loopback port and stopped
// again at the end. Its user `corvane` has a password, which the clients find
// only in a pgpass file (PGPASSFILE is set for this process and the programs
// it starts), as a bench finds it in ~/.pgpass. As root the server runs as the
// `postgres` user (initdb refuses root).
//
// Without Debian's postgresql package the tests that need it are skipped,
// unless CORVANE_REQUIRE_POSTGRES=1 (./test.sh sets it) makes that a failure.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "records/records_location.h"

class PgServer {
  public:
    static constexpr const char* kUser = "corvane";
    static constexpr const char* kPassword = "line-7-secret";

    ~PgServer() { stop(); }

    // The folder of initdb and pg_ctl; empty when PostgreSQL is not installed.
    static QString binDir() {
        const QString given = qEnvironmentVariable("CORVANE_PG_BIN");
        if (!given.isEmpty()) return given;
        QDir root(QStringLiteral("/usr/lib/postgresql"));
        QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        std::sort(versions.begin(), versions.end(),
                  [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
        for (const QString& v : versions) {
            const QString bin = root.filePath(v + "/bin");
            if (QFile::exists(bin + "/initdb") && QFile::exists(bin + "/pg_ctl")) return bin;
        }
        return {};
    }
    static bool required() { return qEnvironmentVariable("CORVANE_REQUIRE_POSTGRES") == "1"; }

    // Makes and starts the cluster; false with the reason.
    bool start(QString& error) {
        if (binDir().isEmpty()) {
            error = "PostgreSQL is not installed (Debian package postgresql)";
            return false;
        }
        if (!m_dir.isValid()) {
            error = "no temporary folder";
            return false;
        }
        const bool root = geteuid() == 0;
        if (root) {
            const passwd* pg = getpwnam("postgres");
            if (!pg) {
                error = "running as root, and there is no postgres user to run the server";
                return false;
            }
            m_uid = pg->pw_uid;
            m_gid = pg->pw_gid;
            // The server's user must reach its folders inside the temporary one.
            QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ExeOwner | QFile::ExeGroup |
                                                    QFile::ExeOther);
        }
        for (const char* sub : {"data", "run"}) {
            QDir().mkpath(m_dir.filePath(sub));
            if (root && ::chown(qPrintable(m_dir.filePath(sub)), m_uid, m_gid) != 0) {
                error = QString("cannot give %1 to the postgres user").arg(sub);
                return false;
            }
        }
        const QString pwfile = m_dir.filePath("run/password");
        {
            QFile f(pwfile);
            if (!f.open(QIODevice::WriteOnly)) return fail(error, "cannot write the password file");
            f.write(kPassword);
        }
        if (root && ::chown(qPrintable(pwfile), m_uid, m_gid) != 0) {
            return fail(error, "cannot give the password file to the postgres user");
        }
        if (!run("initdb",
                 {"-D", m_dir.filePath("data"), "-U", kUser, "--pwfile=" + pwfile, "-A",
                  "scram-sha-256", "-N", "-E", "UTF8", "--locale=C"},
                 error)) {
            return false;
        }
        QFile::remove(pwfile);
        // Clients find the password here, and only here.
        m_pgpass = m_dir.filePath("pgpass");
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_port = freePort();
            QFile f(m_pgpass);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return fail(error, "no pgpass file");
            f.write(QString("127.0.0.1:%1:*:%2:%3\n").arg(m_port).arg(kUser, kPassword).toUtf8());
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            qputenv("PGPASSFILE", m_pgpass.toLocal8Bit());
            if (startServer(error)) return true;
        }
        return false;
    }

    // pg_ctl start again on the same port, for a server that comes back.
    bool startServer(QString& error) {
        const QString options = QString(
                                    "-c listen_addresses=127.0.0.1 -p %1 -k %2 -c fsync=off "
                                    "-c shared_buffers=16MB -c max_connections=40")
                                    .arg(m_port)
                                    .arg(m_dir.filePath("run"));
        m_running = run("pg_ctl",
                        {"-D", m_dir.filePath("data"), "-l", m_dir.filePath("run/server.log"), "-w",
                         "-t", "60", "-o", options, "start"},
                        error);
        return m_running;
    }
    // A fast shutdown: the server ends every session and stops.
    bool stop() {
        if (!m_running) return true;
        QString error;
        m_running =
            !run("pg_ctl", {"-D", m_dir.filePath("data"), "-m", "fast", "-w", "stop"}, error);
        return !m_running;
    }

    int port() const { return m_port; }
    corvane::RecordsLocation location(const QString& database) const {
        corvane::RecordsLocation l;
        l.backend = corvane::RecordsBackend::PostgreSQL;
        l.host = "127.0.0.1";
        l.port = m_port;
        l.database = database;
        l.user = kUser;
        return l;
    }
    QString uri(const QString& database) const {
        return QString("postgresql://%1@127.0.0.1:%2/%3").arg(kUser).arg(m_port).arg(database);
    }

    // A fresh, empty database.
    bool createDatabase(const QString& name, QString& error) {
        return admin(QString("CREATE DATABASE \"%1\"").arg(name), error);
    }
    // A fresh, empty database named `prefix` and a number of its own. A failure
    // to make it is warned about; whatever opens it then fails with the cause.
    corvane::RecordsLocation freshDatabase(const QString& prefix) {
        const QString name = prefix + QString::number(++m_fresh);
        QString error;
        if (!createDatabase(name, error)) qWarning("%s", qPrintable(error));
        return location(name);
    }
    // A statement run as the server's user on the `postgres` database.
    bool admin(const QString& sql, QString& error) {
        const QString connection = "pg-admin";
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", connection);
            db.setHostName("127.0.0.1");
            db.setPort(m_port);
            db.setDatabaseName("postgres");
            db.setUserName(kUser);
            if (!db.open()) {
                error = db.lastError().text();
            } else {
                QSqlQuery q(db);
                ok = q.exec(sql);
                if (!ok) error = q.lastError().text();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        return ok;
    }

  private:
    static bool fail(QString& error, const QString& why) {
        error = why;
        return false;
    }
    static int freePort() {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        int port = 0;
        if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
            port = ntohs(a.sin_port);
        }
        ::close(s);
        return port;
    }
    bool run(const QString& tool, const QStringList& args, QString& error) const {
        QProcess p;
        const QString exe = binDir() + "/" + tool;
        if (geteuid() == 0) {
            p.start("runuser", QStringList{"-u", "postgres", "--", exe} + args);
        } else {
            p.start(exe, args);
        }
        if (!p.waitForStarted(10000) || !p.waitForFinished(120000)) {
            error = tool + " did not run";
            return false;
        }
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            error = tool + " failed: " + QString::fromLocal8Bit(p.readAllStandardError()) +
                    QString::fromLocal8Bit(p.readAllStandardOutput());
            QFile log(m_dir.filePath("run/server.log"));
            if (log.open(QIODevice::ReadOnly))
                error += "\n" + QString::fromLocal8Bit(log.readAll());
            return false;
        }
        return true;
    }

    QTemporaryDir m_dir;
    QString m_pgpass;
    int m_port = 0;
    int m_fresh = 0;  // databases made by freshDatabase
    bool m_running = false;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
};

// The "backend" column of a test run on each kind of records place: a
// file ("sqlite") and a database on the test's server ("postgresql").
inline void addBackendRows() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("postgresql") << "postgresql";
}

// In a test that needs the server: skips it when PostgreSQL is not installed,
// fails it when it is installed (or required) yet did not start.
#define REQUIRE_PG_SERVER(started, why)                                           \
    do {                                                                          \
        if (!(started)) {                                                         \
            if (PgServer::required() || !PgServer::binDir().isEmpty()) {          \
                QFAIL(qPrintable("no PostgreSQL server for the test: " + (why))); \
            }                                                                     \
            QSKIP(qPrintable(why));                                               \
        }                                                                         \
    } while (false)
