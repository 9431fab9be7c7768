/*
 * Turns the Read and Write commands into whole-image runs; only a write can stop early, before the
 * engine is touched.
 */
#include "link/radio_commands.h"

#include <string>

#include "model/catalogue.h"

namespace corvane {

void ReadFromRadio(LinkEngine& engine) { engine.startRun(kind::WholeImage, kFromRadio); }

void WriteToRadio(LinkEngine& engine, LinkHost& host) {
    if (host.bandPanelOnShow() && !host.checkFreqSetBand()) return;

    host.captureFreqSet();
    engine.startRun(kind::WholeImage, kToRadio);
}

}  // namespace corvane
