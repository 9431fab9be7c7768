#include "platform/qt_link_timer.h"

namespace corvane {

QtLinkTimer::QtLinkTimer(std::function<void()> onFire, QObject* parent)
    : QObject(parent), m_onFire(std::move(onFire)) {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_onFire) m_onFire();
    });
}

void QtLinkTimer::setInterval(int ms) { m_timer.setInterval(ms); }

void QtLinkTimer::setEnabled(bool enabled) {
    if (enabled) {
        if (!m_timer.isActive()) m_timer.start();
    } else {
        m_timer.stop();
    }
}

}  // namespace corvane
