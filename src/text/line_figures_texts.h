#pragma once

// The texts of the Line Figures window: its tables, their columns, the
// drift flags and the charts. Both languages, chosen by Pick(); %1, %2 ...
// are filled in where the text is shown.

#include <array>
#include <string_view>

#include "text/texts.h"

namespace corvane {

inline constexpr TextPair kLineFiguresMenuCaption{"产线数据(&L)...", "&Line Figures..."};
inline constexpr TextPair kLineFiguresTitle{"产线数据", "Line Figures"};
// %1 why
inline constexpr TextPair kLineFiguresUnreadable{"无法读取调试记录：%1", "The records cannot be read: %1"};
inline constexpr TextPair kLineFiguresNoDrift{"没有工位或仪器漂移。", "No bench or instrument drifts."};
// %1 the flags: "bench B2 (GGL point 1, values)"
inline constexpr TextPair kLineFiguresDrifting{"漂移：%1", "Drifting: %1"};
// %1 bench or instrument, %2 its name, %3 group, %4 point, %5 reading or value
inline constexpr TextPair kLineFiguresDriftFlag{"%1 %2（%3 第 %4 点，%5）", "%1 %2 (%3 point %4, %5)"};
inline constexpr TextPair kLineFiguresClose{"关闭", "Close"};
inline constexpr TextPair kLineFiguresPointLabel{"调试点(&P)：", "&Point:"};
// %1 group, %2 point
inline constexpr TextPair kLineFiguresPointItem{"%1 第 %2 点", "%1 point %2"};
inline constexpr TextPair kLineFiguresChartsTab{"图表", "Charts"};
// %1 group, %2 point
inline constexpr TextPair kLineFiguresControlChart{"%1 第 %2 点的最终读数", "Final readings of %1 point %2"};
inline constexpr TextPair kLineFiguresYieldChart{"每日各工位最终合格率", "Final yield per day and bench"};
inline constexpr TextPair kLineFiguresHistogram{"最终读数分布", "Final readings"};
inline constexpr TextPair kLineFiguresNoData{"暂无数据", "No data yet"};
inline constexpr TextPair kLineFiguresLimits{"限值", "Limits"};
inline constexpr TextPair kLineFiguresMean{"均值", "Mean"};
inline constexpr TextPair kLineFiguresThreeSigma{"±3σ", "±3σ"};

// The tables by their names in the figures (FigureTable::name).
struct NamedText {
    std::string_view name;
    TextPair text;
};
inline constexpr std::array<NamedText, 6> kLineFiguresTables{{
    {"points", {"调试点", "Points"}},
    {"benches", {"工位", "Benches"}},
    {"instruments", {"仪器", "Instruments"}},
    {"shifts", {"班次", "Shifts"}},
    {"bench_days", {"每日工位", "Days per bench"}},
    {"drift", {"漂移", "Drift"}},
}};

// The columns by their names, and the words that fill some of their cells.
inline constexpr std::array<NamedText, 21> kLineFiguresColumns{{
    {"group", {"项目", "Group"}},
    {"point", {"点", "Point"}},
    {"unit", {"单位", "Unit"}},
    {"lower", {"下限", "Lower"}},
    {"upper", {"上限", "Upper"}},
    {"radios", {"对讲机数", "Radios"}},
    {"first_pass_yield", {"一次合格率", "First-pass yield"}},
    {"final_yield", {"最终合格率", "Final yield"}},
    {"mean", {"均值", "Mean"}},
    {"sigma", {"σ", "σ"}},
    {"cpk", {"Cpk", "Cpk"}},
    {"mean_readings", {"平均读数次数", "Mean readings"}},
    {"bench", {"工位", "Bench"}},
    {"instrument", {"仪器", "Instrument"}},
    {"day", {"日期", "Day"}},
    {"shift", {"班次", "Shift"}},
    {"kind", {"类别", "Kind"}},
    {"name", {"名称", "Name"}},
    {"quantity", {"量", "Quantity"}},
    {"line_mean", {"产线均值", "Line mean"}},
    {"line_sigma", {"产线 σ", "Line σ"}},
}};
inline constexpr std::array<NamedText, 4> kLineFiguresWords{{
    {"bench", {"工位", "bench"}},
    {"instrument", {"仪器", "instrument"}},
    {"reading", {"读数", "readings"}},
    {"value", {"设定值", "values"}},
}};

// The text of `name` in one of those lists; nothing when it holds none.
template <std::size_t N>
constexpr const TextPair* FindNamedText(const std::array<NamedText, N>& list, std::string_view name) {
    for (const NamedText& n : list) {
        if (n.name == name) return &n.text;
    }
    return nullptr;
}

}  // namespace corvane
