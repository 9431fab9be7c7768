/*
 * Reads and writes the auto-tune's profile and targets files, and falls back to built-in data when
 * there is no settings folder. With a folder, profiles() lists only what is on disk, so
 * shipProfiles() has to run first for the shipped ones to appear. A file that fails to parse
 * becomes an entry with its error, so it does not hide the others. Loading targets gives a usable
 * value even on failure, with the reason in a warning.
 */
#include "autotune/instrument_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/qt_text.h"
#include "storage/data_file.h"
#include "text/auto_tune_texts.h"

namespace corvane {

namespace {

// The entry keeps its file name and path even when parsing fails; the error fields are filled only
// then.
ProfileEntry readProfile(const QString& fileName, const QString& path, std::string_view text) {
    ProfileEntry e{fileName, path, std::nullopt, 0, {}};
    IniError error;
    e.profile = ParseInstrumentProfile(text, error);
    if (!e.profile) {
        e.errorLine = error.line;
        e.error = QString::fromStdString(error.message);
    }
    return e;
}

}  // namespace

Result<std::string> ReadSmallTextFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return Failure{f.errorString()};
    // Asks for one byte more than the limit: a file of exactly kMaxIniText bytes passes, one byte
    // more is noticed, and a huge file is never loaded whole.
    const QByteArray bytes = f.read(static_cast<qint64>(kMaxIniText) + 1);
    if (bytes.size() > static_cast<qsizetype>(kMaxIniText)) {
        return Failure{QStringLiteral("larger than %1 KiB").arg(kMaxIniText / 1024)};
    }
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

Result<void> WriteWholeFile(const QString& path, const QByteArray& bytes, std::uint8_t languageId) {
    // The span only views the caller's bytes without copying them. The path is converted with
    // encodeName, Qt's encoding for file names on the platform.
    const SaveResult r = WriteFileAtomically(
        QFile::encodeName(path).toStdString(),
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                  static_cast<std::size_t>(bytes.size())));
    if (!r.ok) return Failure{QString::fromStdString(SaveFailureReason(r, languageId))};
    return {};
}

InstrumentFiles::InstrumentFiles(QString settingsFolder) : m_folder(std::move(settingsFolder)) {}

QString InstrumentFiles::profileFolder() const {
    // An empty result stands for no folder, so no path relative to the working directory is ever
    // built.
    return hasFolder() ? QDir(m_folder).filePath(QStringLiteral("instruments")) : QString();
}

QString InstrumentFiles::targetsPath() const {
    return hasFolder() ? QDir(m_folder).filePath(QStringLiteral("autotune-targets.ini")) : QString();
}

QString InstrumentFiles::targetsName() const { return QFileInfo(targetsPath()).fileName(); }

// Having no folder counts as success. The first failure ends the loop, but files already written
// stay, and a later call skips them and carries on with the rest.
Result<void> InstrumentFiles::shipProfiles() const {
    if (!hasFolder()) return {};
    if (!QDir().mkpath(profileFolder())) {
        return Failure{QStringLiteral("cannot make the folder %1").arg(profileFolder())};
    }
    for (const ShippedProfile& shipped : kShippedProfiles) {
        const QString path = QDir(profileFolder()).filePath(q(shipped.fileName));
        // exists() follows links and is false for a dangling one, so the link test is needed to
        // leave such a link alone as well.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) continue;
        if (const Result<void> written = WriteWholeFile(
                path, QByteArray(shipped.text.data(), static_cast<qsizetype>(shipped.text.size())));
            !written) {
            return Failure{path + QStringLiteral(": ") + written.error()};
        }
    }
    return {};
}

std::vector<ProfileEntry> InstrumentFiles::profiles() const {
    std::vector<ProfileEntry> out;
    // These entries have an empty path, since no file stands behind them.
    if (!hasFolder()) {
        for (const ShippedProfile& shipped : kShippedProfiles) {
            out.push_back(readProfile(q(shipped.fileName), {}, shipped.text));
        }
        return out;
    }
    const QDir dir(profileFolder());
    // The Readable filter drops files without read permission before they can become entries. A
    // missing folder gives an empty list.
    for (const QFileInfo& info :
         dir.entryInfoList({QStringLiteral("*.ini")}, QDir::Files | QDir::Readable, QDir::Name)) {
        const Result<std::string> text = ReadSmallTextFile(info.filePath());
        if (!text) {
            out.push_back({info.fileName(), info.filePath(), std::nullopt, 0, text.error()});
            continue;
        }
        out.push_back(readProfile(info.fileName(), info.filePath(), *text));
    }
    return out;
}

Targets InstrumentFiles::loadTargets(std::uint8_t languageId, QString& warning) const {
    return loadTargets(languageId, warning, kTargetsBad);
}

// The warning is assigned only on failure and never cleared here, so the caller should pass in an
// empty string to tell the cases apart.
Targets InstrumentFiles::loadTargets(std::uint8_t languageId, QString& warning,
                                     const TextPair& says) const {
    if (!hasFolder()) return DefaultTargets();
    const QString path = targetsPath();
    // The result of this first save is dropped: the defaults are returned either way and no
    // warning is set.
    if (!QFileInfo::exists(path)) {
        // A first use leaves the defaults where the technician can edit them.
        (void)saveTargets(DefaultTargets());
        return DefaultTargets();
    }
    const Result<std::string> text = ReadSmallTextFile(path);
    if (!text) {
        // A dash fills the line number's place, as a file that could not be read has no line to
        // name.
        warning = q(Pick(says, languageId))
                      .arg(QDir::toNativeSeparators(path), QStringLiteral("-"), text.error());
        return DefaultTargets();
    }
    IniError bad;
    const auto targets = ParseTargets(*text, bad);
    if (!targets) {
        warning = q(Pick(says, languageId))
                      .arg(QDir::toNativeSeparators(path),
                           bad.line > 0 ? QString::number(bad.line) : QStringLiteral("-"),
                           QString::fromStdString(bad.message));
        return DefaultTargets();
    }
    return *targets;
}

// Unlike shipProfiles, this fails without a settings folder, so a caller learns that nothing was
// stored.
Result<void> InstrumentFiles::saveTargets(const Targets& targets) const {
    if (!hasFolder()) return Failure{QStringLiteral("there is no settings folder")};
    // mkpath also succeeds when the folder already exists, so only a real failure to create it
    // ends here.
    if (!QDir().mkpath(m_folder)) {
        return Failure{QStringLiteral("cannot make the folder %1").arg(m_folder)};
    }
    const std::string text = FormatTargets(targets);
    return WriteWholeFile(targetsPath(), QByteArray::fromStdString(text));
}

}  // namespace corvane
