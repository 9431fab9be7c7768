#pragma once

#include <QDialog>
#include <cstdint>

#include "records/line_figures.h"
#include "records/tuning_records.h"

class QComboBox;
class QSettings;
class QLabel;
class QTabWidget;

namespace corvane {

struct TextPair;
class FigureChartsView;

// The shifts of the line as the settings give them ([LineFigures] Shifts,
// the hours the shifts begin: "6,14,22"); the default when they give none
// or none that can be read.
ShiftPlan ShiftsSetting(QSettings* settings);

// The Line Figures window frmLineFigures: the line's auto-tunes as tables
// (per group and point: yields, spread, Cpk; yields per bench, instrument,
// shift and day), the benches and instruments that drift, and charts of a
// chosen point (its control chart and histogram) and of the yield per day
// and bench. It reads the records once, when it opens.
class frmLineFigures : public QDialog {
    Q_OBJECT
public:
    frmLineFigures(const TuningRecords& records, std::uint8_t languageId, const ShiftPlan& shifts,
                   QWidget* parent = nullptr);

    const TuneFigures& figures() const { return m_figures; }

private:
    QString text(const TextPair& pair) const;
    QWidget* tableOf(const FigureTable& table);
    QString driftText() const;
    void showPoint(int index);

    std::uint8_t m_language;
    ShiftPlan m_shifts;
    TuneFigures m_figures;
    QLabel* m_drift;
    QTabWidget* m_tabs;
    QComboBox* m_point = nullptr;
    FigureChartsView* m_charts = nullptr;
};

}  // namespace corvane
