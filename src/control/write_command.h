#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "link/frames.h"
#include "records/tuning_records.h"
#include "text/texts.h"

namespace corvane {

class Dialogs;
class TuningDocument;

// The two steps around a write, each switched in the Device menu.
struct SafetySettings {
    bool backupBeforeWrite = true;
    bool verifyAfterWrite = true;
};

// What the write command needs of the window.
struct WriteCommandHost {
    std::function<void(std::uint8_t direction)> startWholeImageRun;
    std::function<void(std::function<void()>)> post;  // runs on the next turn of the event loop
    std::function<void(const Message&)> status;       // a status-bar message
    std::function<std::uint8_t()> language;
    std::function<void()> captureBand;  // the band panel into the image, before the write
    // A snapshot for the records; `verified` after a write: whether the radio
    // held what was written.
    std::function<void(SnapshotEvent, const TuningImage&, const QString& note,
                       std::optional<bool> replyChecksumOk, std::optional<bool> verified)>
        record;
    // No box opens (a station slot's link of its own): data that did not come
    // from the radio on the cable is not written, without the question.
    bool silent = false;
};

// How a write command started for a caller ended.
enum class WriteEnd {
    Verified,     // the read back equals what was written
    NotVerified,  // it differs; the detail lists the values
    Stopped,      // cancelled or stopped before its check; the detail says why
};
using WriteEnded = std::function<void(WriteEnd, const QString& detail)>;

// The radio's serial number and machine identification as one key: what
// DataSource::radio holds for data read from a radio.
std::string RadioKey(const RadioIdentity& identity);

// Write to Radio as a sequence of whole-image runs through the one link engine:
// the radio's image read first (kept as a before-write snapshot before the
// write begins, its note saying so when the write was cancelled or stopped
// before it began; the read also tells which radio is on the cable), a question when the data did not come from this
// radio, the write, and a read back compared with what was sent. A Cancel in
// any step ends the whole command; so does a run the technician starts in
// between (a live change, a read). The frames of each run are those of a
// plain read or write.
class WriteCommand {
public:
    WriteCommand(TuningDocument& document, Dialogs& dialogs, const SafetySettings& safety,
                 WriteCommandHost host);

    bool busy() const { return m_step != Step::Idle; }
    // Starts the command (the band check has passed).
    void start();
    // Starts the command for a caller that goes on once it has ended (station
    // mode): the backup and the check are made whatever the Device menu says,
    // no completion box and no Write Again question appear, and `ended` is
    // told how it ended. False (and `ended` is not called) while one is under way.
    bool start(WriteEnded ended);
    // A read reply: true when the read was one of the command's steps (it then
    // goes into no panel and the engine shows no message).
    bool readCompleted(std::span<const std::uint8_t> reply);
    // The write acknowledged with `sentFrame` on the line: true when the check
    // that follows reports the end; false when the write ends the command.
    bool writeCompleted(std::span<const std::uint8_t> sentFrame);
    // Ends the command; `why`, when given, goes to the status bar.
    void stop(const TextPair* why);
    // The same, the caller of start(ended) told `detail` rather than `why`.
    void stop(const TextPair* why, const QString& detail);

    // The question's text when the data to write did not come from the radio
    // `radio` (nullopt: not known, the backup is off); empty when no question.
    QString questionFor(const std::optional<RadioIdentity>& radio) const;

private:
    enum class Step { Idle, Backup, Write, Verify };
    void decideAndWrite();
    void write();
    void checkReadBack();
    void begin();
    // The before-write snapshot into the records with `note`, once.
    void storeBackup(const QString& note);
    const SafetySettings& safety() const;
    // Tells the caller of start(ended), once.
    void end(WriteEnd how, const QString& detail);

    TuningDocument& m_document;
    Dialogs& m_dialogs;
    const SafetySettings& m_safety;
    WriteCommandHost m_host;
    Step m_step = Step::Idle;
    WriteEnded m_ended;  // set while a caller's command runs
    std::optional<RadioIdentity> m_radio;  // from the backup read
    struct Backup {
        TuningImage image;
        bool replyChecksumOk = false;
    };
    std::optional<Backup> m_backup;  // read, not yet in the records
    TuningImage m_sent;                    // the image as written
    TuningImage m_readBack;
};

}  // namespace corvane
