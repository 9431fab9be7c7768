#include "platform/qt_link_timer.h"

namespace corvane {

QtLinkTimer::QtLinkTimer(std::function<void()> onFire, QObject* parent)
    : QObject(parent), m_onFire(std::move(onFire)) {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &QtLinkTimer::fire);
}

void QtLinkTimer::fire() {
    m_firstTickPending = false;
    if (m_onFire) m_onFire();
}

void QtLinkTimer::setInterval(int ms) { m_timer.setInterval(ms); }

void QtLinkTimer::setEnabled(bool enabled) {
    if (enabled) {
        // Enabling a 1 ms timer that already runs (the send timer ticks on
        // after a whole-image run) also ticks on the next turn of the loop:
        // the request of a new run must not wait for the next millisecond.
        if (!m_timer.isActive()) m_timer.start();
        if (m_timer.interval() <= 1 && !m_firstTickPending) {
            m_firstTickPending = true;
            QTimer::singleShot(0, this, [this] {
                // Only if the timer is still on and has not ticked meanwhile.
                if (m_firstTickPending && m_timer.isActive()) fire();
            });
        }
    } else {
        m_firstTickPending = false;
        m_timer.stop();
    }
}

}  // namespace corvane
