#include "platform/qt_settings_backend.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "storage/own_files.h"

namespace corvane {

namespace {

// Reads and writes happen with the group entered; the guard leaves it again.
struct GroupGuard {
    QSettings& s;
    bool entered;
    GroupGuard(QSettings& settings, const QString& group) : s(settings), entered(!group.isEmpty()) {
        if (entered) s.beginGroup(group);
    }
    ~GroupGuard() {
        if (entered) s.endGroup();
    }
};

// Why `folder` cannot be made or used as a folder: the first path on the way
// up from it that exists must be a folder. Empty when it can.
std::string folderProblem(const QString& folder) {
    for (QString p = QDir::cleanPath(folder);; p = QFileInfo(p).path()) {
        const QByteArray native = QFile::encodeName(p);
        struct stat st {};
        if (::stat(native.constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) return {};
            return p.toStdString() + " is a file, not a folder";
        }
        struct stat link {};
        if (::lstat(native.constData(), &link) == 0) {
            return p.toStdString() + " is a link to a folder that does not exist";
        }
        if (errno != ENOENT && errno != ENOTDIR) {
            return p.toStdString() + ": " + std::strerror(errno);
        }
        if (p == "/") return {};
    }
}

void reportOnce(const std::string& problem) {
    static std::atomic<bool> reported{false};
    if (reported.exchange(true)) return;
    std::fprintf(stderr, "%s: %s: running with the default settings, and nothing is written.\n",
                 program_invocation_short_name, problem.c_str());
}

}  // namespace

UserSettingsPlace FindUserSettingsPlace() {
    UserSettingsPlace place;
    const QString xdg = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    QString folder;
    if (xdg.startsWith('/')) {
        folder = xdg;
        if (const auto why = folderProblem(folder + "/Corvane"); !why.empty()) {
            place.problem = "XDG_CONFIG_HOME is " + xdg.toStdString() + ", and " + why;
            return place;
        }
        place.folder = folder;
        return place;
    }
    // A relative XDG_CONFIG_HOME is not used, as the XDG base directories say.
    const QString home = QFile::decodeName(qgetenv("HOME"));
    const std::string noXdg =
        xdg.isEmpty() ? "XDG_CONFIG_HOME is not set"
                      : "XDG_CONFIG_HOME (" + xdg.toStdString() + ") is not an absolute path";
    if (home.isEmpty()) {
        place.problem = "HOME is not set and " + noXdg + ", so there is no folder for the settings";
        return place;
    }
    if (!home.startsWith('/') || !QFileInfo(home).isDir()) {
        place.problem = "HOME (" + home.toStdString() + ") is not an existing folder and " + noXdg +
                        ", so there is no folder for the settings";
        return place;
    }
    folder = home + "/.config";
    if (const auto why = folderProblem(folder + "/Corvane"); !why.empty()) {
        place.problem = why;
        return place;
    }
    place.folder = folder;
    return place;
}

QtSettingsBackend::QtSettingsBackend() {
    const UserSettingsPlace place = FindUserSettingsPlace();
    if (place.problem.empty()) {
        // The folder found above, not Qt's own choice: Qt would take a
        // relative XDG_CONFIG_HOME, and the root folder for an unset HOME.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, place.folder);
        m_settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                 "Corvane", "Corvane Tune");
        // The file names ports, servers and operators: its folders and the
        // file itself are made their owner's only before QSettings first
        // writes it. QSettings rewrites it through a new file that takes
        // the old one's mode, so it stays so; what the user made is left as
        // it is. (A narrower umask would reach every file the program
        // writes, and it is one setting for all threads.)
        const QString file = m_settings->fileName();
        if (MakeOwnFolders(QFile::encodeName(QFileInfo(file).absolutePath()).toStdString())) {
            (void)CreateOwnFile(QFile::encodeName(file).toStdString());
        }
        return;
    }
    reportOnce(place.problem);
    // No file: every value reads as missing, and nothing is ever written.
    m_settings = std::make_unique<QSettings>(QString(), QSettings::IniFormat);
    m_keeps = false;
}

QtSettingsBackend::QtSettingsBackend(const QString& iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

QString QtSettingsBackend::groupOf(const std::string& key) const {
    if (key == kSettingsKey) return {};
    return QString::fromStdString(key).replace('\\', '/');
}

std::optional<std::vector<std::string>> QtSettingsBackend::valueNames(const std::string& key) const {
    m_settings->sync();
    const QString group = groupOf(key);
    if (!group.isEmpty() && !m_settings->childGroups().contains(group.section('/', 0, 0))) {
        return std::nullopt;
    }
    GroupGuard g(*m_settings, group);
    std::vector<std::string> names;
    for (const QString& k : m_settings->childKeys()) names.push_back(k.toStdString());
    return names;
}

std::optional<StoredValue> QtSettingsBackend::value(const std::string& key,
                                                    const std::string& name) const {
    GroupGuard g(*m_settings, groupOf(key));
    const QString k = QString::fromStdString(name);
    if (!m_settings->contains(k)) return std::nullopt;
    const QVariant v = m_settings->value(k);
    StoredValue out;
    switch (v.typeId()) {
        case QMetaType::QString:
            out.kind = StoredValue::Kind::Text;
            out.text = v.toString().toStdString();
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            out.kind = StoredValue::Kind::Number32;
            out.number = static_cast<std::uint32_t>(v.toULongLong());
            break;
        case QMetaType::QStringList:
            // "a, b" in an INI file reads as a list: keep it as the text it was.
            out.kind = StoredValue::Kind::Text;
            out.text = v.toStringList().join(", ").toStdString();
            break;
        default:
            out.kind = StoredValue::Kind::Other;
            break;
    }
    return out;
}

bool QtSettingsBackend::setText(const std::string& key, const std::string& name,
                                const std::string& text) {
    if (!m_keeps) return false;
    {
        GroupGuard g(*m_settings, groupOf(key));
        m_settings->setValue(QString::fromStdString(name), QString::fromStdString(text));
    }
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

}  // namespace corvane
