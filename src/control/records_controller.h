#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "records/bench_records.h"
#include "text/texts.h"

class QSettings;

namespace corvane {

class Dialogs;
struct StationRun;

// Where the bench's records are and how they are opened.
struct RecordsOptions {
    QString path;                     // the records file; empty: no records are kept
    QSettings* settings = nullptr;    // its [Records] group may name a shared server; may be null
    int retryMs = 0;                  // how often an absent server is tried again; 0: the default
    std::function<void()> checkGate;  // run on the check's thread before it reads the file
};

// What the records controller tells the window.
struct RecordsControllerHost {
    std::function<std::uint8_t()> language;
    // A status-bar message (the records off, back, a store that failed).
    std::function<void(const Message&)> status;
    // How the records fare changed: their field in the status bar shows it again.
    std::function<void()> changed;
};

// The bench's records for a window: opened once (on first need, or when the
// window asks), again when they were off for a cause that may have passed, a
// damaged file said in a box; every snapshot, auto-tune start and station run
// stored with a failure said in the status bar, never stopping the tuning.
class RecordsController : public QObject {
  public:
    RecordsController(RecordsOptions options, Dialogs& dialogs, RecordsControllerHost host,
                      QObject* parent = nullptr);

    // The records open when first needed from now on.
    void openWhenNeeded() { m_pending = true; }
    // The bench's records, opened first if they are still to be.
    BenchRecords& records();
    // The records as they are, opened or not (for showing how they fare).
    const BenchRecords& current() const { return m_records; }
    // The records open to store in: opened again first when they are off
    // for a cause that may have passed (a lock, a full disk).
    bool ready();
    // Why the records are off, naming the file.
    Message offMessage() const;

    // A snapshot into the records; a failure goes to the status bar.
    void storeSnapshot(SnapshotEvent event, const TuningImage& image, const QString& note,
                       std::optional<bool> replyChecksumOk = std::nullopt,
                       std::optional<bool> verified = std::nullopt);
    // The image before an auto-tune: the snapshot's id, 0 when none was stored.
    qint64 storeBeforeAutoTune(const TuningImage& image);
    // A station run: empty when stored or when no records are kept, else why not.
    QString storeRun(const StationRun& run);

    // The records History shows, and where they come from in words: every
    // bench's from the server (`shared` is opened on it) while it answers,
    // else this bench's own.
    TuningRecords& forHistory(TuningRecords& shared, QString& where);

    // File > Operator: asks the name the records are kept under.
    void chooseOperator();

  private:
    void open();
    void showDamaged(const QString& aside);
    std::uint8_t language() const;
    void status(const Message& message);
    void changed();

    RecordsOptions m_options;
    Dialogs& m_dialogs;
    RecordsControllerHost m_host;
    BenchRecords m_records;
    bool m_pending = false;
    QString m_error;  // why the last open failed
};

}  // namespace corvane
