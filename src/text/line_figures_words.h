#pragma once

// The line figures in words, for every place that shows them (the Line
// Figures window, the line's web page): the tables' headers and cells and
// the drift flags, in one language.

#include <QString>
#include <cstdint>

#include "records/line_figures.h"
#include "text/texts.h"

namespace corvane {

// A text in one language: 1 Chinese, anything else English.
QString TextIn(const TextPair& pair, std::uint8_t languageId);
// A column of a figures table by its name; the name itself when it has no text.
QString FigureColumnText(const QString& column, std::uint8_t languageId);
// A cell as shown: yields in per cent ("75.0 %"), the drift table's kinds and
// quantities in words, every other cell as it is.
QString FigureCellText(const QString& column, const QString& cell, std::uint8_t languageId);
// One drift flag: "bench B2 (GGL point 1, values)".
QString DriftFlagText(const DriftFlag& flag, std::uint8_t languageId);

}  // namespace corvane
