/*
 * Takes an automatic tune from the saved setup to the stored record. instrument() builds the
 * channel, the instrument and the tune on top of each other, and has to come before the start()
 * that takes a plan, which refuses without a tune. The start() that takes group codes is the
 * unattended way in: it makes its checks, builds the plan and then goes through those two. The
 * tune reports back through callbacks, and finished() turns its results into a message, a record
 * and at most one call of done.
 */
#include "autotune/auto_tune_runner.h"

#include <QDate>
#include <QDateTime>
#include <utility>

#include "autotune/auto_tune_setup.h"
#include "instrument/scpi.h"
#include "instrument/scpi_instrument.h"
#include "model/tuning_document.h"
#include "platform/dialogs.h"
#include "platform/qt_instrument_channel.h"
#include "platform/qt_text.h"
#include "records/bench_records.h"
#include "text/auto_tune_texts.h"
#include "text/calibration_texts.h"
#include "text/station_texts.h"

namespace corvane {

namespace {

// The radios before whose slopes start a point's first probe.
constexpr int kLearnedRadios = 10;

}  // namespace

// The host is moved into m_host, so m_radio must take its window from there, and m_host has to be
// declared before m_radio. The instrument's queries and the tune's settling each have their own
// timer.
AutoTuneRunner::AutoTuneRunner(AutoTuneHost host)
    : m_host(std::move(host)),
      m_queryTimer(std::make_unique<QtInstrumentTimer>()),
      m_settleTimer(std::make_unique<QtInstrumentTimer>()),
      m_radio(std::make_unique<WindowTuneRadio>(m_host.window)) {}

// stop() drops the callbacks first, so a run cut off here notifies no one. The tune holds the
// instrument and the instrument holds the channel, so they are released in that order.
AutoTuneRunner::~AutoTuneRunner() {
    stop();
    m_tune.reset();
    m_instrument.reset();
    m_channel.reset();
}

QString AutoTuneRunner::text(const TextPair& pair) const { return q(Pick(pair, m_host.languageId)); }

QString AutoTuneRunner::groupName(const ParameterGroup& g) const {
    return q(m_host.languageId == 1 ? g.titleZh : g.titleEn);
}

const std::vector<PointResult>& AutoTuneRunner::results() const {
    static const std::vector<PointResult> none;
    return m_tune ? m_tune->results() : none;
}

// Keeps the present connection as long as the key is the same. The key joins the connection, the
// profile's file name, its commands and its timings, so editing settleMs from 200 to 300 in the
// same file already makes a new instrument. A rebuild destroys m_tune and its results, so callers
// must not get here during a run.
ScpiInstrument& AutoTuneRunner::instrument(const AutoTuneSetup& setup, const ProfileEntry& entry, bool* made) {
    const InstrumentProfile& profile = *entry.profile;
    const QString key = (setup.tcp() ? QStringLiteral("tcp|%1|%2").arg(setup.host).arg(setup.port)
                                     : QStringLiteral("serial|%1|%2").arg(setup.device).arg(profile.baudRate)) +
                        u'|' + entry.fileName + u'|' + q(profile.setFrequency) + u'|' + q(profile.measurePower) +
                        u'|' + q(profile.measureFrequencyError) + u'|' + q(profile.measureDeviation) + u'|' +
                        QString::number(profile.timeoutMs) + u'|' + QString::number(profile.settleMs);
    const bool same = m_instrument && key == m_instrumentKey;
    if (made != nullptr) *made = !same;
    if (same) return *m_instrument;
    m_events = {};
    m_tune.reset();
    m_instrument.reset();
    m_channel.reset();
    m_channel = MakeInstrumentChannel(setup, profile);
    m_instrument = std::make_unique<ScpiInstrument>(*m_channel, *m_queryTimer, profile);
    m_tune = std::make_unique<AutoTune>(*m_radio, *m_instrument, *m_settleTimer);
    m_instrumentKey = key;
    return *m_instrument;
}

QString AutoTuneRunner::refusal() const {
    if (!m_host.dataLoaded) return text(kNoData);
    if (m_host.linkBusy && m_host.linkBusy()) return text(kLinkBusy);
    return {};
}

// maxStep captures its own copy of the profile, because the plan is handed on to the tune and can
// outlive the caller's profile.
TunePlan AutoTuneRunner::planOf(std::vector<TuneItem> items, const Targets& targets,
                                const InstrumentProfile& profile) {
    TunePlan plan;
    plan.items = std::move(items);
    plan.targets = targets;
    plan.maxStep = [profile](const ParameterGroup& g) { return profile.maxStep(g); };
    plan.settleMs = profile.settleMs;
    return plan;
}

// An empty string means that no note is needed, a text is the user's note, and a Failure means
// that the run must not start. An instrument due today still passes. A due text that is not an ISO
// date parses to an invalid QDate, which sorts before every real date, so it asks for a note as an
// overdue one does.
Result<QString> AutoTuneRunner::calibrationNote(const InstrumentProfile& profile) const {
    if (profile.calibrationDue.empty()) return QString();
    const QString due = q(profile.calibrationDue);
    if (QDate::fromString(due, Qt::ISODate) >= QDate::currentDate()) return QString();
    const std::optional<QString> note =
        m_host.dialogs.askText(text(kCalibrationNoteTitle), text(kCalibrationNoteLabel).arg(due), m_host.calibrationNote);
    // A cancelled dialog and a note of nothing but spaces both count as a refusal.
    if (note && !note->trimmed().isEmpty()) return note->trimmed();
    return Failure{text(kCalibrationRefused).arg(due)};
}

// Returns false, with nothing changed, before instrument() has made a tune or while a run is
// going. The start time, targets, context and events are set before the tune starts, because its
// callbacks read them; the targets are formatted before the plan is moved away.
bool AutoTuneRunner::start(TunePlan plan, Events events, AutoTuneContext context) {
    if (!m_tune || running()) return false;
    m_startedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    m_targets = TargetSet::of(context.targetsName, q(FormatTargets(plan.targets)));
    m_context = std::move(context);
    m_events = std::move(events);
    if (!plan.learnedSlope && m_host.records != nullptr) {
        // The bench's own file: the radios tuned at this bench. Records that
        // cannot say leave the first probe to the group's step.
        BenchRecords* records = m_host.records;
        // The lambda keeps the bare pointer, so the records must outlive the run. A failed lookup
        // and a lookup that finds no slope both come out as nullopt.
        plan.learnedSlope = [records](const TuneItem& item) -> std::optional<double> {
            if (!records->isOpen()) return std::nullopt;
            const Result<std::optional<double>> slope =
                records->local().learnedSlope(q(item.group->code), item.point, kLearnedRadios);
            return slope ? *slope : std::nullopt;
        };
    }
    m_tune->start(std::move(plan), {[this](std::size_t i) {
                                        if (m_events.pointChanged) m_events.pointChanged(i);
                                    },
                                    [this](const AutoTuneEnd& end) { finished(end); }});
    return true;
}

// Every check comes before instrument(), so a refused start leaves the present connection and the
// last results in place. The test for a running tune has to be first, since instrument() may
// destroy it.
bool AutoTuneRunner::start(const QStringList& groupCodes, Done done, QString& why) {
    if (running()) return false;
    why = refusal();
    if (!why.isEmpty()) return false;
    InstrumentFiles files(m_host.settingsFolder);
    (void)files.shipProfiles();  // a folder that cannot take them shows up as no profile below
    QString warning;
    const Targets targets = files.loadTargets(m_host.languageId, warning, kStationTargetsBad);
    // Unattended, the defaults in place of a targets file that cannot be
    // read would tune the radio to values no one chose: the step stops.
    if (!warning.isEmpty()) {
        why = warning;
        return false;
    }
    const AutoTuneSetup setup = AutoTuneSetup::load(m_host.settings);
    const std::vector<ProfileEntry> profiles = files.profiles();
    const ProfileEntry* entry = CheckedProfile(setup, profiles, files.profileFolder(), m_host.languageId, why);
    if (entry == nullptr) return false;

    std::vector<const ParameterGroup*> groups;
    // Walking the measurable groups keeps their own order whatever the order of the codes; a code
    // that matches none of them is passed over.
    for (const ParameterGroup* g : MeasurableGroups()) {
        if (groupCodes.contains(q(g->code))) groups.push_back(g);
    }
    // A point is tuned only if the setup names it and the radio's band shows it.
    std::array<bool, kPoints> points{};
    for (int p = 0; p < kPoints; ++p) {
        points[static_cast<std::size_t>(p)] = setup.points.contains(QString::number(p)) &&
                                              PointShown(m_host.bandLowerMhz, m_host.bandUpperMhz, p);
    }
    std::vector<TuneItem> items = TuneItems(groups, points, m_host.bandLowerMhz, m_host.bandUpperMhz);
    if (items.empty()) {
        why = text(kNothingChosen);
        return false;
    }
    const InstrumentProfile profile = *entry->profile;
    // One group without a measuring command refuses the whole run, before anything is tuned.
    for (const ParameterGroup* g : groups) {
        if (profile.measureCommand(g->measurement).empty()) {
            why = text(kNoMeasurement).arg(q(profile.name), groupName(*g));
            return false;
        }
    }
    const Result<QString> note = calibrationNote(profile);
    if (!note) {
        why = note.error();
        return false;
    }
    // This must precede start(): it makes the tune, and a rebuild clears m_events. Only done is
    // handed over, so a completed run leaves the message empty and tells of failed points in the
    // reason.
    instrument(setup, *entry);
    return start(planOf(std::move(items), targets, profile), {{}, {}, std::move(done)},
                 {files.targetsName(), *note});
}

// Leaves the callbacks in place, so done still hears of a run that ends this way; stop() clears
// them first and ends the run in silence.
void AutoTuneRunner::interrupt() {
    if (running()) m_tune->stop();
}

void AutoTuneRunner::stop() {
    m_events = {};
    interrupt();
}

void AutoTuneRunner::finished(const AutoTuneEnd& end) {
    End result;
    result.outcome = end.outcome;
    QStringList notPassed;
    // Points not reached count neither as done nor as failed: of 5 points with 3 passed, 1 not
    // passed and 1 pending, donePoints is 4 and passedPoints is 3.
    for (const PointResult& r : m_tune->results()) {
        if (r.verdict == PointVerdict::Pending) continue;
        ++result.donePoints;
        if (r.verdict == PointVerdict::Pass) {
            ++result.passedPoints;
        } else {
            notPassed << groupName(*r.item.group) + u' ' + QString::number(r.item.frequencyMhz, 'f', 3) +
                             QStringLiteral(" MHz");
        }
    }
    switch (end.outcome) {
        case AutoTuneOutcome::Completed:
            result.passed = notPassed.isEmpty();
            if (m_events.completed) result.message = m_events.completed(result.passedPoints, result.donePoints);
            if (!result.passed) {
                result.reason = text(kStationPointsFailed)
                                    .arg(result.passedPoints)
                                    .arg(result.donePoints)
                                    .arg(notPassed.join(QStringLiteral(", ")));
            }
            break;
        case AutoTuneOutcome::Stopped:
            result.message = text(kRunStopped);
            result.reason = result.message;
            break;
        case AutoTuneOutcome::Failed: {
            const QString why =
                end.radioFailed ? text(kRadioNotSent)
                                : q(DescribeInstrumentError(end.instrumentError, m_instrument->where(),
                                                            m_host.languageId));
            result.message = text(kRunFailed).arg(why);
            result.reason = result.message;
            break;
        }
    }
    AutoTuneRunFacts facts;
    facts.startedAt = m_startedAt;
    facts.instrument = q(m_instrument->identity());
    facts.profile = q(m_instrument->profile().name);
    facts.snapshotBefore = m_radio->snapshotId();
    facts.message = result.message;
    facts.instrumentSerial = q(m_instrument->profile().serial);
    facts.calibrationDue = q(m_instrument->profile().calibrationDue);
    facts.calibrationNote = m_context.calibrationNote;
    facts.targets = m_targets;
    AutoTuneRecord record = MakeAutoTuneRecord(m_tune->results(), end, m_host.window.document.image(), facts);
    // A run without rows, or without open records, is not stored and sets neither stored nor
    // storeFailed. A failed store adds its text to the reason but leaves the outcome and passed as
    // they are.
    if (!record.rows.empty() && m_host.records != nullptr && m_host.records->isOpen()) {
        if (const auto id = m_host.records->storeAutoTune(record)) {
            record.id = *id;
            result.stored = true;
        } else {
            result.storeFailed = true;
            result.reason += (result.reason.isEmpty() ? QString() : QStringLiteral(" ")) +
                             q(Pick(kRecordsFailed, m_host.languageId)).arg(id.error());
            result.storeError = id.error();
        }
    }
    result.record = record;
    // The callback is taken out and m_events cleared before the call, so that events set from
    // within the callback are not wiped afterwards.
    Done notify = std::exchange(m_events.done, nullptr);
    m_events = {};
    if (notify) notify(result);
}

}  // namespace corvane
