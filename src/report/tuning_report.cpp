/*
 * Builds the report in two steps: the content is cut into blocks of known height and spread over
 * pages, then each block is painted at the running height on its page. PaintReport drives this:
 * LayoutReport picks the pages, a painter is called per block, and y moves on by the block's
 * planned height, not by what was drawn. The height functions and the painters must therefore
 * agree on every row. All painting goes through one Pen, which turns millimetres into device
 * pixels. ReportPdf runs the same painting into memory, and WriteReportPdf hands those bytes to
 * the file writer.
 */
#include "report/tuning_report.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include "model/named_values.h"
#include "model/point_curve.h"
#include "platform/qt_text.h"
#include "report/curve_painter.h"
#include "storage/value_table.h"
#include "text/auto_tune_texts.h"
#include "text/calibration_texts.h"
#include "text/exchange_texts.h"
#include "text/texts.h"

namespace corvane {

namespace {

// Heights of the report's parts in millimetres; the layout and the painting share them.
constexpr double kMarginMm = 15.0;
// Kept free at the foot of each page: LayoutReport takes it off the usable height and PaintReport
// draws the footer inside it.
constexpr double kFooterMm = 8.0;
constexpr double kRowMm = 5.5;
constexpr double kTitleMm = 12.0;
constexpr double kHeadingMm = 8.0;
constexpr double kGapMm = 6.0;
constexpr double kBeforeNoteMm = 10.0;
// The fixed room for a group's table and chart. paintGroup reports no height back, so the table
// and its note have to fit in here or they run into the next block.
constexpr double kGroupBodyMm = 58.0;
// Must equal the number of rows paintHeader writes: one per info field plus three. A row added
// there needs a higher count here, or the header overlaps the block below it.
constexpr int kHeaderRows =
    static_cast<int>(kInfoFields.size()) + 3;  // identity, date, source, band

// The note on the earlier values takes its 10 mm only when there are such values. The title, rows
// and closing gap are there in both cases.
double headerHeight(bool withBefore) {
    return kTitleMm + kHeaderRows * kRowMm + (withBefore ? kBeforeNoteMm : 0) + kGapMm;
}

// The same for each group, however many of its points are shown: 8 + 58 + 6 = 72 mm.
double groupHeight() { return kHeadingMm + kGroupBodyMm + kGapMm; }

// The least height of an auto-tune block's body; a short table leaves the chart this much room.
constexpr double kAutoTuneChartMm = 45.0;

// An auto-tuned group: its heading, the run's line, the line of the set that
// judged it, then its table beside its chart.
double autoTuneHeight(int rows) {
    // The two rows are the text lines under the heading, and rows + 1 counts the table's header.
    // Six rows need 5.5 * 7 + 2 = 40.5 mm, so the chart's 45 mm decides and the block is 70 mm;
    // seven need 46 mm, so the table decides and it is 71 mm.
    return kHeadingMm + 2 * kRowMm + std::max(kRowMm * (rows + 1) + 2, kAutoTuneChartMm) + kGapMm;
}

// The values the "other values" table lists: every value without a point, then the volumes.
std::vector<const ValueSlot*> otherSlots() {
    // The pointers refer to the entries of ValueSlots() themselves, so those must stay in place
    // while the pointers are in use.
    std::vector<const ValueSlot*> picked;
    for (const ValueSlot& s : ValueSlots()) {
        // A negative point marks a value that belongs to no point of a curve. paintGroup skips
        // these same slots, so a value is listed in one place or the other.
        if (s.point < 0) picked.push_back(&s);
    }
    return picked;
}

double otherHeight() {
    // The added 1 is the table's header row. The count has to follow the rows paintOther adds: one
    // per slot and one per volume list.
    const auto rows = static_cast<double>(otherSlots().size() + kVolumeLists.size() + 1);
    return kHeadingMm + rows * kRowMm + kGapMm;
}

// Language 1 takes the Chinese title and any other id the English one; the group's code follows in
// brackets.
QString groupTitle(const ParameterGroup& g, std::uint8_t lang) {
    return q(lang == 1 ? g.titleZh : g.titleEn) + QStringLiteral(" (") + q(g.code) + u')';
}

// A caption that is not found gives an empty string, so the caller needs no null check.
QString panelCaption(std::string_view control, int element, std::uint8_t lang) {
    const TextPair* t = FindPanelCaption(control, element);
    return t ? q(Pick(*t, lang)).trimmed() : QString();
}

// The name of a value without a point, as the panels caption it.
QString otherItemName(const ValueSlot& s, std::uint8_t lang) {
    const QString title = q(lang == 1 ? s.group->titleZh : s.group->titleEn);
    // The box is tested first because the lines below read the editor without a check: a slot with
    // no box must have an editor.
    if (s.box != nullptr) return q(lang == 1 ? s.box->captionZh : s.box->captionEn);
    if (s.editor->layout == EditorLayout::TwoRows) {
        // Each element of a two-row editor has its own option caption. Where there is none, the
        // slot's item name stands in, so the row still tells which value it is.
        const TextPair* t = FindOptionCaption("OptSF", s.element);
        return title + u' ' + (t ? q(Pick(*t, lang)).trimmed() : q(s.item));
    }
    // The other editors are named through their panel, whose control name is "Lab" followed by the
    // group's code.
    const std::string control = "Lab" + std::string(s.group->code);
    return title + QStringLiteral(" \u2014 ") + panelCaption(control, 1, lang);
}

QString volumeText(const VolumeListSpec& list, const TuningImage& image) {
    // The stored byte is not used as the index itself; VolumeListDisplayIndex turns it into a
    // place in the list.
    const int index =
        VolumeListDisplayIndex(list, image.byte(static_cast<std::size_t>(list.offset)));
    const std::vector<std::string> entries = ListEntries(list.name);
    // An index below zero or past the last entry gives an empty cell instead of a read outside the
    // list.
    return index >= 0 && index < static_cast<int>(entries.size())
               ? QString::fromStdString(entries[static_cast<std::size_t>(index)])
               : QString();
}

// Paints in millimetres from the top left of the printable area.
class Pen {
  public:
    // One scale, taken from the vertical resolution, serves both directions, so the device's
    // pixels must be square. At 600 dpi it is 600 / 25.4, about 23.6 pixels per millimetre.
    Pen(QPainter& painter, QPagedPaintDevice& device)
        : p(painter),
          m_pxPerMm(device.logicalDpiY() / 25.4),
          m_widthMm(device.width() / m_pxPerMm) {
        // The application's font is the base of all the report's text, so a QGuiApplication must
        // exist before a report is painted.
        m_base = QGuiApplication::font();
        // Plain glyphs, no ligatures: the PDF's text reads back and copies as written.
        m_base.setStyleStrategy(QFont::PreferNoShaping);
    }

    double px(double mm) const { return mm * m_pxPerMm; }
    double widthMm() const { return m_widthMm; }
    QRectF rect(double x, double y, double w, double h) const {
        return {px(x), px(y), px(w), px(h)};
    }

    // The size is in points, which Qt scales by the device's resolution, so it needs no px().
    QFont font(double points, bool bold = false) const {
        QFont f = m_base;
        f.setPointSizeF(points);
        f.setBold(bold);
        return f;
    }

    // Sets the font and pen on each call, so a painter may leave its own pen or font behind
    // without changing later text.
    void text(double x, double y, double w, double h, const QString& s, const QFont& f,
              int align = Qt::AlignLeft | Qt::AlignVCenter, const QColor& colour = Qt::black) {
        p.setFont(f);
        p.setPen(colour);
        // Measured against the output device, because widths taken at screen resolution would cut
        // the text in the wrong place.
        const QFontMetricsF fm(f, p.device());
        // A wrapped text takes the lines it needs; a single line is cut to its width.
        p.drawText(rect(x, y, w, h), align,
                   (align & Qt::TextWordWrap) ? s : fm.elidedText(s, Qt::ElideRight, px(w)));
    }

    void line(double x1, double y1, double x2, double y2,
              const QColor& colour = QColor(0x80, 0x80, 0x80)) {
        p.setPen(QPen(colour, px(0.2)));
        p.drawLine(QPointF(px(x1), px(y1)), QPointF(px(x2), px(y2)));
    }

    QPainter& p;

  private:
    // Declared before m_widthMm on purpose: members are initialised in the order of declaration,
    // and the width is computed from this scale.
    double m_pxPerMm;
    double m_widthMm;
    QFont m_base;
};

// One table cell. Bold marks what should stand out: a value that differs from the one before, or
// an auto-tune verdict.
struct Cell {
    QString text;
    bool bold = false;
};

// A table: a header row (its cells may hold two lines) and the rows, with a
// rule under the header and a light rule under each row.
double drawTable(Pen& pen, double x, double y, const std::vector<double>& widths,
                 const std::vector<QString>& header, const std::vector<std::vector<Cell>>& rows) {
    // The tallest label sets the height for the whole header, so the columns share one rule below
    // it.
    int headerLines = 1;
    for (const QString& h : header)
        headerLines = std::max<int>(headerLines, static_cast<int>(h.count(u'\n')) + 1);
    // Two lines are set closer than two rows: 5.5 * 0.8 * 2 = 8.8 mm, against 5.5 mm for a single
    // line.
    const double headerHeight = kRowMm * (headerLines == 1 ? 1 : 0.8 * headerLines);
    double cx = x;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        // The header is read by column without a check, so it needs at least as many entries as
        // there are widths. Rows may be shorter.
        const QStringList lines = header[c].split(u'\n');
        const double lh = headerHeight / headerLines;
        for (int l = 0; l < lines.size(); ++l) {
            // Labels stand on the bottom of the header: in a two-line header a one-line label gets
            // 2 - 1 + 0 = 1 and goes on the second line. The 1 mm at each side keeps neighbouring
            // columns apart.
            pen.text(cx + 1, y + lh * (headerLines - lines.size() + l), widths[c] - 2, lh, lines[l],
                     pen.font(8, true),
                     c < 2 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
        }
        cx += widths[c];
    }
    double total = 0;
    for (double w : widths) total += w;
    y += headerHeight;
    pen.line(x, y, x + total, y);
    for (const auto& row : rows) {
        cx = x;
        for (std::size_t c = 0; c < widths.size() && c < row.size(); ++c) {
            pen.text(cx + 1, y, widths[c] - 2, kRowMm, row[c].text, pen.font(9, row[c].bold),
                     c == 0 || (c == 1 && widths.size() > 2) ? Qt::AlignLeft | Qt::AlignVCenter
                                                             : Qt::AlignRight | Qt::AlignVCenter);
            cx += widths[c];
        }
        y += kRowMm;
        pen.line(x, y, x + total, y, QColor(0xDD, 0xDD, 0xDD));
    }
    // The y just below the last row, where paintGroup places its note.
    return y;
}

void paintHeader(Pen& pen, double y, const ReportInput& in) {
    const std::uint8_t lang = in.languageId;
    pen.text(0, y, pen.widthMm(), kTitleMm * 0.8,
             q(Pick(kReportTitle, lang)) + QStringLiteral(" \u2014 ") + q(kProductName),
             pen.font(16, true));
    y += kTitleMm;
    const double nameWidth = 50;
    // Each call moves y, captured by reference, one row down, so the order of the calls below is
    // the order on paper.
    auto row = [&](const QString& name, const QString& value) {
        pen.text(0, y, nameWidth, kRowMm, name, pen.font(9, true));
        pen.text(nameWidth, y, pen.widthMm() - nameWidth, kRowMm, value, pen.font(9));
        y += kRowMm;
    };
    // kInfoFieldNames is read with the index of kInfoFields, so the two lists must keep the same
    // order.
    for (std::size_t i = 0; i < kInfoFields.size(); ++i) {
        QString value = QString::fromStdString(InfoFieldText(in.image, kInfoFields[i]));
        // A field with nothing but spaces gets the text for a blank, so the reader sees that it
        // holds no value.
        if (value.trimmed().isEmpty()) value = q(Pick(kReportBlank, lang));
        row(q(Pick(kInfoFieldNames[i], lang)), value);
    }
    row(q(Pick(kReportDate, lang)), in.printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    row(q(Pick(kReportSource, lang)), in.source);
    const TuningImage& img = in.image;
    row(q(Pick(kReportBand, lang)),
        QString::fromStdString(BandLimitText(img, BandEdge::Lower)) + QStringLiteral(" \u2013 ") +
            QString::fromStdString(BandLimitText(img, BandEdge::Upper)));
    if (in.before) {
        // Starts 1 mm down and is 2 mm shorter than its planned height, which leaves 1 mm free
        // above and below.
        pen.text(0, y + 1, pen.widthMm(), kBeforeNoteMm - 2,
                 q(FillIn(Pick(kReportBeforeNote, lang), {in.beforeTaken.toStdString()})),
                 pen.font(8), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                 QColor(0x40, 0x40, 0x40));
    }
}

// Line width and dot radius are converted to pixels here, since PaintCurve is given its area in
// pixels too.
CurveStyle reportCurveStyle(const Pen& pen, std::uint8_t lang) {
    CurveStyle style;
    style.font = pen.font(7);
    style.mhz = q(Pick(kCurveAxisMhz, lang));
    style.noPoints = q(Pick(kCurveNoPoints, lang));
    style.beforeName = q(Pick(kReportBeforeColumn, lang));
    style.afterName = q(Pick(kReportAfterColumn, lang));
    style.lineWidth = pen.px(0.35);
    style.dotRadius = pen.px(0.7);
    return style;
}

void paintGroup(Pen& pen, double y, const ParameterGroup& g, const ReportInput& in) {
    const std::uint8_t lang = in.languageId;
    pen.text(0, y, pen.widthMm(), kHeadingMm, groupTitle(g, lang), pen.font(11, true));
    y += kHeadingMm;
    // The band of the current image decides which points are shown and spans both curves, the
    // earlier one included, so the two can be compared on the same axis.
    const double lower = ImageBandLowerMhz(in.image);
    const double upper = ImageBandUpperMhz(in.image);

    // The table: point, frequency, then per column the value (before and after it).
    std::vector<const ValueSlot*> picked;
    int columns = 1;
    for (const ValueSlot& s : ValueSlots()) {
        if (s.group != &g || s.point < 0) continue;
        picked.push_back(&s);
        // Series count from 0, so the highest one plus 1 is the number of value columns. It stays
        // at 1 when no slot matches.
        columns = std::max(columns, s.series + 1);
    }
    const bool before = in.before.has_value();
    std::vector<double> widths{12, 30};
    std::vector<QString> header{q(Pick(kReportPoint, lang)), q(Pick(kReportFrequency, lang))};
    // Each pass adds to header and widths together, one column or a before and after pair, because
    // drawTable reads both by the same index.
    for (int c = 0; c < columns; ++c) {
        const QString name =
            columns > 1 ? q(g.columnHeaders[static_cast<std::size_t>(c)]) : QString();
        if (before) {
            header.push_back((columns > 1 ? name + u'\n' : QString()) +
                             q(Pick(kReportBeforeColumn, lang)));
            header.push_back((columns > 1 ? name + u'\n' : QString()) +
                             q(Pick(kReportAfterColumn, lang)));
            widths.insert(widths.end(), {15, 15});
        } else {
            header.push_back(columns > 1 ? name : q(Pick(kReportValue, lang)));
            widths.push_back(18);
        }
    }
    std::vector<std::vector<Cell>> rows;
    bool hidden = false;
    for (int p = 0; p < kPoints; ++p) {
        // A point outside the band loses its row, but the others keep their own numbers, so a
        // table may start at 2.
        if (!PointShown(lower, upper, p)) {
            hidden = true;
            continue;
        }
        std::vector<Cell> row{{QString::number(p + 1)},
                              {QString::fromStdString(PointLabel(lower, p))}};
        // Gives the row all its columns at once, so the values can be put in by index in any
        // order; a column without a slot stays empty.
        row.resize(header.size());
        for (const ValueSlot* s : picked) {
            if (s->point != p) continue;
            const int after = StoredValue(in.image, *s);
            // The first two columns are point and frequency. With earlier values each series takes
            // two columns, so series 1 starts at 2 + 1 * 2 = 4 and its current value goes in 5;
            // without them it goes in 3.
            const std::size_t column = 2 + static_cast<std::size_t>(s->series) * (before ? 2 : 1);
            if (before) {
                const int was = StoredValue(*in.before, *s);
                row[column] = {QString::number(was)};
                row[column + 1] = {QString::number(after), was != after};
            } else {
                row[column] = {QString::number(after)};
            }
        }
        rows.push_back(std::move(row));
    }
    double tableWidth = 0;
    for (double w : widths) tableWidth += w;
    const double end = drawTable(pen, 0, y, widths, header, rows);
    if (hidden) {
        pen.text(0, end + 1, tableWidth, kRowMm * 1.6, q(Pick(kReportHiddenNote, lang)),
                 pen.font(7), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                 QColor(0x60, 0x60, 0x60));
    }

    // The chart gets the width the table leaves. One plain value column makes a table of 12 + 30 +
    // 18 = 60 mm, so the chart starts at 66 mm.
    const double chartX = tableWidth + 6;
    const CurveModel curve = BuildCurve(in.image, g, lower, upper);
    // Held here so that the pointer passed to PaintCurve stays valid through the call; a null
    // pointer stands for no earlier curve.
    std::optional<CurveModel> was;
    if (before) was = BuildCurve(*in.before, g, lower, upper);
    PaintCurve(pen.p, pen.rect(chartX, y, pen.widthMm() - chartX, kGroupBodyMm - 2), curve,
               reportCurveStyle(pen, lang), was ? &*was : nullptr);
}

// Any outcome other than the two named ones reads as failed, so an unknown word is not shown as a
// completed run.
QString outcomeText(const QString& outcome, std::uint8_t lang) {
    if (outcome == QLatin1String("completed")) return q(Pick(kOutcomeCompleted, lang));
    if (outcome == QLatin1String("stopped")) return q(Pick(kOutcomeStopped, lang));
    return q(Pick(kOutcomeFailed, lang));
}

// A verdict that matches none of the three words is shown as an error.
QString verdictText(const QString& verdict, std::uint8_t lang) {
    if (verdict == QLatin1String("pass")) return q(Pick(kVerdictPass, lang));
    if (verdict == QLatin1String("fail")) return q(Pick(kVerdictFail, lang));
    if (verdict == QLatin1String("stopped")) return q(Pick(kVerdictStopped, lang));
    return q(Pick(kVerdictError, lang));
}

int readingDecimals(const QString& unit) { return UnitDecimals(unit.toStdString()); }

// The readings across the points: the band between the limits shaded, the
// target dashed, each reading a dot (green within its limits, red outside)
// joined in the order of the points.
void paintReadings(Pen& pen, const QRectF& area, const std::vector<const AutoTuneRow*>& rows,
                   std::uint8_t lang) {
    // Drawn from back to front: bands, frame, target, labels, line, dots. Moving the bands later
    // would cover the rest. The rows must not be empty, as the first one is read at once.
    QPainter& p = pen.p;
    const QFont font = pen.font(7);
    p.setFont(font);
    const QFontMetricsF fm(font, p.device());
    // Room for the labels of the value axis, as wide as the longest number expected there.
    const double left = area.left() + fm.horizontalAdvance(QStringLiteral("-0000.0")) + pen.px(1);
    const double bottom = area.bottom() - fm.height() * 2.3;
    const QRectF plot(QPointF(left, area.top() + fm.height() * 0.6), QPointF(area.right() - pen.px(2), bottom));
    double lo = rows.front()->lower;
    double hi = rows.front()->upper;
    for (const AutoTuneRow* r : rows) {
        // A missing reading is replaced by a limit of its own row, so it does not stretch the
        // scale. A reading outside the limits does, and stays in the plot.
        lo = std::min({lo, r->lower, r->reading.value_or(r->lower)});
        hi = std::max({hi, r->upper, r->reading.value_or(r->upper)});
    }
    // Limits of 10 to 20 with a reading of 22 span 12, so 1.44 is added at each end. The tiny
    // constant keeps the span above zero when all the values are equal, since yOf divides by it.
    const double pad = (hi - lo) * 0.12 + 1e-9;
    lo -= pad;
    hi += pad;
    const auto yOf = [&](double v) { return plot.bottom() - (v - lo) / (hi - lo) * plot.height(); };
    // Points are spaced evenly by their place in the list, not by frequency: three stand at 5, 50
    // and 95 % of the width. A single one goes in the middle, which also avoids dividing by zero.
    const auto xOf = [&](std::size_t i) {
        return rows.size() == 1 ? plot.center().x()
                                : plot.left() + plot.width() * (0.05 + 0.9 * static_cast<double>(i) /
                                                                           static_cast<double>(rows.size() - 1));
    };
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE2, 0xF0, 0xD9));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The limits of each point, as wide as its share of the axis.
        const double half = rows.size() == 1 ? plot.width() / 2 : plot.width() * 0.45 / static_cast<double>(rows.size() - 1);
        const double x0 = std::max(plot.left(), xOf(i) - half);
        const double x1 = std::min(plot.right(), xOf(i) + half);
        p.drawRect(QRectF(QPointF(x0, yOf(rows[i]->upper)), QPointF(x1, yOf(rows[i]->lower))));
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), pen.px(0.2)));
    p.drawRect(plot);
    QPen dashed(QColor(0x40, 0x40, 0x40), pen.px(0.25), Qt::DashLine);
    p.setPen(dashed);
    // Written as i + 1 < size so that the unsigned count cannot wrap. One row gives no segment
    // here, so its target is drawn across the whole plot below.
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        p.drawLine(QPointF(xOf(i), yOf(rows[i]->target)), QPointF(xOf(i + 1), yOf(rows[i + 1]->target)));
    }
    if (rows.size() == 1) p.drawLine(QPointF(plot.left(), yOf(rows[0]->target)), QPointF(plot.right(), yOf(rows[0]->target)));
    // The axis: the limits' ends and the target, and the points' frequencies.
    const int decimals = readingDecimals(rows.front()->unit);
    p.setPen(QColor(0x20, 0x20, 0x20));
    // The labels come from the first point alone; where other points have different limits, their
    // bands show it.
    for (double v : {rows.front()->lower, rows.front()->target, rows.front()->upper}) {
        p.drawText(QRectF(area.left(), yOf(v) - fm.height() / 2, left - area.left() - pen.px(1), fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(v, 'f', decimals));
    }
    // The points by number along the bottom: the table beside gives their frequencies.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        p.drawText(QRectF(xOf(i) - pen.px(4), bottom + pen.px(0.5), pen.px(8), fm.height()),
                   Qt::AlignHCenter | Qt::AlignTop, QString::number(rows[i]->point + 1));
    }
    p.drawText(QRectF(plot.left(), bottom + fm.height() * 1.2, plot.width(), fm.height()),
               Qt::AlignHCenter | Qt::AlignTop,
               q(Pick(kReportPoint, lang)) + QStringLiteral("  \u00B7  ") + rows.front()->unit);
    QPolygonF line;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A point without a reading is left out, and the line joins its neighbours directly.
        if (rows[i]->reading) line << QPointF(xOf(i), yOf(*rows[i]->reading));
    }
    p.setPen(QPen(QColor(0x1F, 0x5F, 0xAF), pen.px(0.35)));
    if (line.size() > 1) p.drawPolyline(line);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i]->reading) continue;
        // The colour follows the recorded verdict and does not compare the reading with the limits
        // again, so the dot agrees with the table's result column.
        const bool pass = rows[i]->verdict == QLatin1String("pass");
        p.setPen(Qt::NoPen);
        p.setBrush(pass ? QColor(0x2E, 0x8B, 0x3E) : QColor(0xC8, 0x20, 0x20));
        p.drawEllipse(QPointF(xOf(i), yOf(*rows[i]->reading)), pen.px(0.9), pen.px(0.9));
    }
    // The painter is shared by the whole report, so the dots' fill colour must not carry over to
    // later shapes.
    p.setBrush(Qt::NoBrush);
}

void paintAutoTune(Pen& pen, double y, const ParameterGroup& g, const ReportInput& in) {
    const std::uint8_t lang = in.languageId;
    // Read without a check: AutoTune blocks are laid out only from a run, so in.autoTune is set
    // whenever this is called.
    const AutoTuneRecord& run = *in.autoTune;
    const QString title = q(lang == 1 ? g.titleZh : g.titleEn) + QStringLiteral(" (") + q(g.code) + u')';
    pen.text(0, y, pen.widthMm(), kHeadingMm, q(FillIn(Pick(kReportAutoTune, lang), {title.toStdString()})),
             pen.font(11, true));
    y += kHeadingMm;
    const QDateTime started = QDateTime::fromString(run.startedAt, Qt::ISODate);
    // A start time that does not parse as ISO is printed as it was recorded.
    const QString when = started.isValid() ? started.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                           : run.startedAt;
    const QColor grey(0x40, 0x40, 0x40);
    pen.text(0, y, pen.widthMm(), kRowMm,
             q(FillIn(Pick(kReportAutoTuneRun, lang),
                      {run.instrument.toStdString(), when.toStdString(), outcomeText(run.outcome, lang).toStdString()})),
             pen.font(8), Qt::AlignLeft | Qt::AlignVCenter, grey);
    y += kRowMm;
    // The set that judged the points, and why an instrument past its date was used.
    QStringList judged;
    if (run.targets.recorded()) {
        const QString name = run.targets.name.isEmpty() ? q(Pick(kBuiltInTargets, lang)) : run.targets.name;
        judged << q(FillIn(Pick(kReportTargetSet, lang), {name.toStdString(), run.targets.shortHash().toStdString()}));
    }
    if (!run.calibrationNote.isEmpty()) {
        judged << q(FillIn(Pick(kReportCalibrationNote, lang),
                           {run.calibrationDue.toStdString(), run.calibrationNote.toStdString()}));
    }
    pen.text(0, y, pen.widthMm(), kRowMm, judged.join(QStringLiteral(" \u00B7 ")), pen.font(8),
             Qt::AlignLeft | Qt::AlignVCenter, grey);
    // Moves down even when the line is empty, because autoTuneHeight always counts it.
    y += kRowMm;
    std::vector<const AutoTuneRow*> picked;
    for (const AutoTuneRow& r : run.rows) {
        if (r.group == q(g.code)) picked.push_back(&r);
    }
    // A chart needs at least one row: paintReadings reads the first without a check.
    if (picked.empty()) return;
    // Point, frequency, reading, off target, target, limits, result, steps: the window's columns.
    const std::vector<double> widths{10, 24, 20, 20, 12, 22, 14, 10};
    const std::vector<QString> header{
        q(Pick(kReportPoint, lang)),      q(Pick(kReportFrequency, lang)),
        q(Pick(kResultColumns[4], lang)), q(Pick(kResultColumns[9], lang)),
        q(Pick(kResultColumns[5], lang)), q(Pick(kResultColumns[6], lang)),
        q(Pick(kResultColumns[7], lang)), q(Pick(kResultColumns[8], lang))};
    std::vector<std::vector<Cell>> rows;
    for (const AutoTuneRow* r : picked) {
        // Readings and their distance from the target use the decimals of their unit. Target and
        // limits are printed with up to six significant digits and no trailing zeros.
        const int decimals = readingDecimals(r->unit);
        rows.push_back({{QString::number(r->point + 1)},
                        {QString::number(r->frequencyMhz, 'f', 3)},
                        {r->reading ? QString::number(*r->reading, 'f', decimals) + u' ' + r->unit : QString()},
                        {r->offTarget() ? OffTargetText(*r->offTarget(), decimals, r->unit) : QString()},
                        {QString::number(r->target, 'g', 6)},
                        {QString::number(r->lower, 'g', 6) + QStringLiteral(" \u2013 ") + QString::number(r->upper, 'g', 6)},
                        {verdictText(r->verdict, lang), true},
                        {QString::number(r->steps)}});
    }
    drawTable(pen, 0, y, widths, header, rows);
    double tableWidth = 0;
    for (double w : widths) tableWidth += w;
    const double chartX = tableWidth + 6;
    paintReadings(pen, pen.rect(chartX, y, pen.widthMm() - chartX, kAutoTuneChartMm - 2), picked, lang);
}

void paintOther(Pen& pen, double y, const ReportInput& in) {
    const std::uint8_t lang = in.languageId;
    pen.text(0, y, pen.widthMm(), kHeadingMm, q(Pick(kReportOtherValues, lang)),
             pen.font(11, true));
    y += kHeadingMm;
    const bool before = in.before.has_value();
    std::vector<double> widths{90, 22};
    std::vector<QString> header{q(Pick(kReportItem, lang)), q(Pick(kReportValue, lang))};
    if (before) {
        widths = {90, 22, 22};
        header = {q(Pick(kReportItem, lang)), q(Pick(kReportBeforeColumn, lang)),
                  q(Pick(kReportAfterColumn, lang))};
    }
    std::vector<std::vector<Cell>> rows;
    // Compares the texts as shown, which lets numbers and volume names share one test. Without
    // earlier values `was` is ignored and the row has two cells.
    auto add = [&](const QString& name, const QString& now, const QString& was) {
        if (before)
            rows.push_back({{name}, {was}, {now, was != now}});
        else
            rows.push_back({{name}, {now}});
    };
    for (const ValueSlot* s : otherSlots()) {
        add(otherItemName(*s, lang), QString::number(StoredValue(in.image, *s)),
            before ? QString::number(StoredValue(*in.before, *s)) : QString());
    }
    for (const VolumeListSpec& list : kVolumeLists) {
        add(q(Pick(kReportVolume, lang)) + QStringLiteral(" \u2014 ") +
                q(lang == 1 ? list.captionZh : list.captionEn),
            volumeText(list, in.image), before ? volumeText(list, *in.before) : QString());
    }
    drawTable(pen, 0, y, widths, header, rows);
}

}  // namespace

// Only a reading from the radio is described by its time; the file and snapshot origins give their
// path.
QString DataSourceText(const DataSource& source, std::uint8_t lang) {
    switch (source.origin) {
        case DataOrigin::None:
            return q(Pick(kSourceNone, lang));
        case DataOrigin::DefaultFile:
            return q(FillIn(Pick(kSourceDefaultFile, lang), {source.path}));
        case DataOrigin::File:
            return q(FillIn(Pick(kSourceFile, lang), {source.path}));
        case DataOrigin::Radio:
            return q(FillIn(Pick(kSourceRadio, lang), {source.readTime}));
        case DataOrigin::Snapshot:
            return q(FillIn(Pick(kSourceSnapshot, lang), {source.path}));
    }
    // Reached only by a value outside the cases above. As the switch has no default, a compiler
    // can warn when a new origin lacks its case.
    return {};
}

// Counts rows in the order of the run and opens a new entry when the group changes: rows A, A, B
// give A with 2 and B with 1. paintAutoTune collects all rows of a group, so the count fits its
// table when a group's rows stand together.
std::vector<AutoTunedGroup> AutoTunedGroups(const AutoTuneRecord& run) {
    std::vector<AutoTunedGroup> out;
    for (const AutoTuneRow& r : run.rows) {
        const ParameterGroup* g = FindGroup(r.group.toStdString());
        // A row whose code matches no group is left out, so it gets no block.
        if (g == nullptr) continue;
        if (out.empty() || out.back().group != g) {
            out.push_back({g, 0});
        }
        ++out.back().rows;
    }
    return out;
}

std::vector<ReportPage> LayoutReport(double paintHeightMm, bool withBefore,
                                     const std::vector<AutoTunedGroup>& autoTuned) {
    // The order of the blocks is the order on paper: header, groups with a curve, other values,
    // then the auto-tuned groups.
    std::vector<ReportBlock> blocks{{ReportBlock::Kind::Header, nullptr, headerHeight(withBefore)}};
    for (const ParameterGroup& g : Groups()) {
        if (HasCurve(g)) blocks.push_back({ReportBlock::Kind::Group, &g, groupHeight()});
    }
    blocks.push_back({ReportBlock::Kind::OtherValues, nullptr, otherHeight()});
    for (const AutoTunedGroup& t : autoTuned) {
        blocks.push_back({ReportBlock::Kind::AutoTune, t.group, autoTuneHeight(t.rows)});
    }
    const double usable = paintHeightMm - kFooterMm;
    std::vector<ReportPage> pages(1);
    double used = 0;
    for (const ReportBlock& b : blocks) {
        // A block is never split. On A4 with 15 mm margins 267 - 8 = 259 mm are usable, so three
        // groups take 216 mm and a fourth, reaching 288, opens a new page. The test for an empty
        // page lets a block taller than the page stand alone without a blank page before it.
        if (!pages.back().empty() && used + b.heightMm > usable) {
            pages.emplace_back();
            used = 0;
        }
        pages.back().push_back(b);
        used += b.heightMm;
    }
    return pages;
}

void PaintReport(QPagedPaintDevice& device, const ReportInput& in) {
    // Starts painting on the device's first page and ends when the function returns, so the caller
    // must not have another painter active on it.
    QPainter painter(&device);
    Pen pen(painter, device);
    const double heightMm = device.height() / pen.px(1);
    const std::vector<ReportPage> pages =
        LayoutReport(heightMm, in.before.has_value(),
                     in.autoTune ? AutoTunedGroups(*in.autoTune) : std::vector<AutoTunedGroup>{});
    // The first info field identifies the radio in the footer, and in ReportPdf's title; a change
    // in the order of kInfoFields changes both.
    const QString serial =
        QString::fromStdString(InfoFieldText(in.image, kInfoFields[0])).trimmed();
    for (std::size_t n = 0; n < pages.size(); ++n) {
        // The first page is already open once the painter has started; asking for one there would
        // leave a blank sheet in front.
        if (n > 0) device.newPage();
        double y = 0;
        for (const ReportBlock& b : pages[n]) {
            switch (b.kind) {
                case ReportBlock::Kind::Header:
                    paintHeader(pen, y, in);
                    break;
                case ReportBlock::Kind::Group:
                    paintGroup(pen, y, *b.group, in);
                    break;
                case ReportBlock::Kind::OtherValues:
                    paintOther(pen, y, in);
                    break;
                case ReportBlock::Kind::AutoTune:
                    paintAutoTune(pen, y, *b.group, in);
                    break;
            }
            // Uses the height from the layout, so the blocks fill the page just as LayoutReport
            // reckoned.
            y += b.heightMm;
        }
        // The text takes the last 5 mm of the page and its rule lies 1 mm higher, which leaves 2
        // mm between the rule and the lowest place a block may reach.
        const double footer = heightMm - kFooterMm + 3;
        pen.line(0, footer - 1, pen.widthMm(), footer - 1, QColor(0xBB, 0xBB, 0xBB));
        QString left =
            q(kProductName) + QStringLiteral(" \u00B7 ") + q(Pick(kReportTitle, in.languageId));
        if (!serial.isEmpty()) left += QStringLiteral(" \u00B7 ") + serial;
        left +=
            QStringLiteral(" \u00B7 ") + in.printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        // The left text has 70 % of the width and the page number the rest, so a long serial is
        // cut short before it reaches the number.
        pen.text(0, footer, pen.widthMm() * 0.7, kFooterMm - 3, left, pen.font(7),
                 Qt::AlignLeft | Qt::AlignVCenter, QColor(0x50, 0x50, 0x50));
        pen.text(pen.widthMm() * 0.7, footer, pen.widthMm() * 0.3, kFooterMm - 3,
                 q(FillIn(Pick(kReportPage, in.languageId),
                          {std::to_string(n + 1), std::to_string(pages.size())})),
                 pen.font(7), Qt::AlignRight | Qt::AlignVCenter, QColor(0x50, 0x50, 0x50));
    }
}

QByteArray ReportPdf(const ReportInput& input, const QPageSize& pageSize) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // Resolution and page layout must be set before PaintReport, because Pen takes its scale
        // and width from the device once, at the start.
        writer.setResolution(600);
        // The margins belong to the page layout, so the painters' origin already lies inside them
        // and they add none of their own.
        writer.setPageLayout(QPageLayout(pageSize, QPageLayout::Portrait,
                                         QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                         QPageLayout::Millimeter));
        const QString serial =
            QString::fromStdString(InfoFieldText(input.image, kInfoFields[0])).trimmed();
        writer.setTitle(q(Pick(kReportTitle, input.languageId)) +
                        (serial.isEmpty() ? QString() : QStringLiteral(" ") + serial));
        writer.setCreator(q(kProductName) + u' ' + q(kProductVersion));
        // The painter inside ends on return and the writer goes at the end of this scope, so the
        // document is complete before the bytes are handed back.
        PaintReport(writer, input);
    }
    return bytes;
}

SaveResult WriteReportPdf(const std::string& path, const ReportInput& input,
                          const QPageSize& pageSize) {
    // The whole report is made in memory before the path is touched. The array must outlive the
    // call below, which gets a view of its bytes and no copy.
    const QByteArray pdf = ReportPdf(input, pageSize);
    return WriteFileAtomically(
        path, std::span(reinterpret_cast<const std::uint8_t*>(pdf.constData()),
                        static_cast<std::size_t>(pdf.size())));
}

}  // namespace corvane
