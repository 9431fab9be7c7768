#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "model/tuning_image.h"

namespace corvane {

// Why a snapshot was taken.
enum class SnapshotEvent {
    Read,         // a completed read from the radio
    BeforeWrite,  // the radio's image read just before a write
    AfterWrite,   // the radio's image read back after a write
    Opened,       // a file opened into the window
    Saved,        // the window's data saved to a file
    Closed,       // the window closed with changed data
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
    qint64 id = 0;
    QString takenAt;  // UTC, ISO 8601
    SnapshotEvent event = SnapshotEvent::Read;
    QString serial;
    QString machineId;
    TuningImage image;
    QString sha256;
    QString note;
    std::optional<bool> replyChecksumOk;  // reads only: whether the reply's checksum held
    bool original = false;                // the first snapshot of its radio
};

struct RadioRecord {
    qint64 id = 0;
    RadioIdentity identity;
    QString firstSeen;
    QString lastSeen;
    qint64 originalSnapshot = 0;
};

// The tuning records: every image read from a radio, written to it, opened,
// saved or left at close, in an SQLite file. Each snapshot is stored in one
// transaction; the first snapshot read from a radio (by serial number and
// machine identification) is its original, which the program never deletes.
// Failures are reported, never thrown: the records must not stop the tuning.
class TuningRecords {
public:
    static constexpr int kSchemaVersion = 2;

    TuningRecords();
    ~TuningRecords();
    TuningRecords(const TuningRecords&) = delete;
    TuningRecords& operator=(const TuningRecords&) = delete;

    // The records file for this user: records.sqlite in the program's data
    // folder (XDG_DATA_HOME/Corvane/Corvane Tune); empty when there is none.
    static QString defaultPath();

    // Opens (or creates) the file. A file that cannot be opened or fails its
    // integrity check is moved aside (renamed with the date and time) and a
    // fresh one made; `notice` then says where the old one is. False when no
    // records can be kept at all (no SQLite driver, no folder), with the
    // reason in `error`.
    bool open(const QString& path, QString& error, QString& notice);
    // Opens existing records only to read them: nothing is created, upgraded
    // or moved. False with the reason when they cannot be read.
    bool openReadOnly(const QString& path, QString& error);
    bool isOpen() const;
    void close();
    QString path() const { return m_path; }

    // Stores one snapshot; its id, or nothing with the reason in `error`.
    std::optional<qint64> store(SnapshotEvent event, const TuningImage& image, const QString& note,
                                std::optional<bool> replyChecksumOk, QString& error);

    std::vector<RadioRecord> radios(QString& error) const;
    // Snapshots, newest first: of one radio, or every snapshot when radioId is 0.
    std::vector<Snapshot> snapshots(qint64 radioId, QString& error) const;
    std::optional<Snapshot> snapshot(qint64 id, QString& error) const;
    // PRAGMA integrity_check said "ok".
    bool integrityOk(QString& error) const;

private:
    bool openFile(QString& error);
    bool migrate(QString& error);
    QString m_connection;
    QString m_path;
    bool m_newerSchema = false;
};

// Hex of the image's SHA-256.
QString ImageSha256(const TuningImage& image);

}  // namespace corvane
