/*
 * Links the saved auto-tune choices to an instrument before a run and turns the run's points into
 * a record after it. AutoTuneSetup carries the choices between QSettings and plain fields,
 * CheckedProfile vets them, and MakeInstrumentChannel builds the channel from fields vetted that
 * way. Both split the host with SplitInstrumentAddress, so a change to the address syntax reaches
 * the check and the use together. Nothing here keeps state between calls.
 */
#include "autotune/auto_tune_setup.h"

#include <QDateTime>
#include <QDir>
#include <QSettings>
#include <algorithm>

#include "instrument/scpi.h"
#include "platform/qt_instrument_channel.h"
#include "platform/qt_text.h"
#include "records/tuning_records.h"
#include "text/auto_tune_texts.h"

namespace corvane {

namespace {

// QSettings takes the slash as a group separator, so a key built from this prefix falls in the
// [AutoTune] group.
constexpr const char* kGroupKey = "AutoTune/";

QString verdictName(PointVerdict v) {
    switch (v) {
        case PointVerdict::Pass:
            return QStringLiteral("pass");
        case PointVerdict::Fail:
            return QStringLiteral("fail");
        case PointVerdict::Stopped:
            return QStringLiteral("stopped");
        // A point still running when the record is made is kept as "error". Pending shares the
        // branch only to complete the switch: MakeAutoTuneRecord skips such points before asking
        // for a name.
        case PointVerdict::Error:
        case PointVerdict::Running:
        case PointVerdict::Pending:
            break;
    }
    return QStringLiteral("error");
}

}  // namespace

AutoTuneSetup AutoTuneSetup::load(const QSettings* s) {
    AutoTuneSetup setup;
    // Set before the null check, so that a caller without settings still gets a profile name; the
    // struct's own default is empty.
    setup.profile = q(kShippedProfiles[0].fileName);
    if (s == nullptr) return setup;
    const QString key = kGroupKey;
    setup.connection = s->value(key + "Connection", setup.connection).toString();
    setup.host = s->value(key + "Host", setup.host).toString();
    setup.port = s->value(key + "Port", setup.port).toInt();
    setup.device = s->value(key + "Device", setup.device).toString();
    setup.profile = s->value(key + "Profile", setup.profile).toString();
    // A missing key keeps the default list, while a stored list replaces it whole, so a choice of
    // fewer groups is not filled up again from the defaults.
    if (s->contains(key + "Groups")) setup.groups = s->value(key + "Groups").toStringList();
    if (s->contains(key + "Points")) setup.points = s->value(key + "Points").toStringList();
    return setup;
}

void AutoTuneSetup::save(QSettings& s) const {
    const QString key = kGroupKey;
    s.setValue(key + "Connection", connection);
    s.setValue(key + "Host", host.trimmed());
    s.setValue(key + "Port", port);
    s.setValue(key + "Device", device.trimmed());
    s.setValue(key + "Profile", profile);
    s.setValue(key + "Groups", groups);
    s.setValue(key + "Points", points);
    s.sync();
}

bool PlausibleInstrumentHost(const QString& host) {
    if (host.isEmpty() || host.size() > 253) return false;
    for (const QChar c : host) {
        // isLetterOrNumber() accepts letters of other scripts too, so the limit of 128 narrows it
        // to ASCII. The colon is let through for IPv6; brackets are not, so an address that still
        // has them is refused here.
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'.' && c != u'-' && c != u':') {
            return false;
        }
    }
    return true;
}

std::optional<InstrumentAddress> SplitInstrumentAddress(const QString& typed) {
    const QString text = typed.trimmed();
    InstrumentAddress address{text, std::nullopt};
    QString portText;
    bool hasPort = false;
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 0) return address;  // not an address: the host check says so
        // For "[::1]:5025" close is 4, so the host is the three characters "::1" and rest is
        // ":5025".
        address.host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (rest.isEmpty()) return address;
        if (!rest.startsWith(u':')) {
            // Something other than a port follows the bracket: the host goes back to the whole
            // input, whose brackets PlausibleInstrumentHost refuses.
            address.host = text;
            return address;
        }
        portText = rest.mid(1);
        hasPort = true;
    } else if (text.count(u':') == 1) {
        // "bench:5025" splits at its one colon; "bench:" leaves an empty port, which ends as
        // nullopt below instead of falling back to the Port box.
        const qsizetype colon = text.indexOf(u':');
        address.host = text.left(colon);
        portText = text.mid(colon + 1);
        hasPort = true;
    }
    if (!hasPort) return address;
    bool ok = false;
    const int port = portText.toInt(&ok);
    // toInt() alone would take a sign, so "+5025" needs this second test to be refused.
    const bool digits =
        !portText.isEmpty() && std::all_of(portText.begin(), portText.end(),
                                           [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!ok || !digits || port < 1 || port > 65535) return std::nullopt;
    address.port = port;
    return address;
}

// Checks in the order profile listed, profile readable, address usable, and stops at the first
// that fails; why is written only when nullptr is returned. The result points into profiles and is
// good only while that vector is left unchanged.
const ProfileEntry* CheckedProfile(const AutoTuneSetup& setup, const std::vector<ProfileEntry>& profiles,
                                   const QString& profileFolder, std::uint8_t lang, QString& why) {
    const ProfileEntry* entry = nullptr;
    for (const ProfileEntry& e : profiles) {
        if (e.fileName == setup.profile) entry = &e;
    }
    if (entry == nullptr) {
        why = q(Pick(kNoProfiles, lang)).arg(QDir::toNativeSeparators(profileFolder));
        return nullptr;
    }
    if (!entry->profile) {
        const QString where = entry->path.isEmpty() ? entry->fileName : QDir::toNativeSeparators(entry->path);
        why = q(Pick(kProfileBad, lang))
                  .arg(where, entry->errorLine > 0 ? QString::number(entry->errorLine) : QStringLiteral("-"),
                       entry->error);
        return nullptr;
    }
    if (setup.tcp()) {
        const auto address = SplitInstrumentAddress(setup.host);
        if (!address) {
            why = q(Pick(kBadAddressPort, lang)).arg(setup.host.trimmed());
            return nullptr;
        }
        if (!PlausibleInstrumentHost(address->host)) {
            why = q(Pick(kBadAddress, lang)).arg(setup.host.trimmed());
            return nullptr;
        }
    }
    if (!setup.tcp() && setup.device.trimmed().isEmpty()) {
        why = q(Pick(kNoDevice, lang));
        return nullptr;
    }
    return entry;
}

std::unique_ptr<InstrumentChannel> MakeInstrumentChannel(const AutoTuneSetup& setup,
                                                         const InstrumentProfile& profile) {
    if (setup.tcp()) {
        // The address was checked: a port it names wins over the Port box.
        const InstrumentAddress address =
            SplitInstrumentAddress(setup.host)
                .value_or(InstrumentAddress{setup.host.trimmed(), std::nullopt});
        // With "bench:6000" as the host and 5025 in setup.port, the channel gets host "bench" and
        // port 6000.
        return std::make_unique<QtTcpInstrumentChannel>(
            address.host, static_cast<quint16>(address.port.value_or(setup.port)));
    }
    return std::make_unique<QtSerialInstrumentChannel>(setup.device.trimmed(), profile.baudRate);
}

AutoTuneRecord MakeAutoTuneRecord(const std::vector<PointResult>& results, const AutoTuneEnd& end,
                                  const TuningImage& image, const AutoTuneRunFacts& facts) {
    AutoTuneRecord run;
    run.startedAt = facts.startedAt;
    run.finishedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const RadioIdentity who = RadioIdentity::of(image);
    run.serial = who.serial;
    run.machineId = who.machineId;
    run.instrument = facts.instrument;
    run.profile = facts.profile;
    run.outcome = end.outcome == AutoTuneOutcome::Completed ? QStringLiteral("completed")
                  : end.outcome == AutoTuneOutcome::Stopped ? QStringLiteral("stopped")
                                                            : QStringLiteral("failed");
    run.message = end.outcome == AutoTuneOutcome::Completed ? QString() : facts.message;
    run.snapshotBefore = facts.snapshotBefore;
    run.instrumentSerial = facts.instrumentSerial;
    run.calibrationDue = facts.calibrationDue;
    run.calibrationNote = facts.calibrationNote;
    run.targets = facts.targets;
    for (const PointResult& r : results) {
        // Points never begun leave no row, so a row's index can differ from its index in results.
        if (r.verdict == PointVerdict::Pending) continue;
        AutoTuneRow row;
        row.group = q(r.item.group->code);
        row.point = r.item.point;
        row.frequencyMhz = r.item.frequencyMhz;
        row.unit = q(MeasurementUnit(r.item.group->measurement));
        row.startValue = r.startValue;
        row.finalValue = r.finalValue;
        row.reading = r.reading;
        row.target = r.limits.target;
        row.lower = r.limits.lower;
        row.upper = r.limits.upper;
        row.aim = r.limits.aimHalfWidth();
        if (const std::optional<TuneFit> fit = r.fit()) {
            row.slope = fit->slope;
            row.intercept = fit->intercept;
        }
        row.verdict = verdictName(r.verdict);
        row.steps = r.steps();
        QStringList readings;
        for (const TuneSample& s : r.samples) {
            // Samples become value:reading pairs parted by blanks, with up to eight significant
            // digits: value 120 read as 5.0123 gives "120:5.0123".
            readings << QString::number(s.value) + u':' + QString::number(s.reading, 'g', 8);
        }
        row.readings = readings.join(u' ');
        run.rows.push_back(row);
    }
    return run;
}

}  // namespace corvane
