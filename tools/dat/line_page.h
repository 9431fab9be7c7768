#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QString>
#include <QTimeZone>
#include <cstdint>

#include "line_records.h"

namespace corvane {

inline constexpr int kPageRefreshSeconds = 30;
inline constexpr int kPageRadios = 50;

// The line's page in HTML: today's radios per bench, the points' yields and
// Cpk, the benches' yields, the drift flags, a control chart a point (SVG
// drawn here, no script anywhere) and the last radios through a station.
// Every text from the records is escaped. `where` names the records;
// `languageId` 1 is Chinese, anything else English.
QByteArray LinePageHtml(const LineRecords& line, const QString& where, const QDateTime& now,
                        const QTimeZone& zone, std::uint8_t languageId);

// One point's final readings over time as an SVG control chart: the
// readings in order, their limits, their mean and mean ± 3σ.
QString ControlChartSvg(const PointSeries& series);

// The station runs that started at `since` or later (every run when it is
// not valid), newest first, as JSON objects for a manufacturing system.
QJsonArray RunsJson(const std::vector<StationRun>& runs, const QDateTime& since);

}  // namespace corvane
