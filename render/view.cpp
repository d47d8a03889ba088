#include "render/view.h"

#include <algorithm>
#include <cmath>

#include "core/decimals.h"

namespace dl {

Pt rotpt(const Viewport& v, Pt p) {
    const double cx = v.W / 2, cy = v.H / 2, dx = p.x - cx, dy = p.y - cy;
    switch (v.rotQ & 3) {
        case 1: return {cx + dy, cy - dx};
        case 2: return {cx - dx, cy - dy};
        case 3: return {cx - dy, cy + dx};
        default: return p;
    }
}

Pt unrot(const Viewport& v, Pt p) {
    const double cx = v.W / 2, cy = v.H / 2, dx = p.x - cx, dy = p.y - cy;
    switch (v.rotQ & 3) {
        case 1: return {cx - dy, cy + dx};
        case 2: return {cx - dx, cy - dy};
        case 3: return {cx + dy, cy - dx};
        default: return p;
    }
}

Pt worldAt(const Viewport& v, Pt screen) {
    const Pt u = unrot(v, screen);
    return {v.view.x + u.x / v.view.k, v.view.y + (v.H - u.y) / v.view.k};
}

std::optional<ViewTf> fitView(const Extents& box, double W, double H, int rotQ) {
    if (box.empty() || !(W > 0) || !(H > 0)) return std::nullopt;
    const double bw = box.maxx - box.minx, bh = box.maxy - box.miny;
    // A box without width or height (one point, or a straight row) still gets a scale.
    const double fw = (bw == 0 || std::isnan(bw)) ? 1 : bw, fh = (bh == 0 || std::isnan(bh)) ? 1 : bh;
    const bool swapped = (rotQ & 1) != 0;
    const double wf = swapped ? H : W, hf = swapped ? W : H;
    ViewTf t;
    t.k = kFitMargin * std::min(wf / fw, hf / fh);
    // The box's centre lands on the stage centre, which the turn leaves in place.
    t.x = box.minx - (W / t.k - bw) / 2;
    t.y = box.miny - (H / t.k - bh) / 2;
    return t;
}

namespace {

// A view every mapping can work with: finite numbers and a scale that is neither zero
// nor so small that dividing by it overflows. A wheel held spinning for thousands of
// steps, or a drag at such a scale, would otherwise leave a view of infinities from which
// nothing maps back; such a step leaves the view as it was.
bool usableView(const ViewTf& t) {
    return std::isfinite(t.x) && std::isfinite(t.y) && std::isnormal(t.k) && t.k > 0 && std::isfinite(1 / t.k);
}

ViewTf unlessUnusable(const ViewTf& next, const ViewTf& current) { return usableView(next) ? next : current; }

}  // namespace

ViewTf wheelZoom(const Viewport& v, Pt pointer, bool zoomIn) {
    const Pt u = unrot(v, pointer);
    const double mx = u.x, my = v.H - u.y;
    const double wx = v.view.x + mx / v.view.k, wy = v.view.y + my / v.view.k;
    ViewTf t = v.view;
    t.k *= zoomIn ? kWheelStep : 1 / kWheelStep;
    t.x = wx - mx / t.k;
    t.y = wy - my / t.k;
    return unlessUnusable(t, v.view);
}

ViewTf panBy(const Viewport& v, double dx, double dy) {
    double ex = dx, ey = dy;
    switch (v.rotQ & 3) {
        case 1: ex = -dy, ey = dx; break;
        case 2: ex = -dx, ey = -dy; break;
        case 3: ex = dy, ey = -dx; break;
        default: break;
    }
    ViewTf t = v.view;
    t.x -= ex / t.k;
    t.y += ey / t.k;
    return unlessUnusable(t, v.view);
}

ViewTf centredOn(const Viewport& v, Pt world, double k) {
    return unlessUnusable(ViewTf{world.x - v.W / 2 / k, world.y - v.H / 2 / k, k}, v.view);
}

int gridStep(double k) {
    if (100 * k >= kGridMinGap) return 100;
    if (500 * k >= kGridMinGap) return 500;
    return 0;
}

WorldBox visibleWorld(const Viewport& v) {
    const bool swapped = (v.rotQ & 1) != 0;
    const double w = swapped ? v.H : v.W, h = swapped ? v.W : v.H;   // the unturned stage region shown
    const double u0 = (v.W - w) / 2, u1 = (v.W + w) / 2, v0 = (v.H - h) / 2, v1 = (v.H + h) / 2;
    const double k = v.view.k;
    return {v.view.x + u0 / k, v.view.y + (v.H - v1) / k, v.view.x + u1 / k, v.view.y + (v.H - v0) / k};
}

std::string coordReadout(Pt world) {
    return "N " + fixedDecimals(world.y, 2) + "  E " + fixedDecimals(world.x, 2);
}

std::string zoomLabel(double k) { return "zoom " + threeSignificant(k) + " px/ft"; }

std::string rotLabel(int rotQ) { return "\u27f3 " + std::to_string((rotQ & 3) * 90) + "\u00b0"; }

}  // namespace dl
