#pragma once

// The texts of the main window's commands that the menu caption tables do
// not hold.

#include "text/texts.h"

namespace corvane {

// The Device menu's Result item, shown disabled.
inline constexpr TextPair kResultMenuCaption{"结果", "Result"};

}  // namespace corvane
