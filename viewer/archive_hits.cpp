#include "viewer/archive_hits.h"

#include <cmath>
#include <cstdio>
#include <variant>

#include "viewer/text_match.h"

namespace dl {

std::optional<std::size_t> indexedTextAt(const std::vector<Entity>& list, std::string_view shownUtf8, Pt at) {
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) return std::nullopt;
    std::optional<std::size_t> best;
    double bestGap = kIndexedTextTolerance;
    for (const std::size_t i : findTexts(list, shownUtf8)) {
        const Text& t = std::get<Text>(list[i].g);
        const double gap = std::hypot(t.x - at.x, t.y - at.y);
        if (gap <= bestGap) best = i, bestGap = gap;
    }
    return best;
}

std::string distanceText(double feet) {
    if (!(feet > 0)) return "inside";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f ft", feet);
    return buf;
}

}  // namespace dl
