#pragma once

class QWidget;

namespace corvane {

// Lets the mouse wheel change `control` (a slider or a list) only while it has
// the focus. Qt sends a wheel turn to the control under the pointer, so without
// this a turn over a panel would change tuning values, and send them to the
// radio, that the technician never chose.
void IgnoreWheelUnlessFocused(QWidget* control);

}  // namespace corvane
