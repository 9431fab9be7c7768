#pragma once

#include <algorithm>
#include <optional>
#include <vector>

namespace corvane {

// The middle value, or the mean of the two middle ones; nothing when there are none.
template <typename T>
std::optional<T> Median(std::vector<T> values) {
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

}  // namespace corvane
