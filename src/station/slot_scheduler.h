#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace corvane {

// The cable slots of a station and the one instrument they share, without
// widgets or links. Slots are numbered 1..slotCount() as the operator sees them.
// A slot's auto-tune holds the instrument; a slot that asks while another
// holds it waits in line (first come, first served) and is started when the
// ones before it have let go. Reads, writes, checks and reports need no
// instrument, so nothing here holds them back.
class SlotScheduler {
  public:
    static constexpr int kMinSlots = 1;
    static constexpr int kMaxSlots = 8;

    // `slotCount` is clamped to kMinSlots..kMaxSlots.
    explicit SlotScheduler(int slotCount = kMinSlots);

    int slotCount() const { return static_cast<int>(m_busy.size()); }
    bool validSlot(int slot) const { return slot >= 1 && slot <= slotCount(); }

    // A radio was scanned into the slot / the slot's radio has ended.
    // occupy is false for a slot out of range or one that is busy already.
    bool occupy(int slot);
    void vacate(int slot);
    bool busy(int slot) const { return validSlot(slot) && m_busy[index(slot)]; }
    // The lowest-numbered slot without a radio, where the next scan goes.
    std::optional<int> nextFreeSlot() const;

    // The slot asks for the instrument; `granted` runs once it holds it: at
    // once when the instrument is free (the call returns true), else when
    // the slots ahead in line have let go. A slot that holds the instrument
    // or waits for it already is left as it is (false, `granted` dropped).
    bool acquire(int slot, std::function<void()> granted);
    // The slot lets go of the instrument, or leaves the line if it waits
    // (its radio was skipped or failed); the next in line is granted.
    void release(int slot);
    // The instrument failed: nobody holds it, nobody waits. Returns the
    // slots that needed it (the holder first, then the line in order), whose
    // auto-tunes fail.
    std::vector<int> failInstrument();

    std::optional<int> holder() const { return m_holder; }
    bool holds(int slot) const { return m_holder == slot; }
    // The slots waiting for the instrument, first in line first.
    std::vector<int> waiting() const;
    bool waits(int slot) const;

  private:
    struct Waiter {
        int slot;
        std::function<void()> granted;
    };
    static std::size_t index(int slot) { return static_cast<std::size_t>(slot - 1); }
    void grantNext();

    std::vector<bool> m_busy;
    std::optional<int> m_holder;
    std::deque<Waiter> m_line;
};

}  // namespace corvane
