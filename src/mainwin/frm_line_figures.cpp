/*
 * Reads the auto-tune records once, works out the figures in the constructor, and shows them as a
 * drift line, one tab per table and a tab of charts. m_figures is the shared state: the drift text
 * and the tables are made from it, and FigureChartsView paints from a reference to it. A choice in
 * the combo box runs showPoint(), which hands the index and the chart texts to setPoint(), and the
 * repaint looks the point up in m_figures.series. The combo box index is therefore the index in
 * series.
 */
#include "mainwin/frm_line_figures.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "report/figure_charts.h"
#include "text/line_figures_texts.h"
#include "text/line_figures_words.h"

namespace corvane {

// The charts of one point, one above the other: its control chart, the
// yield per day and bench, its histogram.
class FigureChartsView : public QWidget {
public:
    // Holds a reference, not a copy, so the figures must stay in place as long as the view can
    // paint.
    FigureChartsView(const TuneFigures& figures, QWidget* parent) : QWidget(parent), m_figures(figures) {
        setMinimumSize(480, 540);
    }
    void setPoint(int point, ChartTexts control, ChartTexts yield, ChartTexts histogram) {
        m_point = point;
        m_control = std::move(control);
        m_yield = std::move(yield);
        m_histogram = std::move(histogram);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        CurveStyle style;
        style.font = font();
        const double third = height() / 3.0;
        // Three bands of equal height: at the minimum height of 540 each is 180, and the two upper
        // charts give up 4 at the bottom as a gap, leaving 176.
        const QRectF top(0, 0, width(), third), middle(0, third, width(), third), bottom(0, 2 * third, width(), third);
        const PointSeries none;
        // -1 or an index past the end falls back to the empty series, so the control chart and the
        // histogram are still painted, without data. The yield chart takes benchDays and does not
        // depend on the point.
        const bool chosen = m_point >= 0 && m_point < static_cast<int>(m_figures.series.size());
        const PointSeries& series = chosen ? m_figures.series[static_cast<std::size_t>(m_point)] : none;
        PaintControlChart(p, top.adjusted(0, 0, 0, -4), series, style, m_control);
        PaintYieldChart(p, middle.adjusted(0, 0, 0, -4), m_figures.benchDays, style, m_yield);
        PaintHistogram(p, bottom, series, style, m_histogram);
    }

private:
    const TuneFigures& m_figures;
    int m_point = -1;
    ChartTexts m_control, m_yield, m_histogram;
};

ShiftPlan ShiftsSetting(QSettings* settings) {
    if (!settings) return {};
    const QString text = settings->value(QStringLiteral("LineFigures/Shifts")).toString();
    QString error;
    return text.isEmpty() ? ShiftPlan{} : ShiftPlan::parse(text, error).value_or(ShiftPlan{});
}

frmLineFigures::frmLineFigures(const TuningRecords& records, std::uint8_t languageId,
                               const ShiftPlan& shifts, QWidget* parent)
    : QDialog(parent), m_language(languageId), m_shifts(shifts) {
    setObjectName(QStringLiteral("frmLineFigures"));
    setWindowTitle(text(kLineFiguresTitle));
    auto* layout = new QVBoxLayout(this);
    m_drift = new QLabel(this);
    m_drift->setObjectName(QStringLiteral("lblDrift"));
    m_drift->setWordWrap(true);
    layout->addWidget(m_drift);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabFigures"));
    layout->addWidget(m_tabs, 1);

    const Result<std::vector<AutoTuneRecord>> tunes = records.autoTunes({}, {});
    // When the read fails, the reason takes the place of the drift line and no tab is made.
    // m_point and m_charts then stay null; showPoint(), which uses m_charts, is connected and
    // called only in the other branch.
    if (!tunes) {
        m_drift->setText(text(kLineFiguresUnreadable).arg(tunes.error()));
    } else {
        m_figures = LineTuneFigures(*tunes, QTimeZone::systemTimeZone(), m_shifts);
        m_drift->setText(driftText());
        for (const FigureTable& t : FigureTables(m_figures, m_shifts)) {
            const TextPair* name = FindNamedText(kLineFiguresTables, t.name.toStdString());
            m_tabs->addTab(tableOf(t), name ? text(*name) : t.name);
        }
        auto* charts = new QWidget(m_tabs);
        charts->setObjectName(QStringLiteral("pgCharts"));
        auto* chartsLayout = new QVBoxLayout(charts);
        auto* chooser = new QHBoxLayout;
        auto* label = new QLabel(text(kLineFiguresPointLabel), charts);
        m_point = new QComboBox(charts);
        m_point->setObjectName(QStringLiteral("cboPoint"));
        label->setBuddy(m_point);
        // Added in the order of series and not sorted, because showPoint() uses the item's index
        // to find the point.
        for (const PointSeries& s : m_figures.series) {
            m_point->addItem(text(kLineFiguresPointItem).arg(s.group).arg(s.point));
        }
        chooser->addWidget(label);
        chooser->addWidget(m_point, 1);
        chartsLayout->addLayout(chooser);
        m_charts = new FigureChartsView(m_figures, charts);
        m_charts->setObjectName(QStringLiteral("picCharts"));
        chartsLayout->addWidget(m_charts, 1);
        m_tabs->addTab(charts, text(kLineFiguresChartsTab));
        // Connected only now: adding the first item already changes the current index, and
        // showPoint() needs m_charts, which did not exist then. The call that follows makes up for
        // that missed change.
        connect(m_point, &QComboBox::currentIndexChanged, this, &frmLineFigures::showPoint);
        showPoint(m_point->currentIndex());
    }
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(text(kLineFiguresClose), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("cmdClose"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(900, 640);
}

QString frmLineFigures::text(const TextPair& pair) const { return TextIn(pair, m_language); }

QWidget* frmLineFigures::tableOf(const FigureTable& table) {
    auto* view = new QTableWidget(static_cast<int>(table.rows.size()), static_cast<int>(table.columns.size()), m_tabs);
    view->setObjectName(QStringLiteral("tbl_") + table.name);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    QStringList headers;
    for (const QString& c : table.columns) headers << FigureColumnText(c, m_language);
    view->setHorizontalHeaderLabels(headers);
    for (int r = 0; r < view->rowCount(); ++r) {
        const QStringList& row = table.rows[static_cast<std::size_t>(r)];
        // A row shorter than the header leaves its last cells empty. numeric must have an entry
        // for each column that is filled, as it is read by the same index.
        for (int c = 0; c < view->columnCount() && c < row.size(); ++c) {
            auto* item = new QTableWidgetItem(FigureCellText(table.columns[c], row[c], m_language));
            if (table.numeric[static_cast<std::size_t>(c)]) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            view->setItem(r, c, item);
        }
    }
    view->resizeColumnsToContents();
    return view;
}

QString frmLineFigures::driftText() const {
    if (m_figures.drift.empty()) return text(kLineFiguresNoDrift);
    QStringList flags;
    for (const DriftFlag& d : m_figures.drift) flags << DriftFlagText(d, m_language);
    return text(kLineFiguresDrifting).arg(flags.join(QStringLiteral("; ")));
}

void frmLineFigures::showPoint(int index) {
    // With no points the combo box gives -1: the title then has an empty group and point 0, and
    // the index goes on to the view as it is, which makes the same check.
    const bool chosen = index >= 0 && index < static_cast<int>(m_figures.series.size());
    const QString group = chosen ? m_figures.series[static_cast<std::size_t>(index)].group : QString();
    const int point = chosen ? m_figures.series[static_cast<std::size_t>(index)].point : 0;
    const ChartTexts common{{}, text(kLineFiguresNoData), text(kLineFiguresLimits), text(kLineFiguresMean),
                            text(kLineFiguresThreeSigma)};
    // The three charts share all texts but the title, which common leaves empty.
    ChartTexts control = common, yield = common, histogram = common;
    control.title = text(kLineFiguresControlChart).arg(group).arg(point);
    yield.title = text(kLineFiguresYieldChart);
    histogram.title = text(kLineFiguresHistogram);
    m_charts->setPoint(index, control, yield, histogram);
}

}  // namespace corvane
