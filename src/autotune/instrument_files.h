#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "instrument/instrument_profile.h"
#include "records/result.h"
#include "text/texts.h"
#include "tune/targets.h"

namespace corvane {

// One instrument profile file and what reading it gave.
struct ProfileEntry {
    QString fileName;  // "virtual.ini"
    QString path;      // empty for a shipped profile kept in memory
    std::optional<InstrumentProfile> profile;
    int errorLine = 0;
    QString error;  // why it could not be read
};

// Where the auto-tune keeps its files: the instrument profiles in
// "instruments/" of the settings folder, and the targets file beside the
// settings. Without a settings folder, the shipped profiles and the default
// targets are used from memory and nothing is written.
class InstrumentFiles {
public:
    explicit InstrumentFiles(QString settingsFolder);

    bool hasFolder() const { return !m_folder.isEmpty(); }
    QString profileFolder() const;
    QString targetsPath() const;
    // The targets file's name as the records keep it; empty without a
    // settings folder (the built-in defaults).
    QString targetsName() const;

    // Writes each shipped profile whose file is missing, never over one that
    // is there; a failure with the reason.
    Result<void> shipProfiles() const;
    // Every *.ini of the profile folder by name, each read.
    std::vector<ProfileEntry> profiles() const;

    // The targets file; the defaults when it is missing (then it is written)
    // or cannot be read (then `warning` says why, in the language given, as
    // `says` puts it: file, line, reason).
    Targets loadTargets(std::uint8_t languageId, QString& warning) const;
    Targets loadTargets(std::uint8_t languageId, QString& warning, const TextPair& says) const;
    Result<void> saveTargets(const Targets& targets) const;

private:
    QString m_folder;
};

// Reads a text file of at most kMaxIniText bytes; its text, or a failure
// with the reason.
Result<std::string> ReadSmallTextFile(const QString& path);
// Writes a file as Save writes one (whole or not at all, only over a regular
// file); a failure with the reason in the language given.
Result<void> WriteWholeFile(const QString& path, const QByteArray& bytes,
                            std::uint8_t languageId = 0);

}  // namespace corvane
