#include "control/slot_link.h"

namespace corvane {

SlotLink::SlotLink(const TuningDocument& start, const AppSettings& settings, const QString& port,
                   Dialogs& dialogs, PortResolver resolver, LinkControllerHost host,
                   const LinkTimeouts& timeouts)
    : m_settings(settings) {
    m_document.replace(start.image(), start.source());
    // A text that names no port leaves none: the run then fails with the port
    // map's reason, as for a port that is not there.
    m_settings.gbPort = portNumber(port).value_or(0);
    host.silent = true;
    m_controller = std::make_unique<LinkController>(m_link, m_document, m_settings, dialogs,
                                                    std::move(resolver), std::move(host));
    m_controller->engine().setTimeouts(timeouts);
}

std::optional<std::uint8_t> SlotLink::portNumber(const QString& port) {
    const QString text = port.trimmed();
    if (!text.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive)) return std::nullopt;
    bool ok = false;
    const uint n = text.mid(3).toUInt(&ok);
    if (!ok || n < 1 || n > 255) return std::nullopt;
    return static_cast<std::uint8_t>(n);
}

}  // namespace corvane
