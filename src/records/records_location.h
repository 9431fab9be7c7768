#pragma once

#include <QString>
#include <optional>

#include "records/result.h"

class QSettings;

namespace corvane {

enum class RecordsBackend { SQLite, PostgreSQL };

// Where tuning records are kept: an SQLite file, or a PostgreSQL database
// that every bench shares. A server's password is never part of it: libpq
// reads it from ~/.pgpass (or the file PGPASSFILE names) by itself.
struct RecordsLocation {
    RecordsBackend backend = RecordsBackend::SQLite;
    QString path;  // SQLite: the file
    QString host;  // PostgreSQL: a host name, an address or a socket folder; empty: libpq's default
    int port = 0;  // 0: libpq's default (5432)
    QString database;  // empty: libpq's default (the user's name)
    QString user;      // empty: libpq's default (the login name)

    bool isServer() const { return backend == RecordsBackend::PostgreSQL; }
    // The file's path, or postgresql://user@host:port/database (no password).
    QString display() const;

    static RecordsLocation file(const QString& path);
    // A records file's path; postgresql://[user@]host[:port][/database] (or
    // postgres://, with ?host=/socket/folder for a local socket); or libpq's
    // key=value form ("host=db1 port=5432 dbname=records user=tune"). A
    // password in it is refused: it belongs in ~/.pgpass.
    static Result<RecordsLocation> parse(const QString& text);
    // The text as given, with any password in it (an address's user part or
    // query, a password= keyword) replaced by ***: what a message may show of
    // records named on a command line. Neither parse's reasons nor display()
    // hold a password.
    static QString withoutPassword(const QString& text);
    // The [Records] group of the settings file: driver=QPSQL with host, port,
    // database and user names the shared server. None when the group names
    // none (the bench keeps its records in its own file); a failure with the
    // reason when it is not usable. A password there is not used; `warning`
    // then says to move it to ~/.pgpass.
    static Result<std::optional<RecordsLocation>> fromSettings(QSettings& settings,
                                                               QString& warning);
};

}  // namespace corvane
