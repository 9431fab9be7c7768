/*
 * Runs several radios side by side by giving each slot its own StationSequence and standing
 * between it and the slot's host. start() reserves a slot, the sequence calls out through the
 * StationHost built here, and the host's reports come back through readFinished() and
 * stepFinished(). Auto-tune takes a detour through m_scheduler, which grants the one instrument. A
 * slot is freed when its run is stored. Once stopAll() sets m_closing, no radio starts, and a step
 * that still reports has its radio skipped.
 */
#include "station/station_slots.h"

#include <algorithm>

namespace corvane {

struct StationSlots::Slot {
    SlotHost host;
    std::unique_ptr<StationSequence> sequence;
};

// The scheduler settles the slot count and the hosts are fitted to it: of ten hosts the first
// eight stay. Each Slot enters m_slots before its sequence is built, so the callbacks' at(slot)
// has an entry to find.
StationSlots::StationSlots(std::vector<SlotHost> hosts, StationSlotsHost host)
    : m_host(std::move(host)), m_scheduler(static_cast<int>(hosts.size())) {
    hosts.resize(static_cast<std::size_t>(m_scheduler.slotCount()));
    for (int slot = 1; slot <= m_scheduler.slotCount(); ++slot) {
        auto s = std::make_unique<Slot>();
        s->host = std::move(hosts[static_cast<std::size_t>(slot - 1)]);
        m_slots.push_back(std::move(s));
        m_slots.back()->sequence = std::make_unique<StationSequence>(sequenceHost(slot));
    }
}

StationSlots::~StationSlots() = default;

// Slots count from 1, elements from 0. A slot out of range makes vector::at throw, which
// sequence() and port() pass on to their caller.
StationSlots::Slot& StationSlots::at(int slot) {
    return *m_slots.at(static_cast<std::size_t>(slot - 1));
}

const StationSlots::Slot& StationSlots::at(int slot) const {
    return *m_slots.at(static_cast<std::size_t>(slot - 1));
}

const StationSequence& StationSlots::sequence(int slot) const { return *at(slot).sequence; }

QString StationSlots::port(int slot) const { return at(slot).host.port; }

StationHost StationSlots::sequenceHost(int slot) {
    StationHost h;
    h.startRead = [this, slot] { at(slot).host.startRead(); };
    h.startAutoTune = [this, slot] { startAutoTune(slot); };
    h.startWrite = [this, slot] { at(slot).host.startWrite(); };
    h.startReport = [this, slot](const QString& serial) { at(slot).host.startReport(serial); };
    h.stopStep = [this, slot](StationStep step) { stopStep(slot, step); };
    h.storeRun = [this, slot](const StationRun& run) {
        // Vacated first, so the slot already counts as free while the host stores the run.
        m_scheduler.vacate(slot);
        StationRun kept = run;
        kept.slot = slot;
        kept.port = at(slot).host.port;
        if (m_host.storeRun) m_host.storeRun(slot, kept);
    };
    h.now = [this] { return m_host.now ? m_host.now() : QDateTime::currentDateTimeUtc(); };
    h.mismatchReason = m_host.mismatchReason;
    h.changed = [this, slot] { changed(slot); };
    return h;
}

void StationSlots::changed(int slot) {
    if (m_host.changed) m_host.changed(slot);
}

std::optional<int> StationSlots::slotForScan(std::optional<int> chosen) const {
    if (m_closing) return std::nullopt;
    if (chosen && validSlot(*chosen) && !m_scheduler.busy(*chosen)) return chosen;
    return m_scheduler.nextFreeSlot();
}

std::optional<int> StationSlots::start(const QString& serial, std::optional<int> chosen) {
    if (serial.trimmed().isEmpty()) return std::nullopt;
    const std::optional<int> slot = slotForScan(chosen);
    // Occupied before the sequence starts: a read may end at once and vacate the slot through
    // storeRun, and occupying afterwards would leave it taken without a radio.
    if (!slot || !m_scheduler.occupy(*slot)) return std::nullopt;
    StationSequence& sequence = *at(*slot).sequence;
    sequence.setPlan(m_plan);
    if (!sequence.start(serial)) {
        m_scheduler.vacate(*slot);
        return std::nullopt;
    }
    return slot;
}

void StationSlots::startAutoTune(int slot) {
    // The sequence shows the step as running while it waits in line.
    if (!m_scheduler.acquire(slot, [this, slot] {
            changed(slot);
            at(slot).host.startAutoTune();
        }))
        changed(slot);
}

void StationSlots::stopStep(int slot, StationStep step) {
    if (step == StationStep::AutoTune && !m_scheduler.holds(slot)) {
        m_scheduler.release(slot);  // it only waited: nothing runs to stop
        return;
    }
    // The host is stopped before the release, because letting go can start the next slot's
    // auto-tune on the same instrument.
    if (at(slot).host.stopStep) at(slot).host.stopStep(step);
    if (step == StationStep::AutoTune) m_scheduler.release(slot);
}

void StationSlots::readFinished(int slot, bool ok, const QString& serialRead,
                                const QString& machineId, const QString& reason) {
    if (!validSlot(slot)) return;
    at(slot).sequence->readFinished(ok, serialRead, machineId, reason);
    if (m_closing) skip(slot, m_closingWhy);
}

void StationSlots::stepFinished(int slot, bool ok, const QString& reason) {
    if (!validSlot(slot)) return;
    StationSequence& sequence = *at(slot).sequence;
    if (!sequence.running()) return;
    if (sequence.current() == StationStep::AutoTune) {
        if (!m_scheduler.holds(slot)) return;  // not its turn yet: nothing of it ran
        m_scheduler.release(slot);
    }
    sequence.stepFinished(ok, reason);
    // After stopAll() this is how a write left to end closes its radio: the result is taken first,
    // which may start the report, and the skip then stops that.
    if (m_closing) skip(slot, m_closingWhy);
}

void StationSlots::repeat(int slot) {
    if (validSlot(slot) && !m_closing) at(slot).sequence->repeat();
}

void StationSlots::skip(int slot, const QString& why) {
    if (validSlot(slot)) at(slot).sequence->skip(why);
}

std::optional<int> StationSlots::waitsForInstrumentOf(int slot) const {
    if (!m_scheduler.waits(slot)) return std::nullopt;
    return m_scheduler.holder();
}

void StationSlots::instrumentFailed(const QString& reason) {
    // Read before failInstrument(), so the slot that was tuning can still be told from those that
    // only waited and have nothing to stop.
    const std::optional<int> holder = m_scheduler.holder();
    const std::vector<int> needed = m_scheduler.failInstrument();
    for (int slot : needed) {
        StationSequence& sequence = *at(slot).sequence;
        if (slot == holder && at(slot).host.stopStep) at(slot).host.stopStep(StationStep::AutoTune);
        // Goes straight to the sequence: this class's own stepFinished() drops an auto-tune report
        // from a slot that does not hold the instrument, so the waiting ones would not fail.
        sequence.stepFinished(false, reason);
        if (m_closing) skip(slot, m_closingWhy);
    }
}

void StationSlots::stopAll(const QString& why) {
    // Set before the first skip, so a callback that runs during the stopping can neither start a
    // radio nor repeat a step.
    m_closing = true;
    m_closingWhy = why;
    // The line goes first, so that no auto-tune is handed the instrument
    // that the one stopped lets go of.
    for (int slot : m_scheduler.waiting()) skip(slot, why);
    for (int slot = 1; slot <= slotCount(); ++slot) {
        const StationSequence& sequence = *at(slot).sequence;
        if (sequence.running() && sequence.current() == StationStep::Write) continue;
        skip(slot, why);
    }
}

bool StationSlots::writing() const {
    return std::any_of(m_slots.begin(), m_slots.end(), [](const std::unique_ptr<Slot>& s) {
        return s->sequence->running() && s->sequence->current() == StationStep::Write;
    });
}

ShiftCounters StationSlots::totalCounters() const {
    // Times are summed, not averaged, so averageMs() of the total weighs slots by their radios: 2
    // radios in 100 ms and 1 in 80 ms give 180 / 3 = 60.
    ShiftCounters total;
    for (const auto& s : m_slots) {
        const ShiftCounters& c = s->sequence->counters();
        total.passed += c.passed;
        total.failed += c.failed;
        total.totalMs += c.totalMs;
    }
    return total;
}

void StationSlots::setCounters(int slot, const ShiftCounters& counters) {
    if (validSlot(slot)) at(slot).sequence->setCounters(counters);
}

void StationSlots::newShift() {
    for (auto& s : m_slots) s->sequence->newShift();
}

}  // namespace corvane
