#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <array>
#include <vector>

#include "model/point_curve.h"

class QFontMetricsF;
class QPainter;

namespace corvane {

// How a curve is drawn: on a panel (small, the marker shown) or in the report.
struct CurveStyle {
    QFont font;
    std::array<QColor, 2> series{QColor(0x1F, 0x5F, 0xAF), QColor(0x2E, 0x8B, 0x3E)};
    QColor before{0x90, 0x90, 0x90};
    QColor grid{0xDD, 0xDD, 0xDD};
    QColor frame{0x80, 0x80, 0x80};
    QColor text{0x20, 0x20, 0x20};
    QColor background{Qt::white};
    QColor marker{0xC8, 0x20, 0x20};  // the point marker's red
    QString mhz;                      // the x axis' unit
    QString noPoints;                 // shown when no point lies within the band
    QString beforeName;  // the legend's names of the "before" curve and of the one drawn over it
    QString afterName;
    double lineWidth = 1.5;  // in the painter's units
    double dotRadius = 2.5;
};

// A text of the curve and where it is drawn.
struct CurveLabel {
    QString text;
    QRectF rect;
    friend bool operator==(const CurveLabel&, const CurveLabel&) = default;
};

// Where the parts of a curve go in an area: the plot's frame, the value
// labels on the left, the frequency labels along the bottom (every other one
// where they would touch) and the scales. It depends on the area, the font,
// the range and the points' frequencies only, never on the marked point, so
// that the curve stays still while the marker moves.
struct CurveLayout {
    QRectF plot;
    double minX = 0, maxX = 1;
    int minY = 0, maxY = 1;
    std::vector<double> xs;  // the points' frequencies, sorted, each once
    std::vector<CurveLabel> valueLabels;
    std::vector<CurveLabel> frequencyLabels;
    double gap = 0;  // the space between parts
    bool legend = false;
    QPointF at(double mhz, int value) const;
};
// `withBefore`: a "before" curve is drawn too (it adds the legend).
CurveLayout LayOutCurve(const QRectF& area, const CurveModel& model, const QFontMetricsF& metrics,
                        bool withBefore);

// Draws `model` into `area`: the group's range as the vertical axis, the points'
// frequencies along the bottom, one line with dots per column, a legend when
// there are two columns or a `before` curve, and the current point ringed in
// the marker's red. `before` (may be nullptr) is drawn dashed underneath.
void PaintCurve(QPainter& painter, const QRectF& area, const CurveModel& model,
                const CurveStyle& style, const CurveModel* before = nullptr);

}  // namespace corvane
