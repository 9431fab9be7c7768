#pragma once

#include <QString>

namespace corvane {

// How a records file is opened only to read it, so that nothing is written
// beside it: not even the -wal and -shm files SQLite makes for a file in WAL
// mode, which a plain read-only connection makes and leaves behind.
enum class ReadOnlyAccess {
    ReadOnly,   // SQLite's mode=ro: a reader among the file's writers, with their locks
    Immutable,  // SQLite's immutable=1: no locks, no -wal or -shm made or read
};

// What decides the access, as found beside the file.
struct ReadOnlyFacts {
    bool folderWritable = true;  // access(2) grants writing to the folder
    bool walFormat = false;      // the header says WAL (a -wal holds its newest pages)
    bool walHolds = false;       // a -wal beside it holds pages
};

// A file no one can be writing is read immutable: in a folder that cannot be
// written (no writer could make its journal or its -wal), or in WAL mode with
// no -wal beside it (every connection to a WAL file keeps one while it is
// open). A -wal holding pages is read through mode=ro: it holds the newest
// records. A rollback-journal file in a writable folder is read with mode=ro
// too: its readers make no file, and share the locks of a writer.
ReadOnlyAccess ChooseReadOnlyAccess(const ReadOnlyFacts& facts);
// The facts for the file at `path`.
ReadOnlyFacts ReadOnlyFactsOf(const QString& path);
// The file: URI that opens `path` with that access: the absolute path's bytes
// percent-encoded (so '?', '#', '%' and any byte of a name stay the name's).
QString ReadOnlyUri(const QString& path, ReadOnlyAccess access);

}  // namespace corvane
