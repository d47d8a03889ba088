// How far each entity can draw from its geometry, so that painting can pass over what
// lies wholly outside the view without drawing it. Plain functions, no widgets.
#pragma once

#include <cmath>
#include <numbers>
#include <string>
#include <string_view>

#include "core/drawn_texts.h"   // how texts and library entries are drawn
#include "core/model.h"
#include "lettering/symbols.h"

namespace dl {

// The fallback marker of an insert that cannot be drawn from the library (or is too
// small to): a cross with arms of this many pixels, and the insert's name in text of
// this pixel size to its upper right.
constexpr double kMarkerArmPx = 4;
constexpr int kMarkerFontPx = 10;

// A world box (feet) that holds everything the entity draws at any scale, and a reach
// in pixels around the box for what is drawn at a fixed pixel size: the fallback
// marker's cross, and beyond it its name, which is only drawn once the scale leaves room
// for names. Floats, rounded outwards; NaN in the geometry gives NaN here, which
// culling reads as "may be anywhere".
struct EntityReach {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float px = 0;        // always
    float namePx = 0;    // further, where marker names are drawn
};

EntityReach entityReach(const Entity& e);

// How far a line of stroke lettering can reach from its insertion point, in the units
// of h: its advance plus room for the height, descenders and slant.
double textReach(std::string_view s, double h, char font, double ob);

// How far an entry of the symbol library reaches from its origin, in symbol units.
double symbolReach(const SymbolEntry& e);

}  // namespace dl
