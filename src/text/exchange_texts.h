#pragma once

// The texts of the values' export and import, the curves on the point panels
// and the printable tuning report, in both languages. A "%1".."%4" in a text
// stands for what FillIn puts there.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "model/tuning_image.h"
#include "text/texts.h"

namespace corvane {

// The File menu's items for them; MenuCaptionText finds these too.
inline constexpr std::array<OwnMenuCaption, 3> kExchangeMenuCaptions{{
    {"mnuFileExport", {"导出数值(&E)...", "&Export Values..."}},
    {"mnuFileImport", {"导入数值(&I)...", "&Import Values..."}},
    {"mnuFilePrintReport", {"打印调试报告(&P)...", "&Print Report..."}},
}};

// The names of the radio's identity texts, in the order of kInfoFields.
inline constexpr std::array<TextPair, kInfoFields.size()> kInfoFieldNames{{
    {"序列号", kInfoFields[0].nameEn},
    {"机型", kInfoFields[1].nameEn},
    {"机器识别号", kInfoFields[2].nameEn},
    {"频率范围 (MHz)", kInfoFields[3].nameEn},
    {"软件版本", kInfoFields[4].nameEn},
    {"软件日期", kInfoFields[5].nameEn},
}};

// ---- Saving ----

// Asked after a save dialog of a file that exists; %1: its name.
inline constexpr TextPair kReplaceQuestion{"%1 已存在。\n要替换它吗？",
                                           "%1 already exists.\nDo you want to replace it?"};
inline constexpr TextPair kButtonReplace{"替换", "Replace"};

// ---- Export and import ----

inline constexpr std::string_view kExchangeFileFilter = "CSV (*.csv);;JSON (*.json)";
inline constexpr std::string_view kImportFileFilter = "CSV, JSON (*.csv *.json);;All files (*)";
inline constexpr TextPair kExportTitle{"导出数值", "Export Values"};
inline constexpr TextPair kImportTitle{"导入数值", "Import Values"};
// %1: the file, %2: why (the system's reason, or what stands there instead of a file).
inline constexpr TextPair kExportFailed{
    "无法写入 %1：%2\n数值没有导出。",
    "%1 could not be written: %2\nThe values were not exported."};
inline constexpr TextPair kImportCannotRead{"无法读取 %1：%2", "%1 could not be read: %2"};
// %1: the file; the problems follow, one a line.
inline constexpr TextPair kImportRefused{"%1 没有导入，窗口中的数值未作任何改变：",
                                         "%1 was not imported; nothing in the window has changed:"};
// %1: how many problems were not listed.
inline constexpr TextPair kImportMoreProblems{"……另有 %1 处错误", "... and %1 more"};
// %1: how many values, %2: the file. In the status bar.
inline constexpr TextPair kImportDone{"已从 %2 导入 %1 个数值（可撤销）",
                                      "%1 values imported from %2 (Undo takes them back)"};
inline constexpr TextPair kExportDone{"数值已导出到 %1", "Values exported to %1"};

// What is wrong with a line of an imported file; "第 %1 行" / "line %1" before it.
inline constexpr TextPair kImportLine{"第 %1 行：", "line %1: "};
inline constexpr TextPair kImportTooLarge{"文件过大，不是数值文件（最多 %1 字节）",
                                          "too large for a values file (at most %1 bytes)"};
inline constexpr TextPair kImportNoValues{"文件中没有数值", "the file names no values"};
inline constexpr TextPair kImportNoHeader{
    "找不到列标题行（group,title,point,label,value）",
    "no column header line (group,title,point,label,value) was found"};
// %1: the column's name.
inline constexpr TextPair kImportHeaderLacks{"列标题行缺少 %1 列",
                                             "the column header has no %1 column"};
// %1: fields found, %2: fields of the header.
inline constexpr TextPair kImportFieldCount{"有 %1 个字段，列标题行有 %2 个（缺少列）",
                                            "%1 fields where the header has %2 (a missing column)"};
inline constexpr TextPair kImportQuote{"引号没有结束", "a quoted field does not end"};
// %1: the group code as written.
inline constexpr TextPair kImportUnknownGroup{"未知的参数组 \"%1\"", "unknown group \"%1\""};
// %1: the group, %2: the point as written.
inline constexpr TextPair kImportUnknownPoint{"参数组 %1 没有频点 \"%2\"",
                                              "group %1 has no point \"%2\""};
// %1: the value as written.
inline constexpr TextPair kImportNotANumber{"数值 \"%1\" 不是整数",
                                            "the value \"%1\" is not a whole number"};
// %1: the value, %2..%3: the range, %4: group and point.
inline constexpr TextPair kImportOutOfRange{"%4 的数值 %1 超出范围 %2..%3",
                                            "the value %1 of %4 is outside %2..%3"};
// %1: group and point, %2: the line that named it first.
inline constexpr TextPair kImportDuplicate{"%1 已在第 %2 行给出", "%1 is named on line %2 already"};
// %1: what the JSON reader found wrong.
inline constexpr TextPair kImportBadJson{"JSON 格式错误：%1", "not valid JSON: %1"};
inline constexpr TextPair kImportJsonRow{"数值应为含 group、point、value 的对象",
                                         "a value must be an object with group, point and value"};
// %1: the member's name.
inline constexpr TextPair kImportJsonMember{"缺少 \"%1\"", "\"%1\" is missing"};
// %1: the member's name, %2: the line that named it first in the same object.
inline constexpr TextPair kImportDuplicateKey{
    "同一对象中 \"%1\" 出现了两次（第一次在第 %2 行）",
    "\"%1\" is named twice in one object (first on line %2)"};

// ---- Curves ----

// Accessible name of a panel's curve; %1: the group's title.
inline constexpr TextPair kCurveName{"%1曲线", "%1 curve"};
inline constexpr TextPair kCurveAxisMhz{"MHz", "MHz"};
inline constexpr TextPair kCurveNoPoints{"没有频点在频段内", "no point within the band"};
inline constexpr TextPair kCurveBefore{"写入前", "before"};

// ---- The tuning report ----

inline constexpr TextPair kReportTitle{"调试报告", "Tuning Report"};
inline constexpr TextPair kReportIdentity{"对讲机", "Radio"};
inline constexpr TextPair kReportDate{"日期", "Date"};
inline constexpr TextPair kReportSource{"数据来源", "Data source"};
inline constexpr TextPair kReportBand{"频段 (MHz)", "Band (MHz)"};
inline constexpr TextPair kReportBlank{"（空）", "(blank)"};
inline constexpr TextPair kReportOtherValues{"其他数值", "Other values"};
inline constexpr TextPair kReportPoint{"频点", "Point"};
inline constexpr TextPair kReportFrequency{"频率 (MHz)", "Frequency (MHz)"};
inline constexpr TextPair kReportValue{"数值", "Value"};
inline constexpr TextPair kReportItem{"项目", "Item"};
inline constexpr TextPair kReportBeforeColumn{"写入前", "Before"};
inline constexpr TextPair kReportAfterColumn{"写入后", "After"};
// Under the identity when the report holds the values before the last write;
// %1: when they were taken.
inline constexpr TextPair kReportBeforeNote{
    "“写入前”为最近一次写入之前从对讲机读出的数值（%1），“写入后”为本报告的数据。",
    "\"Before\": the radio's values read before the last write (%1); \"After\": the data of "
    "this report."};
inline constexpr TextPair kReportHiddenNote{"高于频段上限的频点未列出。",
                                            "Points above the band's upper limit are not listed."};
// %1: page, %2: pages.
inline constexpr TextPair kReportPage{"第 %1 页，共 %2 页", "Page %1 of %2"};
inline constexpr TextPair kReportVolume{"音量", "Volume"};
// The data's source; %1: a file, or the time of a read.
inline constexpr TextPair kSourceDefaultFile{"默认数据文件 %1（未从对讲机读取）",
                                             "the default file %1 (not read from a radio)"};
inline constexpr TextPair kSourceFile{"文件 %1", "the file %1"};
inline constexpr TextPair kSourceRadio{"%1 从对讲机读取", "read from the radio at %1"};
inline constexpr TextPair kSourceSnapshot{"记录中的快照：%1", "a snapshot of the records: %1"};
inline constexpr TextPair kSourceNone{"无数据", "no data"};
inline constexpr TextPair kReportSavePdf{"保存为 PDF...", "Save as PDF..."};
inline constexpr std::string_view kPdfFileFilter = "PDF (*.pdf)";
// %1: the file, %2: why, as for kExportFailed.
inline constexpr TextPair kReportPdfFailed{"无法写入 %1：%2", "%1 could not be written: %2"};
inline constexpr TextPair kReportPdfDone{"报告已保存到 %1", "Report saved to %1"};

// `pattern` with %1, %2, ... replaced by `args` in order, as FillText fills them.
std::string FillIn(std::string_view pattern, std::initializer_list<std::string_view> args);

}  // namespace corvane
