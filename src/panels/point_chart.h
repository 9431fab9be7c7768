#pragma once

#include <QWidget>
#include <bitset>
#include <cstdint>

#include "model/point_curve.h"
#include "report/curve_painter.h"

namespace corvane {

class TuningDocument;

// The curve beside a point panel's editors: each visible point's value at its
// frequency, the group's range as the vertical axis, the point the marker marks
// ringed in red. It follows the document by itself and repaints only when its
// own curve changes (a value of its group, the band, the marked point); it
// takes no focus and changes nothing. A change of the document only marks the
// curve stale: it is built again on the next turn of the event loop (or when
// asked for), so that a live change reaches the radio before the curve is redrawn.
class PointChart : public QWidget {
  public:
    PointChart(const ParameterGroup& group, TuningDocument& document, QWidget* parent);

    // The curve as it is now, built again first when the document changed.
    const CurveModel& model();

    // Where the curve's frame and labels lie in the chart as it is now.
    CurveLayout curveLayout();

    // The band the panel's point labels were made for.
    void setBand(double lowerMhz, double upperMhz);
    // The point the panel's marker shows.
    void setCurrentPoint(int point);
    void setLanguage(std::uint8_t languageId);

    QSize sizeHint() const override { return {300, 210}; }
    QSize minimumSizeHint() const override { return {120, 130}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    CurveStyle curveStyle() const;
    QRectF curveArea() const;
    void rebuild();
    // Builds the curve from the document; true when it changed.
    bool refreshModel();
    void markStale();

    const ParameterGroup& m_group;
    TuningDocument& m_document;
    std::bitset<209> m_bytes;  // the image bytes the curve reads
    double m_lower = 0.0;
    double m_upper = 0.0;
    std::uint8_t m_language = 0;
    CurveModel m_model;
    bool m_stale = false;  // a byte of the curve changed; the rebuild is on its way
};

}  // namespace corvane
