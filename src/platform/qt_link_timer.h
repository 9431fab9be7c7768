#pragma once

#include <QTimer>
#include <functional>

#include "link/link_interfaces.h"

namespace corvane {

// A link timer on QTimer: precise (the send tick is 1 ms), repeating while
// enabled. A timer of 1 ms ticks first on the next turn of the event loop
// rather than a whole millisecond later, also when it is enabled while it
// runs already: a request then leaves as soon as the port is open. Later
// ticks follow every millisecond.
class QtLinkTimer : public QObject, public LinkTimer {
    Q_OBJECT
public:
    explicit QtLinkTimer(std::function<void()> onFire, QObject* parent = nullptr);
    void setInterval(int ms) override;
    int interval() const override { return m_timer.interval(); }
    void setEnabled(bool enabled) override;
    bool isEnabled() const override { return m_timer.isActive(); }
    void setHandler(std::function<void()> onFire) { m_onFire = std::move(onFire); }

private:
    void fire();
    QTimer m_timer;
    bool m_firstTickPending = false;
    std::function<void()> m_onFire;
};

}  // namespace corvane
