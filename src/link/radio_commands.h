#pragma once

#include "link/link_engine.h"
#include "link/link_interfaces.h"

namespace corvane {

// The Read command: a whole-image run from the radio. Its reply fills image
// bytes 9..206; the engine reports the completion.
void ReadFromRadio(LinkEngine& engine);

// The Write command: checks the band when the band panel is on show (a failed
// check shows its own message and nothing is sent), captures the band panel
// into the image, then starts a whole-image run to the radio.
void WriteToRadio(LinkEngine& engine, LinkHost& host);

}  // namespace corvane
