#pragma once

#include <QSettings>
#include <memory>
#include <string>

#include "storage/settings_store.h"

namespace corvane {

// The folder that holds the user's settings folder "Corvane", found the way
// the XDG base directories are: $XDG_CONFIG_HOME when it is an absolute path,
// else $HOME/.config when HOME names an existing folder. When there is no
// such folder, or a file stands where a folder of the path must be, `folder`
// is empty and `problem` says why, in English.
struct UserSettingsPlace {
    QString folder;
    std::string problem;
};
UserSettingsPlace FindUserSettingsPlace();

// The settings store on a QSettings INI file. The main settings key is the
// file's [General] group; any other key is a group of its own, with '\'
// as the separator.
class QtSettingsBackend : public SettingsBackend {
public:
    // The user's settings file: ~/.config/Corvane/Corvane Tune.conf
    // (XDG_CONFIG_HOME moves it), made with its missing folders for its
    // owner only (0600, folders 0700). Where there is no place for it (see
    // FindUserSettingsPlace), the store holds nothing and writes nothing: the
    // program runs with the default settings, and says so once on standard
    // error. Its reads and writes stay as silent as they always are.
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
    // False when the store has no file and keeps nothing.
    bool keepsSettings() const { return m_keeps; }

private:
    QString groupOf(const std::string& key) const;
    std::unique_ptr<QSettings> m_settings;
    bool m_keeps = true;
};

}  // namespace corvane
