/*
 * Works out, for each entity, a world box rounded outwards to floats that holds everything it
 * draws, plus pixel reaches for the fixed-size fallback marker and its name. Text reach comes from
 * the stroke font's width plus room for height and slant. A library entry's reach is the largest
 * reach of its primitives, found by recursing through nested inserts up to kMaxSymbolNesting, and
 * is cached per thread by the entry's address.
 */
#include "render/culling.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>
#include <variant>

#include "lettering/stroke_font.h"

namespace dl {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Declared ahead because primReach and entryReach call each other through nested inserts.
double primReach(const SymPrim& prim, int depth);

double entryReach(const SymbolEntry& e, int depth) {
    double r = 0;
    for (const SymPrim& prim : e.prims) r = std::max(r, primReach(prim, depth));
    return r;
}

// Every reach is a radius from the symbol's origin, so a box built from it covers any rotation.
double primReach(const SymPrim& prim, int depth) {
    return std::visit(
        [&](const auto& g) -> double {
            using T = std::decay_t<decltype(g)>;
            if constexpr (std::is_same_v<T, SymCircle> || std::is_same_v<T, SymArc>) {
                // Centre distance plus radius covers the whole circle, so an arc is bounded as if
                // complete.
                return std::hypot(g.x, g.y) + std::fabs(g.r);
            } else if constexpr (std::is_same_v<T, SymLine>) {
                return std::max(std::hypot(g.x1, g.y1), std::hypot(g.x2, g.y2));
            } else if constexpr (std::is_same_v<T, SymPolyline>) {
                double r = 0;
                for (const SymPoint& p : g.pts) r = std::max(r, std::hypot(p.x, p.y));
                return r;
            } else if constexpr (std::is_same_v<T, SymText>) {
                const double h = std::fabs(libraryTextHeight(g.h));
                return std::hypot(g.x, g.y) + textReach(g.s, h, g.f.value_or('s'), g.ob.value_or(0));
            } else {
                // An unknown name, or nesting past the limit, adds nothing; a scale of 0 counts as
                // 1. Example: a sub-entry at (3,4), scale 2, reach 1 gives 5 + 2·1 = 7.
                const SymbolEntry* sub = depth < kMaxSymbolNesting ? findSymbol(g.n) : nullptr;
                const double s = g.s == 0 ? 1 : std::fabs(g.s);
                return sub ? std::hypot(g.x, g.y) + s * entryReach(*sub, depth + 1) : 0.0;
            }
        },
        prim);
}

// A box around (x, y) reaching r in every direction, rounded outwards to floats.
EntityReach around(double x, double y, double r, double px = 0, double namePx = 0) {
    // nextafter moves each edge one float outwards, so the narrowing from double never cuts off
    // geometry.
    return {std::nextafter(float(x - r), -kInf), std::nextafter(float(y - r), -kInf), std::nextafter(float(x + r), kInf),
            std::nextafter(float(y + r), kInf), float(px), float(namePx)};
}

EntityReach box(double x0, double y0, double x1, double y1) {
    return {std::nextafter(float(x0), -kInf), std::nextafter(float(y0), -kInf), std::nextafter(float(x1), kInf),
            std::nextafter(float(y1), kInf), 0};
}

}  // namespace

double textReach(std::string_view s, double h, char font, double ob) {
    // The slant is in degrees: ob 45 gives sk 1 and reach width + 4h; ob 0 gives width + 2h.
    const double sk = ob != 0 ? std::fabs(std::tan(ob * std::numbers::pi / 180)) : 0;
    return strokeTextWidth(s, h, font) + h * (2 + 2 * sk);
}

double symbolReach(const SymbolEntry& e) {
    // The library never changes, so each entry's reach is worked out once, by each thread
    // that paints (the window's pictures of archive drawings are made beside it).
    thread_local std::unordered_map<const SymbolEntry*, double> known;
    // Keyed by address, so a cached value holds only while the entry stays where it is.
    const auto it = known.find(&e);
    if (it != known.end()) return it->second;
    double r = entryReach(e, 0);
    // A NaN reach is cached as HUGE_VAL, so the entry's box becomes infinite rather than NaN.
    if (std::isnan(r)) r = HUGE_VAL;
    known.emplace(&e, r);
    return r;
}

EntityReach entityReach(const Entity& e) {
    return std::visit(
        [](const auto& g) -> EntityReach {
            using T = std::decay_t<decltype(g)>;
            if constexpr (std::is_same_v<T, Line>) {
                return box(std::min(g.x1, g.x2), std::min(g.y1, g.y2), std::max(g.x1, g.x2), std::max(g.y1, g.y2));
            } else if constexpr (std::is_same_v<T, Pline>) {
                // A polyline without points gives the all-zero reach at the origin.
                if (g.pts.empty()) return {};
                double x0 = g.pts[0].x, x1 = x0, y0 = g.pts[0].y, y1 = y0;
                for (const Pt& q : g.pts) {
                    x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
                    y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
                }
                return box(x0, y0, x1, y1);
            } else if constexpr (std::is_same_v<T, Arc>) {
                return around(g.cx, g.cy, std::fabs(g.r));
            } else if constexpr (std::is_same_v<T, Text>) {
                return around(g.x, g.y, textReach(withDegreeSigns(g.s), std::fabs(g.h), g.f.value_or('s'), g.ob.value_or(0)));
            } else {
                const SymbolEntry* entry = findSymbol(g.name);
                const double sx = std::fabs(g.scaleX());
                // The marker's arms, and beyond them its name: at most some 0.7 em per
                // character, raised.
                const double namePx = 8 + kMarkerFontPx * double(g.name.size());
                // Without a library entry the world box shrinks to the insertion point; only the
                // pixel reaches remain.
                return around(g.x, g.y, entry ? sx * symbolReach(*entry) : 0, kMarkerArmPx, namePx);
            }
        },
        e.g);
}

}  // namespace dl
