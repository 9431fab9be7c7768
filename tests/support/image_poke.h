#pragma once

#include <span>

#include "model/tuning_document.h"

// Sets bytes of a document's image the way a loaded file would: the starting
// point of a test, not an edit of the technician's (no undo step, not modified).
struct ImagePoke {
    corvane::TuningDocument& document;

    template <typename Write>
    void apply(Write write) {
        corvane::TuningImage image = document.image();
        write(image);
        document.replace(image, document.source());
    }
    void setByte(std::size_t offset, std::uint8_t value) {
        apply([&](corvane::TuningImage& i) { i.setByte(offset, value); });
    }
    void setWordLE(std::size_t offset, std::uint16_t value) {
        apply([&](corvane::TuningImage& i) { i.setWordLE(offset, value); });
    }
    void setSfOffset(std::uint16_t value) {
        apply([&](corvane::TuningImage& i) { i.setSfOffset(value); });
    }
    void setBytes(std::span<const std::uint8_t> bytes) {
        apply([&](corvane::TuningImage& i) { i.setBytes(bytes); });
    }
    void set(const corvane::TuningImage& image) { document.replace(image, document.source()); }
};

inline ImagePoke Poke(corvane::TuningDocument& document) { return ImagePoke{document}; }
