// The archive index's hits in the window, without widgets: where a text the index found
// lies in the open drawing, and how far a drawing found by place is said to be.
//
// The index keeps each text as the window shows it (UTF-8, the caret read as the degree
// sign) with the left end of its baseline, taken from the drawing assembled with stitches
// and its placed title sheet; the window's list may be assembled otherwise.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/drawn_texts.h"
#include "core/model.h"

namespace dl {

// How far from its anchor in the index a text may stand in the open drawing and still be
// taken for the one found: the same position, give or take rounding.
constexpr double kIndexedTextTolerance = 0.01;   // feet

// The lettering of `list` the index found: of the pieces that are drawn and hold
// `shownUtf8` (as Find matches), the one whose anchor is nearest to `at`, when it is
// within kIndexedTextTolerance. None when no such text is in the list (a title sheet not
// shown, a drawing changed since it was indexed) or `at` is not a number.
std::optional<PlacedText> indexedTextAt(const std::vector<Entity>& list, std::string_view shownUtf8, Pt at);

// A place hit's distance as the result list shows it: "inside" for a point within the
// drawing's extents, otherwise "12.30 ft".
std::string distanceText(double feet);

}  // namespace dl
