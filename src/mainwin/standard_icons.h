#pragma once

#include <QIcon>
#include <QStyle>

namespace corvane {

// A standard icon of the style, made once per style and icon and then shared:
// each one costs a look through the icon theme and the decoding of several
// images, and the tree and the toolbar use the same few many times over.
QIcon StandardIcon(const QStyle* style, QStyle::StandardPixmap which);

}  // namespace corvane
