// Decoders of records whose geometry or text lives outside the record: 'L' and 'A'
// name points by number (PL2 slot, else CRD point), 'V' points to a vertex array in
// the PL2 pool, 'D' and 'C' take their characters from the pool.
#include <cmath>
#include <numbers>

#include "core/decode.h"
#include "core/geometry.h"

namespace dl {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kMaxRefSpan = 2000;   // feet: longest 'L' line, longest 'A' chord
constexpr double kMaxArcRadius = 1e6;
constexpr std::uint32_t kMaxVertices = 5000;
constexpr int kSplineSamples = 9;
// The vertex limit bounds one 'V' record, but nothing stops many records from sharing
// one vertex array: a 1 MB PL1 of 4,999-vertex records over one array would sample
// about 800 million points (13 GB). A drawing whose records each own their vertices
// makes at most 9 points per pool vertex, so the total allowed is that plus a fixed
// allowance for shared arrays; records beyond it are counted as "V:budget".
constexpr std::size_t kSharedSplinePoints = 4'000'000;

std::size_t splinePointBudget(const Walk& w) {
    return kSharedSplinePoints + kSplineSamples * (w.points.pool.size() / 16);
}

double dist(Pt a, Pt b) { return std::hypot(b.x - a.x, b.y - a.y); }

bool validTextHeight(double h) { return h > 0 && h < 1000; }

// Normalises an angle difference to [0, 2pi).
double nrm(double a) {
    const double t = 2 * kPi;
    return std::fmod(std::fmod(a, t) + t, t);
}

}  // namespace

void decodeL(Walk& w, int layer, Payload pl) {
    const auto a = ptByIndex(w.points, rdU16(pl.p));
    const auto b = ptByIndex(w.points, rdU16(pl.p + 2));
    if (!a || !b || !(dist(*a, *b) < kMaxRefSpan)) return w.skip("L:ptref");
    w.add(layer, Line{a->x, a->y, b->x, b->y, 'A', std::nullopt});
}

void decodeV(Walk& w, int layer, Payload pl) {
    const std::uint32_t count = rdU32(pl.p + 23);
    const std::uint64_t off = rdU32(pl.p + 28);
    if (count <= 1 || count >= kMaxVertices || off + 16ull * count > w.points.pool.size())
        return w.skip("V:ref");
    std::vector<Pt> verts;
    verts.reserve(count);
    const std::uint8_t* v = w.points.pool.data() + off;
    for (std::uint32_t i = 0; i < count; ++i, v += 16) {
        const double y = rdF64(v), x = rdF64(v + 8);
        if (!sane(x, y)) return w.skip("V:verts");
        verts.push_back(Pt{x, y});
    }
    const std::size_t points = (count - 1) * std::size_t{kSplineSamples} + 1;  // at most
    if (points > splinePointBudget(w) - w.splinePoints) return w.skip("V:budget");
    w.splinePoints += points;
    w.add(layer, Pline{ncSpline(verts, kSplineSamples), 'A'});
}

void decodeD(Walk& w, int layer, Payload pl) {
    auto s = pl2String(w.points.pool, rdU32(pl.p));
    const double h = rdF32(pl.p + 4);
    const std::uint8_t slant = pl.p[8];
    const double y = rdF64(pl.p + 10), x = rdF64(pl.p + 18);
    const double az = rdF32(pl.p + 27);
    if (!s || !sane(x, y) || !validTextHeight(h)) return w.skip("D");
    Text t;
    t.s = std::move(*s);
    t.h = h * w.scale;
    t.x = x;
    t.y = y;
    t.rot = kPi / 2 - az;
    if (slant >= 1 && slant <= 45) t.ob = slant;
    if (pl.len >= 33) {
        if (pl.p[32] == 6) t.f = 't';
        else if (pl.p[32] == 2) t.f = 'c';
    }
    w.add(layer, std::move(t));
}

void decodeC(Walk& w, int layer, Payload pl) {
    const std::uint32_t off = rdU32(pl.p);
    const std::uint8_t cb = off < w.points.pool.size() ? w.points.pool[off] : 0;
    const double az = rdF32(pl.p + 7);
    const double y = rdF64(pl.p + 11), x = rdF64(pl.p + 19);
    const double h = rdF32(pl.p + 27);
    if (cb >= 33 && cb <= 126 && sane(x, y) && validTextHeight(h)) {
        Text t;
        t.s.assign(1, static_cast<char>(cb));
        t.h = h * w.scale;
        t.x = x;
        t.y = y;
        t.rot = kPi / 2 - az;
        return w.add(layer, std::move(t));
    }
    // A terminator-like byte (0, space, above 126) marks a record without a character.
    if (cb == 0 || cb == 32 || cb > 126) return w.meta("C-term");
    w.skip("C");
}

void decodeA(Walk& w, int layer, Payload pl) {
    const auto p1 = ptByIndex(w.points, rdU16(pl.p));
    const auto p2 = ptByIndex(w.points, rdU16(pl.p + 2));
    const auto p3 = ptByIndex(w.points, rdU16(pl.p + 4));
    if (!p1 || !p2 || !p3 || !(dist(*p1, *p3) < kMaxRefSpan)) return w.skip("A:ptref");
    const auto c = circle3(*p1, *p2, *p3);
    if (!c || !(c->r < kMaxArcRadius)) return w.skip("A:geom");
    const double a1 = std::atan2(p1->y - c->cy, p1->x - c->cx);
    const double a2 = std::atan2(p2->y - c->cy, p2->x - c->cx);
    const double a3 = std::atan2(p3->y - c->cy, p3->x - c->cx);
    // Run counter-clockwise from p1 to p3 when p2 comes first that way; else reversed.
    const bool forward = nrm(a2 - a1) <= nrm(a3 - a1);
    w.add(layer, forward ? Arc{c->cx, c->cy, c->r, a1, a3} : Arc{c->cx, c->cy, c->r, a3, a1});
}

}  // namespace dl
