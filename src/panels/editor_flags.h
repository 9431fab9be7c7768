#pragma once

namespace corvane {

// The flags the editors read and set while they work.
struct EditorFlags {
    bool LiveTuneEnabled = true;      // false: an editor's slider change writes and sends nothing
    bool PointMarkerEnabled = false;  // false: a text change does not move the point marker
    bool PortConfirmed = false;       // the port dialog was confirmed with OK at least once
};

}  // namespace corvane
