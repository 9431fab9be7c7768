/*
 * Runs the plan as a chain of callbacks: connect, set the frequency, send a value, let it settle,
 * read it, then let NextTuneStep choose another value or end the point. m_index names the point
 * under way and m_onRadio the value last set there. m_generation is raised as steps begin and when
 * the run ends, which makes callbacks wrapped earlier do nothing. Both stop and failures finish
 * through end, which reports the run once.
 */
#include "tune/auto_tune.h"

namespace corvane {

AutoTune::AutoTune(TuneRadio& radio, Instrument& instrument, InstrumentTimer& settleTimer)
    : m_radio(radio), m_instrument(instrument), m_timer(settleTimer) {}

// The generation is captured when the callback is wrapped, so a step must raise it before calling
// guard. A callback wrapped at 5 is dropped once the counter is 6, even if it arrives late.
template <typename F>
auto AutoTune::guard(F f) {
    return [this, generation = m_generation, f = std::move(f)](auto&&... args) {
        if (!m_running || generation != m_generation) return;
        f(std::forward<decltype(args)>(args)...);
    };
}

// Without a maxStep function a step may span the editor's whole range, for example 255 for 0 to
// 255; a group without a target is probed in steps of 1.
StepBounds AutoTune::bounds(const PointResult& point) const {
    const TuneItem& item = point.item;
    const EditorSpec& e = item.group->editor;
    const GroupTarget* t = m_plan.targets.find(item.group->code);
    StepBounds b;
    b.minimum = EditorMinimum(e, item.element);
    b.maximum = EditorMaximum(e, item.element);
    b.maxStep = m_plan.maxStep ? m_plan.maxStep(*item.group) : b.maximum - b.minimum;
    b.probeStep = t != nullptr ? t->probeStep : 1;
    b.learnedSlope = point.learnedSlope;
    return b;
}

void AutoTune::start(TunePlan plan, Events events) {
    if (m_running) return;
    m_plan = std::move(plan);
    m_events = std::move(events);
    m_results.clear();
    for (const TuneItem& item : m_plan.items) {
        PointResult r;
        r.item = item;
        if (const GroupTarget* t = m_plan.targets.find(item.group->code)) r.limits = t->limits;
        m_results.push_back(r);
    }
    m_index = 0;
    m_inPoint = false;
    m_changed = false;
    // Both must be set before connect: guard captures the generation, and an answer given during
    // the call itself would be dropped if the run did not count as running.
    m_running = true;
    ++m_generation;
    m_instrument.connect(guard([this](const InstrumentResult& r) {
        if (!r.ok()) return end({AutoTuneOutcome::Failed, r.error, false});
        nextPoint();
    }));
}

// An empty plan ends here as Completed once the instrument has connected.
void AutoTune::nextPoint() {
    if (m_index >= m_results.size()) return end({AutoTuneOutcome::Completed, {}, false});
    ++m_generation;
    PointResult& r = current();
    const Measurement m = r.item.group->measurement;
    // The verdict is not Running yet, so haltPoint leaves this point Pending when the run fails
    // here.
    if (!m_instrument.canMeasure(m)) {
        return end({AutoTuneOutcome::Failed, {InstrumentError::Kind::NoCommand, {}, {}, {}}, false});
    }
    r.verdict = PointVerdict::Running;
    r.startValue = m_radio.currentValue(r.item);
    r.finalValue = r.startValue;
    if (m_plan.learnedSlope) r.learnedSlope = m_plan.learnedSlope(r.item);
    m_instrument.setFrequency(r.item.frequencyMhz, guard([this](const InstrumentResult& res) {
        if (!res.ok()) return end({AutoTuneOutcome::Failed, res.error, false});
        beginChanges();
    }));
}

// Reached only after the instrument took the frequency, so a run that fails earlier never calls
// beforeFirstChange. m_inPoint records that endPoint is still owed to the radio.
void AutoTune::beginChanges() {
    if (!m_changed) {
        m_changed = true;
        m_radio.beforeFirstChange();
    }
    m_radio.beginPoint(current().item);
    m_inPoint = true;
    // The first reading is at the value the point has; it is sent as well,
    // so that the radio transmits at this point.
    setAndRead(current().startValue);
}

void AutoTune::setAndRead(int value) {
    ++m_generation;
    m_onRadio = value;
    m_radio.setValue(current().item, value, guard([this](bool ok) {
        if (!ok) {
            // The radio could not send, so no value is restored. end calls haltPoint again, which
            // returns at once because the verdict is no longer Running.
            haltPoint(PointVerdict::Error, false);
            return end({AutoTuneOutcome::Failed, {}, true});
        }
        m_timer.start(m_plan.settleMs, guard([this] { readNow(); }));
    }));
}

// Raises no generation, so the settle wait and the reading belong to the same value set.
void AutoTune::readNow() {
    m_instrument.measure(current().item.group->measurement,
                         guard([this](const InstrumentResult& r) {
                             if (!r.ok()) {
                                 haltPoint(PointVerdict::Error, true);
                                 return end({AutoTuneOutcome::Failed, r.error, false});
                             }
                             take(r.value);
                         }));
}

void AutoTune::take(double reading) {
    PointResult& r = current();
    r.samples.push_back({m_onRadio, reading});
    r.finalValue = m_onRadio;
    r.reading = reading;
    if (m_events.pointChanged) m_events.pointChanged(m_index);
    // For Measure, d.value is the next value to try; for Pass and Fail it is the value the point
    // ends at.
    const StepDecision d = NextTuneStep(r.samples, r.limits, bounds(r));
    switch (d.verdict) {
        case StepVerdict::Measure:
            return setAndRead(d.value);
        case StepVerdict::Pass:
            return endPoint(PointVerdict::Pass, d.value);
        case StepVerdict::Fail:
            return endPoint(PointVerdict::Fail, d.value);
    }
}

// If 100, 110 and 105 were read and 110 is best, 110 is sent again and the point closes once it is
// on the line, without a new reading. When a value was read twice, its later reading counts.
void AutoTune::endPoint(PointVerdict verdict, int value) {
    PointResult& r = current();
    r.verdict = verdict;
    r.finalValue = value;
    r.reading.reset();
    for (const TuneSample& s : r.samples) {
        if (s.value == value) r.reading = s.reading;
    }
    if (value == m_onRadio) return closePoint();
    // The best value is set again before the next point's first frame, which
    // would otherwise replace a run not yet sent.
    ++m_generation;
    m_onRadio = value;
    m_radio.setValue(r.item, value, guard([this](bool ok) {
        if (!ok) {
            // The verdict has already left Running, so haltPoint would skip this point; it is
            // closed by hand.
            current().verdict = PointVerdict::Error;
            m_radio.endPoint(current().item);
            m_inPoint = false;
            return end({AutoTuneOutcome::Failed, {}, true});
        }
        closePoint();
    }));
}

void AutoTune::closePoint() {
    m_radio.endPoint(current().item);
    m_inPoint = false;
    // Reported before m_index moves on, so the listener gets the row that just ended.
    if (m_events.pointChanged) m_events.pointChanged(m_index);
    ++m_index;
    nextPoint();
}

void AutoTune::haltPoint(PointVerdict verdict, bool restore) {
    if (m_index >= m_results.size()) return;
    PointResult& r = current();
    if (r.verdict != PointVerdict::Running) return;
    r.verdict = verdict;
    if (!m_inPoint) {
        // Halted before its first change: nothing of it was set.
        r.finalValue = r.startValue;
        r.reading.reset();
    } else {
        int keep = r.startValue;
        std::optional<double> reading;
        for (const TuneSample& s : r.samples) {
            if (s.value == r.startValue && !reading) reading = s.reading;
        }
        // The last sample within limits wins: with start 100 and readings at 100 outside, 120
        // within and 130 outside, 120 is kept. If none is within, the start value stays.
        for (const TuneSample& s : r.samples) {
            if (r.limits.holds(s.reading)) {
                keep = s.value;
                reading = s.reading;
            }
        }
        r.finalValue = restore ? keep : m_onRadio;
        r.reading = restore ? reading : std::nullopt;
        if (restore && keep != m_onRadio) {
            m_onRadio = keep;
            m_radio.setValue(r.item, keep, nullptr);
        }
        m_radio.endPoint(r.item);
        m_inPoint = false;
    }
    if (m_events.pointChanged) m_events.pointChanged(m_index);
}

void AutoTune::stop() {
    if (!m_running) return;
    // Raised first, so that callbacks run by the cancelling below are ignored.
    ++m_generation;
    m_instrument.cancel();
    m_timer.stop();
    m_radio.cancelSent();
    haltPoint(PointVerdict::Stopped, true);
    end({AutoTuneOutcome::Stopped, {}, false});
}

void AutoTune::end(AutoTuneEnd how) {
    if (!m_running) return;
    // Cleared before anything is cancelled, so a nested or second call returns above and finished
    // is told once.
    m_running = false;
    ++m_generation;
    m_timer.stop();
    if (how.outcome == AutoTuneOutcome::Failed) {
        // Whatever the instrument was doing is of no use any more.
        m_instrument.cancel();
        m_radio.cancelSent();
        haltPoint(PointVerdict::Error, !how.radioFailed);
    }
    if (m_events.finished) m_events.finished(how);
}

}  // namespace corvane
