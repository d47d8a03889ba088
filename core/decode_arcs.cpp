// Decoders of arcs: 'c' arcs given by centre, radius and two azimuths, and 'A' arcs
// through three numbered points (PL2 slot, else CRD point).
#include <cmath>
#include <numbers>

#include "core/decoders.h"
#include "core/angles.h"
#include "core/geometry.h"

namespace dl {
namespace {

constexpr double kMaxArcRadius = 1e6;   // feet

}  // namespace

void decodeCentreArc(Walk& w, int layer, Payload pl) {
    const double cy = rdF64(pl.p), cx = rdF64(pl.p + 8);
    const double az1 = rdF32(pl.p + 16), az2 = rdF32(pl.p + 20), r = rdF32(pl.p + 24);
    if (!sane(cx, cy) || !(r > 0 && r < kMaxArcRadius)) return w.skip(SkipReason::BadValues);
    // Stored clockwise in azimuth from az1 to az2: the same arc counter-clockwise.
    w.add(layer, Arc{cx, cy, r, kPi / 2 - az2, kPi / 2 - az1});
}

void decodeThreePointArc(Walk& w, int layer, Payload pl) {
    const auto p1 = ptByIndex(w.points, rdU16(pl.p));
    const auto p2 = ptByIndex(w.points, rdU16(pl.p + 2));
    const auto p3 = ptByIndex(w.points, rdU16(pl.p + 4));
    if (!p1 || !p2 || !p3 || !(dist(*p1, *p3) < kMaxRefSpan)) return w.skip(SkipReason::PointRef);
    const auto c = circle3(*p1, *p2, *p3);
    if (!c || !(c->r < kMaxArcRadius)) return w.skip(SkipReason::NoCircle);
    const double a1 = std::atan2(p1->y - c->cy, p1->x - c->cx);
    const double a2 = std::atan2(p2->y - c->cy, p2->x - c->cx);
    const double a3 = std::atan2(p3->y - c->cy, p3->x - c->cx);
    // Run counter-clockwise from p1 to p3 when p2 comes first that way; else reversed.
    const bool forward = wrapTurn(a2 - a1) <= wrapTurn(a3 - a1);
    w.add(layer, forward ? Arc{c->cx, c->cy, c->r, a1, a3} : Arc{c->cx, c->cy, c->r, a3, a1});
}

}  // namespace dl
