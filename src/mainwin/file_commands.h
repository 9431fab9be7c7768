#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "records/serial_file_stem.h"

class QSettings;

namespace corvane {

class Dialogs;
class RecordsController;
struct Snapshot;
class TuningDocument;
struct TextPair;

// What the open and save dialogs offer: the tuning data files.
inline constexpr const char* kDataFileFilter = "FPU Data Files (*.dat)";

// File > Open and File > Save, and the default file at start-up: the tuning
// data file read into the document or written from it, each opened or saved
// image kept in the records, and the folder of the last of them remembered.
class FileCommands {
  public:
    struct Host {
        std::function<std::uint8_t()> languageId;
        // The document's image was replaced by a file's: the window shows it.
        std::function<void()> loaded;
        // The status bar's result line: what was done, and on what.
        std::function<void(const TextPair& result, const QString& argument)> report;
    };

    // `settings` keeps the last folder ([Files] LastFolder); may be null.
    FileCommands(TuningDocument& document, Dialogs& dialogs, RecordsController& records,
                 QSettings* settings, Host host);

    // Asks for a file and opens it; a file that cannot be read or is no
    // tuning data file is said in a message box and changes nothing.
    void open();
    // Asks where and saves the image there; a failed save says why.
    void save();
    // Loads a file at start-up (no message of its own); false when it cannot be read.
    bool openStartUp(const QString& path);
    // A snapshot of the records opened into the window (from History).
    void openSnapshot(const Snapshot& snapshot);
    // The last folder as the settings keep it.
    void restoreLastFolder();

  private:
    // <serial>-<date>-<time>.dat in the last folder (the home folder at first).
    QString suggestedSavePath() const;

    TuningDocument& m_document;
    Dialogs& m_dialogs;
    RecordsController& m_records;
    QSettings* m_settings;
    Host m_host;
    QString m_lastFolder;  // of the last Open or Save
};

}  // namespace corvane
