#include "model/scoped_groups.h"

namespace corvane {

namespace {

// The one table Groups() returns. Only ScopedGroups changes it; the program
// itself never does.
std::span<const ParameterGroup>& current() {
    static std::span<const ParameterGroup> groups = kGroups;
    return groups;
}

}  // namespace

std::span<const ParameterGroup> Groups() { return current(); }

ScopedGroups::ScopedGroups(std::span<const ParameterGroup> groups) : m_previous(current()) {
    current() = groups;
}

ScopedGroups::~ScopedGroups() { current() = m_previous; }

}  // namespace corvane
