#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "records/station_run.h"

namespace corvane {

// The steps a radio goes through at the station, in the order they run.
enum class StationStep { Read = 0, AutoTune = 1, Write = 2, Report = 3 };
inline constexpr std::size_t kStationSteps = 4;

enum class StepState { Waiting, Running, Done, Failed, Skipped };

// The step's name as the records keep it: "read", "auto-tune", "write", "report".
QString StationStepName(StationStep step);

// Which steps the line's sequence has besides the read.
struct StationPlan {
    bool autoTune = false;  // groups are chosen
    bool write = true;
    bool report = false;  // a report folder is chosen
};

// The shift's counters; a skipped radio counts as failed.
struct ShiftCounters {
    int passed = 0;
    int failed = 0;
    qint64 totalMs = 0;  // from scan to end, summed over the radios counted
    int radios() const { return passed + failed; }
    // Average time per radio in ms; nullopt before the first radio.
    std::optional<qint64> averageMs() const {
        if (radios() == 0) return std::nullopt;
        return totalMs / radios();
    }
    bool operator==(const ShiftCounters&) const = default;
};

// What the sequence asks of the station: each start runs its step and ends
// with readFinished() or stepFinished(), from a later turn of the event loop
// or at once. stop ends the step under way without a report.
struct StationHost {
    std::function<void()> startRead;
    std::function<void()> startAutoTune;
    std::function<void()> startWrite;
    std::function<void(const QString& serial)> startReport;
    std::function<void(StationStep)> stopStep;
    // The run of one radio, once it has ended.
    std::function<void(const StationRun&)> storeRun;
    std::function<QDateTime()> now;
    // Why the read fails when the radio holds another serial number than
    // the one scanned, in the operator's language.
    std::function<QString(const QString& scanned, const QString& read)> mismatchReason;
    // The states, the counters or the reason changed.
    std::function<void()> changed;
};

// One radio after the other through the line's steps: start(serial) runs
// the read, then the auto-tune, the write and the report the plan has. A
// failed step stops the sequence with its reason; repeat() runs that step
// again and goes on, skip() ends the radio (failed) ready for the next scan.
// Each radio that ends is counted and handed to storeRun.
class StationSequence {
public:
    explicit StationSequence(StationHost host);

    void setPlan(const StationPlan& plan) { m_plan = plan; }
    const StationPlan& plan() const { return m_plan; }
    void setCounters(const ShiftCounters& counters);
    const ShiftCounters& counters() const { return m_counters; }
    void newShift();

    // Starts a radio; false while one is under way or the serial is blank.
    bool start(const QString& serial);
    // The read ended: its failure's reason, or the radio's serial number and
    // machine identification (a serial not the one scanned fails the read).
    void readFinished(bool ok, const QString& serialRead, const QString& machineId,
                      const QString& reason);
    void stepFinished(bool ok, const QString& reason);
    // After a failure: the failed step again, then the rest.
    void repeat();
    // Ends the radio under way: after a failure as failed, while a step runs
    // as skipped (the step is stopped) with `why`.
    void skip(const QString& why = {});

    // A radio is under way (a step runs, or one failed and waits for the operator).
    bool active() const { return m_active; }
    // A step of the radio under way runs, or failed and waits for Repeat step
    // or Skip radio; neither once the radio has ended (its states stay on show).
    bool running() const { return m_active && m_current && state(*m_current) == StepState::Running; }
    bool failed() const { return m_active && m_current && state(*m_current) == StepState::Failed; }
    StepState state(StationStep step) const { return m_states[static_cast<std::size_t>(step)]; }
    std::optional<StationStep> current() const { return m_current; }
    QString serial() const { return m_serial; }
    QString reason() const { return m_reason; }
    // The last radio's run, as handed to storeRun.
    const std::optional<StationRun>& lastRun() const { return m_lastRun; }

private:
    bool inPlan(StationStep step) const;
    void runFrom(std::size_t index);
    void runStep(StationStep step);
    void fail(const QString& reason);
    void finish(StationOutcome outcome);
    void changed();

    StationHost m_host;
    StationPlan m_plan;
    ShiftCounters m_counters;
    std::array<StepState, kStationSteps> m_states{};
    std::optional<StationStep> m_current;
    bool m_active = false;
    QString m_serial;
    QString m_machineId;
    QString m_reason;
    QDateTime m_startedAt;
    std::optional<StationRun> m_lastRun;
};

}  // namespace corvane
