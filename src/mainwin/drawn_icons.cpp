/*
 * Draws the toolbar and tree icons as vector shapes and hands them out as shared QIcons.
 * MakeDrawnIcon wraps a DrawnIconEngine in a QIcon; when Qt needs the icon, the engine's paint
 * works out the size in device pixels and gets a pixmap of that size. The pixmap comes from
 * QPixmapCache or is drawn through drawIcon, which picks the shape function for the kind. Those
 * functions work in grid units and leave their pen and brush set, so each drawing gets a fresh
 * painter.
 */
#include "mainwin/drawn_icons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <array>

namespace corvane {

namespace {

// Every icon is drawn on a grid of 16 × 16 units, scaled to the size asked.
constexpr qreal kGrid = 16.0;

void drawPage(QPainter& p, bool lines) {
    QPainterPath page;
    page.moveTo(3, 0.5);
    page.lineTo(10, 0.5);
    page.lineTo(13.5, 4);
    page.lineTo(13.5, 15.5);
    page.lineTo(3, 15.5);
    page.closeSubpath();
    p.setPen(QPen(QColor(110, 110, 110), 0.8));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.setBrush(QColor(225, 225, 225));
    p.drawPolygon(QPolygonF{{QPointF(10, 0.5), QPointF(10, 4), QPointF(13.5, 4)}});
    if (!lines) return;
    p.setPen(QPen(QColor(40, 40, 40), 1.1));
    for (const qreal y : {6.5, 9.0, 11.5}) p.drawLine(QPointF(5, y), QPointF(11.5, y));
}

// The darker back with its tab is drawn first and the front covers its lower part. A closed front
// shares the back's sides and bottom (0.8 to 14.6, down to 13.8); an open one is slanted and
// reaches past the right side to 15.6.
void drawFolder(QPainter& p, QColor body, bool open) {
    const QColor edge = body.darker(150);
    p.setPen(QPen(edge, 0.8));
    p.setBrush(body.darker(115));
    QPainterPath back;
    back.moveTo(0.8, 2.8);
    back.lineTo(5.8, 2.8);
    back.lineTo(7.2, 4.3);
    back.lineTo(14.6, 4.3);
    back.lineTo(14.6, 13.8);
    back.lineTo(0.8, 13.8);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(body);
    if (open) {
        p.drawPolygon(QPolygonF{{QPointF(3.4, 7), QPointF(15.6, 7), QPointF(13.4, 13.8),
                                 QPointF(0.8, 13.8)}});
    } else {
        p.drawRect(QRectF(0.8, 5.8, 13.8, 8));
    }
}

void drawDisk(QPainter& p) {
    p.setPen(QPen(QColor(20, 45, 100), 0.8));
    p.setBrush(QColor(45, 90, 170));
    p.drawRoundedRect(QRectF(1, 1, 14, 14), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(235, 235, 235));
    p.drawRect(QRectF(3.5, 1.5, 9, 5.5));  // the label
    p.setBrush(QColor(45, 90, 170));
    // Painted in the body's colour, so it looks like a hole in the label.
    p.drawRect(QRectF(9.5, 2.3, 1.8, 3.8));
    p.setBrush(QColor(190, 200, 215));
    p.drawRect(QRectF(4, 9.5, 8, 5));  // the shutter
}

// A green disc with a white arrow down (or up).
void drawArrowDisc(QPainter& p, bool down) {
    p.setPen(QPen(QColor(15, 85, 30), 0.8));
    p.setBrush(QColor(40, 150, 60));
    p.drawEllipse(QPointF(8, 8), 7.2, 7.2);
    QPolygonF arrow{{QPointF(6.6, 3.4), QPointF(9.4, 3.4), QPointF(9.4, 8), QPointF(12, 8),
                     QPointF(8, 12.6), QPointF(4, 8), QPointF(6.6, 8)}};
    if (!down) {
        // Mirrors the arrow about the middle of the grid: the tip goes from 12.6 to 3.4 and the
        // tail from 3.4 to 12.6, while the shoulders stay at 8.
        for (QPointF& point : arrow) point.setY(kGrid - point.y());
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(arrow);
}

void drawStart(QPainter& p) {
    p.setPen(QPen(QColor(10, 10, 10), 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(40, 40, 40));
    p.drawPolygon(QPolygonF{{QPointF(4, 2.5), QPointF(13.5, 8), QPointF(4, 13.5)}});
}

void drawHelp(QPainter& p) {
    const QColor blue(25, 75, 170);
    p.setPen(QPen(blue, 1.2));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 8), 7, 7);
    QPainterPath mark;
    mark.moveTo(5.5, 6);
    mark.cubicTo(5.5, 2.8, 10.5, 2.8, 10.5, 5.8);
    mark.cubicTo(10.5, 7.6, 8, 7.6, 8, 10);
    p.setPen(QPen(blue, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mark);
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    // Drawn without a pen, so its top is at 12.4 - 1.1 = 11.3. The stroke above ends at 10 plus a
    // round cap of 0.9, which leaves a gap of 0.4.
    p.drawEllipse(QPointF(8, 12.4), 1.1, 1.1);
}

void drawRadio(QPainter& p) {
    p.setPen(QPen(QColor(30, 30, 30), 1.4, Qt::SolidLine, Qt::RoundCap));
    // Drawn before the body, which starts at 3.8 and covers the antenna's lower end.
    p.drawLine(QPointF(5.5, 0.8), QPointF(5.5, 4));  // the antenna
    p.setPen(QPen(QColor(25, 25, 25), 0.8));
    p.setBrush(QColor(70, 75, 85));
    p.drawRoundedRect(QRectF(3.5, 3.8, 9, 11.6), 1.6, 1.6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 210, 240));
    p.drawRect(QRectF(5, 5.4, 6, 3.4));  // the display
    p.setBrush(QColor(200, 200, 200));
    for (const qreal y : {10.4, 12.6}) {
        for (const qreal x : {5.8, 8.0, 10.2}) p.drawEllipse(QPointF(x, y), 0.75, 0.75);
    }
}

void drawReload(QPainter& p) {
    const QColor blue(30, 105, 205);
    // Three quarters of a ring from the top round the left to the right,
    // in Bézier quarters (k: the control points' distance for radius 5.5).
    constexpr qreal k = 5.5 * 0.5523;
    QPainterPath arc;
    arc.moveTo(8, 2.5);
    arc.cubicTo(8 - k, 2.5, 2.5, 8 - k, 2.5, 8);
    arc.cubicTo(2.5, 8 + k, 8 - k, 13.5, 8, 13.5);
    // Ends at 8.4, not 8, because the head's base lies there. The last control point is straight
    // below the end, so the flat cap meets that base squarely.
    arc.cubicTo(8 + k, 13.5, 13.5, 8 + k, 13.5, 8.4);
    p.setPen(QPen(blue, 2.2, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
    // The head at the arc's end, pointing on along its turn.
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    p.drawPolygon(QPolygonF{{QPointF(10.9, 8.4), QPointF(16, 8.4), QPointF(13.5, 4.2)}});
}

void drawIcon(QPainter& p, DrawnIcon which) {
    switch (which) {
        case DrawnIcon::Page: return drawPage(p, false);
        case DrawnIcon::List: return drawPage(p, true);
        case DrawnIcon::OpenFolder: return drawFolder(p, QColor(240, 185, 60), true);
        case DrawnIcon::Folder: return drawFolder(p, QColor(80, 140, 215), false);
        case DrawnIcon::FolderOpen: return drawFolder(p, QColor(80, 140, 215), true);
        case DrawnIcon::Disk: return drawDisk(p);
        case DrawnIcon::Read: return drawArrowDisc(p, true);
        case DrawnIcon::Write: return drawArrowDisc(p, false);
        case DrawnIcon::Start: return drawStart(p);
        case DrawnIcon::Help: return drawHelp(p);
        case DrawnIcon::Radio: return drawRadio(p);
        case DrawnIcon::Reload: return drawReload(p);
    }
}

class DrawnIconEngine final : public QIconEngine {
public:
    explicit DrawnIconEngine(DrawnIcon which) : m_which(which) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // The cache works in device pixels: a 16 × 16 rect at ratio 1.5 asks for 24 × 24. Setting
        // the ratio afterwards makes the result cover 16 × 16 again, and it changes this copy, not
        // the cached pixmap.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, drawn);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        // The key holds all that tells two drawings apart here: kind, size and mode. The on/off
        // state is left out, as it does not alter the picture.
        const QString key = QStringLiteral("corvane-icon-%1-%2x%3-%4")
                                .arg(static_cast<int>(m_which))
                                .arg(size.width())
                                .arg(size.height())
                                .arg(static_cast<int>(mode));
        QPixmap drawn;
        if (QPixmapCache::find(key, &drawn)) return drawn;
        drawn = QPixmap(size);
        drawn.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is passed to the style or the
            // cache.
            QPainter p(&drawn);
            p.setRenderHint(QPainter::Antialiasing);
            // A width of 24 pixels gives a factor of 1.5, so pen widths grow with the shapes.
            p.scale(size.width() / kGrid, size.height() / kGrid);
            drawIcon(p, m_which);
        }
        // Disabled and selected looks as the style makes them of any icon.
        if (mode != QIcon::Normal) {
            QStyleOption option;
            option.palette = QApplication::palette();
            drawn = QApplication::style()->generatedIconPixmap(mode, drawn, &option);
        }
        QPixmapCache::insert(key, drawn);
        return drawn;
    }

    QIconEngine* clone() const override { return new DrawnIconEngine(m_which); }
    QString key() const override { return QStringLiteral("corvane-drawn"); }
    // Lets the null test in MakeDrawnIcon see a filled slot, so a kind's engine is made once.
    bool isNull() override { return false; }

private:
    DrawnIcon m_which;
};

}  // namespace

QIcon MakeDrawnIcon(DrawnIcon which) {
    // The event thread is the only caller; a QIcon copy shares its engine.
    static std::array<QIcon, static_cast<std::size_t>(DrawnIcon::List) + 1> made;
    // The array is sized by List, so List must stay the last enumerator; at throws for a kind
    // placed after it.
    QIcon& icon = made.at(static_cast<std::size_t>(which));
    // The QIcon takes ownership of the engine.
    if (icon.isNull()) icon = QIcon(new DrawnIconEngine(which));
    return icon;
}

}  // namespace corvane
