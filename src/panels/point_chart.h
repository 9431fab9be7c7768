#pragma once

#include <QWidget>
#include <bitset>
#include <cstdint>

#include "model/point_curve.h"

namespace corvane {

class TuningDocument;

// The curve beside a point panel's editors: each visible point's value at its
// frequency, the group's range as the vertical axis, the point the marker marks
// ringed in red. It follows the document by itself and repaints only when its
// own curve changes (a value of its group, the band, the marked point); it
// takes no focus and changes nothing.
class PointChart : public QWidget {
  public:
    PointChart(const ParameterGroup& group, TuningDocument& document, QWidget* parent);

    const CurveModel& model() const { return m_model; }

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
    void rebuild();

    const ParameterGroup& m_group;
    TuningDocument& m_document;
    std::bitset<209> m_bytes;  // the image bytes the curve reads
    double m_lower = 0.0;
    double m_upper = 0.0;
    std::uint8_t m_language = 0;
    CurveModel m_model;
};

}  // namespace corvane
