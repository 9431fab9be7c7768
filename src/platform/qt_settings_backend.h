#pragma once

#include <QSettings>
#include <memory>

#include "storage/settings_store.h"

namespace corvane {

// The settings store on a QSettings INI file. The main settings key is the
// file's [General] group; any other key is a group of its own, with '\'
// as the separator.
class QtSettingsBackend : public SettingsBackend {
public:
    // The user's settings file: ~/.config/Corvane/Corvane Tune.conf
    // (XDG_CONFIG_HOME moves it).
    QtSettingsBackend();
    // A settings file at an explicit path, for tests and tools.
    explicit QtSettingsBackend(const QString& iniPath);

    std::optional<std::vector<std::string>> valueNames(const std::string& key) const override;
    std::optional<StoredValue> value(const std::string& key,
                                     const std::string& name) const override;
    bool setText(const std::string& key, const std::string& name,
                 const std::string& text) override;

    QSettings& settings() { return *m_settings; }
    QString fileName() const { return m_settings->fileName(); }

private:
    QString groupOf(const std::string& key) const;
    std::unique_ptr<QSettings> m_settings;
};

}  // namespace corvane
