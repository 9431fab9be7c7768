#include "platform/dialogs.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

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
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front();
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
