#pragma once

#include <cstdint>
#include <string>

#include "link/link_engine.h"
#include "model/tuning_image.h"
#include "storage/settings_store.h"

namespace corvane {

// Everything the main window owns for the whole run, in one object that it
// hands by reference to the parts that need it. Every test builds a fresh one.
struct MainState {
    TuningImage image;
    LinkState link;
    AppSettings settings;             // LanguageId, gbPort, gbBTL
    bool LiveTuneEnabled = true;      // false: an editor's slider change writes and sends nothing
    bool PointMarkerEnabled = false;  // false: a text change does not move the point marker
    bool PortConfirmed = false;       // the port dialog was confirmed with OK at least once
    std::uint16_t CurrentPanel = 0;   // panel code on show; 0 before the first choice
    std::string StoredBandLow;        // band limits in MHz as last shown or captured
    std::string StoredBandHigh;

    std::uint8_t languageId() const { return settings.languageId; }
};

}  // namespace corvane
