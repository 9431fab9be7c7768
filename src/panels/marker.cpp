#include "panels/marker.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

namespace corvane {

namespace {

// A red arrow that points at the row's text box.
QPixmap markerPixmap() {
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xC8, 0x20, 0x20));
    painter.drawPolygon(QPolygonF({QPointF(1, 7), QPointF(12, 1), QPointF(12, 13)}));
    return pixmap;
}

}  // namespace

QLabel* MakeMarker(const QString& objectName, QWidget* parent) {
    static const QPixmap pixmap = markerPixmap();
    auto* marker = new QLabel(parent);
    marker->setObjectName(objectName);
    marker->setPixmap(pixmap);
    marker->setFixedSize(pixmap.size());
    // Its place is kept while it is hidden: the row's editors and the curve
    // beside them stay where they are when it shows.
    QSizePolicy policy = marker->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    marker->setSizePolicy(policy);
    marker->hide();
    return marker;
}

}  // namespace corvane
