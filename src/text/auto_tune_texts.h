/*
 * Holds fixed wording as compile-time Chinese and English pairs, so apart from FillText there is
 * nothing here to run. A caller picks one language of a pair and then fills its placeholders. A
 * placeholder's number names the argument, not its place in the sentence: kRunCompleted with "5",
 * "7" and "42" reads "5 of 7 points pass (42 s)", while the Chinese puts the 7 first. Both halves
 * of a pair must therefore keep the same numbering, and renumbering one means changing its
 * callers. Some texts are made to be filled into others, such as a reason into kRunFailed.
 */
#pragma once

// The texts of automatic tuning: the Tools menu, the auto-tune window, the
// targets dialog, the instrument's errors and the results. Both languages,
// chosen by Pick(); %1, %2 ... are filled in where the text is shown.

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "text/texts.h"

namespace corvane {

// Replaces %1 .. %9 by the texts given, in one pass (a filled-in text that
// itself holds "%2" stays as it is).
std::string FillText(std::string_view pattern, std::initializer_list<std::string_view> args);

// The Tools menu and its Auto-Tune item are captioned in kOwnMenuCaptions.

// ---- The auto-tune window ----

inline constexpr TextPair kAutoTuneTitle{"自动调试", "Auto-Tune"};
inline constexpr TextPair kInstrumentBox{"仪器", "Instrument"};
inline constexpr TextPair kConnectionTcp{"网络 (SCPI over TCP)", "Network (SCPI over TCP)"};
inline constexpr TextPair kConnectionSerial{"串口 (SCPI over serial)", "Serial port (SCPI over serial)"};
inline constexpr TextPair kConnectionLabel{"连接方式", "Connection"};
// Address and port belong to the network connection, the device to the serial one. kBadAddress,
// kBadAddressPort and kNoDevice are the matching complaints.
inline constexpr TextPair kHostLabel{"地址", "Address"};
inline constexpr TextPair kPortLabel{"端口", "Port"};
inline constexpr TextPair kDeviceLabel{"串口设备", "Serial device"};
inline constexpr TextPair kProfileLabel{"仪器配置", "Profile"};
// The letter after & is the access key. Both languages use the same one, and connecting and
// disconnecting share N; the window's other buttons use G, S, P and E, so a new key has to avoid
// these five.
inline constexpr TextPair kConnectButton{"连接(&N)", "Co&nnect"};
inline constexpr TextPair kDisconnectButton{"断开(&N)", "Disco&nnect"};
inline constexpr TextPair kNotConnected{"未连接", "Not connected"};
// %1 is where the instrument is, which kConnectedTo takes as %2 because the identity comes first
// there.
inline constexpr TextPair kConnecting{"正在连接 %1 ...", "Connecting to %1 ..."};
// %1 the identity, %2 where
inline constexpr TextPair kConnectedTo{"已连接：%1（%2）", "Connected: %1 (%2)"};
inline constexpr TextPair kGroupsBox{"调试项目", "Groups"};
inline constexpr TextPair kPointsBox{"频点", "Points"};
inline constexpr TextPair kTargetsButton{"目标和限值(&G)...", "Tar&gets and Limits..."};
inline constexpr TextPair kStartButton{"开始(&S)", "&Start"};
inline constexpr TextPair kStopButton{"停止(&P)", "Sto&p"};
inline constexpr TextPair kExportButton{"导出 CSV(&E)...", "&Export CSV..."};
inline constexpr TextPair kCloseButton{"关闭", "Close"};
// The pattern in parentheses is what a Qt file dialog filters by, so it has to stay the same in
// both languages; only the words before it are translated.
inline constexpr TextPair kCsvFilter{"CSV 文件 (*.csv)", "CSV files (*.csv)"};
// The position in the array is the column, so moving an entry moves its heading away from the
// cells filled by that index. An eleventh entry does not compile unless the size is raised too.
inline constexpr std::array<TextPair, 10> kResultColumns{{
    {"项目", "Group"},
    {"频点 (MHz)", "Point (MHz)"},
    {"起始值", "Start"},
    {"最终值", "Final"},
    {"读数", "Reading"},
    {"目标", "Target"},
    {"限值", "Limits"},
    {"结果", "Result"},
    {"步数", "Steps"},
    {"偏离目标", "Off target"},
}};
// The results table, as a screen reader names it.
inline constexpr TextPair kResultsName{"调试结果", "Results"};
// In English the two judgements are in capitals, while the states that judge nothing (stopped,
// error, tuning) are in lower case and so stand apart in a list.
inline constexpr TextPair kVerdictPass{"合格", "PASS"};
inline constexpr TextPair kVerdictFail{"不合格", "FAIL"};
inline constexpr TextPair kVerdictStopped{"已停止", "stopped"};
inline constexpr TextPair kVerdictError{"错误", "error"};
inline constexpr TextPair kVerdictRunning{"进行中", "tuning"};

// ---- What the window says while and after it tunes ----

// %1 group, %2 point frequency, %3 step, %4 the value, %5 the reading
inline constexpr TextPair kProgressStep{"%1 %2 MHz：第 %3 步，值 %4，读数 %5",
                                        "%1 %2 MHz: step %3, value %4, reading %5"};
// %1 passed, %2 points, %3 seconds
inline constexpr TextPair kRunCompleted{"自动调试完成：%2 个频点中 %1 个合格（%3 秒）。数据尚未写入对讲机的存储器，请用“写入”保存。",
                                        "Auto-tune done: %1 of %2 points pass (%3 s). The radio "
                                        "keeps them only after Write."};
// This and kRunFailed promise what happens to the point under way: its last value within limits,
// or its start value if it had none. If the tuning code restores something else, both texts must
// change with it.
inline constexpr TextPair kRunStopped{"自动调试已停止：已调的频点保留其值，当前频点恢复为最后一个合格值或起始值。",
                                      "Auto-tune stopped: the points done keep their values; the "
                                      "point under way has its last value within limits, or its "
                                      "start value."};
// %1 what failed
inline constexpr TextPair kRunFailed{"自动调试中止：%1 已调的频点保留其值，当前频点恢复为最后一个合格值或起始值。",
                                     "Auto-tune ended: %1 The points done keep their values; the "
                                     "point under way has its last value within limits, or its "
                                     "start value."};
inline constexpr TextPair kRadioNotSent{"调试值未能发送到对讲机（端口无法打开）。",
                                        "A value could not be sent to the radio (its port could "
                                        "not be opened)."};
inline constexpr TextPair kNothingChosen{"请至少选择一个调试项目和一个频点。",
                                         "Choose at least one group and one point."};
// %1 is the profile's name, %2 the quantity it cannot measure. Unlike kErrNoCommand, this text
// names both.
inline constexpr TextPair kNoMeasurement{"仪器配置“%1”不能测量 %2。",
                                         "The profile \"%1\" cannot measure %2."};
inline constexpr TextPair kLinkBusy{"对讲机正在读取或写入，请等待其完成。",
                                    "The radio is being read or written: wait until it is done."};
inline constexpr TextPair kBadAddress{"仪器地址“%1”不是主机名或 IP 地址。",
                                      "The instrument's address \"%1\" is not a host name or an "
                                      "IP address."};
// Port 0 is outside the stated range, as is anything above 65535, the largest 16-bit number. %1 is
// the whole address, not just the port.
inline constexpr TextPair kBadAddressPort{"仪器地址“%1”中的端口不是 1 到 65535 之间的数字。",
                                          "The port in the instrument's address \"%1\" is not a "
                                          "number from 1 to 65535."};
inline constexpr TextPair kNoDevice{"请填写仪器的串口设备（例如 /dev/ttyUSB1）。",
                                    "Give the instrument's serial device (for example "
                                    "/dev/ttyUSB1)."};
inline constexpr TextPair kNoData{"请先从对讲机读取数据。", "Read from the radio first."};
// %1 file, %2 line, %3 what is wrong
inline constexpr TextPair kProfileBad{"仪器配置文件 %1 第 %2 行：%3",
                                      "Instrument profile %1, line %2: %3"};
// Takes the same three arguments as kProfileBad, but also says what is used instead. The remark
// follows %3 directly, so %3 reads best without a full stop of its own.
inline constexpr TextPair kTargetsBad{"目标文件 %1 第 %2 行：%3（使用默认目标）",
                                      "Targets file %1, line %2: %3 (the default targets are used)"};
inline constexpr TextPair kNoProfiles{"没有可用的仪器配置文件：%1", "No usable instrument profile: %1"};
// %1 the file, %2 the reason
inline constexpr TextPair kCsvFailed{"无法保存 %1：%2", "%1 could not be saved: %2"};
inline constexpr TextPair kCsvSaved{"结果已导出到 %1。", "The results were exported to %1."};
// %1 is the number of the auto-tune in the records, not a count of results.
inline constexpr TextPair kResultsStored{"结果已保存在记录中（第 %1 次自动调试）。",
                                         "The results are kept in the records (auto-tune %1)."};

// ---- The targets dialog ----

inline constexpr TextPair kTargetsTitle{"目标和限值", "Targets and Limits"};
// The aim band is a distance to each side of the target: a target of 4 with a band of 0.2 aims at
// 3.8 to 4.2. That is why kTargetsAim caps it at half the limits' width, which is 0.5 for limits
// of 3.5 and 4.5.
inline constexpr std::array<TextPair, 7> kTargetColumns{{
    {"项目", "Group"},
    {"单位", "Unit"},
    {"目标", "Target"},
    {"下限", "Lower limit"},
    {"上限", "Upper limit"},
    {"试探步长", "Probe step"},
    {"目标区间 (±)", "Aim band (±)"},
}};
inline constexpr TextPair kTargetsDefaults{"恢复默认(&D)", "&Defaults"};
inline constexpr TextPair kTargetsSave{"保存", "Save"};
inline constexpr TextPair kTargetsCancel{"取消", "Cancel"};
// %1 group, then what is wrong
inline constexpr TextPair kTargetsRowBad{"%1：%2", "%1: %2"};
// This and the three texts after it can stand as %2 of kTargetsRowBad, behind the group and a
// colon, which is why the English ones start in lower case. Fill their own %1 first, then put the
// finished text into the row's message.
inline constexpr TextPair kTargetsNotNumber{"%1 不是数字。", "%1 is not a number."};
// Equality is allowed on both sides, so a target may lie exactly on a limit.
inline constexpr TextPair kTargetsOrder{"必须满足 下限 ≤ 目标 ≤ 上限。",
                                        "the limits must hold the target: lower <= target <= upper."};
// %1 the limits' half-width
inline constexpr TextPair kTargetsAim{"目标区间必须是 0 到 %1（限值宽度的一半）之间的数，留空则取默认值。",
                                      "the aim band must be a number from 0 to %1 (half the limits' width), or "
                                      "empty for the default."};
// %1 is the largest step allowed. Zero is excluded, since a probe of 0 would leave the value where
// it is.
inline constexpr TextPair kTargetsProbe{"试探步长必须是 1 到 %1 的整数。",
                                        "the probe step must be a whole number from 1 to %1."};

// ---- The tuning report ----

// %1 the group's title
inline constexpr TextPair kReportAutoTune{"自动调试：%1", "Automatic tuning: %1"};
// %1 the instrument's identity, %2 when, %3 how it ended
inline constexpr TextPair kReportAutoTuneRun{"仪器 %1 · %2 · %3", "Instrument %1 · %2 · %3"};
// How a whole run ended, as opposed to the kVerdict texts for a single result. In lower case they
// fit as %3 of kReportAutoTuneRun, after the dot.
inline constexpr TextPair kOutcomeCompleted{"已完成", "completed"};
inline constexpr TextPair kOutcomeStopped{"已停止", "stopped"};
inline constexpr TextPair kOutcomeFailed{"已中止", "ended by a failure"};

// ---- The instrument's errors ----

// %1 where the instrument is, %2 the command, %3 the answer or the reason
inline constexpr TextPair kErrCannotConnect{
    "无法连接 %1 的仪器：%3。请检查仪器已开机并已连接，以及地址和端口。",
    "The instrument at %1 could not be reached: %3. Check that it is on and connected, and the "
    "address and port."};
// Skips %2 because no command is quoted, yet the reason stays %3. With the numbering shared by
// these errors, one argument list can serve them all, each text using only what it needs.
inline constexpr TextPair kErrConnectionLost{"与 %1 的仪器的连接已断开：%3。",
                                             "The connection to the instrument at %1 was lost: %3."};
// There is no %3 here: after a time-out there is no answer to show.
inline constexpr TextPair kErrNoAnswer{
    "%1 的仪器未及时回答“%2”。请检查仪器配置中的命令和超时时间。",
    "The instrument at %1 did not answer \"%2\" in time. Check the profile's commands and its "
    "time-out."};
// The answer is quoted as %3 so that a stray unit or word in it can be seen. Where the instrument
// is (%1) is left out.
inline constexpr TextPair kErrNotANumber{"仪器对“%2”的回答不是数字：“%3”。",
                                         "The instrument's answer to \"%2\" is not a number: \"%3\"."};
// Differs from kErrNotANumber in that the instrument did answer but had nothing valid to measure,
// so the advice points to the radio and cable instead of the answer's form.
inline constexpr TextPair kErrNoReading{
    "仪器对“%2”没有有效读数（回答“%3”）。请检查对讲机正在发射以及电缆连接。",
    "The instrument has no valid reading for \"%2\" (it answered \"%3\"). Check that the radio "
    "transmits and the cable."};
inline constexpr TextPair kErrReported{"仪器在“%2”之后报告错误：%3。",
                                       "The instrument reported an error after \"%2\": %3."};
// %2 is the command that came before the error query, not the query itself; %3 is the query's
// answer. In kErrReported that answer was understood and named an error.
inline constexpr TextPair kErrBadErrorAnswer{"仪器在“%2”之后对错误查询的回答无法识别：“%3”。",
                                             "The instrument's answer to the error query after "
                                             "\"%2\" was not understood: \"%3\"."};
// Implausible: %4 the reading in the tool's unit ("1e+37 W"), %5 and %6 the
// plausible range's ends, %7 the unit, %8 the profile's unit setting
// ("PowerUnit = DBM")
inline constexpr TextPair kErrImplausible{
    "仪器对“%2”的回答“%3”换算后为 %4：对讲机不会给出这样的读数（读数应在 %5 到 %6 %7 之间）。"
    "请检查仪器配置中的 %8 以及仪器所设的量程。",
    "The instrument's answer to \"%2\", \"%3\", is %4: no hand-held radio gives that (a "
    "reading lies from %5 to %6 %7). Check %8 in the instrument profile and the range the "
    "instrument is set to."};
// Has no placeholders, because without a command there is neither a command nor an answer to
// quote.
inline constexpr TextPair kErrNoCommand{"仪器配置中没有此测量的命令。",
                                        "The instrument profile has no command for this "
                                        "measurement."};

}  // namespace corvane
