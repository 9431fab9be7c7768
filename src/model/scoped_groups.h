#pragma once

#include <span>

#include "model/catalogue.h"

namespace corvane {

// Puts another table of group rows in the place of kGroups for as long as it
// lives, so that a test can show that a group made of a row alone reaches the
// tree, the panels, the frames, the virtual radio and the instrument. Groups()
// returns to the table before on destruction. The table must outlive the
// guard; guards nest and end in the reverse order.
class ScopedGroups {
public:
    explicit ScopedGroups(std::span<const ParameterGroup> groups);
    ~ScopedGroups();
    ScopedGroups(const ScopedGroups&) = delete;
    ScopedGroups& operator=(const ScopedGroups&) = delete;

private:
    std::span<const ParameterGroup> m_previous;
};

}  // namespace corvane
