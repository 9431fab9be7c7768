/*
 * Turns column names, cells and drift flags of the figures into display text; a name without a
 * listed translation is shown as it is.
 */
#include "text/line_figures_words.h"

#include "text/line_figures_texts.h"

namespace corvane {

QString TextIn(const TextPair& pair, std::uint8_t languageId) {
    const std::string_view s = Pick(pair, languageId);
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString FigureColumnText(const QString& column, std::uint8_t languageId) {
    const TextPair* name = FindNamedText(kLineFiguresColumns, column.toStdString());
    return name ? TextIn(*name, languageId) : column;
}

QString FigureCellText(const QString& column, const QString& cell, std::uint8_t languageId) {
    // The cell holds a fraction: "0.985" becomes "98.5 %". An empty cell stays empty instead of
    // reading "0.0 %".
    if (column.endsWith(QLatin1String("_yield")) && !cell.isEmpty()) {
        return QString::number(cell.toDouble() * 100.0, 'f', 1) + QStringLiteral(" %");
    }
    if (column == QLatin1String("kind") || column == QLatin1String("quantity")) {
        if (const TextPair* word = FindNamedText(kLineFiguresWords, cell.toStdString())) return TextIn(*word, languageId);
    }
    return cell;
}

QString DriftFlagText(const DriftFlag& flag, std::uint8_t languageId) {
    const bool bench = !flag.bench.isEmpty();
    // Both lookups are dereferenced unchecked below, so kLineFiguresWords must keep these four
    // names.
    const TextPair* kind = FindNamedText(kLineFiguresWords, bench ? "bench" : "instrument");
    const TextPair* quantity =
        FindNamedText(kLineFiguresWords, flag.quantity == DriftQuantity::Reading ? "reading" : "value");
    // The first arg() fills %1 to %3 together; each later one takes the lowest number left, so the
    // point becomes %4 and the quantity %5.
    return TextIn(kLineFiguresDriftFlag, languageId)
        .arg(TextIn(*kind, languageId), bench ? flag.bench : flag.instrument, flag.group)
        .arg(flag.point)
        .arg(TextIn(*quantity, languageId));
}

}  // namespace corvane
