#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "instrument/instrument.h"
#include "tune/fit_step.h"
#include "tune/targets.h"
#include "tune/tune_items.h"

namespace corvane {

// The radio as an auto-tune drives it. The window implements it with the
// point's editor, so that every value set is the technician's change: the
// same edit of the document (one undo step per point) and the same
// live-tuning run.
class TuneRadio {
public:
    using Sent = std::function<void(bool ok)>;
    virtual ~TuneRadio() = default;
    // The value the point's editor shows.
    virtual int currentValue(const TuneItem& item) const = 0;
    // Sets the value and starts its live-tuning run; `sent` (when given) runs
    // once the frame is on the line, or with false when the run could not start.
    virtual void setValue(const TuneItem& item, int value, Sent sent) = 0;
    // Forgets a `sent` that has not run yet.
    virtual void cancelSent() = 0;
    // The first and last change of a point: its changes are one undo step.
    virtual void beginPoint(const TuneItem& item) = 0;
    virtual void endPoint(const TuneItem& item) = 0;
    // Once per run, just before its first change: the snapshot of the image.
    virtual void beforeFirstChange() = 0;
};

enum class PointVerdict {
    Pending,  // not reached
    Running,
    Pass,
    Fail,     // its best reading is outside its limits: it ends there
    Stopped,  // Stop was pressed while it was tuned
    Error,    // the instrument or the radio failed while it was tuned
};

struct PointResult {
    TuneItem item;
    TuneLimits limits;
    int startValue = 0;
    int finalValue = 0;
    std::optional<double> reading;  // at the final value, when it was read there
    PointVerdict verdict = PointVerdict::Pending;
    std::vector<TuneSample> samples;  // every reading, in order
    std::optional<double> learnedSlope;  // of the radios tuned before, which the first probe followed
    int steps() const { return static_cast<int>(samples.size()); }
    // The final reading less the target; nothing without a final reading.
    std::optional<double> offTarget() const {
        return reading ? std::optional<double>(*reading - limits.target) : std::nullopt;
    }
    // The line through the readings; nothing while they share one value.
    std::optional<TuneFit> fit() const { return FitLine(samples); }
};

// What one run tunes, and how far a step may go.
struct TunePlan {
    std::vector<TuneItem> items;
    Targets targets;
    std::function<int(const ParameterGroup&)> maxStep;  // the profile's
    int settleMs = 0;
    // How the reading changed with the value at this point on the radios
    // tuned before; nothing (or no function): the first probe is the group's step.
    std::function<std::optional<double>(const TuneItem&)> learnedSlope;
};

enum class AutoTuneOutcome { Completed, Stopped, Failed };

struct AutoTuneEnd {
    AutoTuneOutcome outcome = AutoTuneOutcome::Completed;
    InstrumentError instrumentError;  // Failed by the instrument
    bool radioFailed = false;         // Failed because a value could not be sent
};

// Tunes the plan's points one after the other. For each: the instrument to
// the point's frequency, a reading at the value the radio has, then the
// steps of NextTuneStep until the reading is within the aim band, no value
// comes closer, or eight readings are taken; the point ends at its best
// reading, and passes when that is within its limits. Each value set waits
// until its frame is on the line and the profile's settle time has passed
// before it is read. Stop and an instrument failure halt at once: the point
// under way returns to its last value read within limits, or to its start
// value; the points done keep theirs. The radio's permanent memory is never
// written: that stays the Write command's.
class AutoTune {
public:
    struct Events {
        // A reading was taken, or a point ended: its row in results().
        std::function<void(std::size_t index)> pointChanged;
        std::function<void(const AutoTuneEnd& end)> finished;
    };

    AutoTune(TuneRadio& radio, Instrument& instrument, InstrumentTimer& settleTimer);
    AutoTune(const AutoTune&) = delete;
    AutoTune& operator=(const AutoTune&) = delete;

    void start(TunePlan plan, Events events);
    void stop();
    bool running() const { return m_running; }
    const std::vector<PointResult>& results() const { return m_results; }

private:
    void nextPoint();
    void beginChanges();
    void setAndRead(int value);
    void readNow();
    void take(double reading);
    void endPoint(PointVerdict verdict, int value);
    void closePoint();
    // Halts the point under way, returning it to its last value within
    // limits or its start value; `restore` false leaves the radio alone.
    void haltPoint(PointVerdict verdict, bool restore);
    void end(AutoTuneEnd how);
    PointResult& current() { return m_results[m_index]; }
    StepBounds bounds(const PointResult& point) const;
    // Wraps a callback so that it does nothing once the run has ended or a
    // later step has begun.
    template <typename F>
    auto guard(F f);

    TuneRadio& m_radio;
    Instrument& m_instrument;
    InstrumentTimer& m_timer;
    TunePlan m_plan;
    Events m_events;
    std::vector<PointResult> m_results;
    std::size_t m_index = 0;
    bool m_running = false;
    bool m_inPoint = false;
    bool m_changed = false;  // the first change of the run was made
    int m_onRadio = 0;       // the value last set at the point under way
    std::uint64_t m_generation = 0;
};

}  // namespace corvane
