#include "platform/qt_settings_backend.h"

#include <QFileInfo>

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

}  // namespace

QtSettingsBackend::QtSettingsBackend()
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             "Corvane", "Corvane Tune")) {}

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
    {
        GroupGuard g(*m_settings, groupOf(key));
        m_settings->setValue(QString::fromStdString(name), QString::fromStdString(text));
    }
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

}  // namespace corvane
