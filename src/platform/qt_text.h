#pragma once

#include <QString>
#include <string_view>

namespace corvane {

// A text of the tool's own tables (UTF-8) as Qt shows it.
inline QString q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace corvane
