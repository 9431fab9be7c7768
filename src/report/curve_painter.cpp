#include "report/curve_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

QString mhzText(double mhz) {
    // 400.225 -> "400.2": the labels differ by 10 MHz, one decimal tells them apart.
    return QString::number(mhz, 'f', 1);
}

// A curve's line: solid for a column, dashed for the "before" curve.
QPen linePen(const QColor& colour, const CurveStyle& style, bool dashed) {
    QPen pen(colour, style.lineWidth);
    if (dashed) pen.setStyle(Qt::DashLine);
    return pen;
}

// The first column in the first colour, every later one in the second.
const QColor& seriesColour(const CurveStyle& style, std::size_t column) {
    return style.series[std::min<std::size_t>(column, 1)];
}

void drawSeries(QPainter& p, const CurveLayout& axes, const CurveSeries& s, const QColor& colour,
                const CurveStyle& style, bool dashed) {
    if (s.points.empty()) return;
    QPolygonF line;
    for (const CurvePoint& pt : s.points) line << axes.at(pt.mhz, pt.value);
    p.setPen(linePen(colour, style, dashed));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(line);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (const QPointF& at : line) p.drawEllipse(at, style.dotRadius, style.dotRadius);
}

// The grid at the value labels, the labels on the left and the plot's frame.
void drawValueAxis(QPainter& p, const CurveLayout& axes, const CurveStyle& style) {
    for (const CurveLabel& label : axes.valueLabels) {
        const double y = label.rect.center().y();
        p.setPen(QPen(style.grid, 0));
        p.drawLine(QPointF(axes.plot.left(), y), QPointF(axes.plot.right(), y));
        p.setPen(style.text);
        p.drawText(label.rect, Qt::AlignRight | Qt::AlignVCenter, label.text);
    }
    p.setPen(QPen(style.frame, 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(axes.plot);
}

// A tick at every point's frequency, its label under it, the unit below.
void drawFrequencyAxis(QPainter& p, const CurveLayout& axes, const CurveStyle& style,
                       const QFontMetricsF& fm) {
    for (double x : axes.xs) {
        const double cx = axes.at(x, axes.minY).x();
        p.setPen(QPen(style.frame, 0));
        p.drawLine(QPointF(cx, axes.plot.bottom()),
                   QPointF(cx, axes.plot.bottom() + axes.gap / 2));
    }
    p.setPen(style.text);
    for (const CurveLabel& label : axes.frequencyLabels)
        p.drawText(label.rect, Qt::AlignCenter, label.text);
    p.drawText(QRectF(axes.plot.left(), axes.plot.bottom() + axes.gap / 2 + fm.height(),
                      axes.plot.width(), fm.height()),
               Qt::AlignHCenter | Qt::AlignTop, style.mhz);
}

// The "before" curve dashed underneath, then one line per column, kept
// within the plot (a dot on the frame may show in full).
void drawCurves(QPainter& p, const CurveLayout& axes, const CurveModel& model,
                const CurveStyle& style, const CurveModel* before) {
    p.setClipRect(axes.plot.adjusted(-style.dotRadius * 2, -style.dotRadius * 2,
                                     style.dotRadius * 2, style.dotRadius * 2));
    if (before != nullptr) {
        for (const CurveSeries& s : before->series)
            drawSeries(p, axes, s, style.before, style, true);
    }
    for (std::size_t i = 0; i < model.series.size(); ++i)
        drawSeries(p, axes, model.series[i], seriesColour(style, i), style, false);
}

// The current point: a red ring around its values, drawn within the plot's
// clip, and a red tick on the axis below it, drawn after the clip is lifted.
void drawCurrentPointRings(QPainter& p, const CurveLayout& axes, const CurveModel& model,
                           const CurveStyle& style) {
    p.setPen(QPen(style.marker, style.lineWidth));
    p.setBrush(Qt::NoBrush);
    for (const CurveSeries& s : model.series) {
        for (const CurvePoint& pt : s.points) {
            if (pt.point != model.currentPoint) continue;
            const double r = style.dotRadius * 2.2;
            p.drawEllipse(axes.at(pt.mhz, pt.value), r, r);
        }
    }
}

void drawCurrentPointTick(QPainter& p, const CurveLayout& axes, const CurveModel& model,
                          const CurveStyle& style) {
    for (const CurveSeries& s : model.series) {
        const auto it =
            std::find_if(s.points.begin(), s.points.end(),
                         [&](const CurvePoint& pt) { return pt.point == model.currentPoint; });
        if (it == s.points.end()) continue;
        const double cx = axes.at(it->mhz, axes.minY).x();
        const double h = axes.gap * 1.2;
        p.setPen(Qt::NoPen);
        p.setBrush(style.marker);
        p.drawPolygon(QPolygonF({QPointF(cx, axes.plot.bottom() - h),
                                 QPointF(cx - h * 0.7, axes.plot.bottom()),
                                 QPointF(cx + h * 0.7, axes.plot.bottom())}));
        return;
    }
}

// Above the plot, left to right: a short line in each curve's colour and its
// name; the columns' own names when there are two, else the "after" name.
void drawLegend(QPainter& p, const QRectF& area, const CurveLayout& axes, const CurveModel& model,
                const CurveStyle& style, const QFontMetricsF& fm, const CurveModel* before) {
    const bool twoColumns = model.series.size() > 1;
    double x = axes.plot.left();
    const double y = area.top() + axes.gap / 2;
    auto entry = [&](const QString& name, const QColor& colour, bool dashed) {
        p.setPen(linePen(colour, style, dashed));
        const double mid = y + fm.height() / 2;
        p.drawLine(QPointF(x, mid), QPointF(x + fm.height() * 1.2, mid));
        x += fm.height() * 1.5;
        p.setPen(style.text);
        const double w = fm.horizontalAdvance(name);
        p.drawText(QRectF(x, y, w + 1, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
        x += w + fm.height();
    };
    for (std::size_t i = 0; i < model.series.size(); ++i) {
        const QString name = QString::fromUtf8(model.series[i].name.data(),
                                               static_cast<qsizetype>(model.series[i].name.size()));
        entry(twoColumns ? name : style.afterName, seriesColour(style, i), false);
    }
    if (before != nullptr) entry(style.beforeName, style.before, true);
}

}  // namespace

QPointF CurveLayout::at(double mhz, int value) const {
    const double fx = maxX > minX ? (mhz - minX) / (maxX - minX) : 0.5;
    const double fy = maxY > minY ? double(value - minY) / double(maxY - minY) : 0.5;
    return {plot.left() + fx * plot.width(), plot.bottom() - fy * plot.height()};
}

CurveLayout LayOutCurve(const QRectF& area, const CurveModel& model, const QFontMetricsF& fm,
                        bool withBefore) {
    CurveLayout axes;
    axes.legend = model.series.size() > 1 || withBefore;
    const double gap = fm.height() * 0.4;
    axes.gap = gap;
    const double yLabelWidth = fm.horizontalAdvance(QString::number(model.maximum)) + gap;
    axes.plot = QRectF(area.left() + yLabelWidth + gap,
                       area.top() + gap + (axes.legend ? fm.height() : 0), 0, 0);
    axes.plot.setRight(area.right() - gap - fm.horizontalAdvance(QStringLiteral("00")) / 2);
    axes.plot.setBottom(area.bottom() - fm.height() * 2 - gap);
    axes.minY = model.minimum;
    axes.maxY = model.maximum;

    std::vector<double>& xs = axes.xs;
    for (const CurveSeries& s : model.series) {
        for (const CurvePoint& pt : s.points) xs.push_back(pt.mhz);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    if (!xs.empty()) {
        axes.minX = xs.front();
        axes.maxX = xs.back();
        // Room beside the first and the last point, so that no dot sits on the frame.
        const double pad = std::max(3.0, (axes.maxX - axes.minX) * 0.06);
        axes.minX -= pad;
        axes.maxX += pad;
    }

    // The range's ends and quarters, labelled on the left.
    for (int q = 0; q <= 4; ++q) {
        const int value = model.minimum + (model.maximum - model.minimum) * q / 4;
        const double y = axes.at(axes.minX, value).y();
        axes.valueLabels.push_back({QString::number(value), QRectF(area.left(), y - fm.height() / 2,
                                                                   yLabelWidth, fm.height())});
    }
    // The points' frequencies along the bottom: one that would touch the one
    // before it is left out.
    double lastRight = -1e9;
    for (double x : xs) {
        const QString label = mhzText(x);
        const double w = fm.horizontalAdvance(label);
        const double cx = axes.at(x, axes.minY).x();
        if (cx - w / 2 <= lastRight + gap / 2) continue;
        axes.frequencyLabels.push_back(
            {label, QRectF(cx - w / 2, axes.plot.bottom() + gap / 2, w, fm.height())});
        lastRight = cx + w / 2;
    }
    return axes;
}

void PaintCurve(QPainter& p, const QRectF& area, const CurveModel& model, const CurveStyle& style,
                const CurveModel* before) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(style.font);
    const QFontMetricsF fm(style.font, p.device());
    p.fillRect(area, style.background);

    const CurveLayout axes = LayOutCurve(area, model, fm, before != nullptr);
    drawValueAxis(p, axes, style);
    drawFrequencyAxis(p, axes, style, fm);
    if (axes.xs.empty()) {
        p.drawText(axes.plot, Qt::AlignCenter | Qt::TextWordWrap, style.noPoints);
        p.restore();
        return;
    }
    drawCurves(p, axes, model, style, before);
    if (model.currentPoint >= 0) drawCurrentPointRings(p, axes, model, style);
    p.setClipping(false);
    if (model.currentPoint >= 0) drawCurrentPointTick(p, axes, model, style);
    if (axes.legend) drawLegend(p, area, axes, model, style, fm, before);
    p.restore();
}

}  // namespace corvane
