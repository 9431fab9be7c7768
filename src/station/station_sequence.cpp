#include "station/station_sequence.h"

#include "platform/log_categories.h"

namespace corvane {

QString StationStepName(StationStep step) {
    switch (step) {
        case StationStep::Read:
            return QStringLiteral("read");
        case StationStep::AutoTune:
            return QStringLiteral("auto-tune");
        case StationStep::Write:
            return QStringLiteral("write");
        case StationStep::Report:
            return QStringLiteral("report");
    }
    return {};
}

StationSequence::StationSequence(StationHost host) : m_host(std::move(host)) {
    m_states.fill(StepState::Waiting);
}

void StationSequence::setCounters(const ShiftCounters& counters) {
    m_counters = counters;
    changed();
}

void StationSequence::newShift() {
    m_counters = {};
    changed();
}

bool StationSequence::inPlan(StationStep step) const {
    switch (step) {
        case StationStep::Read:
            return true;
        case StationStep::AutoTune:
            return m_plan.autoTune;
        case StationStep::Write:
            return m_plan.write;
        case StationStep::Report:
            return m_plan.report;
    }
    return false;
}

bool StationSequence::start(const QString& serial) {
    const QString scanned = serial.trimmed();
    if (m_active || scanned.isEmpty()) return false;
    m_active = true;
    m_serial = scanned;
    m_machineId.clear();
    m_reason.clear();
    m_startedAt = m_host.now();
    for (std::size_t i = 0; i < kStationSteps; ++i) {
        m_states[i] = inPlan(static_cast<StationStep>(i)) ? StepState::Waiting : StepState::Skipped;
    }
    runFrom(0);
    return true;
}

void StationSequence::runFrom(std::size_t index) {
    for (std::size_t i = index; i < kStationSteps; ++i) {
        if (m_states[i] == StepState::Skipped) continue;
        runStep(static_cast<StationStep>(i));
        return;
    }
    finish(StationOutcome::Passed);
}

void StationSequence::runStep(StationStep step) {
    m_current = step;
    m_states[static_cast<std::size_t>(step)] = StepState::Running;
    m_reason.clear();
    qCInfo(lcStation, "radio %s: %s started", qUtf8Printable(m_serial),
           qUtf8Printable(StationStepName(step)));
    changed();
    // The state is set first: a host may report the end from inside the call.
    switch (step) {
        case StationStep::Read:
            m_host.startRead();
            break;
        case StationStep::AutoTune:
            m_host.startAutoTune();
            break;
        case StationStep::Write:
            m_host.startWrite();
            break;
        case StationStep::Report:
            m_host.startReport(m_serial);
            break;
    }
}

void StationSequence::readFinished(bool ok, const QString& serialRead, const QString& machineId,
                                   const QString& reason) {
    if (!running() || *m_current != StationStep::Read) return;
    if (!ok) return fail(reason);
    m_machineId = machineId;
    const QString held = serialRead.trimmed();
    if (held != m_serial) {
        return fail(m_host.mismatchReason
                        ? m_host.mismatchReason(m_serial, held)
                        : QStringLiteral("scanned %1, the radio holds %2").arg(m_serial, held));
    }
    stepFinished(true, {});
}

void StationSequence::stepFinished(bool ok, const QString& reason) {
    if (!running()) return;
    if (!ok) return fail(reason);
    const auto index = static_cast<std::size_t>(*m_current);
    m_states[index] = StepState::Done;
    runFrom(index + 1);
}

void StationSequence::fail(const QString& reason) {
    m_states[static_cast<std::size_t>(*m_current)] = StepState::Failed;
    m_reason = reason;
    qCInfo(lcStation, "radio %s: %s failed: %s", qUtf8Printable(m_serial),
           qUtf8Printable(StationStepName(*m_current)), qUtf8Printable(reason));
    changed();
}

void StationSequence::repeat() {
    if (!failed()) return;
    runStep(*m_current);
}

void StationSequence::skip(const QString& why) {
    if (!m_active) return;
    if (running()) {
        const StationStep step = *m_current;
        m_states[static_cast<std::size_t>(step)] = StepState::Skipped;
        m_reason = why;
        m_host.stopStep(step);
        finish(StationOutcome::Skipped);
        return;
    }
    finish(StationOutcome::Failed);
}

void StationSequence::finish(StationOutcome outcome) {
    for (StepState& s : m_states) {
        if (s == StepState::Waiting) s = StepState::Skipped;
    }
    const QDateTime ended = m_host.now();
    StationRun run;
    run.serial = m_serial;
    run.machineId = m_machineId;
    run.startedAt = m_startedAt.toUTC().toString(Qt::ISODateWithMs);
    run.endedAt = ended.toUTC().toString(Qt::ISODateWithMs);
    run.outcome = outcome;
    if (outcome != StationOutcome::Passed && m_current) {
        run.failedStep = StationStepName(*m_current);
        run.reason = m_reason;
    }
    if (outcome == StationOutcome::Passed) {
        ++m_counters.passed;
    } else {
        ++m_counters.failed;
    }
    m_counters.totalMs += std::max<qint64>(0, m_startedAt.msecsTo(ended));
    m_active = false;
    m_lastRun = run;
    qCInfo(lcStation, "radio %s: run ended: %s", qUtf8Printable(m_serial),
           qUtf8Printable(StationOutcomeName(outcome)));
    if (m_host.storeRun) m_host.storeRun(run);
    changed();
}

void StationSequence::changed() {
    if (m_host.changed) m_host.changed();
}

}  // namespace corvane
