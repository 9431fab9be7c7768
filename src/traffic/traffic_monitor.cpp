/*
 * Builds the dock's table and buttons and keeps the table in step with the recorder. A recorded
 * entry starts a short single-shot timer, and its timeout lets the model catch up, so a burst
 * costs one update. Copying goes through the model's rows, while the saved log is read straight
 * from the recorder and so holds entries the table has not taken in yet. The language last applied
 * is used for the table, the copied lines and the saved file alike.
 */
#include "traffic/traffic_monitor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QFile>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/qt_text.h"
#include "storage/data_file.h"
#include "text/texts.h"
#include "traffic/traffic_model.h"

namespace corvane {

namespace {

// How long after an entry the table follows: entries of a burst arrive in one go.
constexpr int kSyncDelayMs = 30;

}  // namespace

// The view and the buttons are created without a parent and get body as theirs below; body in turn
// belongs to the dock, which thus deletes them all.
TrafficMonitor::TrafficMonitor(TrafficRecorder& recorder, Dialogs& dialogs, QWidget* parent)
    : QDockWidget(parent),
      m_recorder(recorder),
      m_dialogs(dialogs),
      m_model(new TrafficModel(recorder, this)),
      m_view(new QTableView),
      m_copy(new QPushButton),
      m_save(new QPushButton),
      m_clear(new QPushButton),
      m_copyKey(new QAction(this)),
      m_syncTimer(new QTimer(this)) {
    setObjectName("TrafficMonitor");
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    m_view->setObjectName("TrafficTable");
    m_view->setParent(body);
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 4);
    m_view->horizontalHeader()->setStretchLastSection(true);
    // Column widths are counted in digits of the view's font, so they grow with it.
    const int digit = m_view->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    m_view->setColumnWidth(TrafficModel::Time, digit * 11);
    m_view->setColumnWidth(TrafficModel::Clock, digit * 13);
    m_view->setColumnWidth(TrafficModel::Direction, digit * 9);
    m_view->setColumnWidth(TrafficModel::Command, digit * 46);
    m_view->setColumnWidth(TrafficModel::Length, digit * 7);
    m_view->setColumnWidth(TrafficModel::Checksum, digit * 8);
    layout->addWidget(m_view, 1);

    auto* buttons = new QHBoxLayout;
    m_copy->setObjectName("TrafficCopy");
    m_save->setObjectName("TrafficSave");
    m_clear->setObjectName("TrafficClear");
    for (QPushButton* b : {m_copy, m_save, m_clear}) {
        b->setParent(body);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    setWidget(body);

    m_copyKey->setObjectName("TrafficCopyKey");
    m_copyKey->setShortcut(QKeySequence::Copy);
    // The action sits on the table with this context, so the copy key acts only while the table or
    // a child of it has the focus and stays free for other widgets.
    m_copyKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_view->addAction(m_copyKey);
    connect(m_copyKey, &QAction::triggered, this, [this] { copySelection(); });
    connect(m_copy, &QPushButton::clicked, this, [this] { copySelection(); });
    connect(m_save, &QPushButton::clicked, this, [this] { saveAs(); });
    connect(m_clear, &QPushButton::clicked, this, [this] { clear(); });

    m_syncTimer->setSingleShot(true);
    m_syncTimer->setInterval(kSyncDelayMs);
    connect(m_syncTimer, &QTimer::timeout, this, [this] { sync(); });
    // The listener is also called for line events without an entry; those add no row and need no
    // update.
    recorder.addListener([this](LineEvent, const TrafficEntry* entry) {
        if (entry != nullptr) scheduleSync();
    });
    applyTexts(0);
}

void TrafficMonitor::applyTexts(std::uint8_t languageId) {
    m_languageId = languageId;
    setWindowTitle(q(Pick(kTrafficTitle, languageId)));
    m_copy->setText(q(Pick(kTrafficCopy, languageId)));
    m_save->setText(q(Pick(kTrafficSave, languageId)));
    m_clear->setText(q(Pick(kTrafficClear, languageId)));
    m_copyKey->setText(m_copy->text());
    // Takes the title set above, so it has to come after setWindowTitle.
    m_view->setAccessibleName(windowTitle());
    m_model->setLanguage(languageId);
}

// No update is scheduled while the dock is hidden, so whatever was recorded meanwhile is fetched
// here.
void TrafficMonitor::showEvent(QShowEvent* event) {
    QDockWidget::showEvent(event);
    sync();
}

// A running timer is left alone, not restarted: entries at 0, 10 and 20 ms share the update due at
// 30 ms, and a steady stream cannot put it off for ever.
void TrafficMonitor::scheduleSync() {
    if (isVisible() && !m_syncTimer->isActive()) m_syncTimer->start();
}

// The position is read before rows are added, since they move the maximum. A table too short to
// scroll has value and maximum equal and counts as at the bottom, so it begins to follow once it
// overflows; a user who has scrolled up is not pulled down.
void TrafficMonitor::sync() {
    QScrollBar* bar = m_view->verticalScrollBar();
    const bool atBottom = bar->value() == bar->maximum();
    m_model->sync();
    if (atBottom) m_view->scrollToBottom();
}

// The selection model promises no row order, hence the sort. Rows whose entry the recorder has
// dropped are left out, so there can be fewer lines than selected rows.
QString TrafficMonitor::selectedText() const {
    QList<int> rows;
    for (const QModelIndex& index : m_view->selectionModel()->selectedRows()) rows << index.row();
    std::sort(rows.begin(), rows.end());
    QStringList lines;
    for (int row : rows) {
        if (const TrafficEntry* e = m_model->entry(row))
            lines << QString::fromStdString(TrafficLogLine(*e, m_languageId));
    }
    return lines.join('\n');
}

// With nothing to copy the clipboard keeps what it had.
void TrafficMonitor::copySelection() {
    const QString text = selectedText();
    if (!text.isEmpty()) QApplication::clipboard()->setText(text + '\n');
}

// With a port line and three entries this gives eight lines: product and time, port, entry count
// with capacity, a blank, the column titles, then the entries.
QString TrafficMonitor::logText() const {
    QStringList lines;
    const QString saved =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    lines << QString::fromStdString(FillText(
        Pick(kTrafficLogHeader, m_languageId),
        {std::string(kProductName) + " " + std::string(kProductVersion), saved.toStdString()}));
    // Calling an empty std::function throws, so an owner that sets no portText simply gets no port
    // line.
    if (portText)
        lines << QString::fromStdString(
            FillText(Pick(kTrafficLogPort, m_languageId), {portText().toStdString()}));
    lines << QString::fromStdString(FillText(
        Pick(kTrafficLogEntries, m_languageId),
        {std::to_string(m_recorder.entries().size()), std::to_string(m_recorder.capacity())}));
    lines << QString();
    QStringList header;
    for (const TextPair& column : kTrafficColumns) header << q(Pick(column, m_languageId));
    lines << header.join(QStringLiteral("  "));
    for (const TrafficEntry& e : m_recorder.entries()) {
        lines << QString::fromStdString(TrafficLogLine(e, m_languageId));
    }
    return lines.join('\n') + '\n';
}

bool TrafficMonitor::saveAs() {
    const auto path = m_dialogs.saveFileName(q(Pick(kTrafficFileFilter, m_languageId)));
    if (!path) return false;
    // The span passed below only points into these bytes, so they need a name that outlives the
    // write.
    const QByteArray bytes = logText().toUtf8();
    const SaveResult r = WriteFileAtomically(
        QFile::encodeName(*path).toStdString(),
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                  static_cast<std::size_t>(bytes.size())));
    if (!r.ok) {
        m_dialogs.message(
            Dialogs::Icon::Critical, q(kWindowCaption),
            QString::fromStdString(FillText(Pick(kTrafficSaveFailed, m_languageId),
                                            {QDir::toNativeSeparators(*path).toStdString(),
                                             SaveFailureReason(r, m_languageId)})));
        return false;
    }
    if (onSaved) onSaved(QDir::toNativeSeparators(*path));
    return true;
}

// The recorder is emptied first; reloading before that would only bring the old entries back.
void TrafficMonitor::clear() {
    m_recorder.clear();
    m_model->reload();
}

}  // namespace corvane
