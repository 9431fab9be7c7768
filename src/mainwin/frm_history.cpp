#include "mainwin/frm_history.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "model/catalogue.h"
#include "model/image_diff.h"
#include "platform/dialogs.h"
#include "storage/data_file.h"
#include "text/snapshot_texts.h"
#include "text/texts.h"

namespace corvane {

namespace {

constexpr const char* kFileFilter = "FPU Data Files (*.dat)";

QTableWidget* makeTable(const QString& name, int columns, QWidget* parent) {
    auto* t = new QTableWidget(0, columns, parent);
    t->setObjectName(name);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

void setRow(QTableWidget* t, int row, const QStringList& cells) {
    for (int c = 0; c < cells.size(); ++c) t->setItem(row, c, new QTableWidgetItem(cells[c]));
}

}  // namespace

frmHistory::frmHistory(TuningRecords& records, Dialogs& dialogs, std::uint8_t languageId,
                       std::function<TuningImage()> windowImage,
                       std::function<void(const Snapshot&)> openIntoWindow, QWidget* parent)
    : QDialog(parent),
      m_records(records),
      m_dialogs(dialogs),
      m_language(languageId),
      m_windowImage(std::move(windowImage)),
      m_open(std::move(openIntoWindow)),
      m_where(new QLabel(this)),
      m_radioTable(makeTable("TblRadios", static_cast<int>(kHistoryRadioColumns.size()), this)),
      m_snapshotTable(
          makeTable("TblSnapshots", static_cast<int>(kHistorySnapshotColumns.size()), this)),
      m_compare(new QPlainTextEdit(this)) {
    setObjectName("frmHistory");
    setWindowTitle(text(kHistoryTitle));
    resize(900, 600);
    QStringList headers;
    for (const TextPair& c : kHistoryRadioColumns) headers << text(c);
    m_radioTable->setHorizontalHeaderLabels(headers);
    headers.clear();
    for (const TextPair& c : kHistorySnapshotColumns) headers << text(c);
    m_snapshotTable->setHorizontalHeaderLabels(headers);
    m_where->setObjectName("LblWhere");
    m_where->setTextFormat(Qt::PlainText);
    m_where->setWordWrap(true);
    m_where->setVisible(false);
    m_compare->setObjectName("TxtCompare");
    m_compare->setReadOnly(true);
    m_compare->setFont(QFont(QStringLiteral("monospace")));

    auto* buttons = new QHBoxLayout;
    const auto button = [&](const char* name, const TextPair& caption, auto slot) {
        auto* b = new QPushButton(text(caption), this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    button("CmdCompare", kHistoryCompare, [this] { compare(); });
    button("CmdOpen", kHistoryOpen, [this] { openChosen(); });
    button("CmdExport", kHistoryExport, [this] { exportChosen(); });
    buttons->addStretch(1);
    button("CmdClose", kHistoryClose, [this] { reject(); });

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_radioTable);
    split->addWidget(m_snapshotTable);
    split->addWidget(m_compare);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_where);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);

    connect(m_radioTable, &QTableWidget::itemSelectionChanged, this, [this] { fillSnapshots(); });
    fillRadios();
}

void frmHistory::showWhere(const QString& text) {
    m_where->setText(text);
    m_where->setVisible(!text.isEmpty());
}

QString frmHistory::text(const TextPair& pair) const {
    const std::string_view s = Pick(pair, m_language);
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

void frmHistory::fillRadios() {
    QString error;
    m_radios = m_records.radios(error);
    m_radioTable->setRowCount(static_cast<int>(m_radios.size()) + 1);
    setRow(m_radioTable, 0, {text(kHistoryAllSnapshots)});
    for (std::size_t k = 0; k < m_radios.size(); ++k) {
        const RadioRecord& r = m_radios[k];
        setRow(m_radioTable, static_cast<int>(k) + 1,
               {r.identity.serial, r.identity.model, r.identity.machineId,
                r.identity.softwareVersion + u' ' + r.identity.softwareDate, r.firstSeen,
                r.lastSeen});
    }
    m_radioTable->resizeColumnsToContents();
    m_radioTable->selectRow(m_radios.empty() ? 0 : 1);
}

void frmHistory::fillSnapshots() {
    const int row = m_radioTable->currentRow();
    const qint64 radio =
        row >= 1 && row <= static_cast<int>(m_radios.size()) ? m_radios[std::size_t(row) - 1].id : 0;
    QString error;
    m_snapshots = m_records.snapshots(radio, error);
    m_snapshotTable->setRowCount(static_cast<int>(m_snapshots.size()));
    for (std::size_t k = 0; k < m_snapshots.size(); ++k) {
        const Snapshot& s = m_snapshots[k];
        QString event = QString::fromStdString(
            SnapshotEventText(EventName(s.event).toStdString(), m_language));
        if (s.original) event += QStringLiteral(" (%1)").arg(text(kHistoryOriginal));
        QString checksum;
        if (s.replyChecksumOk) checksum = text(*s.replyChecksumOk ? kHistoryChecksumOk : kHistoryChecksumBad);
        setRow(m_snapshotTable, static_cast<int>(k),
               {QString::number(s.id), s.takenAt, event, s.serial, s.sha256.left(12), checksum,
                s.bench, s.operatorName,
                QString::fromStdString(SnapshotNoteText(s.note.toStdString(), m_language))});
    }
    m_snapshotTable->resizeColumnsToContents();
    if (!m_snapshots.empty()) m_snapshotTable->selectRow(0);
}

std::optional<Snapshot> frmHistory::chosen() const {
    const int row = m_snapshotTable->currentRow();
    if (row < 0 || row >= static_cast<int>(m_snapshots.size())) return std::nullopt;
    return m_snapshots[static_cast<std::size_t>(row)];
}

bool frmHistory::choose(qint64 id) {
    m_radioTable->selectRow(0);
    for (std::size_t k = 0; k < m_snapshots.size(); ++k) {
        if (m_snapshots[k].id != id) continue;
        m_snapshotTable->selectRow(static_cast<int>(k));
        return true;
    }
    return false;
}

void frmHistory::compare() {
    const auto snap = chosen();
    if (!snap) return;
    const std::vector<ValueDifference> diffs = DifferingValues(snap->image, m_windowImage());
    if (diffs.empty()) {
        m_compare->setPlainText(text(kHistorySame).arg(snap->id));
        return;
    }
    QStringList lines{text(kHistoryDiffers).arg(snap->id)};
    for (const ValueDifference& d : diffs) {
        const ParameterGroup* g = FindGroup(d.groupCode);
        const QString group =
            g ? QString::fromUtf8(m_language == 1 ? g->titleZh.data() : g->titleEn.data(),
                                  static_cast<qsizetype>(m_language == 1 ? g->titleZh.size()
                                                                         : g->titleEn.size()))
              : QString();
        lines << QStringLiteral("  ") +
                     text(kHistoryDiffLine)
                         .arg(group, QString::fromStdString(m_language == 1 ? d.itemZh : d.itemEn),
                              QString::fromStdString(d.before), QString::fromStdString(d.after))
                         .trimmed();
    }
    m_compare->setPlainText(lines.join(u'\n'));
}

void frmHistory::openChosen() {
    const auto snap = chosen();
    if (!snap || !m_open) return;
    m_open(*snap);
    accept();
}

void frmHistory::exportChosen() {
    const auto snap = chosen();
    if (!snap) return;
    const QString name = (snap->serial.isEmpty() ? QStringLiteral("radio") : snap->serial) +
                         u'-' + QString::number(snap->id) + QStringLiteral(".dat");
    const auto path = m_dialogs.saveFileName(kFileFilter, QDir::home().filePath(name));
    if (!path) return;
    const SaveResult r = SaveTuningFile(path->toStdString(), snap->image);
    if (!r.ok) {
        m_dialogs.message(Dialogs::Icon::Critical, QStringLiteral("Error"),
                          QString::fromStdString(SaveFailureText(r, m_language)));
    }
}

}  // namespace corvane
