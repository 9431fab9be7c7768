#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "station/slot_scheduler.h"
#include "station/station_sequence.h"

namespace corvane {

// What one cable slot runs on its own port and radio. Each start ends with
// StationSlots::readFinished() or stepFinished() for that slot, at once or
// later; after stopStep the slot reports nothing more of that step.
struct SlotHost {
    QString port;  // the COM port as the operator names it
    std::function<void()> startRead;
    // Called once the slot holds the shared instrument.
    std::function<void()> startAutoTune;
    std::function<void()> startWrite;
    std::function<void(const QString& serial)> startReport;
    std::function<void(StationStep)> stopStep;
};

// What the slots share: the records, the clock and the operator's words.
struct StationSlotsHost {
    // A radio's run has ended in `slot` (its slot and port filled in).
    std::function<void(int slot, const StationRun& run)> storeRun;
    std::function<QDateTime()> now;
    std::function<QString(const QString& scanned, const QString& read)> mismatchReason;
    // A slot's state, its counters or its reason changed.
    std::function<void(int slot)> changed;
};

// The station's cable slots side by side: each runs the line's sequence on
// its own radio, one shared instrument goes to the slots' auto-tunes one at
// a time in the order they asked, and whatever goes wrong in a slot (its
// radio unplugged, silent, another serial) fails that slot alone.
class StationSlots {
  public:
    // One slot per host, kept to SlotScheduler's 1..8.
    StationSlots(std::vector<SlotHost> hosts, StationSlotsHost host);
    ~StationSlots();
    StationSlots(const StationSlots&) = delete;
    StationSlots& operator=(const StationSlots&) = delete;

    int slotCount() const { return m_scheduler.slotCount(); }
    bool validSlot(int slot) const { return m_scheduler.validSlot(slot); }
    const StationSequence& sequence(int slot) const;
    QString port(int slot) const;

    // The plan of every radio started from now on.
    void setPlan(const StationPlan& plan) { m_plan = plan; }
    const StationPlan& plan() const { return m_plan; }

    // The slot the next scan goes to: the chosen one when it is free, else
    // the lowest free one; nullopt when every slot has a radio or the
    // station is closing.
    std::optional<int> slotForScan(std::optional<int> chosen = std::nullopt) const;
    // Starts a radio in that slot; the slot used, or nullopt (blank serial,
    // no free slot, closing).
    std::optional<int> start(const QString& serial, std::optional<int> chosen = std::nullopt);

    void readFinished(int slot, bool ok, const QString& serialRead, const QString& machineId,
                      const QString& reason);
    void stepFinished(int slot, bool ok, const QString& reason);
    void repeat(int slot);
    void skip(int slot, const QString& why = {});

    // The slot's auto-tune waits for the instrument that `holder` has.
    std::optional<int> waitsForInstrumentOf(int slot) const;
    std::optional<int> instrumentHolder() const { return m_scheduler.holder(); }
    // The slots waiting for the instrument, first in line first.
    std::vector<int> instrumentLine() const { return m_scheduler.waiting(); }
    // The instrument failed: the auto-tune that held it and every one
    // waiting for it fail with `reason`; the other slots go on.
    void instrumentFailed(const QString& reason);

    // Stops every slot for good: a step under way is stopped and its radio
    // skipped with `why`, except a write, which is left to end (a radio is
    // never left half-written) and its radio skipped then.
    void stopAll(const QString& why);
    bool closing() const { return m_closing; }
    // A slot still has a write to end after stopAll.
    bool writing() const;

    // The shift's counters of one slot, and of all of them.
    const ShiftCounters& counters(int slot) const { return sequence(slot).counters(); }
    ShiftCounters totalCounters() const;
    void setCounters(int slot, const ShiftCounters& counters);
    void newShift();

  private:
    struct Slot;
    Slot& at(int slot);
    const Slot& at(int slot) const;
    StationHost sequenceHost(int slot);
    void startAutoTune(int slot);
    void stopStep(int slot, StationStep step);
    void changed(int slot);

    StationSlotsHost m_host;
    SlotScheduler m_scheduler;
    std::vector<std::unique_ptr<Slot>> m_slots;
    StationPlan m_plan;
    bool m_closing = false;
    QString m_closingWhy;
};

}  // namespace corvane
