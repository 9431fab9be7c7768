#include "mainwin/standard_icons.h"

#include <map>
#include <utility>

namespace corvane {

QIcon StandardIcon(const QStyle* style, QStyle::StandardPixmap which) {
    // The event thread is the only caller; a QIcon copy shares its images.
    static std::map<std::pair<const QStyle*, QStyle::StandardPixmap>, QIcon> made;
    const auto key = std::make_pair(style, which);
    auto it = made.find(key);
    if (it == made.end()) it = made.emplace(key, style->standardIcon(which)).first;
    return it->second;
}

}  // namespace corvane
