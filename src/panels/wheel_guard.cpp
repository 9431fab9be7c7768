/*
 * Installs an event filter that swallows the wheel events of a widget without the focus and passes
 * all other events on.
 */
#include "panels/wheel_guard.h"

#include <QEvent>
#include <QWidget>

namespace corvane {

namespace {

class WheelGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        auto* control = qobject_cast<QWidget*>(watched);
        return control != nullptr && !control->hasFocus();
    }
};

}  // namespace

void IgnoreWheelUnlessFocused(QWidget* control) {
    // The control is the filter's parent, so the filter is deleted with it.
    control->installEventFilter(new WheelGuard(control));
}

}  // namespace corvane
