#include "station/slot_scheduler.h"

#include <algorithm>

namespace corvane {

SlotScheduler::SlotScheduler(int slotCount)
    : m_busy(static_cast<std::size_t>(std::clamp(slotCount, kMinSlots, kMaxSlots)), false) {}

bool SlotScheduler::occupy(int slot) {
    if (!validSlot(slot) || m_busy[index(slot)]) return false;
    m_busy[index(slot)] = true;
    return true;
}

void SlotScheduler::vacate(int slot) {
    if (!validSlot(slot)) return;
    release(slot);
    m_busy[index(slot)] = false;
}

std::optional<int> SlotScheduler::nextFreeSlot() const {
    for (int slot = 1; slot <= slotCount(); ++slot)
        if (!m_busy[index(slot)]) return slot;
    return std::nullopt;
}

bool SlotScheduler::acquire(int slot, std::function<void()> granted) {
    if (!validSlot(slot) || holds(slot) || waits(slot)) return false;
    if (m_holder) {
        m_line.push_back({slot, std::move(granted)});
        return false;
    }
    m_holder = slot;
    if (granted) granted();
    return true;
}

void SlotScheduler::release(int slot) {
    if (holds(slot)) {
        m_holder.reset();
        grantNext();
        return;
    }
    std::erase_if(m_line, [slot](const Waiter& w) { return w.slot == slot; });
}

void SlotScheduler::grantNext() {
    // A grant may end its step at once and release again, which grants the
    // next one from inside this call: the loop only runs while nobody holds.
    while (!m_holder && !m_line.empty()) {
        Waiter next = std::move(m_line.front());
        m_line.pop_front();
        m_holder = next.slot;
        if (next.granted) next.granted();
    }
}

std::vector<int> SlotScheduler::failInstrument() {
    std::vector<int> needed;
    if (m_holder) needed.push_back(*m_holder);
    for (const Waiter& w : m_line) needed.push_back(w.slot);
    m_holder.reset();
    m_line.clear();
    return needed;
}

std::vector<int> SlotScheduler::waiting() const {
    std::vector<int> line;
    line.reserve(m_line.size());
    for (const Waiter& w : m_line) line.push_back(w.slot);
    return line;
}

bool SlotScheduler::waits(int slot) const {
    return std::any_of(m_line.begin(), m_line.end(),
                       [slot](const Waiter& w) { return w.slot == slot; });
}

}  // namespace corvane
