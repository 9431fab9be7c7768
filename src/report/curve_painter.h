#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <array>

#include "model/point_curve.h"

class QPainter;
class QRectF;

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

// Draws `model` into `area`: the group's range as the vertical axis, the points'
// frequencies along the bottom, one line with dots per column, a legend when
// there are two columns or a `before` curve, and the current point ringed in
// the marker's red. `before` (may be nullptr) is drawn dashed underneath.
void PaintCurve(QPainter& painter, const QRectF& area, const CurveModel& model,
                const CurveStyle& style, const CurveModel* before = nullptr);

}  // namespace corvane
