#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "model/tuning_document.h"
#include "records/auto_tune_record.h"
#include "text/texts.h"

class QDialog;
class QWidget;

namespace corvane {

class Dialogs;
class TuningRecords;
struct ReportInput;

// The window's values leaving it and coming back, and the printable report:
// File > Export Values... (CSV or JSON), Import Values... (one step of the
// undo history, all or nothing) and Print Report... (a preview, printing and
// PDF). The window runs them from its commands and gives a context of callbacks.
class ValueExchange : public QObject {
  public:
    // The radio's image from before the last write and when it was read.
    struct LastWrite {
        TuningImage before;
        QString taken;
    };
    struct Context {
        TuningDocument& document;
        Dialogs& dialogs;
        std::function<std::uint8_t()> languageId;
        // Commits what the panel on show holds half-typed; false when the
        // window refuses to go on (a band that fails its check).
        std::function<bool()> commitPending;
        // The panels show the image again (after an import).
        std::function<void()> showImage;
        std::function<void(const Message&)> status;
        std::function<void(QDialog&)> runModal;
        // The values before the last write, where the records hold them; unset or
        // nullopt: the report shows the image alone.
        std::function<std::optional<LastWrite>()> lastWrite;
        // The radio's last automatic tuning, where the records hold one.
        std::function<std::optional<AutoTuneRecord>()> lastAutoTune;
    };

    ValueExchange(Context context, QWidget* window);

    void exportValues();
    void importValues();
    void printReport();

  private:
    Context m_context;
    QWidget* m_window;
};

// The report of the data on show as File > Print Report begins it: the
// image, where it came from, the language and the time of printing; the
// records' part (the values before the last write, the last auto-tune) is
// left to the caller.
ReportInput ReportOfShownData(const TuningDocument& document, std::uint8_t languageId);

// The radio's values before its last write, as the records hold them: the
// newest before-write snapshot of the radio `image` names (serial number and
// machine identification); nothing for an image without a serial number, or
// when the records hold no write of that radio.
std::optional<ValueExchange::LastWrite> LastWriteOf(const TuningRecords& records,
                                                    const TuningImage& image);

// The newest auto-tune of the radio `image` names, with its points; nothing
// for an image without a serial number, or when the records hold none.
std::optional<AutoTuneRecord> LastAutoTuneOf(const TuningRecords& records, const TuningImage& image);

}  // namespace corvane
