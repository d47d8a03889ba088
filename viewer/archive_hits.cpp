/*
 * Helpers for the archive panel, sharing no state: the indexed text nearest its anchor, and a
 * place hit's distance as text.
 */
#include "viewer/archive_hits.h"

#include <cmath>
#include <cstdio>
#include <variant>

#include "viewer/text_match.h"

namespace dl {

std::optional<PlacedText> indexedTextAt(const std::vector<Entity>& list, std::string_view shownUtf8, Pt at) {
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) return std::nullopt;
    std::optional<PlacedText> best;
    double bestGap = kIndexedTextTolerance;
    for (PlacedText& hit : findTexts(list, shownUtf8)) {
        const double gap = std::hypot(hit.text.x - at.x, hit.text.y - at.y);
        // With <= an equal gap later in the list wins.
        if (gap <= bestGap) bestGap = gap, best = std::move(hit);
    }
    return best;
}

std::string distanceText(double feet) {
    // Negated, so NaN also reads as inside.
    if (!(feet > 0)) return "inside";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f ft", feet);
    return buf;
}

}  // namespace dl
