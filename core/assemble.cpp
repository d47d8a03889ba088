// Assembling the shown/exported entity list, grouping it by layer, and the extents.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/memory.h"
#include "core/model.h"

namespace dl {
namespace {

// Rotates (px, py) by th about the sheet origin, scales by s, then moves by (tx, ty): with th =
// pi/2, s = 2 and (tx, ty) = (10, 0), the point (1, 0) turns to (0, 1), scales to (0, 2) and lands
// at (10, 2).
Pt mapSheetPoint(const SheetTf& tf, double px, double py) {
    const double c = std::cos(tf.th), s = std::sin(tf.th);
    return {tf.tx + (px * c - py * s) * tf.s, tf.ty + (px * s + py * c) * tf.s};
}

// Rotations turned with the sheet: one that is not a number starts from 0. An infinite
// one stays infinite, and so is still drawn and written as none; Insert::rotation()
// would read it as 0 and turn the insert by the sheet's angle.
double nanAsZero(double v) { return std::isnan(v) ? 0.0 : v; }

}  // namespace

// Returns a copy on kSheetLayer with its geometry carried from sheet to world by tf. Text rotation
// is in radians and insert rotation in degrees, so th is converted for the insert; heights, radii
// and insert scales grow by s.
Entity sheetToWorld(const Entity& e, const SheetTf& tf) {
    Entity out = e;
    out.layer = kSheetLayer;
    std::visit(
        [&](auto& g) {
            using T = std::decay_t<decltype(g)>;
            if constexpr (std::is_same_v<T, Line>) {
                const Pt a = mapSheetPoint(tf, g.x1, g.y1), b = mapSheetPoint(tf, g.x2, g.y2);
                g.x1 = a.x, g.y1 = a.y, g.x2 = b.x, g.y2 = b.y;
            } else if constexpr (std::is_same_v<T, Text>) {
                const Pt a = mapSheetPoint(tf, g.x, g.y);
                g.x = a.x, g.y = a.y;
                g.h *= tf.s;
                g.rot = nanAsZero(g.rot) + tf.th;
            } else if constexpr (std::is_same_v<T, Insert>) {
                const Pt a = mapSheetPoint(tf, g.x, g.y);
                g.x = a.x, g.y = a.y;
                g.sx = g.scaleX() * tf.s;
                g.sy = g.scaleY() * tf.s;
                g.rotDeg = nanAsZero(g.rotDeg) + tf.th * 180 / std::numbers::pi;
            } else if constexpr (std::is_same_v<T, Pline>) {
                for (Pt& p : g.pts) p = mapSheetPoint(tf, p.x, p.y);
            } else if constexpr (std::is_same_v<T, Arc>) {
                const Pt c = mapSheetPoint(tf, g.cx, g.cy);
                g.cx = c.x, g.cy = c.y;
                g.r *= tf.s;
                // Both angles move by th, so the sweep a2 - a1 is unchanged; they are not brought
                // back into one turn here.
                g.a1 += tf.th, g.a2 += tf.th;
            }
        },
        out.g);
    return out;
}

// Maps the corners (0,0), (w,0), (w,h), (0,h) to world and joins them with four lines; (i + 1) % 4
// makes the last line run from corner 3 back to corner 0.
std::vector<Entity> sheetFrame(const SheetTf& tf) {
    const Pt c[4] = {mapSheetPoint(tf, 0, 0), mapSheetPoint(tf, tf.w, 0), mapSheetPoint(tf, tf.w, tf.h),
                     mapSheetPoint(tf, 0, tf.h)};
    std::vector<Entity> out;
    for (int i = 0; i < 4; ++i) {
        const Pt a = c[i], b = c[(i + 1) % 4];
        out.push_back(Entity{kSheetLayer, Line{a.x, a.y, b.x, b.y, 'A', std::nullopt}});
    }
    return out;
}

std::vector<Entity> assembleModel(const Model& m, Toggles t) {
    std::vector<Entity> list;
    const bool placeSheet = t.sheetOn && m.sheetTf.has_value();
    // An upper bound on what forEachAssembled can emit: the entities, the stitches when shown, and
    // the four frame lines when a sheet is placed. The list is sized once before the pushes.
    const std::size_t n = m.ents.size() + (t.stitchOn ? m.stitches.size() : 0) + (placeSheet ? 4 : 0);
    reserveMapped(list, n, n);
    forEachAssembled(m, t, [&](const Entity& e) { list.push_back(e); });
    return list;
}

// Groups hold pointers into list, so the list must outlive them and not be reallocated while they
// are used. Layers 0 and above come first in ascending order, then negative layers in order of
// first appearance; each group keeps list order.
std::vector<LayerGroup> groupByLayer(const std::vector<Entity>& list) {
    std::map<int, LayerGroup> positive;   // layers 0 and above, ascending
    std::vector<LayerGroup> negative;     // in order of first occurrence
    for (const Entity& e : list) {
        if (e.layer >= 0) {
            // operator[] creates an empty group on a layer's first entity, so the layer number is
            // set here.
            LayerGroup& g = positive[e.layer];
            g.layer = e.layer;
            g.ents.push_back(&e);
            continue;
        }
        auto it = std::find_if(negative.begin(), negative.end(), [&](const LayerGroup& g) { return g.layer == e.layer; });
        if (it == negative.end()) {
            negative.push_back(LayerGroup{e.layer, {}});
            it = negative.end() - 1;
        }
        it->ents.push_back(&e);
    }
    std::vector<LayerGroup> out;
    out.reserve(positive.size() + negative.size());
    for (auto& [n, g] : positive) out.push_back(std::move(g));
    for (auto& g : negative) out.push_back(std::move(g));
    return out;
}

namespace {

// Each axis is checked on its own, so a point whose x is NaN still widens the y range.
void widen(Extents& b, double x, double y) {
    if (!std::isnan(x)) b.minx = std::min(b.minx, x), b.maxx = std::max(b.maxx, x);
    if (!std::isnan(y)) b.miny = std::min(b.miny, y), b.maxy = std::max(b.maxy, y);
}

}  // namespace

void widen(Extents& b, Pt p) { widen(b, p.x, p.y); }

void widen(Extents& b, const Extents& by) {
    b.minx = std::min(b.minx, by.minx), b.maxx = std::max(b.maxx, by.maxx);
    b.miny = std::min(b.miny, by.miny), b.maxy = std::max(b.maxy, by.maxy);
}

// An arc counts its whole circle's square whatever a1 and a2 are, so the box may exceed the arc.
// Text and inserts count only their anchor point.
void widenBy(Extents& b, const Entity& e) {
    std::visit(
        [&](const auto& g) {
            using T = std::decay_t<decltype(g)>;
            if constexpr (std::is_same_v<T, Line>) {
                widen(b, g.x1, g.y1);
                widen(b, g.x2, g.y2);
            } else if constexpr (std::is_same_v<T, Pline>) {
                for (const Pt& p : g.pts) widen(b, p.x, p.y);
            } else if constexpr (std::is_same_v<T, Arc>) {
                widen(b, g.cx - g.r, g.cy - g.r);
                widen(b, g.cx + g.r, g.cy + g.r);
            } else {
                widen(b, g.x, g.y);
            }
        },
        e.g);
}

Extents extents(const std::vector<Entity>& list) {
    Extents b;
    for (const Entity& e : list) widenBy(b, e);
    return b;
}

Extents extents(const std::vector<const Entity*>& list) {
    Extents b;
    for (const Entity* e : list) widenBy(b, *e);
    return b;
}

namespace {

// One pass builds a box over everything and one that leaves out kSheetLayer entities unless the
// sheet is placed. The second is returned unless it stayed empty, as when every shown entity is on
// the sheet layer.
template <typename Get>
Extents boxLeavingOutUnplacedSheet(std::size_t n, bool sheetPlaced, Get get) {
    Extents all, world;
    for (std::size_t i = 0; i < n; ++i) {
        const Entity& e = get(i);
        widenBy(all, e);
        if (sheetPlaced || e.layer != kSheetLayer) widenBy(world, e);
    }
    return world.empty() ? all : world;
}

}  // namespace

Extents drawingBox(const std::vector<const Entity*>& shown, bool sheetPlaced) {
    return boxLeavingOutUnplacedSheet(shown.size(), sheetPlaced, [&](std::size_t i) -> const Entity& { return *shown[i]; });
}

Extents drawingBox(const std::vector<Entity>& shown, bool sheetPlaced) {
    return boxLeavingOutUnplacedSheet(shown.size(), sheetPlaced, [&](std::size_t i) -> const Entity& { return shown[i]; });
}

}  // namespace dl
