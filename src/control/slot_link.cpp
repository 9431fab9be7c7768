/*
 * Gives a slot its own copy of the data and settings; the port and the silent flag must be set
 * before the controller is built, whose constructor already hands that flag to its write command.
 */
#include "control/slot_link.h"

namespace corvane {

SlotLink::SlotLink(const TuningDocument& start, const AppSettings& settings, std::uint8_t port,
                   Dialogs& dialogs, PortResolver resolver, LinkControllerHost host,
                   const LinkTimeouts& timeouts)
    : m_settings(settings) {
    m_document.replace(start.image(), start.source());
    m_settings.gbPort = port;
    host.silent = true;
    m_controller = std::make_unique<LinkController>(m_link, m_document, m_settings, dialogs,
                                                    std::move(resolver), std::move(host));
    m_controller->engine().setTimeouts(timeouts);
}

}  // namespace corvane
