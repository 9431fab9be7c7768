/*
 * Moves tuning images between data files, the records and the document. Whatever the source, a
 * load ends with m_document.replace(), which also gets a DataSource naming the origin, and then
 * m_host.loaded(), so that the window shows the new image. A dismissed dialog or a failure returns
 * before the document is changed. open() and save() also hand their image to the records and
 * update m_lastFolder, from which suggestedSavePath() builds the next save's default.
 */
#include "mainwin/file_commands.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <utility>

#include "control/records_controller.h"
#include "model/tuning_document.h"
#include "platform/dialogs.h"
#include "platform/qt_text.h"
#include "records/tuning_records.h"
#include "storage/data_file.h"
#include "text/texts.h"

namespace corvane {

FileCommands::FileCommands(TuningDocument& document, Dialogs& dialogs, RecordsController& records,
                           QSettings* settings, Host host)
    : m_document(document),
      m_dialogs(dialogs),
      m_records(records),
      m_settings(settings),
      m_host(std::move(host)) {}

void FileCommands::restoreLastFolder() {
    // Without settings, or without the key, the folder stays empty, which suggestedSavePath()
    // takes to mean the home folder.
    if (QSettings* s = m_settings) m_lastFolder = s->value("Files/LastFolder").toString();
}

bool FileCommands::openStartUp(const QString& path) {
    const LoadResult r = LoadTuningFile(path.toStdString(), LoadForm::StartUp);
    if (!r.ok()) return false;  // start without data: zero image, tree disabled
    // The origin DefaultFile is what frmMain tests to show its default data notice and to keep the
    // Auto-Tune window from counting the data as loaded.
    m_document.replace(r.image, DataSource{DataOrigin::DefaultFile, path.toStdString(), {}, {}});
    m_host.loaded();
    return true;
}

QString FileCommands::suggestedSavePath() const {
    const QString serial = SerialFileStem(RadioIdentity::of(m_document.image()).serial);
    // The time goes down to the minute: a save at 14:07 suggests a name ending in -1407.dat, and a
    // second one within that minute suggests the same name.
    const QString name = serial + u'-' +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm")) +
                         QStringLiteral(".dat");
    const QString folder = m_lastFolder.isEmpty() ? QDir::homePath() : m_lastFolder;
    return QDir(folder).filePath(name);
}

void FileCommands::open() {
    const auto path = m_dialogs.openFileName(kDataFileFilter);
    if (!path) return;
    const LoadResult r = LoadTuningFile(path->toStdString(), LoadForm::Open);
    if (r.status == LoadStatus::CannotRead) {
        m_dialogs.message(Dialogs::Icon::Warning, "Error",
                          QDir::toNativeSeparators(*path) + ": " + q(r.detail));
        return;
    }
    if (!r.ok()) {
        m_dialogs.message(Dialogs::Icon::Critical, "Error",
                          q(ResString(res::IncorrectFileType, m_host.languageId())));
        return;
    }
    m_document.replace(r.image, DataSource{DataOrigin::File, path->toStdString(), {}, {}});
    m_lastFolder = QFileInfo(*path).absolutePath();
    m_records.storeSnapshot(SnapshotEvent::Opened, r.image, *path);
    m_host.loaded();
}

void FileCommands::openSnapshot(const Snapshot& snapshot) {
    // arg() with three strings fills them in one pass, so a percent sign in the serial is not
    // taken for a placeholder.
    const QString what =
        q(Pick(kSnapshotSource, m_host.languageId()))
            .arg(QString::number(snapshot.id),
                 snapshot.serial.isEmpty() ? QStringLiteral("\"\"") : snapshot.serial,
                 snapshot.takenAt);
    m_document.replace(snapshot.image,
                       DataSource{DataOrigin::Snapshot, what.toStdString(), {}, {}});
    m_host.loaded();
}

// Writes the image as the document holds it, so the caller must first commit what is still being
// typed, as frmMain::fileSave() does.
void FileCommands::save() {
    const auto path = m_dialogs.saveFileName(kDataFileFilter, suggestedSavePath());
    if (!path) return;
    const SaveResult r = SaveTuningFile(path->toStdString(), m_document.image());
    // A save that fails must not look like one that worked: the technician
    // would leave believing the tuning is kept.
    if (!r.ok) {
        m_dialogs.message(Dialogs::Icon::Critical, "Error",
                          q(SaveFailureText(r, m_host.languageId())));
        return;
    }
    m_document.markSaved(path->toStdString());
    m_host.report(kResultSaved, QDir::toNativeSeparators(*path));
    m_lastFolder = QFileInfo(*path).absolutePath();
    if (QSettings* s = m_settings) s->setValue("Files/LastFolder", m_lastFolder);
    m_records.storeSnapshot(SnapshotEvent::Saved, m_document.image(), *path);
}

}  // namespace corvane
