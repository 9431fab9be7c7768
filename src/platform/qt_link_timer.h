#pragma once

#include <QTimer>
#include <functional>

#include "link/link_interfaces.h"

namespace corvane {

// A link timer on QTimer: precise (the send tick is 1 ms), repeating while enabled.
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
    QTimer m_timer;
    std::function<void()> m_onFire;
};

}  // namespace corvane
