#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "model/tuning_image.h"
#include "records/auto_tune_record.h"
#include "records/records_location.h"
#include "records/result.h"
#include "records/station_run.h"

class QSqlError;

namespace corvane {

struct SqlFault;

// Why a snapshot was taken.
enum class SnapshotEvent {
    Read,         // a completed read from the radio
    BeforeWrite,  // the radio's image read just before a write
    AfterWrite,   // the radio's image read back after a write
    Opened,       // a file opened into the window
    Saved,        // the window's data saved to a file
    Closed,       // the window closed with changed data
    BeforeAutoTune,  // the window's image just before an auto-tune's first change
};

// The text stored for an event ("before-write") and back.
QString EventName(SnapshotEvent event);
std::optional<SnapshotEvent> EventFromName(const QString& name);

// The radio's identity as its image carries it: the information texts.
struct RadioIdentity {
    QString serial;     // bytes 9..13
    QString model;      // 15..19
    QString machineId;  // 21..27
    QString frequencyRange;
    QString softwareVersion;
    QString softwareDate;
    static RadioIdentity of(const TuningImage& image);
    // Serial number and machine identification together name one radio.
    bool sameRadio(const RadioIdentity& other) const {
        return serial == other.serial && machineId == other.machineId;
    }
};

struct Snapshot {
    qint64 id = 0;  // the number in these records (another database numbers it otherwise)
    QString uid;    // made by the bench that took it; the same in every database
    QString takenAt;  // UTC, ISO 8601
    SnapshotEvent event = SnapshotEvent::Read;
    QString serial;
    QString machineId;
    TuningImage image;
    QString sha256;
    QString note;
    std::optional<bool> replyChecksumOk;  // reads only: whether the reply's checksum held
    std::optional<bool> verified;         // after a write: whether the radio held what was written
    bool original = false;                // the first snapshot of its radio in these records
    QString bench;                        // the computer that took it (its host name)
    QString operatorName;                 // who was at that bench
};

// A snapshot to store. Left empty, the bench, the operator, the unique id and
// the time are this computer's, this login's, a new one and now; a snapshot
// sent on from another database keeps all four.
struct NewSnapshot {
    SnapshotEvent event = SnapshotEvent::Read;
    TuningImage image;
    QString note;
    std::optional<bool> replyChecksumOk;
    std::optional<bool> verified;
    QString bench;
    QString operatorName;
    QString uid;
    QString takenAt;
    // The same snapshot, to be stored in another database.
    static NewSnapshot copyOf(const Snapshot& snapshot);
};

struct RadioRecord {
    qint64 id = 0;
    RadioIdentity identity;
    QString firstSeen;
    QString lastSeen;
    qint64 originalSnapshot = 0;
};

// Why records could not be opened, as far as it decides what becomes of them.
enum class RecordsTrouble {
    None,
    Damaged,     // not a database, or one that fails its integrity check: moved aside
    Busy,        // another program holds the file locked: left as it is
    Unwritable,  // cannot be read or written now (a full disk, a file-size limit, an I/O
                 // error, no access): left as it is
    Foreign,     // another program's database: left as it is, nothing made in it
    Newer,       // records of a newer version: left as they are
    Unusable,    // anything else (no driver, no home folder, a failed upgrade)
};
// A trouble that may pass by itself, so that opening is worth trying again later.
inline bool MayPass(RecordsTrouble t) {
    return t == RecordsTrouble::Busy || t == RecordsTrouble::Unwritable;
}

// How thoroughly a records file is checked for damage: SQLite's quick check
// (every page and row readable and in order) or its full integrity check
// (also every index against its table: several times as long).
enum class RecordsCheck { Quick, Full };

// Why records could not be opened or checked: the reason and its kind.
struct RecordsFault {
    QString why;
    RecordsTrouble trouble = RecordsTrouble::Unusable;
    // Where a damaged file was moved aside before the fresh one failed;
    // empty when none was.
    QString aside;
    bool operator==(const RecordsFault&) const = default;
};
template <>
struct ResultReason<RecordsFault> {
    static std::string text(const RecordsFault& fault) { return fault.why.toStdString(); }
};

// What opening records gives beside the open records.
struct RecordsOpened {
    // Where a damaged file was moved aside before a fresh one took its
    // place; empty when none was.
    QString aside;
    // After openUnchecked(): the check for damage still to run.
    RecordsCheck due = RecordsCheck::Quick;
};
// Records opened (with what the open gave), or why not and its kind.
using RecordsOpenResult = BasicResult<RecordsOpened, RecordsFault>;
// Whole, or the fault found: Damaged with the check's verdict, or another
// trouble with the reason the check could not run.
using RecordsCheckResult = BasicResult<void, RecordsFault>;

// This computer's name as the records keep it for the bench.
QString DefaultBench();
// The login name of this session.
QString DefaultOperator();

// The tuning records: every image read from a radio, written to it, opened,
// saved or left at close, in an SQLite file or a PostgreSQL database that
// every bench shares. Each snapshot is stored in one transaction; the first
// snapshot read from a radio (by serial number and machine identification) is
// its original, which the program never deletes. Each snapshot carries a
// unique id made where it was taken, so storing it twice keeps it once.
// Failures are reported, never thrown: the records must not stop the tuning.
//
// The schema is one for both back-ends and is made and upgraded by the
// program, one step per version (see schemaSteps in
// tuning_records_schema.cpp); a database keeps its version (SQLite: PRAGMA
// user_version; PostgreSQL: the table records_schema).
//
// One class for its callers, defined over one source per part: opening and
// checking (tuning_records.cpp), the schema, snapshots, auto-tunes, station
// runs and the outbox (tuning_records_*.cpp), with what they share in
// records_sql.h.
class TuningRecords {
public:
    static constexpr int kSchemaVersion = 10;

    TuningRecords();
    ~TuningRecords();
    TuningRecords(const TuningRecords&) = delete;
    TuningRecords& operator=(const TuningRecords&) = delete;

    // The records file for this user: records.sqlite in the program's data
    // folder (XDG_DATA_HOME/Corvane/Corvane Tune); empty when there is none.
    static QString defaultPath();

    // Opens (or creates) the file; the file and the folders made for it are
    // its owner's only (0600, 0700). A file that is not a database or fails
    // its integrity check is moved aside (renamed with the date and time) and
    // a fresh one made; the result's `aside` then says where the old one is.
    // Anything else that stops it (see RecordsTrouble: a lock, a full disk,
    // another program's database, a newer version) leaves the file as it is,
    // and a file made by this call is taken away again: a failure with the
    // reason and its kind (also kept in trouble()). The file is tried for a
    // short time only while another program holds it.
    RecordsOpenResult open(const QString& path);
    // Opens the file as open() does, but without its check for damage, which
    // takes seconds on a large file: the caller runs checkFile() off its
    // thread and, on damage, replaceDamaged(). The result's `due` is the
    // check to run: the full one when the program that last opened the file
    // never closed it (killed, a crash, the power gone: the open marker is
    // still there), else the quick one.
    RecordsOpenResult openUnchecked(const QString& path);
    // Checks the records file at `path` on a connection of its own, so any
    // thread may call it: ok when whole, a Damaged fault with SQLite's
    // verdict, another trouble (with the reason) when it could not be checked.
    static RecordsCheckResult checkFile(const QString& path, RecordsCheck how);
    // The open file, found damaged (`why`) after openUnchecked(): moved aside
    // as open() does, a fresh one opened in its place, and the snapshots
    // stored since the open copied into it. The result's `aside` says where
    // the damaged file is kept (on a failure, the fault's `aside`); a
    // failure with the reason when no fresh one opened.
    RecordsOpenResult replaceDamaged(const QString& why);
    // The file beside the records that is there while a program has them
    // open to write (made by open(), taken away by close()).
    static QString openMarkerPath(const QString& path);
    // Opens a file as above, or connects to a server and makes or upgrades
    // its schema (under a lock, so that benches starting together take turns).
    RecordsOpenResult open(const RecordsLocation& location);
    // Opens existing records only to read them: nothing is created, upgraded
    // or moved. A failure with the reason when they cannot be read.
    Result<void> openReadOnly(const QString& path);
    Result<void> openReadOnly(const RecordsLocation& location);
    // Opens existing records of this schema to read and write them, making,
    // upgrading and moving nothing (for a second connection to records that
    // another one has opened).
    Result<void> attach(const RecordsLocation& location);
    bool isOpen() const;
    void close();
    // What stopped the last open(); None after one that worked.
    RecordsTrouble trouble() const { return m_trouble; }
    QString path() const { return m_location.path; }
    const RecordsLocation& location() const { return m_location; }
    // The Qt SQL connection the records use (for a reader that walks rows
    // through the driver's own handle).
    QString connectionName() const { return m_connection; }

    // Each query and store below gives back its result or why it failed:
    // records that cannot be read (closed, locked, damaged) are never shown
    // as records that hold nothing.

    // Stores one snapshot; its id. A snapshot whose unique id is here
    // already is not stored again: the id it has is returned.
    Result<qint64> store(const NewSnapshot& snapshot);
    Result<qint64> store(SnapshotEvent event, const TuningImage& image, const QString& note,
                         std::optional<bool> replyChecksumOk);

    // With this on, each snapshot, auto-tune and station run stored is also
    // queued, in its transaction, to be sent on to the shared server (see
    // BenchRecords).
    void setQueueForServer(bool on) { m_queueForServer = on; }
    // The unique ids of the snapshots waiting to be sent on, oldest first;
    // of the station runs waiting; of the auto-tunes waiting.
    Result<std::vector<QString>> queued() const;
    Result<std::vector<QString>> queuedRuns() const;
    Result<std::vector<QString>> queuedAutoTunes() const;
    Result<int> queuedCount() const;
    // Takes a snapshot or a run off the queue once the server holds it.
    Result<void> dequeue(const QString& uid);

    // Radios, last seen first.
    Result<std::vector<RadioRecord>> radios() const;
    // One page of that list: the radios after `after` in it (nullptr: from
    // the first), at most `limit` of them.
    Result<std::vector<RadioRecord>> radioPage(const RadioRecord* after, int limit) const;
    // Snapshots, newest first: of one radio, or every snapshot when radioId is 0.
    Result<std::vector<Snapshot>> snapshots(qint64 radioId) const;
    // One page of that list without the images (each image left blank): the
    // snapshots numbered below `below` (0: from the newest), at most `limit`
    // of them. A list shows page after page, keyed on the last number shown;
    // the image of the snapshot chosen comes from snapshot(id).
    Result<std::vector<Snapshot>> snapshotPage(qint64 radioId, qint64 below, int limit) const;
    // One snapshot; a failure ("no snapshot 7") when these records hold none
    // of that number. By unique id: none when these records hold none of it
    // (a failure only when they cannot be read).
    Result<Snapshot> snapshot(qint64 id) const;
    Result<std::optional<Snapshot>> snapshotByUid(const QString& uid) const;
    // Every snapshot read from or written to a radio, oldest first, without
    // its image: what the line figures are made of.
    Result<std::vector<Snapshot>> radioSnapshots() const;
    // Every snapshot, oldest first, handed to `visit` as it is read (nothing
    // is kept), with what a list of them shows: number, time, event, serial
    // number, machine identification, hash, original, bench and operator
    // (no image, note, unique id or flags). False from `visit` stops; a
    // failure when the reading failed.
    Result<void> eachSnapshot(const std::function<bool(const Snapshot&)>& visit) const;
    // Stores one auto-tune with its results in one transaction (queued for
    // the server with them when queueing is on); its id. An auto-tune whose
    // unique id is here already is not stored again: the id it has is
    // returned. Its snapshot before is found by that snapshot's unique id
    // when the record names one.
    Result<qint64> storeAutoTune(const AutoTuneRecord& run);
    // Auto-tunes with their results, newest first: of one radio (serial
    // number and machine identification), or every one when both are null.
    Result<std::vector<AutoTuneRecord>> autoTunes(const QString& serial,
                                                  const QString& machineId) const;
    // One auto-tune; a failure when these records hold none of that number;
    // none when they hold none of that unique id.
    Result<AutoTuneRecord> autoTune(qint64 id) const;
    Result<std::optional<AutoTuneRecord>> autoTuneByUid(const QString& uid) const;
    // How the reading of a group's point changed with its value on the last
    // `radios` radios these records have auto-tuned: the median of the
    // slopes fitted at their latest results there that ended within or
    // outside the limits; nothing when no radio has one.
    Result<std::optional<double>> learnedSlope(const QString& group, int point, int radios) const;
    // Stores one radio's pass through the station's sequence; its id. A run
    // whose unique id is here already is not stored again: the id it has is
    // returned.
    Result<qint64> storeRun(const StationRun& run);
    // Station runs, oldest first.
    Result<std::vector<StationRun>> runs() const;
    // One run; none when these records hold none of that unique id.
    Result<std::optional<StationRun>> runByUid(const QString& uid) const;

    // SQLite: PRAGMA integrity_check said "ok" (else a failure with its
    // verdict); a server keeps its own.
    Result<void> integrityOk() const;

private:
    // The file opened and made ready to use: a database that is no other
    // program's, of this schema, whole; else why not and its kind.
    BasicResult<void, RecordsFault> setUpFile(bool check);
    // open() and openUnchecked(): the file checked at open or not.
    RecordsOpenResult openPath(const QString& path, bool check);
    // Moves the damaged file (`why`) and what SQLite keeps beside it aside;
    // where it is kept.
    BasicResult<QString, RecordsFault> moveAside(const QString& why);
    BasicResult<void, SqlFault> openFile(int busyTimeoutMs);
    // WAL, full synchronous commits and foreign keys on the open file.
    BasicResult<void, SqlFault> setJournal();
    // Another program's tables in a file that holds no records schema:
    // their names, or empty.
    BasicResult<QStringList, SqlFault> foreignTables();
    Result<void> openServer(bool readOnly);
    BasicResult<void, SqlFault> migrate();
    Result<void> migrateServer();
    Result<void> checkVersion();
    BasicResult<int, SqlFault> storedVersion() const;
    // PRAGMA integrity_check or quick_check on this connection: ok when
    // whole, a Damaged fault with the verdict, else why it could not run.
    RecordsCheckResult checkNow(RecordsCheck how) const;
    // The connection with a record's transaction begun; a failure when the
    // records are not open or the transaction cannot begin.
    Result<QSqlDatabase> beginRecord();
    // Ends a record's transaction: the record (of `kind`: "snapshot", "run",
    // "auto-tune") queued for the server when queueing is on, then committed;
    // its id, or the reason it was rolled back.
    Result<qint64> finishRecord(QSqlDatabase& db, qint64 id, const char* kind, const QString& uid);
    // The unique ids of one kind of record ("snapshot", "run", "auto-tune")
    // waiting in the outbox.
    Result<std::vector<QString>> queuedOf(const char* kind) const;
    QString m_connection;
    RecordsLocation m_location;
    bool m_newerSchema = false;
    bool m_queueForServer = false;
    bool m_marked = false;          // this connection made the open marker
    bool m_uncleanEnd = false;      // the marker was there before this open
    qint64 m_lastIdAtOpen = 0;      // the newest snapshot when the file opened
    RecordsTrouble m_trouble = RecordsTrouble::None;
};

// Hex of the image's SHA-256.
QString ImageSha256(const TuningImage& image);

}  // namespace corvane
