#pragma once

#include <cstdint>
#include <memory>

#include "control/link_controller.h"
#include "model/tuning_document.h"
#include "storage/settings_store.h"

namespace corvane {

// One station slot's link of its own, beside the main window's: its own
// data, link state, settings (their port the slot's) and link controller, so
// that several slots run on several cables at once without touching each
// other's data or the window's. No box opens on it (LinkControllerHost::silent):
// a radio that does not answer, or a port that cannot be opened, ends the
// step with why.
class SlotLink {
public:
    // `start` is the data the slot holds until its first read (a write then
    // has something whole to send); `settings` are the window's, with the
    // slot's port n of COMn in place of theirs, which `resolver` names the
    // device of. The host's record and band capture work as the window's do.
    SlotLink(const TuningDocument& start, const AppSettings& settings, std::uint8_t port,
             Dialogs& dialogs, PortResolver resolver, LinkControllerHost host,
             const LinkTimeouts& timeouts);
    SlotLink(const SlotLink&) = delete;
    SlotLink& operator=(const SlotLink&) = delete;

    TuningDocument& document() { return m_document; }
    const TuningDocument& document() const { return m_document; }
    LinkController& link() { return *m_controller; }
    const AppSettings& settings() const { return m_settings; }

private:
    TuningDocument m_document;
    LinkState m_link;
    AppSettings m_settings;
    std::unique_ptr<LinkController> m_controller;
};

}  // namespace corvane
