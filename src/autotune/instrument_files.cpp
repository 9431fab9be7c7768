#include "autotune/instrument_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/qt_text.h"
#include "storage/data_file.h"
#include "text/auto_tune_texts.h"

namespace corvane {

namespace {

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

bool ReadSmallTextFile(const QString& path, std::string& text, QString& error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
        return false;
    }
    const QByteArray bytes = f.read(static_cast<qint64>(kMaxIniText) + 1);
    if (bytes.size() > static_cast<qsizetype>(kMaxIniText)) {
        error = QStringLiteral("larger than %1 KiB").arg(kMaxIniText / 1024);
        return false;
    }
    text.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString& error,
                    std::uint8_t languageId) {
    const SaveResult r = WriteFileAtomically(
        QFile::encodeName(path).toStdString(),
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                  static_cast<std::size_t>(bytes.size())));
    if (!r.ok) error = QString::fromStdString(SaveFailureReason(r, languageId));
    return r.ok;
}

InstrumentFiles::InstrumentFiles(QString settingsFolder) : m_folder(std::move(settingsFolder)) {}

QString InstrumentFiles::profileFolder() const {
    return hasFolder() ? QDir(m_folder).filePath(QStringLiteral("instruments")) : QString();
}

QString InstrumentFiles::targetsPath() const {
    return hasFolder() ? QDir(m_folder).filePath(QStringLiteral("autotune-targets.ini")) : QString();
}

QString InstrumentFiles::targetsName() const { return QFileInfo(targetsPath()).fileName(); }

bool InstrumentFiles::shipProfiles(QString& error) const {
    if (!hasFolder()) return true;
    if (!QDir().mkpath(profileFolder())) {
        error = QStringLiteral("cannot make the folder %1").arg(profileFolder());
        return false;
    }
    for (const ShippedProfile& shipped : kShippedProfiles) {
        const QString path = QDir(profileFolder()).filePath(q(shipped.fileName));
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) continue;
        if (!WriteWholeFile(path, QByteArray(shipped.text.data(), static_cast<qsizetype>(shipped.text.size())),
                            error)) {
            error = path + QStringLiteral(": ") + error;
            return false;
        }
    }
    return true;
}

std::vector<ProfileEntry> InstrumentFiles::profiles() const {
    std::vector<ProfileEntry> out;
    if (!hasFolder()) {
        for (const ShippedProfile& shipped : kShippedProfiles) {
            out.push_back(readProfile(q(shipped.fileName), {}, shipped.text));
        }
        return out;
    }
    const QDir dir(profileFolder());
    for (const QFileInfo& info :
         dir.entryInfoList({QStringLiteral("*.ini")}, QDir::Files | QDir::Readable, QDir::Name)) {
        std::string text;
        QString error;
        if (!ReadSmallTextFile(info.filePath(), text, error)) {
            out.push_back({info.fileName(), info.filePath(), std::nullopt, 0, error});
            continue;
        }
        out.push_back(readProfile(info.fileName(), info.filePath(), text));
    }
    return out;
}

Targets InstrumentFiles::loadTargets(std::uint8_t languageId, QString& warning) const {
    return loadTargets(languageId, warning, kTargetsBad);
}

Targets InstrumentFiles::loadTargets(std::uint8_t languageId, QString& warning,
                                     const TextPair& says) const {
    if (!hasFolder()) return DefaultTargets();
    const QString path = targetsPath();
    if (!QFileInfo::exists(path)) {
        QString error;
        // A first use leaves the defaults where the technician can edit them.
        saveTargets(DefaultTargets(), error);
        return DefaultTargets();
    }
    std::string text;
    QString error;
    if (!ReadSmallTextFile(path, text, error)) {
        warning = q(Pick(says, languageId)).arg(QDir::toNativeSeparators(path), QStringLiteral("-"), error);
        return DefaultTargets();
    }
    IniError bad;
    const auto targets = ParseTargets(text, bad);
    if (!targets) {
        warning = q(Pick(says, languageId))
                      .arg(QDir::toNativeSeparators(path),
                           bad.line > 0 ? QString::number(bad.line) : QStringLiteral("-"),
                           QString::fromStdString(bad.message));
        return DefaultTargets();
    }
    return *targets;
}

bool InstrumentFiles::saveTargets(const Targets& targets, QString& error) const {
    if (!hasFolder()) {
        error = QStringLiteral("there is no settings folder");
        return false;
    }
    if (!QDir().mkpath(m_folder)) {
        error = QStringLiteral("cannot make the folder %1").arg(m_folder);
        return false;
    }
    const std::string text = FormatTargets(targets);
    return WriteWholeFile(targetsPath(), QByteArray::fromStdString(text), error);
}

}  // namespace corvane
