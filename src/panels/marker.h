#pragma once

class QLabel;
class QString;
class QWidget;

namespace corvane {

// A point marker: a small image beside a point's row, hidden until a text
// change of that point shows it; its room in the layout is kept while hidden.
QLabel* MakeMarker(const QString& objectName, QWidget* parent);

}  // namespace corvane
