/*
 * Shows the targets as an editable table and turns that table back into a Targets value only when
 * each row passes its checks. fill writes the rows, when the dialog is built and again for the
 * defaults button, and takeTable reads them back. Both walk MeasurableGroups() in order, so the
 * row number alone links a row to its group. The stored targets change only at the end of a
 * successful takeTable, so cancelling or a refused save keeps the previous ones.
 */
#include "autotune/frm_targets.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "instrument/scpi.h"
#include "platform/dialogs.h"
#include "platform/qt_text.h"
#include "text/auto_tune_texts.h"
#include "tune/tune_items.h"

namespace corvane {

namespace {

// Target, lower and upper sit side by side in columns 2 to 4 and are reached as kColumnTarget + c,
// so fill and takeTable must keep the same order.
constexpr int kColumnTarget = 2;
constexpr int kColumnProbe = 5;
constexpr int kColumnAim = 6;  // empty: the default band

}  // namespace

frmTargets::frmTargets(const Targets& targets, Dialogs& dialogs, std::uint8_t languageId,
                       QWidget* parent)
    : QDialog(parent), m_table(new QTableWidget(this)), m_dialogs(dialogs), m_language(languageId),
      m_targets(targets) {
    setObjectName("frmTargets");
    setWindowTitle(q(Pick(kTargetsTitle, languageId)));
    m_table->setObjectName("TblTargets");
    m_table->setAccessibleName(q(Pick(kTargetsTitle, languageId)));
    m_table->setColumnCount(static_cast<int>(kTargetColumns.size()));
    QStringList headers;
    for (const TextPair& h : kTargetColumns) headers << q(Pick(h, languageId));
    m_table->setHorizontalHeaderLabels(headers);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Comes after the column count is set, because fill sets only the row count and cells can be
    // placed only in columns that exist.
    fill(targets);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* defaults = buttons->addButton(q(Pick(kTargetsDefaults, languageId)),
                                               QDialogButtonBox::ResetRole);
    defaults->setObjectName("CmdDefaults");
    QPushButton* save = buttons->addButton(q(Pick(kTargetsSave, languageId)),
                                           QDialogButtonBox::AcceptRole);
    save->setObjectName("CmdSave");
    QPushButton* cancel = buttons->addButton(q(Pick(kTargetsCancel, languageId)),
                                             QDialogButtonBox::RejectRole);
    cancel->setObjectName("CmdCancel");
    // Rewrites the table only; the defaults still have to pass through Save before targets()
    // returns them.
    connect(defaults, &QPushButton::clicked, this, [this] { fill(DefaultTargets()); });
    connect(save, &QPushButton::clicked, this, [this] {
        // A refused table leaves the dialog open with the typed text in place for correction.
        if (takeTable()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    resize(640, 300);
}

void frmTargets::fill(const Targets& targets) {
    const auto groups = MeasurableGroups();
    m_table->setRowCount(static_cast<int>(groups.size()));
    for (int row = 0; row < static_cast<int>(groups.size()); ++row) {
        const ParameterGroup& g = *groups[static_cast<std::size_t>(row)];
        // Null when the targets hold no entry for this group; the row then shows zeros, a probe
        // step of 1 and an empty aim.
        const GroupTarget* t = targets.find(g.code);
        const auto fixedCell = [&](int column, const QString& text) {
            auto* item = new QTableWidgetItem(text);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            m_table->setItem(row, column, item);
        };
        fixedCell(0, q(m_language == 1 ? g.titleZh : g.titleEn));
        fixedCell(1, q(MeasurementUnit(g.measurement)));
        // Listed in column order from kColumnTarget: index 3, the probe step, lands in column 5
        // and index 4, the aim, in column 6.
        const QStringList values{
            q(FormatDecimal(t ? t->limits.target : 0.0)), q(FormatDecimal(t ? t->limits.lower : 0.0)),
            q(FormatDecimal(t ? t->limits.upper : 0.0)), QString::number(t ? t->probeStep : 1),
            t && t->limits.aim ? q(FormatDecimal(*t->limits.aim)) : QString()};
        for (int c = 0; c < values.size(); ++c) {
            m_table->setItem(row, kColumnTarget + c, new QTableWidgetItem(values[c]));
        }
    }
}

// Collects into a local value and stops at the first bad row, so a failure never leaves m_targets
// half updated.
bool frmTargets::takeTable() {
    Targets taken;
    const auto groups = MeasurableGroups();
    for (int row = 0; row < static_cast<int>(groups.size()); ++row) {
        const ParameterGroup& g = *groups[static_cast<std::size_t>(row)];
        const QString name = q(m_language == 1 ? g.titleZh : g.titleEn);
        // Returns false so that a check can report and leave in one statement. The selection goes
        // to the row's target cell, whichever column failed.
        const auto wrong = [&](const QString& why) {
            m_dialogs.message(Dialogs::Icon::Warning, q(Pick(kTargetsTitle, m_language)),
                              q(Pick(kTargetsRowBad, m_language)).arg(name, why));
            m_table->setCurrentCell(row, kColumnTarget);
            return false;
        };
        GroupTarget t{std::string(g.code), {}, 1};
        double* fields[] = {&t.limits.target, &t.limits.lower, &t.limits.upper};
        for (int c = 0; c < 3; ++c) {
            // fill gave each value cell an item, and clearing a cell's text keeps the item, so
            // item() is not null here.
            const QString text = m_table->item(row, kColumnTarget + c)->text();
            const auto v = ParseDecimal(text.toStdString());
            if (!v) return wrong(q(Pick(kTargetsNotNumber, m_language)).arg(text));
            *fields[c] = *v;
        }
        const auto probe = ParseWhole(m_table->item(row, kColumnProbe)->text().toStdString());
        // The upper bound depends on the group, and the message quotes it. The empty result is
        // tested first because the later tests dereference it.
        if (!probe || *probe < 1 || *probe > MaxProbeStep(g)) {
            return wrong(q(Pick(kTargetsProbe, m_language)).arg(MaxProbeStep(g)));
        }
        t.probeStep = *probe;
        const QString aim = m_table->item(row, kColumnAim)->text().trimmed();
        // A blank or all-space cell leaves the aim unset, which is how the default band is chosen.
        if (!aim.isEmpty()) {
            const auto v = ParseDecimal(aim.toStdString());
            if (!v) return wrong(q(Pick(kTargetsNotNumber, m_language)).arg(aim));
            t.limits.aim = *v;
            // Needs the lower and upper limits read above. Written as a negated range so that a
            // NaN, which fails both comparisons, is refused too.
            if (!(*v >= 0.0 && *v <= t.limits.halfWidth())) {
                return wrong(q(Pick(kTargetsAim, m_language)).arg(q(FormatDecimal(t.limits.halfWidth()))));
            }
        }
        // A true result means refusal. It runs last because it judges the row as a whole, with its
        // values filled in.
        if (CheckTarget(g, t)) return wrong(q(Pick(kTargetsOrder, m_language)));
        taken.groups.push_back(t);
    }
    m_targets = taken;
    return true;
}

}  // namespace corvane
