#pragma once

#include <QIcon>

namespace corvane {

// The tool's own icons for the toolbar and the function tree.
enum class DrawnIcon {
    Page,        // a blank page: a new file, a plain node
    OpenFolder,  // a yellow folder opening: open a file
    Disk,        // save
    Read,        // a green disc with an arrow down: from the radio
    Write,       // ... with an arrow up: to the radio
    Start,       // a triangle: start tuning
    Help,        // a question mark in a ring
    Radio,       // a hand-held radio: the tree's root
    Folder,      // a closed blue folder: a tree folder
    FolderOpen,  // the same folder opened
    Reload,      // a circling arrow: a calibration
    List,        // a page of lines: a group of levels
};

// An icon drawn with QPainter at the size and pixel ratio it is shown at, so
// nothing is looked up in an icon theme or decoded from an image file before
// the window first paints. Made once per kind and then shared; each drawn
// size lives in the pixmap cache.
QIcon MakeDrawnIcon(DrawnIcon which);

}  // namespace corvane
