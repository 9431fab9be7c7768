/*
 * Both lookups run one linear search that matches the stored words byte for byte and picks the
 * language only at the end.
 */
#include "text/snapshot_texts.h"

namespace corvane {

namespace {

// Returns a copy of its own, so the result outlives `stored` and the temporary array
// SnapshotNoteText passes in.
template <typename Texts>
std::string shownText(const Texts& texts, std::string_view stored, std::uint8_t languageId) {
    for (const StoredText& t : texts) {
        if (t.stored == stored) return std::string(Pick(t.shown, languageId));
    }
    return std::string(stored);
}

}  // namespace

std::string SnapshotEventText(std::string_view stored, std::uint8_t languageId) {
    return shownText(kSnapshotEventTexts, stored, languageId);
}

std::string SnapshotNoteText(std::string_view stored, std::uint8_t languageId) {
    return shownText(std::array{kNoteVerified, kNoteNotVerified, kNoteWriteCancelled, kNoteWriteStopped}, stored, languageId);
}

}  // namespace corvane
