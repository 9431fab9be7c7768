#pragma once

#include <cstdint>
#include <string>

#include "link/link_engine.h"
#include "model/tuning_document.h"
#include "model/tuning_image.h"
#include "panels/editor_flags.h"
#include "storage/settings_store.h"

namespace corvane {

// The band limits in MHz as last shown or captured.
struct StoredBand {
    std::string StoredBandLow;
    std::string StoredBandHigh;
};

// Everything the main window owns for the whole run, in one object. The
// window hands each part only what it uses (the document, the flags, the
// stored band, the settings). Every test builds a fresh one.
struct MainState {
    TuningDocument document;  // the image and its only writer
    LinkState link;
    AppSettings settings;  // LanguageId, gbPort, gbBTL
    EditorFlags flags;
    std::uint16_t CurrentPanel = 0;  // panel code on show; 0 before the first choice
    StoredBand band;

    const TuningImage& image() const { return document.image(); }
    std::uint8_t languageId() const { return settings.languageId; }
};

}  // namespace corvane
