#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "result/result.h"
#include "virtual-radio/radio_core.h"

// Radios on one air: several virtual radio programs that one virtual
// instrument measures, as a test station's RF switch puts one radio at a time
// in front of its test set. Every program on the air keeps a small state file
// of its own in the air's folder with what its radio transmits (its block,
// the serial number in it, and the group and point live-tuned last) and a
// stamp; the instrument measures the radio whose stamp is the latest, the one
// live-tuned last, which is the one being tuned.
namespace corvane {

// When a radio came in front of the instrument: CLOCK_REALTIME in
// nanoseconds, and the program's process id to order two equal times.
struct AirStamp {
    std::int64_t ns = 0;
    std::int64_t pid = 0;
    friend auto operator<=>(const AirStamp&, const AirStamp&) = default;
};

// What one radio transmits, as its state file holds it.
struct AirState {
    VirtualRadio::Block block{};
    VirtualRadio::LiveTuned live;
    AirStamp stamp;
};

// The state file's text: four lines, "corvane-air 1", "stamp NS PID",
// "live KIND POINT" and "block" with the block's 198 bytes in hex.
std::string FormatAirState(const AirState& state);
// Reads FormatAirState's text back; a failure with the reason for anything else.
PlainResult<AirState> ParseAirState(std::string_view text);

// The radio's state now, with `stamp`.
AirState AirStateOf(const VirtualRadio& radio, AirStamp stamp);
// Makes `radio` transmit as `state` says: its block and what was live-tuned last.
void TransmitAirState(VirtualRadio& radio, const AirState& state);

// The name of the state file of the radio on `link`: the link's file name and
// ".air" ("radio2.air"); "radio.air" for a link without a usable file name.
std::string AirFileName(std::string_view link);

// The air's folder, read by an instrument.
class RadioAir {
  public:
    explicit RadioAir(std::string folder) : m_folder(std::move(folder)) {}
    const std::string& folder() const { return m_folder; }

    // The state with the latest stamp among the folder's state files; a file
    // that cannot be read or is not a state is passed over. Nothing when no
    // file holds one.
    std::optional<AirState> latest() const;

  private:
    std::string m_folder;
};

// One program's publications on the air.
class AirPublisher {
  public:
    // Publishes into `folder` as `fileName` (see AirFileName).
    AirPublisher(std::string folder, std::string fileName);

    const std::string& path() const { return m_path; }

    // The radio comes in front of the instrument: published with a new stamp,
    // later than any this program gave before.
    PlainResult<void> putInFront(const VirtualRadio& radio);
    // After a frame: a live-tuning frame puts the radio in front; a change of
    // its block otherwise (a whole-image write) is published with the stamp it
    // had, so a radio written while another is tuned does not take the
    // instrument over. Nothing is written when nothing changed.
    PlainResult<void> follow(const VirtualRadio& radio);
    // Removes the state file while it still holds this program's publication.
    void withdraw();

  private:
    PlainResult<void> publish(const AirState& state);
    AirStamp nextStamp();

    std::string m_path;
    std::optional<AirState> m_published;
    std::uint64_t m_liveTunes = 0;  // the radio's live-tuning frames published so far
};

}  // namespace corvane
