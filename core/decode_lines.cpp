// Decoders of lines and polylines: 'l' lines from a point along an azimuth (with an
// optional arrowhead), 'L' lines between numbered points (PL2 slot, else CRD point), and
// 'V' spline curves through a vertex array in the PL2 pool.
#include <cmath>

#include "core/decoders.h"
#include "core/geometry.h"

namespace dl {
namespace {

constexpr std::uint32_t kMaxVertices = 5000;
constexpr int kSplineSamples = 9;
// The vertex limit bounds one 'V' record, but nothing stops many records from sharing
// one vertex array: a 1 MB PL1 of 4,999-vertex records over one array would sample
// about 800 million points (13 GB). A drawing whose records each own their vertices
// makes at most 9 points per pool vertex, so the total allowed is that plus a fixed
// allowance for shared arrays; records beyond it are counted as "V:budget".
constexpr std::size_t kSharedSplinePoints = 4'000'000;

}  // namespace

std::size_t splinePointBudget(const Walk& w) {
    return kSharedSplinePoints + kSplineSamples * (w.points.pool.size() / 16);
}

void decodeAzimuthLine(Walk& w, int layer, Payload pl) {
    const double y1 = rdF64(pl.p + 2), x1 = rdF64(pl.p + 10);
    const double az = rdF32(pl.p + 18), length = rdF32(pl.p + 22);
    char lt = 'A';
    if (pl.len >= 27 && pl.p[26] >= 'A' && pl.p[26] <= 'Z') lt = static_cast<char>(pl.p[26]);
    if (!sane(x1, y1) || !(length >= 0 && length < 1e5)) return w.skip(SkipReason::BadValues);
    // An azimuth that is not a finite number (only damage gives one) leaves the end point
    // and the arrowhead without a value: no reader can place such a line, so the record
    // gives none, as an arc or a text without finite values gives no DXF entity.
    if (!std::isfinite(az)) return w.skip(SkipReason::BadAzimuth);
    const double d = length * w.scale;
    const double sa = std::sin(az), ca = std::cos(az);
    const double x2 = x1 + sa * d, y2 = y1 + ca * d;
    w.add(layer, Line{x1, y1, x2, y2, lt, az});

    if (pl.len < 43 || pl.p[32] != 1) return;
    const double aw = rdF32(pl.p + 39) * w.scale;
    if (!(aw > 0 && aw < 100) || !(d > 0)) return;
    // Tip at the line's end; the base lies 1.377 widths back along the line.
    const double bx = x2 - 1.377 * aw * sa, by = y2 - 1.377 * aw * ca;
    const double hw = aw / 2;
    const double p1x = bx + hw * ca, p1y = by - hw * sa;  // right of the line
    const double p2x = bx - hw * ca, p2y = by + hw * sa;
    w.add(layer, Line{x2, y2, p1x, p1y, 'A', std::nullopt});
    w.add(layer, Line{p1x, p1y, p2x, p2y, 'A', std::nullopt});
    w.add(layer, Line{p2x, p2y, x2, y2, 'A', std::nullopt});
}

void decodePointLine(Walk& w, int layer, Payload pl) {
    const auto a = ptByIndex(w.points, rdU16(pl.p));
    const auto b = ptByIndex(w.points, rdU16(pl.p + 2));
    if (!a || !b || !(dist(*a, *b) < kMaxRefSpan)) return w.skip(SkipReason::PointRef);
    w.add(layer, Line{a->x, a->y, b->x, b->y, 'A', std::nullopt});
}

void decodeSpline(Walk& w, int layer, Payload pl) {
    const std::uint32_t count = rdU32(pl.p + 23);
    const std::uint64_t off = rdU32(pl.p + 28);
    if (count <= 1 || count >= kMaxVertices || off + 16ull * count > w.points.pool.size())
        return w.skip(SkipReason::VertexRef);
    std::vector<Pt> verts;
    verts.reserve(count);
    const std::uint8_t* v = w.points.pool.data() + off;
    for (std::uint32_t i = 0; i < count; ++i, v += 16) {
        const double y = rdF64(v), x = rdF64(v + 8);
        if (!sane(x, y)) return w.skip(SkipReason::VertexValues);
        verts.push_back(Pt{x, y});
    }
    const std::size_t points = (count - 1) * std::size_t{kSplineSamples} + 1;  // at most
    if (points > splinePointBudget(w) - w.splinePoints) {
        w.splineBudgetSpent = true;
        return w.skip(SkipReason::SplineBudget);
    }
    w.splinePoints += points;
    w.add(layer, Pline{ncSpline(verts, kSplineSamples), 'A'});
}

}  // namespace dl
