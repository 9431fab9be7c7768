#pragma once

// What may stand where an output is written, made on the real file system for
// tests of every output (reports, exports, logs): files and links that an
// output replaces, and folders, FIFOs, devices and dangling links that it must
// refuse and leave as they are.

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace outputtarget {

// The kinds, as test rows name them.
inline const QStringList& kinds() {
    static const QStringList all{"nothing", "file",         "link to file",  "folder",
                                 "fifo",    "link to fifo", "dangling link", "device"};
    return all;
}

// Whether an output replaces what `kind` puts there (or writes a new file).
inline bool replaceable(const QString& kind) {
    return kind == "nothing" || kind == "file" || kind == "link to file";
}

// Part of what the refusal says of `kind`, in English.
inline QString refusalWords(const QString& kind) {
    if (kind == "folder") return "is a folder, not a file";
    if (kind == "fifo") return "is a FIFO (named pipe), not a file";
    if (kind == "link to fifo") return "which is a FIFO (named pipe), not a file";
    if (kind == "dangling link") return "is a link to a file that does not exist";
    if (kind == "device") return "is a character device, not a file";
    return {};
}

// Makes `kind` at `path`; what a link points to lies beside it. Empty, or why
// the kind cannot be made here (the test skips then).
inline QString make(const QString& kind, const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const QString beside = QFileInfo(path).dir().filePath("target-" + name);
    auto writeOld = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write("old") == 3;
    };
    auto fifo = [](const QString& at) {
        return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0;
    };
    bool made = true;
    if (kind == "file") made = writeOld(path);
    if (kind == "link to file") made = writeOld(beside) && QFile::link("target-" + name, path);
    if (kind == "folder") made = QDir().mkdir(path);
    if (kind == "fifo") made = fifo(path);
    if (kind == "link to fifo") made = fifo(beside) && QFile::link("target-" + name, path);
    if (kind == "dangling link") made = QFile::link("target-" + name, path);
    if (kind == "device") {
        // The null device's node, made in the test's own folder.
        if (::geteuid() != 0) return "making a device node needs root";
        if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
            return "this system lets no one make a device node here";
        }
    }
    return made ? QString() : "cannot make " + kind + " at " + path;
}

// What stands at `path`: its type and, for a file, its size; through a link,
// the link's text and what it points to.
inline QString state(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) return "nothing";
    QString out;
    if (S_ISLNK(st.st_mode)) {
        out = "link to " + QFile::symLinkTarget(path) + ", ";
        if (::stat(native.constData(), &st) != 0) return out + "nothing";
    }
    if (S_ISREG(st.st_mode)) return out + "file of " + QString::number(st.st_size) + " bytes";
    if (S_ISDIR(st.st_mode)) return out + "folder";
    if (S_ISFIFO(st.st_mode)) return out + "fifo";
    if (S_ISCHR(st.st_mode)) return out + "character device";
    return out + "other";
}

// The bytes an output left at `path` (through a link).
inline QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace outputtarget
