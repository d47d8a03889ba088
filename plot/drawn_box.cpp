#include "plot/drawn_box.h"

#include <cmath>
#include <numbers>

#include "lettering/stroke_font.h"
#include "lettering/symbols.h"
#include "render/culling.h"

namespace dl {
namespace {

// Lettering reaches below its baseline by its descenders and above its cap height by
// accents; these are generous shares of the height.
constexpr double kBelowBaseline = 0.4, kAboveBaseline = 1.3;

// A placement in the plane: p -> (ox, oy) + (a p.x + b p.y, c p.x + d p.y).
struct Place {
    double ox = 0, oy = 0, a = 1, b = 0, c = 0, d = 1;
    Pt at(double x, double y) const { return {ox + a * x + b * y, oy + c * x + d * y}; }
    // A frame inside this one: its origin at (x, y), turned `deg` counter-clockwise, scaled by s.
    Place inner(double x, double y, double s, double deg) const {
        const double r = deg * std::numbers::pi / 180, cs = std::cos(r) * s, sn = std::sin(r) * s;
        const Pt o = at(x, y);
        return {o.x, o.y, a * cs + b * sn, -a * sn + b * cs, c * cs + d * sn, -c * sn + d * cs};
    }
};

// A point that is not finite (a transform gone to infinity) widens nothing.
void widenFinite(Extents& box, Pt p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    box.minx = std::min(box.minx, p.x), box.maxx = std::max(box.maxx, p.x);
    box.miny = std::min(box.miny, p.y), box.maxy = std::max(box.maxy, p.y);
}

void widenByRect(Extents& box, const Place& f, double x0, double y0, double x1, double y1) {
    for (const Pt q : {Pt{x0, y0}, Pt{x1, y0}, Pt{x0, y1}, Pt{x1, y1}}) widenFinite(box, f.at(q.x, q.y));
}

// A line of lettering `width` long and `h` tall from the frame's origin along its x.
void widenByLettering(Extents& box, const Place& f, double width, double h, double slantDeg) {
    if (!std::isfinite(h) || !std::isfinite(width)) return;
    const double lean = kAboveBaseline * h * std::fabs(std::tan(slantDeg * std::numbers::pi / 180));
    widenByRect(box, f, -lean, -kBelowBaseline * h, width + lean, kAboveBaseline * h);
}

void widenBySymbol(Extents& box, const Place& f, const SymbolEntry& e, int depth) {
    for (const SymPrim& prim : e.prims)
        std::visit(
            [&](const auto& g) {
                using T = std::decay_t<decltype(g)>;
                if constexpr (std::is_same_v<T, SymLine>) {
                    widenFinite(box, f.at(g.x1, g.y1));
                    widenFinite(box, f.at(g.x2, g.y2));
                } else if constexpr (std::is_same_v<T, SymPolyline>) {
                    for (const SymPoint& q : g.pts) widenFinite(box, f.at(q.x, q.y));
                } else if constexpr (std::is_same_v<T, SymCircle> || std::is_same_v<T, SymArc>) {
                    widenByRect(box, f, g.x - g.r, g.y - g.r, g.x + g.r, g.y + g.r);
                } else if constexpr (std::is_same_v<T, SymText>) {
                    const double h = libraryTextHeight(g.h);
                    widenByLettering(box, f.inner(g.x, g.y, 1, g.rot), strokeTextWidth(g.s, h, g.f.value_or('s')), h,
                                     g.ob.value_or(0));
                } else {
                    const SymbolEntry* sub = depth < kMaxSymbolNesting ? findSymbol(g.n) : nullptr;
                    if (sub) widenBySymbol(box, f.inner(g.x, g.y, g.s == 0 ? 1 : g.s, g.rot), *sub, depth + 1);
                }
            },
            prim);
}

}  // namespace

void widenByDrawn(Extents& box, const Entity& e) {
    std::visit(
        [&](const auto& g) {
            using T = std::decay_t<decltype(g)>;
            if constexpr (std::is_same_v<T, Text>) {
                widenFinite(box, {g.x, g.y});
                const std::string shown = withDegreeSigns(g.s);
                const double h = std::fabs(g.h);
                widenByLettering(box, Place{}.inner(g.x, g.y, 1, textTurnDeg(g.rot)),
                                 strokeTextWidth(shown, h, g.f.value_or('s')), h, g.ob.value_or(0));
            } else if constexpr (std::is_same_v<T, Insert>) {
                widenFinite(box, {g.x, g.y});
                if (const SymbolEntry* entry = findSymbol(g.name))
                    widenBySymbol(box, Place{}.inner(g.x, g.y, g.scaleX(), g.rotation()), *entry, 0);
            } else {
                const Extents own = extents(std::vector<const Entity*>{&e});
                if (!own.empty()) widenFinite(box, {own.minx, own.miny}), widenFinite(box, {own.maxx, own.maxy});
            }
        },
        e.g);
}

}  // namespace dl
