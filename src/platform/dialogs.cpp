#include "platform/qt_dialogs.h"

#include <sys/stat.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include "storage/data_file.h"
#include "text/exchange_texts.h"
#include "text/texts.h"

namespace corvane {

namespace {

QString text(const TextPair& pair, std::uint8_t languageId) {
    const std::string_view t = Pick(pair, languageId);
    return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}

// The suffix of a filter's first pattern: "CSV (*.csv)" -> "csv".
QString suffixOf(const QString& filter) {
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(filter);
    return m.hasMatch() ? m.captured(1) : QString();
}

}  // namespace

void QtDialogs::message(Icon icon, const QString& title, const QString& text) {
    QMessageBox::Icon qicon = QMessageBox::Information;
    if (icon == Icon::Warning) qicon = QMessageBox::Warning;
    if (icon == Icon::Critical) qicon = QMessageBox::Critical;
    QMessageBox box(qicon, title, text, QMessageBox::Ok, m_parent);
    box.button(QMessageBox::Ok)->setText(corvane::text(kButtonOk, m_languageId));
    box.exec();
}

bool QtDialogs::askRetryCancel(const QString& title, const QString& text) {
    return askRetryCancelWithCauses(title, text, QString());
}

bool QtDialogs::askRetryCancelWithCauses(const QString& title, const QString& text,
                                         const QString& causes) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Retry | QMessageBox::Cancel,
                    m_parent);
    box.button(QMessageBox::Retry)->setText(corvane::text(kButtonRetry, m_languageId));
    box.button(QMessageBox::Cancel)->setText(corvane::text(kButtonCancel, m_languageId));
    if (!causes.isEmpty()) box.setInformativeText(causes);
    box.setDefaultButton(QMessageBox::Retry);
    return box.exec() == QMessageBox::Retry;
}

bool QtDialogs::askConfirm(Icon icon, const QString& title, const QString& text,
                           const QString& confirm, const QString& cancel) {
    QMessageBox box(icon == Icon::Information ? QMessageBox::Question : QMessageBox::Warning, title,
                    text, QMessageBox::NoButton, m_parent);
    QPushButton* yes = box.addButton(confirm, QMessageBox::AcceptRole);
    QPushButton* no = box.addButton(cancel, QMessageBox::RejectRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

std::optional<QString> QtDialogs::openFileName(const QString& filter) {
    const QString path = QFileDialog::getOpenFileName(m_parent, QString(), QString(), filter);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<QString> QtDialogs::saveFileName(const QString& filter,
                                               const QString& suggestedPath) {
    QFileDialog dialog(m_parent, QString(), suggestedPath, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without a suffix gets the one of the chosen filter.
    dialog.setDefaultSuffix(suffixOf(filter));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& chosen) { dialog.setDefaultSuffix(suffixOf(chosen)); });
    // The "replace?" question is asked here, after the choice, and only of
    // what can be replaced: a device, a FIFO, a socket or a link to nothing is
    // not asked about, so the refusal of the write that follows is the first
    // and only word on it. (The dialog's own question, native or not, would
    // come first and ask about anything that exists.)
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        const QString path = dialog.selectedFiles().front();
        const std::string native = QFile::encodeName(path).toStdString();
        struct stat st {};
        const bool exists = ::lstat(native.c_str(), &st) == 0;
        if (!exists || !CheckOutputPath(native).ok) return path;
        if (askConfirm(Icon::Warning, dialog.windowTitle(),
                       text(kReplaceQuestion, m_languageId).arg(QFileInfo(path).fileName()),
                       text(kButtonReplace, m_languageId), text(kButtonCancel, m_languageId))) {
            return path;
        }
        dialog.selectFile(path);  // back to the dialog, the name still there
    }
}

std::optional<QString> QtDialogs::askText(const QString& title, const QString& label,
                                          const QString& initial) {
    bool ok = false;
    const QString text =
        QInputDialog::getText(m_parent, title, label, QLineEdit::Normal, initial, &ok);
    if (!ok) return std::nullopt;
    return text;
}

std::optional<QString> QtDialogs::chooseFolder(const QString& title, const QString& initial) {
    const QString folder = QFileDialog::getExistingDirectory(m_parent, title, initial);
    if (folder.isEmpty()) return std::nullopt;
    return folder;
}

}  // namespace corvane
