/*
 * Holds the tuning image with its undo history and tells observers about changes. An edit runs on
 * a copy, is reduced to the bytes that differ, and becomes an undo step that may merge with the
 * one before; undo and redo move steps between two stacks. m_clean is the reference image that
 * replace and markClean set, and m_stepOpen says whether the newest step may still grow. The state
 * is updated before observers are notified, so they can read the document or change it again.
 */
#include "model/tuning_document.h"

#include <algorithm>

namespace corvane {

std::vector<ByteChange> TuningDocument::diff(const TuningImage& before, const TuningImage& after) {
    std::vector<ByteChange> changes;
    for (std::size_t i = 0; i < TuningImage::kSize; ++i) {
        const std::uint8_t b = before.bytes()[i];
        const std::uint8_t a = after.bytes()[i];
        if (a != b) changes.push_back({i, b, a});
    }
    return changes;
}

// The writer works on a copy, so if it throws, the document is unchanged. `told` goes to the
// observers and `step` to the history; they differ only in the selector byte.
bool TuningDocument::edit(const EditInfo& info, const Writer& write) {
    TuningImage next = m_image;
    write(next);
    Edit told;
    told.group = std::string(info.group);
    told.mergeKey = std::string(info.mergeKey);
    told.changes = diff(m_image, next);
    if (told.changes.empty()) return false;
    Edit step = told;
    if (info.selectorOffset >= 0) {
        const auto sel = static_cast<std::size_t>(info.selectorOffset);
        told.selectorOffset = step.selectorOffset = info.selectorOffset;
        told.selectorValue = step.selectorValue = next.byte(sel);
        // The step keeps the selector apart from the values it takes back.
        std::erase_if(step.changes, [sel](const ByteChange& c) { return c.offset == sel; });
    }
    m_image = next;
    // When only the selector moved there is no step: redo survives and nothing can be undone, yet
    // observers are told and the result is true.
    if (!step.changes.empty()) pushStep(std::move(step));
    // The observers hear of every byte that changed, the selector included.
    notify(ChangeCause::Edit, told);
    return true;
}

void TuningDocument::pushStep(Edit step) {
    m_redo.clear();
    // Merging needs an open step and the same non-empty key; otherwise a new step begins.
    if (m_stepOpen && !m_undo.empty() && !step.mergeKey.empty() &&
        m_undo.back().mergeKey == step.mergeKey) {
        Edit& top = m_undo.back();
        for (const ByteChange& c : step.changes) {
            auto it = std::find_if(top.changes.begin(), top.changes.end(),
                                   [&](const ByteChange& t) { return t.offset == c.offset; });
            if (it == top.changes.end()) {
                top.changes.push_back(c);
            } else {
                // Only `after` moves on, and the oldest `before` stays: 100 to 101 and then 101 to
                // 105 becomes 100 to 105.
                it->after = c.after;
            }
        }
        std::erase_if(top.changes, [](const ByteChange& c) { return c.before == c.after; });
        top.selectorOffset = step.selectorOffset;
        top.selectorValue = step.selectorValue;
        // A value dragged back to where it started leaves nothing to undo.
        if (top.changes.empty()) {
            m_undo.pop_back();
            // Closed, so that the next edit cannot merge into the older step now on top, which may
            // carry the same key.
            m_stepOpen = false;
        }
        return;
    }
    m_undo.push_back(std::move(step));
    // At most one step is added per call, so dropping the single oldest one keeps the limit.
    if (m_undo.size() > kHistoryLimit) m_undo.pop_front();
    m_stepOpen = true;
}

// Changes bytes without an undo step and leaves both stacks as they are.
void TuningDocument::amend(const Writer& write) {
    TuningImage next = m_image;
    write(next);
    Edit told;
    told.changes = diff(m_image, next);
    if (told.changes.empty()) return;
    for (const ByteChange& c : told.changes) {
        // A byte that matched the clean image goes on matching it. With clean 5 and image 6,
        // amending to 7 leaves clean at 5, so the earlier edit still shows as a difference.
        if (m_clean.byte(c.offset) == c.before) m_clean.setByte(c.offset, c.after);
    }
    m_image = next;
    notify(ChangeCause::Amend, told);
}

// The difference is taken before the image is overwritten. The steps are dropped because they hold
// bytes of the former image. Observers are notified even if no byte differs.
void TuningDocument::replace(const TuningImage& image, DataSource source) {
    Edit told;
    told.changes = diff(m_image, image);
    m_image = image;
    m_clean = image;
    m_source = std::move(source);
    m_undo.clear();
    m_redo.clear();
    m_stepOpen = false;
    notify(ChangeCause::Replace, told);
}

void TuningDocument::markClean() {
    m_clean = m_image;
    // The next edit starts a new step even with the same key, so undoing it comes back to the
    // clean state instead of passing it.
    m_stepOpen = false;
    notify(ChangeCause::Clean, Edit{});
}

void TuningDocument::markSaved(const std::string& path) {
    // The new source is complete before it is assigned, so the radio can be carried over from the
    // old one.
    m_source = DataSource{DataOrigin::File, path, {}, m_source.radio};
    markClean();
}

// The view points into the step on top of the stack, so use it before the history changes.
std::string_view TuningDocument::undoGroup() const {
    return m_undo.empty() ? std::string_view() : std::string_view(m_undo.back().group);
}

std::string_view TuningDocument::redoGroup() const {
    return m_redo.empty() ? std::string_view() : std::string_view(m_redo.back().group);
}

// The selector gets the same value in both directions: it leads back to the point that the step
// changed, not to where the selector stood before.
void TuningDocument::applyStep(const Edit& step, bool forward) {
    for (const ByteChange& c : step.changes) m_image.setByte(c.offset, forward ? c.after : c.before);
    if (step.selectorOffset >= 0) {
        m_image.setByte(static_cast<std::size_t>(step.selectorOffset), step.selectorValue);
    }
}

bool TuningDocument::undo() {
    if (m_undo.empty()) return false;
    m_stepOpen = false;
    Edit step = std::move(m_undo.back());
    m_undo.pop_back();
    applyStep(step, false);
    m_redo.push_back(std::move(step));
    // The notice carries the step as first made: after an undo, the image holds each change's
    // `before`, not its `after`.
    notify(ChangeCause::Undo, m_redo.back());
    return true;
}

bool TuningDocument::redo() {
    if (m_redo.empty()) return false;
    m_stepOpen = false;
    Edit step = std::move(m_redo.back());
    m_redo.pop_back();
    applyStep(step, true);
    m_undo.push_back(std::move(step));
    notify(ChangeCause::Redo, m_undo.back());
    return true;
}

int TuningDocument::addObserver(Observer observer) {
    const int id = m_nextObserver++;
    m_observers.emplace_back(id, std::make_shared<const Observer>(std::move(observer)));
    return id;
}

void TuningDocument::removeObserver(int id) {
    std::erase_if(m_observers, [id](const auto& o) { return o.first == id; });
}

void TuningDocument::notify(ChangeCause cause, const Edit& edit) {
    // A copy: an observer may add or remove observers, or change the image
    // again (an undo that refreshes the panels), while it is told.
    const Edit told = edit;
    // The copied list shares the callables, so an observer that removes itself stays alive until
    // its call returns. One added meanwhile is not told of this change. If an observer changes the
    // image, the observers after it hear of that newer change first.
    const auto observers = m_observers;
    for (const auto& [id, observer] : observers) {
        const bool stillThere = std::any_of(m_observers.begin(), m_observers.end(),
                                            [id = id](const auto& o) { return o.first == id; });
        if (stillThere) (*observer)(ChangeNotice{cause, told});
    }
}

}  // namespace corvane
