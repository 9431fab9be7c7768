#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "autotune/instrument_files.h"
#include "model/tuning_image.h"
#include "records/auto_tune_record.h"
#include "tune/auto_tune.h"

class QSettings;

namespace corvane {

class InstrumentChannel;

// The instrument and the choices of the Auto-Tune window as the settings'
// [AutoTune] group keeps them, with their defaults; what the window shows
// and what station mode tunes with.
struct AutoTuneSetup {
    QString connection = QStringLiteral("tcp");  // "tcp" or "serial"
    QString host = QStringLiteral("127.0.0.1");
    int port = 5025;
    QString device = QStringLiteral("/dev/ttyUSB1");
    QString profile;  // a profile's file name; empty: the shipped virtual instrument's
    QStringList groups{QStringLiteral("SF"), QStringLiteral("GGL"), QStringLiteral("DGL")};
    QStringList points{"0", "1", "2", "3", "4", "5", "6"};

    bool tcp() const { return connection == QLatin1String("tcp"); }
    // `settings` may be null: the defaults.
    static AutoTuneSetup load(const QSettings* settings);
    void save(QSettings& settings) const;
};

// An address the technician typed: a host name or an IPv4 or IPv6 address,
// nothing else (no blanks, no scheme, no path).
bool PlausibleInstrumentHost(const QString& host);

// The Address field split into its host and the port it names, if any:
// "host:port", "[IPv6]" and "[IPv6]:port" name them apart; a bare IPv6
// address (two colons or more, without brackets) is all host. Blanks around
// are ignored. nullopt when the port part is not a number from 1 to 65535.
struct InstrumentAddress {
    QString host;
    std::optional<int> port;  // nullopt: the Port box's
};
std::optional<InstrumentAddress> SplitInstrumentAddress(const QString& typed);

// The profile of `setup` among `profiles`, or nullptr with what is wrong
// with it or with the instrument's address in `why`.
const ProfileEntry* CheckedProfile(const AutoTuneSetup& setup, const std::vector<ProfileEntry>& profiles,
                                   const QString& profileFolder, std::uint8_t languageId, QString& why);

// The channel to the instrument of `setup` (TCP or a serial port).
std::unique_ptr<InstrumentChannel> MakeInstrumentChannel(const AutoTuneSetup& setup,
                                                         const InstrumentProfile& profile);

// What the records keep of a run: its points begun, with their readings.
struct AutoTuneRunFacts {
    QString startedAt;  // UTC, ISO 8601 with milliseconds
    QString instrument;  // its identity
    QString profile;     // its profile's name
    qint64 snapshotBefore = 0;
    QString message;  // how a run that did not complete ended
    QString instrumentSerial;  // the profile's, with its calibration due date
    QString calibrationDue;
    QString calibrationNote;  // why an instrument past its due date was used
    TargetSet targets;
};
AutoTuneRecord MakeAutoTuneRecord(const std::vector<PointResult>& results, const AutoTuneEnd& end,
                                  const TuningImage& image, const AutoTuneRunFacts& facts);

}  // namespace corvane
