#pragma once

// The texts of the line's web page (corvane-dat serve): its sections, the
// columns of the radios' table, the outcomes and the answers to a bad
// request. Both languages, chosen by Pick(); %1, %2 ... are filled in where
// the text is shown. The figures' tables and columns are the Line Figures
// window's (line_figures_texts.h).

#include <array>
#include <string_view>

#include "text/texts.h"

namespace corvane {

// %1 where the records are
inline constexpr TextPair kWebTitle{"产线数据：%1", "Line figures: %1"};
// %1 the time, %2 seconds
inline constexpr TextPair kWebUpdated{"更新于 %1，每 %2 秒自动刷新。", "Updated %1; the page refreshes every %2 s."};
inline constexpr TextPair kWebOtherLanguage{"English", "中文"};
inline constexpr TextPair kWebToday{"今日各工位", "Today per bench"};
inline constexpr TextPair kWebNothingToday{"今天还没有调试对讲机。", "No radio tuned today yet."};
inline constexpr TextPair kWebTuned{"已调试", "Tuned"};
inline constexpr TextPair kWebPassed{"合格", "Passed"};
inline constexpr TextPair kWebFailed{"不合格", "Failed"};
inline constexpr TextPair kWebYield{"合格率", "Yield"};
inline constexpr TextPair kWebMedianTime{"中位用时", "Median time"};
inline constexpr TextPair kWebCpkTable{"各调试点的合格率与 Cpk", "Yield and Cpk per point"};
inline constexpr TextPair kWebBenchYield{"各工位合格率（自动调试）", "Yield per bench (auto-tunes)"};
inline constexpr TextPair kWebControlCharts{"控制图", "Control charts"};
inline constexpr TextPair kWebDriftHeading{"漂移", "Drift"};
// %1 how many
inline constexpr TextPair kWebLastRadios{"最近 %1 台对讲机", "The last %1 radios"};
inline constexpr TextPair kWebNoRadios{"还没有工位记录。", "No station runs recorded yet."};

// The columns of the radios' table.
inline constexpr TextPair kWebColumnTime{"时间", "Time"};
inline constexpr TextPair kWebColumnSerial{"序列号", "Serial"};
inline constexpr TextPair kWebColumnOperator{"操作员", "Operator"};
inline constexpr TextPair kWebColumnOutcome{"结果", "Outcome"};
inline constexpr TextPair kWebColumnFailedStep{"失败步骤", "Failed step"};
inline constexpr TextPair kWebColumnReason{"原因", "Reason"};

// A station run's outcome by its stored name.
inline constexpr TextPair kWebOutcomePassed{"合格", "passed"};
inline constexpr TextPair kWebOutcomeFailed{"不合格", "failed"};
inline constexpr TextPair kWebOutcomeSkipped{"跳过", "skipped"};

// The answers to a request the server does not serve.
inline constexpr TextPair kWebNotFound{"没有这个页面。", "There is no such page."};
inline constexpr TextPair kWebReadOnly{"此服务器只读，只接受 GET 和 HEAD 请求。",
                                       "This server is read-only: only GET and HEAD are served."};
// %1 what was given
inline constexpr TextPair kWebBadSince{"since 的值“%1”不是 ISO 8601 时间，例如 2026-12-31T08:00:00Z。",
                                       "since '%1' is not an ISO 8601 time such as 2026-12-31T08:00:00Z."};
// %1 what was given
inline constexpr TextPair kWebBadLanguage{"lang 的值“%1”不受支持，请用 en 或 zh。",
                                          "lang '%1' is not offered: use en or zh."};

}  // namespace corvane
