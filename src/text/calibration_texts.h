#pragma once

// The texts of the instrument's calibration date and of the targets set that
// judged a result: the note asked for an instrument past its due date, the
// refusal without one, and the lines of the report. Both languages, chosen
// by Pick(); %1, %2 ... are filled in where the text is shown.

#include "text/texts.h"

namespace corvane {

inline constexpr TextPair kCalibrationNoteTitle{"仪器校准已过期", "Instrument Past Its Calibration Date"};
// %1 the due date (YYYY-MM-DD)
inline constexpr TextPair kCalibrationNoteLabel{
    "仪器的校准已于 %1 到期。如仍要用它调试对讲机，请写明原因（说明与结果一起保存）：",
    "The instrument's calibration was due on %1. To tune radios with it anyway, say why (the note "
    "is kept with the results):"};
inline constexpr TextPair kCalibrationRefused{
    "自动调试未开始：仪器的校准已于 %1 到期。请先校准仪器，或写明仍可使用的原因。",
    "The auto-tune does not start: the instrument's calibration was due on %1. Have it calibrated, "
    "or give a note why it may still be used."};

// The report's line naming the set: %1 its file's name, %2 the start of its hash.
inline constexpr TextPair kReportTargetSet{"目标和限值：%1（%2）", "Targets and limits: %1 (%2)"};
// The name of the set when no file gave it.
inline constexpr TextPair kBuiltInTargets{"内置默认值", "built-in defaults"};
// %1 the due date, %2 the note
inline constexpr TextPair kReportCalibrationNote{"仪器校准已于 %1 到期；说明：%2",
                                                 "Instrument calibration due %1; note: %2"};

}  // namespace corvane
