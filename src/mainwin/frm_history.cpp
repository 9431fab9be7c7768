/*
 * Links two lists and a text box: the current radio row decides which snapshots are listed, and
 * the current snapshot row is what the buttons act on. The snapshot rows serve only to find an id;
 * compare(), openChosen() and exportChosen() each read the full snapshot through chosenOrSay(),
 * which puts a failure's reason in the text box that otherwise holds the comparison. The
 * constructor sets the models before it connects the selection signals, and connects before it
 * loads the radios, so that the first selection already fills the snapshot list.
 */
#include "mainwin/frm_history.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "model/catalogue.h"
#include "mainwin/file_commands.h"
#include "mainwin/history_lists.h"
#include "model/image_diff.h"
#include "platform/dialogs.h"
#include "storage/data_file.h"
#include "text/texts.h"

namespace corvane {

namespace {

void setUpList(QTableView* t, const QString& name) {
    t->setObjectName(name);
    // One whole row at a time, so that currentIndex().row() is enough to tell which record is
    // chosen.
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
}

// A caption as a screen reader says it: without its mnemonic ("&Radios:",
// "对讲机(&R)：") and its colon.
QString spoken(QString caption) {
    // This must come before the bare '&' goes: "对讲机(&R)：" turns into "对讲机：" here, while removing
    // the '&' first would leave "(R)" to be read out.
    caption.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    caption.remove(u'&');
    while (caption.endsWith(u':') || caption.endsWith(u'\uFF1A')) caption.chop(1);
    return caption.trimmed();
}

}  // namespace

// records and dialogs are kept by reference and must outlive the window. windowImage is called
// anew at each comparison; openIntoWindow may be empty, and then the Open button opens nothing.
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
      m_radios(new RadioListModel(records, languageId, this)),
      m_radioTable(new QTableView(this)),
      m_snapshots(new SnapshotListModel(records, languageId, this)),
      m_snapshotTable(new QTableView(this)),
      m_compare(new QPlainTextEdit(this)) {
    setObjectName("frmHistory");
    setWindowTitle(text(kHistoryTitle));
    resize(900, 600);
    setUpViews();
    QLayout* buttons = buildButtons();
    QWidget* split = buildParts();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_where);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);

    connectLists();
    m_radios->showAll();
    m_radioTable->resizeColumnsToContents();  // to the first page's texts
    // choose() uses row 0 to find a snapshot of any radio; the window starts on the row after it,
    // or on row 0 when there is no other.
    m_radioTable->selectRow(m_radios->rowCount() > 1 ? 1 : 0);
}

void frmHistory::setUpViews() {
    setUpList(m_radioTable, QStringLiteral("TblRadios"));
    setUpList(m_snapshotTable, QStringLiteral("TblSnapshots"));
    m_radioTable->setModel(m_radios);
    m_snapshotTable->setModel(m_snapshots);
    // Every row is as tall as the first: no row is measured, however many.
    for (QTableView* t : {m_radioTable, m_snapshotTable}) {
        t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    }
    m_where->setObjectName("LblWhere");
    m_where->setTextFormat(Qt::PlainText);
    m_where->setWordWrap(true);
    m_where->setVisible(false);
    m_compare->setObjectName("TxtCompare");
    m_compare->setReadOnly(true);
    m_compare->setFont(QFont(QStringLiteral("monospace")));
}

// The layout has no parent here; the constructor's addLayout() takes it over. The buttons stand in
// the order of the calls, and the stretch pushes Close to the right edge.
QLayout* frmHistory::buildButtons() {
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
    return buttons;
}

QWidget* frmHistory::buildParts() {
    auto* split = new QSplitter(Qt::Vertical, this);
    // Each part under its caption, which also names it to a screen reader.
    const auto part = [&](const TextPair& caption, QWidget* input) {
        auto* box = new QWidget(split);
        auto* label = new QLabel(text(caption), box);
        label->setBuddy(input);
        input->setAccessibleName(spoken(label->text()));
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(label);
        column->addWidget(input, 1);
        split->addWidget(box);
    };
    part(kHistoryRadiosLabel, m_radioTable);
    part(kHistorySnapshotsLabel, m_snapshotTable);
    part(kHistoryCompareLabel, m_compare);
    return split;
}

void frmHistory::connectLists() {
    // Fires for the mouse, the keys and selectRow() alike, so code that selects a radio needs no
    // call of its own to fillSnapshots().
    connect(m_radioTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { fillSnapshots(); });
    for (PagedListModel* list : {static_cast<PagedListModel*>(m_radios),
                                 static_cast<PagedListModel*>(m_snapshots)}) {
        connect(list, &PagedListModel::readFailed, this, [this](const QString& why) {
            m_compare->setPlainText(text(kHistoryListFailed).arg(why));
        });
    }
}

void frmHistory::showWhere(const QString& text) {
    m_where->setText(text);
    m_where->setVisible(!text.isEmpty());
}

QString frmHistory::text(const TextPair& pair) const { return HistoryText(pair, m_language); }

void frmHistory::fillSnapshots() {
    const RadioRecord* radio = m_radios->at(m_radioTable->currentIndex().row());
    m_snapshots->showRadio(radio ? radio->id : 0);
    // Sized to the first page's texts once; later pages keep the widths.
    m_snapshotTable->resizeColumnsToContents();
    // Choosing the first row at once gives the buttons a snapshot to act on; an empty list leaves
    // none chosen.
    if (m_snapshots->rowCount() > 0) m_snapshotTable->selectRow(0);
}

// For callers that need no reason: a failed read and no choice both come back as nullopt.
std::optional<Snapshot> frmHistory::chosen() const { return readChosen().valueOr(std::nullopt); }

// Three outcomes: a success holding nullopt when no row is chosen, a Failure with a text ready to
// show when the read fails, and the snapshot otherwise. Keeping the first two apart lets
// chosenOrSay() stay silent when nothing is chosen.
Result<std::optional<Snapshot>> frmHistory::readChosen() const {
    const Snapshot* row = m_snapshots->at(m_snapshotTable->currentIndex().row());
    if (!row) return std::optional<Snapshot>();
    Result<Snapshot> snap = m_records.snapshot(row->id);
    if (!snap) return Failure{text(kHistorySnapshotFailed).arg(row->id).arg(snap.error())};
    return std::optional<Snapshot>(std::move(*snap));
}

std::optional<Snapshot> frmHistory::chosenOrSay() {
    Result<std::optional<Snapshot>> snap = readChosen();
    if (!snap) m_compare->setPlainText(snap.error());
    return std::move(snap).valueOr(std::nullopt);
}

bool frmHistory::choose(qint64 id) {
    // Selecting row 0 refills the snapshot list through the signal before rowOf() searches it, so
    // the search is not limited to the radio chosen before.
    m_radioTable->selectRow(0);
    const int row = m_snapshots->rowOf(id);
    if (row < 0) return false;
    m_snapshotTable->selectRow(row);
    m_snapshotTable->scrollTo(m_snapshots->index(row, 0));
    return true;
}

void frmHistory::compare() {
    const auto snap = chosenOrSay();
    if (!snap) return;
    // The point each panel stood on is where the technician was, not a value.
    std::vector<ValueDifference> diffs = DifferingValues(snap->image, m_windowImage());
    std::erase_if(diffs, [](const ValueDifference& d) { return d.pointSelector; });
    // Tested after the erase, so two images that differ only in where a panel stood count as the
    // same.
    if (diffs.empty()) {
        m_compare->setPlainText(text(kHistorySame).arg(snap->id));
        return;
    }
    QStringList lines{text(kHistoryDiffers).arg(snap->id)};
    for (const ValueDifference& d : diffs) {
        // A group code that FindGroup() does not know gives an empty name; trimmed() then drops
        // blanks at the ends of the line's text, while the two-space indent, added outside it,
        // stays.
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
    const auto snap = chosenOrSay();
    if (!snap || !m_open) return;
    // The main window's data is replaced while this window is still open; it closes only after
    // that, and stays open when the snapshot could not be read.
    m_open(*snap);
    accept();
}

void frmHistory::exportChosen() {
    const auto snap = chosenOrSay();
    if (!snap) return;
    const QString name = (snap->serial.isEmpty() ? QStringLiteral("radio") : snap->serial) +
                         u'-' + QString::number(snap->id) + QStringLiteral(".dat");
    const auto path = m_dialogs.saveFileName(kDataFileFilter, QDir::home().filePath(name));
    if (!path) return;
    // The snapshot's own image is written, not the window's, and neither the document nor the
    // records change. Success shows no message.
    const SaveResult r = SaveTuningFile(path->toStdString(), snap->image);
    if (!r.ok) {
        m_dialogs.message(Dialogs::Icon::Critical, QStringLiteral("Error"),
                          QString::fromStdString(SaveFailureText(r, m_language)));
    }
}

}  // namespace corvane
