#include "records/read_only_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace corvane {

ReadOnlyAccess ChooseReadOnlyAccess(const ReadOnlyFacts& facts) {
    if (facts.walHolds) return ReadOnlyAccess::ReadOnly;
    if (!facts.folderWritable || facts.walFormat) return ReadOnlyAccess::Immutable;
    return ReadOnlyAccess::ReadOnly;
}

ReadOnlyFacts ReadOnlyFactsOf(const QString& path) {
    ReadOnlyFacts facts;
    const QFileInfo info(path);
    // access(2) rather than the folder's mode bits: it also knows a read-only
    // mount, and that root writes where the bits say no.
    facts.folderWritable = ::access(QFile::encodeName(info.absolutePath()).constData(), W_OK) == 0;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // The database header: its write and read format versions are 2 in WAL mode.
        const QByteArray header = file.read(20);
        facts.walFormat = header.size() == 20 && header.startsWith(QByteArrayLiteral("SQLite format 3\0")) &&
                          header[18] == 2 && header[19] == 2;
    }
    facts.walHolds = QFileInfo(path + QStringLiteral("-wal")).size() > 0;
    return facts;
}

QString ReadOnlyUri(const QString& path, ReadOnlyAccess access) {
    const QByteArray bytes = QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    return QStringLiteral("file://") + QString::fromLatin1(bytes.toPercentEncoding("/")) +
           (access == ReadOnlyAccess::Immutable ? QStringLiteral("?immutable=1")
                                                : QStringLiteral("?mode=ro"));
}

}  // namespace corvane
