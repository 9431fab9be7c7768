/*
 * Opens the bench's records file and puts snapshots and station runs into it for the window. After
 * openWhenNeeded() the first call of records() does the opening; each store goes through ready(),
 * which tries again when the cause may have passed. Failures end as status-bar messages, or in the
 * return value, and the caller carries on. A damaged file is the exception: it is told in a box,
 * whether open() finds it or the records signal it later. m_error holds the last reason and feeds
 * both kinds of message.
 */
#include "control/records_controller.h"

#include <QDir>
#include <QSettings>
#include <utility>

#include "platform/dialogs.h"
#include "platform/log_categories.h"
#include "platform/qt_text.h"
#include "records/records_location.h"
#include "records/station_run.h"

namespace corvane {

RecordsController::RecordsController(RecordsOptions options, Dialogs& dialogs,
                                     RecordsControllerHost host, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_dialogs(dialogs), m_host(std::move(host)) {
    connect(&m_records, &BenchRecords::statusChanged, this, [this] { changed(); });
    connect(&m_records, &BenchRecords::damaged, this,
            [this](const QString& aside, const QString& error) {
                // Set before the box is built, because showDamaged() quotes it when no new file
                // could be made. changed() comes between them so that the status field is up to
                // date before the box opens.
                m_error = error;
                changed();
                showDamaged(aside);
            });
}

std::uint8_t RecordsController::language() const { return m_host.language ? m_host.language() : 0; }

void RecordsController::status(const Message& message) {
    if (m_host.status) m_host.status(message);
}

void RecordsController::changed() {
    if (m_host.changed) m_host.changed();
}

// The flag is cleared before open() runs, so a host callback that comes back here does not open a
// second time. A failed open is not repeated here; that is left to ready().
BenchRecords& RecordsController::records() {
    if (std::exchange(m_pending, false)) open();
    return m_records;
}

// Without a path nothing is opened and nothing is said.
void RecordsController::open() {
    if (m_options.path.isEmpty()) return;
    std::optional<RecordsLocation> server;
    if (QSettings* s = m_options.settings) {
        QString warning;
        const auto named = RecordsLocation::fromSettings(*s, warning);
        if (named) {
            server = *named;
        } else {
            // Faulty server settings leave `server` empty, and the bench's own file is still
            // opened below.
            status({&kRecordsServerSettings, {named.error().toStdString()}});
        }
        if (!warning.isEmpty()) status({&kRecordsServerPassword, {}});
    }
    // The interval and the gate are set ahead of open(), so they already hold when the file is
    // opened.
    if (m_options.retryMs > 0) m_records.setRetryInterval(m_options.retryMs);
    m_records.setCheckGate(m_options.checkGate);
    // Emptied first, so that the reason of an earlier failure does not outlive a successful open.
    m_error.clear();
    // A lock, a full disk or another program's file: said in the status bar,
    // not in a box, so that a key pressed meanwhile still reaches the window.
    const RecordsOpenResult opened = m_records.open(m_options.path, server);
    if (!opened) {
        m_error = opened.error().why;
        status(offMessage());
        qCWarning(lcRecords, "no records are kept%s: %s: %s",
                  m_records.offForNow() ? " for now" : "",
                  qPrintable(QDir::toNativeSeparators(m_options.path)), qPrintable(m_error));
    }
    changed();
    // A damaged file was moved aside, even if no fresh one could be made.
    if (const QString aside = opened ? opened->aside : opened.error().aside; !aside.isEmpty()) {
        showDamaged(aside);
    }
}

void RecordsController::showDamaged(const QString& aside) {
    const QString kept = QDir::toNativeSeparators(aside);
    const std::uint8_t lang = language();
    m_dialogs.message(Dialogs::Icon::Warning, q(kWindowCaption),
                      m_records.isOpen() ? q(Pick(kRecordsDamaged, lang)).arg(kept)
                                         : q(Pick(kRecordsDamagedNoNew, lang)).arg(kept, m_error));
}

// Because each store asks here first, a lock that has gone is noticed at the next store, without a
// timer. A lasting cause gives false at once and the file is left alone.
bool RecordsController::ready() {
    if (records().isOpen()) return true;
    if (!m_records.offForNow()) return false;
    open();
    // No message here, since open() has just said why it failed; only the return of the records is
    // announced below.
    if (!m_records.isOpen()) return false;
    status({&kRecordsBack, {QDir::toNativeSeparators(m_records.local().path()).toStdString()}});
    return true;
}

// The trouble picks the words: a busy file is named without a reason, an unwritable or foreign one
// with it, and the default gives the reason alone.
Message RecordsController::offMessage() const {
    const std::string file = QDir::toNativeSeparators(m_options.path).toStdString();
    const std::string error = m_error.toStdString();
    switch (m_records.trouble()) {
        case RecordsTrouble::Busy:
            return {&kRecordsBusy, {file}};
        case RecordsTrouble::Unwritable:
            return {&kRecordsUnwritable, {file, error}};
        case RecordsTrouble::Foreign:
            return {&kRecordsForeign, {file, error}};
        default:
            return {&kRecordsOff, {error}};
    }
}

// Returns quietly when the records are off, because open() is what reports that.
void RecordsController::storeSnapshot(SnapshotEvent event, const TuningImage& image,
                                      const QString& note, std::optional<bool> replyChecksumOk,
                                      std::optional<bool> verified) {
    if (!ready()) return;
    NewSnapshot s;
    s.event = event;
    s.image = image;
    s.note = note;
    s.replyChecksumOk = replyChecksumOk;
    s.verified = verified;
    // A record that cannot be stored never stops the tuning: it is reported.
    if (const Result<qint64> stored = records().store(s); !stored)
        status({&kRecordsFailed, {stored.error().toStdString()}});
}

// Hands back the id so that the caller can refer to the stored image later; records that are off
// and a store that failed both give 0.
qint64 RecordsController::storeBeforeAutoTune(const TuningImage& image) {
    if (!ready()) return 0;
    NewSnapshot s;
    s.event = SnapshotEvent::BeforeAutoTune;
    s.image = image;
    // The bench's records, sent on to a shared server like every snapshot.
    const Result<qint64> id = records().store(s);
    if (!id) status({&kRecordsFailed, {id.error().toStdString()}});
    return id ? *id : 0;
}

QString RecordsController::storeRun(const StationRun& run) {
    if (!ready()) return {};
    // A record that cannot be stored never stops the line: it is reported.
    const Result<qint64> stored = records().storeRun(run);
    if (stored) return {};
    QString error = stored.error();
    // An empty return means success, so a failure that came without words is given a dash to keep
    // the two apart.
    if (error.isEmpty()) error = QStringLiteral("-");
    status({&kRecordsFailed, {error.toStdString()}});
    return error;
}

// The result refers either to `shared` or to this controller's own records, so both have to
// outlive its use.
TuningRecords& RecordsController::forHistory(TuningRecords& shared, QString& where) {
    const std::uint8_t lang = language();
    const QString file = QDir::toNativeSeparators(records().local().path());
    // With a server: every bench's records, read from it while the window is
    // open; without it, or while it is away, this bench's own.
    const auto [shown, away] = records().forReading(shared);
    where = q(Pick(kHistoryWhereFile, lang)).arg(file);
    // Which object came back tells whether the server answered. Without a server `where` keeps the
    // file set above; with one that is away it gives the reason and the file.
    if (&shown == &shared) {
        where = q(Pick(kHistoryWhereServer, lang)).arg(records().server()->display());
    } else if (records().server()) {
        where = q(Pick(kHistoryServerAway, lang)).arg(away, file);
    }
    return shown;
}

void RecordsController::chooseOperator() {
    const std::uint8_t lang = language();
    const auto name = m_dialogs.askText(q(Pick(kOperatorTitle, lang)),
                                        q(Pick(kOperatorLabel, lang)).arg(DefaultOperator()),
                                        records().operatorName());
    // No name means that the question was cancelled, and the old name stays; an empty name is
    // still passed on.
    if (!name) return;
    records().setOperatorName(*name);
    // The name is read back from the records, so the message shows what they kept and not what was
    // typed.
    status({&kOperatorSet, {records().operatorName().toStdString()}});
}

}  // namespace corvane
