#pragma once

#include <mutex>
#include <span>
#include <utility>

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

// Something made from the group table and kept for the whole program, made
// again when Groups() is another table (a test's ScopedGroups); what it hands
// out stays valid until then. Safe to call from any thread:
//     static GroupTableCache<std::vector<Shape>> cache;
//     return cache.get(buildShapes);
template <typename T>
class GroupTableCache {
  public:
    template <typename Build>
    const T& get(Build&& build) {
        const std::lock_guard lock(m_mutex);
        const std::span<const ParameterGroup> groups = Groups();
        if (!m_built || m_for.data() != groups.data() || m_for.size() != groups.size()) {
            m_value = std::forward<Build>(build)();
            m_for = groups;
            m_built = true;
        }
        return m_value;
    }

  private:
    std::mutex m_mutex;
    std::span<const ParameterGroup> m_for;
    T m_value{};
    bool m_built = false;
};

}  // namespace corvane
