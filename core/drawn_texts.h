// The lettering a drawing shows, placed in the world: the drawing's own texts and the
// texts inside the library figures its inserts place. The text layer of PDF and SVG
// plots, the find bar and the archive index all read the drawing's lettering from here,
// so that whatever is drawn can be found in each of them.
#pragma once

#include <cmath>
#include <cstddef>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "core/model.h"

namespace dl {

// How library entries are drawn: the library nests four deep; this is a guard, not a limit.
constexpr int kMaxSymbolNesting = 8;

// The height of a library text: one without a height (0 or NaN) is 0.1 symbol units.
inline double libraryTextHeight(double h) { return (h == 0 || std::isnan(h)) ? 0.1 : h; }

// A text's rotation as drawn, in degrees. One that is not a number counts as 0, and so
// does an infinite one, damage of the same kind, and one too large to have a value in
// degrees (radians x 180 overflows); the DXF file writes no rotation for any of them.
// (An insert's rotation follows the same rule: Insert::rotation().)
inline double textTurnDeg(double rot) { return std::isfinite(rot * 180) ? rot * (180 / std::numbers::pi) : 0; }

// A drawing text as it is shown: every caret becomes the degree sign.
std::string withDegreeSigns(std::string s);

// One piece of lettering where it is drawn: `text` in world feet (the left end of its
// baseline, its cap height, its direction in radians counter-clockwise), `s` holding the
// characters as stored (a caret stands for the degree sign); `entity` is the position in
// the list of the text or insert that draws it.
struct PlacedText {
    Text text;
    std::size_t entity = 0;
};

// The lettering one entity draws, in drawing order: a text itself, or the texts of the
// library figure an insert places (nested entries included), moved by the insert's
// position, scale and rotation. Texts that are never drawn (empty, or without a finite
// height or place) are passed over; an insert whose name the library lacks has none.
void forEachLettering(const Entity& e, const std::function<void(const Text&)>& visit);

// Every piece of lettering of an assembled entity list, in list order.
std::vector<PlacedText> letteringOf(const std::vector<Entity>& list);

// The glyph strokes a drawing may draw in one picture (a screen paint, a page, an image).
// An honest drawing's characters each cost a byte of the PL2 pool (a pooled string) or a
// record (a character record), so the budget grows with both; a fixed allowance covers
// the lettering of library figures and the labels an honest drawing repeats. Records that
// all point at one long pooled string find the budget spent long before they are drawn.
std::size_t letteringStrokeBudget(const Model& m);

}  // namespace dl
