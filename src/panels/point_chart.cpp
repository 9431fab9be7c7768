/*
 * Draws a group's curve from the tuning document and keeps a built model of it between paints. A
 * document change that touches a byte of the curve sets the stale flag and queues one rebuild;
 * asking for the model or painting before then builds it at once and clears the flag. Band,
 * language and marked point come from the panel through the setters.
 */
#include "panels/point_chart.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>

#include "model/tuning_document.h"
#include "platform/qt_text.h"
#include "text/exchange_texts.h"

namespace corvane {

PointChart::PointChart(const ParameterGroup& group, TuningDocument& document, QWidget* parent)
    : QWidget(parent), m_group(group), m_document(document) {
    setObjectName(QStringLiteral("Chart") + q(group.code));
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Worked out once, so that the observer can dismiss a change to other bytes with a lookup
    // instead of building the curve.
    for (std::size_t i = 0; i < TuningImage::kSize; ++i) m_bytes[i] = CurveUsesByte(group, i);
    // The window's document may go before its widgets do: the observer stays
    // with the document and does nothing once the chart is gone.
    m_document.addObserver([self = QPointer<PointChart>(this)](const ChangeNotice& notice) {
        if (self.isNull() || notice.cause == ChangeCause::Clean) return;
        for (const ByteChange& c : notice.edit.changes) {
            if (c.offset < self->m_bytes.size() && self->m_bytes[c.offset]) {
                self->markStale();
                return;
            }
        }
    });
    // The band is still 0 to 0 here; setBand builds the curve again with the real limits.
    m_model = BuildCurve(m_document.image(), m_group, m_lower, m_upper);
    setLanguage(0);
}

void PointChart::setBand(double lowerMhz, double upperMhz) {
    m_lower = lowerMhz;
    m_upper = upperMhz;
    rebuild();
}

void PointChart::setCurrentPoint(int point) {
    if (m_model.currentPoint == point) return;
    m_model.currentPoint = point;
    update();
}

void PointChart::setLanguage(std::uint8_t languageId) {
    m_language = languageId;
    const QString title = q(languageId == 1 ? m_group.titleZh : m_group.titleEn);
    setAccessibleName(q(FillIn(Pick(kCurveName, languageId), {title.toStdString()})));
    update();
}

const CurveModel& PointChart::model() {
    if (m_stale) rebuild();
    return m_model;
}

void PointChart::markStale() {
    // A rebuild is already queued, so a burst of changes in one turn of the event loop costs a
    // single build.
    if (m_stale) return;
    m_stale = true;
    QMetaObject::invokeMethod(
        this, [this] {
            // The flag may have been cleared meanwhile by model() or a paint, and then there is
            // nothing left to do.
            if (m_stale) rebuild();
        },
        Qt::QueuedConnection);
}

void PointChart::rebuild() {
    if (refreshModel()) update();
}

bool PointChart::refreshModel() {
    m_stale = false;
    CurveModel next = BuildCurve(m_document.image(), m_group, m_lower, m_upper);
    // BuildCurve is not given the marked point; without this copy each rebuild would lose it, and
    // the comparison below could report a change that is none.
    next.currentPoint = m_model.currentPoint;
    if (next == m_model) return false;
    m_model = std::move(next);
    return true;
}

CurveStyle PointChart::curveStyle() const {
    CurveStyle style;
    style.font = font();
    // A 9 point font becomes 7.5; a 7 point font stops at 6.
    style.font.setPointSizeF(std::max(6.0, style.font.pointSizeF() - 1.5));
    style.background = palette().color(QPalette::Base);
    style.text = palette().color(QPalette::Text);
    style.mhz = q(Pick(kCurveAxisMhz, m_language));
    style.noPoints = q(Pick(kCurveNoPoints, m_language));
    return style;
}

QRectF PointChart::curveArea() const { return QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5); }

CurveLayout PointChart::curveLayout() {
    const CurveModel& curve = model();
    return LayOutCurve(curveArea(), curve, QFontMetricsF(curveStyle().font, this), false);
}

void PointChart::paintEvent(QPaintEvent*) {
    // Calls refreshModel rather than rebuild, whose update() would ask for another paint from
    // within this one.
    if (m_stale) refreshModel();
    QPainter painter(this);
    PaintCurve(painter, curveArea(), m_model, curveStyle());
}

}  // namespace corvane
