#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace corvane {

class TuningDocument;
struct EditorFlags;
enum class CommandKind : std::int16_t;

// Starts a live-tuning LinkRun of a kind towards the radio; the window wires it
// to its link engine (startRun(kind, toRadio)).
using LiveTuneStarter = std::function<void(CommandKind commandKind)>;

// What every panel works with: the document it edits, the editors' flags, and
// the start of a live-tuning run.
struct PanelContext {
    TuningDocument& document;
    EditorFlags& flags;
    LiveTuneStarter startLiveTune;
};

// The value a committed text stands for: its leading number read as a whole
// number (an empty or non-numeric text reads as 0), clamped to minimum..maximum.
int CommittedValue(const QString& text, int minimum, int maximum);

// A control array element's object name: "TxtGGL_3".
QString ElementName(const char* prefix, const QString& code, int element);

}  // namespace corvane
