#pragma once

// The texts of station mode: the station window, its steps and their states,
// the reasons a step fails and the shift's counters. Both languages, chosen
// by Pick(); %1, %2 ... are filled in where the text is shown.

#include <array>

#include "text/texts.h"

namespace corvane {

// The Tools menu item is captioned in kOwnMenuCaptions.

inline constexpr TextPair kStationTitle{"工位模式", "Station Mode"};
inline constexpr TextPair kStationSerialLabel{"序列号(&N)：", "Serial &number:"};
inline constexpr TextPair kStationSerialHint{"扫描或输入对讲机序列号，按回车开始",
                                             "Scan or type the radio's serial number, then Return"};
inline constexpr TextPair kStationStartButton{"开始(&S)", "&Start"};
inline constexpr TextPair kStationRepeatButton{"重复此步(&R)", "&Repeat step"};
inline constexpr TextPair kStationSkipButton{"跳过此对讲机(&K)", "S&kip radio"};
inline constexpr TextPair kStationCloseButton{"关闭", "Close"};
inline constexpr TextPair kStationStepsBox{"步骤", "Steps"};
inline constexpr TextPair kStationSequenceBox{"工序", "Sequence"};
inline constexpr TextPair kStationGroupsLabel{"自动调试项目（不选则不调试）：",
                                              "Auto-tune groups (none: no auto-tune):"};
inline constexpr TextPair kStationWriteCheck{"写入对讲机（先备份，后校验）(&W)",
                                             "&Write to the radio (backup first, check after)"};
inline constexpr TextPair kStationFolderLabel{"报告文件夹（空则不保存报告）：",
                                              "Report folder (empty: no report):"};
inline constexpr TextPair kStationFolderButton{"选择(&F)...", "Choose &Folder..."};
inline constexpr TextPair kStationFolderClear{"清除", "Clear"};
inline constexpr TextPair kStationFolderTitle{"报告文件夹", "Report folder"};
inline constexpr TextPair kStationShiftBox{"本班", "This shift"};
inline constexpr TextPair kStationPassed{"合格：%1", "Passed: %1"};
inline constexpr TextPair kStationFailed{"不合格：%1", "Failed: %1"};
// %1 seconds
inline constexpr TextPair kStationAverage{"平均每台：%1 秒", "Average per radio: %1 s"};
inline constexpr TextPair kStationAverageNone{"平均每台：暂无", "Average per radio: none yet"};
inline constexpr TextPair kStationNewShift{"新班次(&H)", "New s&hift"};

// The steps, in the order they run.
inline constexpr std::array<TextPair, 4> kStationStepNames{{
    {"读取", "Read"},
    {"自动调试", "Auto-tune"},
    {"写入并校验", "Write and check"},
    {"保存报告", "Report"},
}};
// A step's state beside its name.
inline constexpr TextPair kStepWaiting{"等待", "waiting"};
inline constexpr TextPair kStepRunning{"进行中...", "running..."};
inline constexpr TextPair kStepDone{"完成", "done"};
inline constexpr TextPair kStepFailed{"失败", "FAILED"};
inline constexpr TextPair kStepSkipped{"跳过", "skipped"};

// What the window says.
inline constexpr TextPair kStationReady{"请扫描下一台对讲机的序列号。", "Scan the next radio's serial number."};
// %1 the serial number
inline constexpr TextPair kStationWorking{"对讲机 %1：进行中...", "Radio %1: working..."};
inline constexpr TextPair kStationPassedRadio{"对讲机 %1 合格。请扫描下一台。",
                                              "Radio %1 passed. Scan the next radio."};
// %1 the serial number, %2 the step, %3 the reason
inline constexpr TextPair kStationStepFailedText{"对讲机 %1：%2失败：%3\n请重复此步或跳过此对讲机。",
                                                 "Radio %1: %2 failed: %3\nRepeat the step or skip "
                                                 "the radio."};
inline constexpr TextPair kStationSkippedRadio{"对讲机 %1 已跳过（记为不合格）。请扫描下一台。",
                                               "Radio %1 skipped (counted as failed). Scan the next "
                                               "radio."};
inline constexpr TextPair kStationNoSerial{"请先扫描或输入序列号。",
                                           "Scan or type a serial number first."};
inline constexpr TextPair kStationNoData{"请先打开调试数据（默认数据文件缺失）。",
                                         "Open tuning data first (the default data file is missing)."};

// Why a step failed.
// %1 scanned, %2 read
inline constexpr TextPair kStationSerialMismatch{
    "扫描的序列号为 %1，而对讲机中的序列号为 %2：电缆上的对讲机不是扫描的那台。",
    "the serial number scanned is %1, but the radio holds %2: the radio on the cable is not the "
    "one scanned."};
inline constexpr TextPair kStationReadCancelled{"读取已取消：对讲机没有应答。",
                                                "the read was cancelled: the radio did not answer."};
// A slot's radio gave no answer to a read or a write after every attempt.
inline constexpr TextPair kStationNoAnswer{"对讲机没有应答。", "the radio did not answer."};
// %1 a slot's port as it was given
inline constexpr TextPair kStationNoComPort{"%1 不是串口名称（应为 COM1 至 COM255）。",
                                            "%1 is not the name of a serial port (COM1 to COM255)."};
// %1 what the link said
inline constexpr TextPair kStationReadFailed{"无法读取：%1", "the radio could not be read: %1"};
// %1 passed, %2 points, %3 the points that did not pass
// %1 the targets file, %2 its line, %3 what is wrong there
inline constexpr TextPair kStationTargetsBad{"目标文件 %1 第 %2 行：%3（自动调试未开始，请在自动调试窗口中修正目标）",
                                             "Targets file %1, line %2: %3 (the auto-tune does not start: "
                                             "put the targets right in the Auto-Tune window)"};
inline constexpr TextPair kStationPointsFailed{"%2 个频点中仅 %1 个合格；不合格：%3",
                                               "only %1 of %2 points pass; not passed: %3"};
inline constexpr TextPair kStationNotVerified{"读回的数据与写入的不一致：\n%1",
                                              "the radio does not hold what was written:\n%1"};
inline constexpr TextPair kStationWriteUnchecked{"写入未经校验。", "the write was not checked."};
// %1 the file, %2 why
inline constexpr TextPair kStationReportFailed{"报告 %1 无法保存：%2",
                                               "the report %1 could not be saved: %2"};
inline constexpr TextPair kStationFolderMissing{"无法创建报告文件夹。", "the report folder cannot be made."};
inline constexpr TextPair kStationReportSaved{"报告已保存：%1", "Report saved: %1"};
inline constexpr TextPair kStationClosed{"工位窗口已关闭。", "the station window was closed."};
inline constexpr TextPair kStationStopped{"已由操作员跳过。", "skipped by the operator."};

// Several cable slots, each a radio on a COM port of its own.
inline constexpr TextPair kStationSlotsBox{"电缆槽位", "Cable slots"};
inline constexpr TextPair kStationSlotCountLabel{"槽位数(&O)：", "Sl&ots:"};
// %1 the slot's number
inline constexpr TextPair kStationSlotPortLabel{"第 %1 槽位：", "Slot %1:"};
inline constexpr TextPair kStationSlotPortsHint{"有对讲机在调试时不能更改槽位和端口。",
                                                "Slots and ports cannot change while a radio is under way."};
// %1 the slot's number, %2 its COM port
inline constexpr TextPair kStationSlotCard{"第 %1 槽位（%2）", "Slot %1 (%2)"};
inline constexpr TextPair kStationSlotName{"第 %1 槽位", "Slot %1"};
inline constexpr TextPair kStationNextFreeSlot{"下一个空闲槽位", "Next free slot"};
inline constexpr TextPair kStationSlotChoiceHint{
    "扫描的对讲机放入哪个槽位。Ctrl+1 至 Ctrl+8 选择槽位，Ctrl+0 为下一个空闲槽位；选择只用于下一次扫描或操作。",
    "Which slot the scanned radio goes to. Ctrl+1 to Ctrl+8 choose a slot, Ctrl+0 the next free "
    "one; a choice holds for the next scan or action."};
// %1 the serial number scanned
inline constexpr TextPair kStationSlotSerial{"序列号：%1", "Serial: %1"};
inline constexpr TextPair kStationSlotFree{"空闲", "Free"};
// %1 seconds from scan to end
inline constexpr TextPair kStationSlotPassed{"合格，用时 %1 秒", "Passed in %1 s"};
inline constexpr TextPair kStationSlotFailed{"不合格，用时 %1 秒", "Failed after %1 s"};
inline constexpr TextPair kStationSlotSkipped{"已跳过，用时 %1 秒", "Skipped after %1 s"};
// %1 passed, %2 failed
inline constexpr TextPair kStationSlotCounters{"合格 %1，不合格 %2", "Passed %1, failed %2"};
inline constexpr TextPair kStationRepeatHint{
    "Alt+R：重复所选槽位失败的步骤；未选择槽位时，重复唯一失败槽位的步骤。",
    "Alt+R: repeats the failed step of the slot chosen beside the serial field, or of the one "
    "failed slot when none is chosen."};
inline constexpr TextPair kStationSkipHint{
    "Alt+K：跳过所选槽位的对讲机；未选择槽位时，跳过唯一失败槽位的对讲机。",
    "Alt+K: skips the radio of the slot chosen beside the serial field, or of the one failed slot "
    "when none is chosen."};
// %1 the serial number, %2 the slot's number
inline constexpr TextPair kStationScanStarted{"对讲机 %1 已在第 %2 槽位开始。", "Radio %1 started in slot %2."};
inline constexpr TextPair kStationAllSlotsBusy{"所有槽位都有对讲机在调试：请等待某个槽位结束后再扫描。",
                                               "Every slot has a radio under way: scan again once a slot "
                                               "is free."};
// %1 the slot's number
inline constexpr TextPair kStationSlotBusy{"第 %1 槽位已有对讲机在调试：请选择其他槽位，或等待它结束。",
                                           "Slot %1 has a radio under way: choose another slot, or wait "
                                           "for it to end."};
// %1 and %2 the slots' numbers, %3 the COM port
inline constexpr TextPair kStationPortShared{
    "第 %1 和第 %2 槽位都设为 %3：请为每个槽位设置各自的端口。未开始任何对讲机。",
    "Slots %1 and %2 are both set to %3: give each slot a COM port of its own. No radio was "
    "started."};
// The instrument line: %1 the slot that holds the instrument.
inline constexpr TextPair kStationInstrumentFree{"仪表：空闲", "Instrument: free"};
inline constexpr TextPair kStationInstrumentHeld{"仪表：第 %1 槽位调试中", "Instrument: slot %1 tuning"};
// %1 the slots in line, as kStationSlotInList joined by kStationSlotListSeparator
inline constexpr TextPair kStationInstrumentWaiting{"；等待：第 %1 槽位", "; waiting: %1"};
inline constexpr TextPair kStationSlotInList{"%1", "slot %1"};
inline constexpr TextPair kStationSlotListSeparator{"、", ", "};
// %1 the serial number, %2 the slot that holds the instrument
inline constexpr TextPair kStationWaitsInstrument{"对讲机 %1：等待仪表（第 %2 槽位正在使用）。",
                                                  "Radio %1: waiting for the instrument (slot %2 has it)."};
// %1 the slots still writing, as in the instrument line
inline constexpr TextPair kStationClosingWaits{"正在等待第 %1 槽位的写入结束，结束后关闭窗口。",
                                               "Waiting for the write in %1 to end; the window closes "
                                               "then."};
// %1 the slot's number, %2 what happened there
inline constexpr TextPair kStationSlotStatus{"第 %1 槽位：%2", "Slot %1: %2"};

}  // namespace corvane
