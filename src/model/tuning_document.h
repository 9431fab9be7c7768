#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/tuning_image.h"

namespace corvane {

// Where the data on show came from.
enum class DataOrigin {
    None,         // nothing loaded yet: the zero image
    DefaultFile,  // the default file beside the program, not read from a radio
    File,         // a tuning data file the technician opened or saved
    Radio,        // a completed read from the radio
    Snapshot,     // a snapshot of the records, opened from the history
};

struct DataSource {
    DataOrigin origin = DataOrigin::None;
    std::string path;      // File: the file; Snapshot: what the snapshot is
    std::string readTime;  // Radio: the local time of the read, "10:42"
    // The radio the data was read from in this session (its serial number and
    // machine identification), kept when the data is saved; empty otherwise.
    std::string radio;
    friend bool operator==(const DataSource&, const DataSource&) = default;
};

// One byte an edit changed.
struct ByteChange {
    std::size_t offset;
    std::uint8_t before;
    std::uint8_t after;
    friend bool operator==(const ByteChange&, const ByteChange&) = default;
};

// What a change of the image was.
enum class ChangeCause {
    Edit,     // a value changed on a panel
    Undo,     // a step of the history was taken back
    Redo,     // ... and done again
    Replace,  // the whole image was replaced: start-up load, Open, a completed read
    Amend,    // bytes set again by the panel refresh (a volume list's own code):
              // no step of its own, no modified mark
    Clean,    // nothing changed but the modified mark or the source (Save, a write)
};

// One step of the history: the bytes of one group it changed. A group whose
// values carry a point selector also names the point: the selector keeps the
// edited point's number whether the step is undone or redone, because the
// live-tuning frame that follows must tell the radio which point to apply.
struct Edit {
    std::string group;      // catalogue group code; empty for a replacement
    std::string mergeKey;   // consecutive edits with the same non-empty key merge
    std::vector<ByteChange> changes;
    int selectorOffset = -1;  // -1: no selector
    std::uint8_t selectorValue = 0;
};

// What an observer is told after each change.
struct ChangeNotice {
    ChangeCause cause;
    const Edit& edit;  // for Replace, Amend and Clean: every byte that changed
};

// The tuning image and its only writer. Panels, the band capture, file loads
// and reads from the radio change the image through it; observers (panels,
// the window's title, the records) are told after every change. It keeps the
// undo history and knows whether the image differs from what was last read,
// opened, saved or written.
class TuningDocument {
public:
    using Observer = std::function<void(const ChangeNotice&)>;
    using Writer = std::function<void(TuningImage&)>;

    // The steps kept; the oldest are dropped beyond it.
    static constexpr std::size_t kHistoryLimit = 1000;

    const TuningImage& image() const { return m_image; }
    const DataSource& source() const { return m_source; }
    // The image differs from the one last read, opened, saved or written.
    bool modified() const { return m_image != m_clean; }

    struct EditInfo {
        std::string_view group;     // the catalogue group the bytes belong to
        std::string_view mergeKey;  // empty: never merges
        int selectorOffset = -1;    // the group's selector byte, when it has one
    };
    // Lets `write` change a copy of the image and makes the bytes it changed
    // one step of the history (or part of the open step with the same merge
    // key). True when a byte changed. Observers are told with ChangeCause::Edit.
    bool edit(const EditInfo& info, const Writer& write);

    // Ends the open step: the next edit starts a step of its own even when it
    // changes the same value (a slider released, a text box left).
    void closeStep() { m_stepOpen = false; }

    // Sets bytes that the panels store again while they show the image: no
    // step, and the modified mark does not change for them.
    void amend(const Writer& write);

    // Replaces the whole image; the history is cleared and the image is the
    // new reference for the modified mark.
    void replace(const TuningImage& image, DataSource source);

    // The image is kept (saved or written): no longer modified. A save also
    // names the file the data now comes from.
    void markClean();
    void markSaved(const std::string& path);

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    // Group of the step Undo or Redo would take; empty when there is none.
    std::string_view undoGroup() const;
    std::string_view redoGroup() const;
    bool undo();
    bool redo();

    // Returns an id for removeObserver. Observers may add or remove observers
    // while they are told.
    int addObserver(Observer observer);
    void removeObserver(int id);

private:
    static std::vector<ByteChange> diff(const TuningImage& before, const TuningImage& after);
    void pushStep(Edit step);
    void applyStep(const Edit& step, bool forward);
    void notify(ChangeCause cause, const Edit& edit);

    TuningImage m_image;
    TuningImage m_clean;
    DataSource m_source;
    std::deque<Edit> m_undo;
    std::vector<Edit> m_redo;
    bool m_stepOpen = false;
    // Shared, so that a change copies the list cheaply before telling it.
    std::vector<std::pair<int, std::shared_ptr<const Observer>>> m_observers;
    int m_nextObserver = 1;
};

}  // namespace corvane
