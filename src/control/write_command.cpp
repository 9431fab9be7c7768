/*
 * Takes a write through its steps: a backup read, a question when the data may not belong to this
 * radio, the write itself, and a read back compared with what was sent. m_step names the step
 * under way; readCompleted() and writeCompleted() claim a run only when it belongs to that step.
 * What follows a completed run is posted, so that the engine can end the run first, and tests
 * m_step again in case stop() came in between. The outcome goes to the caller's callback if there
 * is one, otherwise to the window's boxes.
 */
#include "control/write_command.h"

#include <QFileInfo>

#include "model/catalogue.h"
#include "model/image_diff.h"
#include "model/tuning_document.h"
#include "platform/dialogs.h"
#include "platform/qt_text.h"
#include "text/snapshot_texts.h"
#include "text/texts.h"

namespace corvane {

namespace {

constexpr const char* kTitle = "Corvane";

// The image with the block of a reply (or of a sent frame) at 9..206.
TuningImage withBlock(const TuningImage& around, std::span<const std::uint8_t> frame) {
    TuningImage image = around;
    // Byte 9 counted from one is index 8, so eight bytes come before the block: for a block of 198
    // bytes the frame needs at least 206. A shorter frame leaves the image as it was.
    if (frame.size() >= TuningImage::kBlockSize + 8) {
        image.setBlock(frame.subspan(8, TuningImage::kBlockSize));
    }
    return image;
}

// An empty value is shown as a pair of quotes, so that the sentence around it has no unexplained
// gap.
QString shown(const QString& text) { return text.isEmpty() ? QStringLiteral("\"\"") : text; }

}  // namespace

// The line break lets questionFor() split the key again: serial A12 and machine M3 become A12, a
// break, M3. Because of the break the key is never empty, even when both fields are, so an empty
// key can stand for data without a radio.
std::string RadioKey(const RadioIdentity& identity) {
    return (identity.serial + u'\n' + identity.machineId).toStdString();
}

WriteCommand::WriteCommand(TuningDocument& document, Dialogs& dialogs,
                           const SafetySettings& safety, WriteCommandHost host)
    : m_document(document), m_dialogs(dialogs), m_safety(safety), m_host(std::move(host)) {}

void WriteCommand::start() {
    if (busy()) return;
    m_ended = nullptr;
    begin();
}

bool WriteCommand::start(WriteEnded ended) {
    if (busy()) return false;
    m_ended = std::move(ended);
    begin();
    return true;
}

// A caller that waits for the end gets both the backup and the check, whatever the settings say.
// kBoth is static because a reference to it is returned.
const SafetySettings& WriteCommand::safety() const {
    static const SafetySettings kBoth{true, true};
    return m_ended ? kBoth : m_safety;
}

// The callback is moved out and the member emptied before the call, so it may start the next write
// from inside. For that to work m_step must already be Idle, as it is at each call of this method.
void WriteCommand::end(WriteEnd how, const QString& detail) {
    WriteEnded ended = std::move(m_ended);
    m_ended = nullptr;
    if (ended) ended(how, detail);
}

void WriteCommand::begin() {
    // Left from an earlier command, these would compare the data with the wrong radio or store an
    // old backup again.
    m_radio.reset();
    m_backup.reset();
    if (safety().backupBeforeWrite) {
        // Set before the run starts: a run that cannot start comes back through stop() within the
        // call, and a step set afterwards would leave the command busy with nothing running.
        m_step = Step::Backup;
        m_host.startWholeImageRun(kFromRadio);
        return;
    }
    decideAndWrite();
}

// An empty result means that no question is needed. That is so when the data came from the radio
// just read, and also when no backup was read and the data came from some radio, since there is
// then nothing to compare. Otherwise the text names the radio, if known, and where the data came
// from.
QString WriteCommand::questionFor(const std::optional<RadioIdentity>& radio) const {
    const std::uint8_t lang = m_host.language();
    const DataSource& source = m_document.source();
    if (radio && !source.radio.empty() && source.radio == RadioKey(*radio)) return {};
    if (!radio && !source.radio.empty()) return {};

    QString text;
    if (radio) {
        text = q(Pick(kWriteThisRadio, lang)).arg(shown(radio->serial), shown(radio->machineId)) +
               u'\n';
    }
    if (!source.radio.empty()) {
        const QString key = QString::fromStdString(source.radio);
        text += q(Pick(kWriteSourceOtherRadio, lang))
                    .arg(shown(key.section(u'\n', 0, 0)), shown(key.section(u'\n', 1)));
    } else if (source.origin == DataOrigin::DefaultFile) {
        text += q(Pick(kWriteSourceDefault, lang));
    } else if (source.origin == DataOrigin::File || source.origin == DataOrigin::Snapshot) {
        const QString path = QString::fromStdString(source.path);
        text += q(Pick(kWriteSourceFile, lang))
                    .arg(source.origin == DataOrigin::File ? QFileInfo(path).fileName() : path);
    } else {
        text += q(Pick(kWriteSourceNotRead, lang));
    }
    // The question stands last on a line of its own, because a silent link cuts off the last line
    // and passes on the rest as its reason.
    return text + u'\n' + q(Pick(kWriteQuestion, lang));
}

void WriteCommand::decideAndWrite() {
    const std::uint8_t lang = m_host.language();
    const QString question = questionFor(m_radio);
    if (!question.isEmpty() && m_host.silent) {
        // What the question would say, without its last line (the question).
        storeBackup(q(kNoteWriteCancelled.stored));
        stop(&kWriteCancelled, question.section(u'\n', 0, -2));
        return;
    }
    if (!question.isEmpty() &&
        !m_dialogs.askConfirm(Dialogs::Icon::Warning, kTitle, question,
                              q(Pick(kWriteButton, lang)), q(Pick(kCancelButton, lang)))) {
        // Stored before stop(), which would otherwise keep the backup under the note for a stopped
        // write; it now finds none left.
        storeBackup(q(kNoteWriteCancelled.stored));
        stop(&kWriteCancelled);
        return;
    }
    storeBackup({});
    write();
}

// Taking the backup out of m_backup before recording it makes a second call do nothing, so each
// way out of the command can call this.
void WriteCommand::storeBackup(const QString& note) {
    if (!m_backup) return;
    const Backup backup = std::move(*m_backup);
    m_backup.reset();
    m_host.record(SnapshotEvent::BeforeWrite, backup.image, note, backup.replyChecksumOk,
                  std::nullopt);
}

// The band panel is captured before the run starts, so that its values are in the image that is
// sent. A write repeated after a failed check also begins here, without a new backup or question.
void WriteCommand::write() {
    m_step = Step::Write;
    m_host.captureBand();
    m_host.startWholeImageRun(kToRadio);
}

// The document is not changed in either step: the reply is laid over a copy, so the data to be
// written survive the reading.
bool WriteCommand::readCompleted(std::span<const std::uint8_t> reply) {
    if (m_step == Step::Backup) {
        // Kept once it is known whether the write goes ahead (its note says
        // when it does not), always before the write's frame is sent.
        const TuningImage before = withBlock(m_document.image(), reply);
        m_backup = Backup{before, FrameChecksumValid(reply)};
        m_radio = RadioIdentity::of(before);
        // The question and the write come once the engine has ended this run.
        m_host.post([this] {
            if (m_step == Step::Backup) decideAndWrite();
        });
        return true;
    }
    if (m_step == Step::Verify) {
        m_readBack = withBlock(m_document.image(), reply);
        // Only the block is compared, as the rest of both images is taken from the document and
        // not from the radio.
        const bool same = m_readBack.block() == m_sent.block();
        m_host.record(SnapshotEvent::AfterWrite, m_readBack,
                      q((same ? kNoteVerified : kNoteNotVerified).stored),
                      FrameChecksumValid(reply), same);
        m_host.post([this] {
            if (m_step == Step::Verify) checkReadBack();
        });
        return true;
    }
    return false;
}

bool WriteCommand::writeCompleted(std::span<const std::uint8_t> sentFrame) {
    if (m_step != Step::Write) return false;
    // Taken from the frame that was sent, so an edit made to the block in the meantime does not
    // show up as a difference in the check.
    m_sent = withBlock(m_document.image(), sentFrame);
    // No callback can be waiting here, since safety() turns the check on for a command that has
    // one. Returning false leaves it to the controller to mark the document clean and report the
    // write.
    if (!safety().verifyAfterWrite) {
        m_step = Step::Idle;
        return false;
    }
    m_step = Step::Verify;
    m_host.post([this] {
        if (m_step == Step::Verify) m_host.startWholeImageRun(kFromRadio);
    });
    return true;
}

void WriteCommand::checkReadBack() {
    const std::uint8_t lang = m_host.language();
    const std::vector<ValueDifference> diffs =
        DifferingValues(m_sent, m_readBack, TuningImage::kBlockFirst, TuningImage::kBlockLast);
    if (diffs.empty()) {
        m_step = Step::Idle;
        m_document.markClean();
        m_host.status({&kWriteVerified, {}});
        // A waiting caller is told in place of the box, so that it can go on without anyone
        // pressing a key.
        if (m_ended) return end(WriteEnd::Verified, {});
        m_dialogs.message(Dialogs::Icon::Information, kTitle,
                          q(ResString(res::WritingCompleted, lang)));
        return;
    }
    QStringList lines;
    for (const ValueDifference& d : diffs) {
        const ParameterGroup* g = FindGroup(d.groupCode);
        const QString group = g ? q(lang == 1 ? g->titleZh : g->titleEn) : QString();
        // A group that is not found gives an empty name, and trimmed() removes the blank this may
        // leave at the start of the line.
        lines << q(Pick(kVerifyLine, lang))
                     .arg(group, QString::fromStdString(lang == 1 ? d.itemZh : d.itemEn),
                          QString::fromStdString(d.before), QString::fromStdString(d.after))
                     .trimmed();
    }
    // The document is not marked clean here, because the radio did not give back the values that
    // were sent.
    m_host.status({&kWriteNotVerified, {}});
    if (m_ended) {
        m_step = Step::Idle;
        return end(WriteEnd::NotVerified, lines.join(u'\n'));
    }
    // m_step stays at Verify while the question is open, so the command still counts as under way;
    // it becomes Idle only when a second write is declined.
    if (m_dialogs.askConfirm(Dialogs::Icon::Warning, kTitle,
                             q(Pick(kVerifyFailed, lang)).arg(lines.join(u'\n')),
                             q(Pick(kWriteAgainButton, lang)), q(Pick(kCancelButton, lang)))) {
        write();
        return;
    }
    m_step = Step::Idle;
}

void WriteCommand::stop(const TextPair* why) {
    stop(why, why != nullptr ? q(Pick(*why, m_host.language())) : QString());
}

// An idle command with no reason does nothing; with a reason it still shows the status, but no
// callback is told. Going Idle first makes the steps already posted do nothing when their turn
// comes. The callback is told last, once the backup is stored and the status shown, because it may
// begin another command.
void WriteCommand::stop(const TextPair* why, const QString& detail) {
    if (!busy() && why == nullptr) return;
    const bool wasBusy = busy();
    m_step = Step::Idle;
    storeBackup(q(kNoteWriteStopped.stored));
    if (why != nullptr) m_host.status({why, {}});
    if (wasBusy) end(WriteEnd::Stopped, detail);
}

}  // namespace corvane
