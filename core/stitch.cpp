// Contour stitching. Chains of 'l' pieces whose links were lost show small gaps: one
// piece ends and the next starts a little further on, in the same direction. For each
// layer, a grid of 30-ft cells over the pieces' starts and ends finds the candidates
// near each end; the shortest gaps are bridged first, each end and start at most once.
#include "core/stitch.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/angles.h"
#include "core/flat_index.h"
#include "core/memory.h"
#include "core/parallel.h"

namespace dl {
namespace {

constexpr double kMaxGap = 30;      // a gap must be shorter than this; also the cell size
constexpr double kMaxAngle = 0.5;   // radians between the gap and each piece's azimuth
constexpr double kWeld = 0.05;      // an end and a start this close already meet
constexpr double kMinGap = 0.2;     // a gap must be longer than this

// A piece as the search reads it, copied out of its entity so that the search walks
// one compact array: its start and end, its stored azimuth, and that azimuth as a unit
// direction (x east, y north) for a cheap first look at a gap's direction.
struct Piece {
    double x1, y1, x2, y2;
    double az;
    double ux, uy;
    char lt;
};

Piece pieceOf(const Line& l) { return {l.x1, l.y1, l.x2, l.y2, *l.az, std::sin(*l.az), std::cos(*l.az), l.lt}; }

// The azimuth lines of one layer, in list order.
struct LayerPieces {
    int layer;
    std::vector<Piece> pieces;
};

const Line* azimuthLine(const Entity& e) {
    const Line* l = std::get_if<Line>(&e.g);
    return l && l->az ? l : nullptr;
}

// The azimuth lines by layer, layers in order of their first azimuth line. The lines are
// counted first so that each layer's array is made once at its full size.
std::vector<LayerPieces> piecesByLayer(const std::vector<Entity>& ents) {
    std::vector<LayerPieces> layers;
    std::unordered_map<int, std::size_t> slot;   // layer -> index in `layers`
    std::vector<std::size_t> counts;
    for (const Entity& e : ents) {
        if (!azimuthLine(e)) continue;
        const auto [it, added] = slot.try_emplace(e.layer, layers.size());
        if (added) {
            layers.push_back({e.layer, {}});
            counts.push_back(0);
        }
        ++counts[it->second];
    }
    for (std::size_t k = 0; k < layers.size(); ++k) reserveMapped(layers[k].pieces, counts[k], counts[k]);
    for (const Entity& e : ents)
        if (const Line* l = azimuthLine(e)) layers[slot[e.layer]].pieces.push_back(pieceOf(*l));
    return layers;
}

// A bridge from the end of piece `from` to the start of piece `to`.
struct Bridge {
    int from, to;
};

// Points bucketed by 30-ft cell; each cell lists its pieces in ascending number.
class CellGrid {
public:
    template <typename PointOf>
    CellGrid(std::size_t n, PointOf pointOf)
        : index_(n, [&](std::size_t i, std::uint64_t& key) {
              const Pt p = pointOf(i);
              if (!gridable(p)) return false;
              key = cellKey(cellOf(p.x), cellOf(p.y));
              return true;
          }) {}

    // Visits, in no set order, the pieces of the cells that the square of half-side
    // `reach` around p touches. Rounding only ever moves p +- reach toward p, never past a
    // point the square holds, so no cell that holds such a point is missed.
    template <typename Visit>
    void near(Pt p, double reach, Visit visit) const {
        if (!gridable(p)) return;
        const long long x0 = cellOf(p.x - reach), x1 = cellOf(p.x + reach);
        const long long y0 = cellOf(p.y - reach), y1 = cellOf(p.y + reach);
        for (long long cx = x0; cx <= x1; ++cx)
            for (long long cy = y0; cy <= y1; ++cy) {
                const auto [b, e] = index_.find(cellKey(cx, cy));
                for (const std::uint32_t* j = b; j != e; ++j) visit(static_cast<int>(*j));
            }
    }

    // Visits the pieces of the 3 x 3 cells around p, column offset outer, row inner, each
    // cell's pieces ascending; a cell none of whose points could pass `mayHold`, a test
    // of the cell's box (x0, y0, x1, y1), is left out. The boxes are grown by a foot, far
    // more than rounding moves a piece out of its cell.
    template <typename MayHold, typename Visit>
    void around(Pt p, MayHold mayHold, Visit visit) const {
        if (!gridable(p)) return;
        const long long cx = cellOf(p.x), cy = cellOf(p.y);
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy) {
                const double x0 = double(cx + dx) * kMaxGap - 1, y0 = double(cy + dy) * kMaxGap - 1;
                if (!mayHold(x0, y0, x0 + kMaxGap + 2, y0 + kMaxGap + 2)) continue;
                const auto [b, e] = index_.find(cellKey(cx + dx, cy + dy));
                for (const std::uint32_t* j = b; j != e; ++j) visit(static_cast<int>(*j));
            }
    }

private:
    // Lines of 'l' records reach at most about 1e9 ft; anything beyond 1e15 (or not a
    // number) could never be within a gap's reach of a real piece.
    static bool gridable(Pt p) { return std::fabs(p.x) < 1e15 && std::fabs(p.y) < 1e15; }
    static long long cellOf(double v) { return static_cast<long long>(std::floor(v / kMaxGap)); }
    static std::uint64_t cellKey(long long cx, long long cy) {
        return (static_cast<std::uint64_t>(cx) << 32) ^ (static_cast<std::uint64_t>(cy) & 0xFFFFFFFFull);
    }
    CellIndex index_;
};

Pt startOf(const Piece& l) { return {l.x1, l.y1}; }
Pt endOf(const Piece& l) { return {l.x2, l.y2}; }

struct Candidate {
    double d;
    int i, j;
};

// Each end keeps at most this many candidate starts, the nearest ones. Real chains give
// an end a handful of starts within reach; only a pile of thousands of pieces in one
// spot gets near it, and there the cap keeps the candidate list linear in the pieces.
constexpr std::size_t kMaxCandidatesPerEnd = 32;

// Marks the ends [begin, end) that already meet some start, and the starts that one of
// those ends already meets (within 0.05 ft; the relation is symmetric, so one scan finds
// both).
void findWelds(const std::vector<Piece>& pieces, const CellGrid& starts, std::size_t begin, std::size_t end,
               std::vector<char>& endWelded, std::vector<char>& anchorWelded) {
    // A start that close lies in the cells the end's 0.05-ft neighbourhood touches, almost
    // always the end's own cell; the square searched is twice as wide, for rounding.
    for (std::size_t i = begin; i < end; ++i) {
        const Pt e = endOf(pieces[i]);
        starts.near(e, 2 * kWeld, [&](int j) {
            const double dx = pieces[j].x1 - e.x, dy = pieces[j].y1 - e.y;
            if (std::sqrt(dx * dx + dy * dy) < kWeld) endWelded[i] = anchorWelded[j] = 1;
        });
    }
}

// Whether a gap of direction (dx, dy) and length d can be within 0.5 rad of the heading:
// a slightly generous cosine test that never rejects what the exact test would keep.
bool roughlyAlong(const Piece& h, double dx, double dy, double d) {
    static const double kCosMax = std::cos(kMaxAngle) - 1e-9;
    return dx * h.ux + dy * h.uy > kCosMax * d;
}

// The gaps from end i worth bridging, in search order.
void gapsFromEnd(std::size_t i, const std::vector<Piece>& pieces, const CellGrid& starts,
                 const std::vector<char>& anchorWelded, std::vector<Candidate>& out) {
    const Piece& a = pieces[i];
    const Pt e = endOf(a);
    // A gap points ahead of the piece (within 0.5 rad of its heading) and is shorter
    // than a cell: a cell wholly behind the end, or a cell's width away, holds none.
    const auto mayHold = [&](double x0, double y0, double x1, double y1) {
        const double ahead = std::max(a.ux * (x0 - e.x), a.ux * (x1 - e.x)) + std::max(a.uy * (y0 - e.y), a.uy * (y1 - e.y));
        const double gx = std::max({x0 - e.x, e.x - x1, 0.0}), gy = std::max({y0 - e.y, e.y - y1, 0.0});
        return ahead > 0 && gx * gx + gy * gy < kMaxGap * kMaxGap;
    };
    starts.around(e, mayHold, [&](int j) {
        if (static_cast<std::size_t>(j) == i || anchorWelded[j]) return;
        const Piece& b = pieces[j];
        const double dx = b.x1 - e.x, dy = b.y1 - e.y;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (!(d < kMaxGap) || !(d > kMinGap)) return;
        if (!roughlyAlong(a, dx, dy, d) || !roughlyAlong(b, dx, dy, d)) return;
        const double g = wrapTurn(std::atan2(dx, dy));
        if (angdiff(g, a.az) < kMaxAngle && angdiff(g, b.az) < kMaxAngle) out.push_back({d, static_cast<int>(i), j});
    });
}

// Keeps the nearest candidates of one end, in their search order.
void keepNearest(std::vector<Candidate>& c) {
    if (c.size() <= kMaxCandidatesPerEnd) return;
    std::vector<std::size_t> order(c.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::nth_element(order.begin(), order.begin() + kMaxCandidatesPerEnd, order.end(),
                     [&](std::size_t x, std::size_t y) { return c[x].d < c[y].d || (c[x].d == c[y].d && x < y); });
    order.resize(kMaxCandidatesPerEnd);
    std::sort(order.begin(), order.end());
    std::vector<Candidate> kept;
    for (std::size_t k : order) kept.push_back(c[k]);
    c.swap(kept);
}

// The candidates of the ends [begin, end) that meet no start yet, end by end in order.
std::vector<Candidate> candidatesOf(const std::vector<Piece>& pieces, const CellGrid& starts,
                                    const std::vector<char>& endWelded, const std::vector<char>& anchorWelded,
                                    std::size_t begin, std::size_t end) {
    std::vector<Candidate> cands, ofEnd;
    for (std::size_t i = begin; i < end; ++i) {
        if (endWelded[i]) continue;
        ofEnd.clear();
        gapsFromEnd(i, pieces, starts, anchorWelded, ofEnd);
        keepNearest(ofEnd);
        cands.insert(cands.end(), ofEnd.begin(), ofEnd.end());
    }
    return cands;
}

// The bridges of one layer, in the order they were chosen. The searches over the ends are
// shared over the cores in runs of ends; each run marks
// welds in arrays of its own, merged before any candidate is looked for, and the
// candidates of the runs are joined in end order: the same list as one search.
std::vector<Bridge> bridgesOf(const std::vector<Piece>& pieces, const BuildWork& work) {
    const std::size_t n = pieces.size();
    const CellGrid starts(n, [&](std::size_t i) { return startOf(pieces[i]); });
    const std::size_t runs = runsFor(n, work);

    std::vector<char> endWelded(n, 0), anchorWelded(n, 0);
    std::vector<std::vector<char>> anchorsOfRun(runs);
    forEachRun(n, runs, [&](std::size_t k, std::size_t begin, std::size_t end) {
        std::vector<char>& anchors = k == 0 ? anchorWelded : anchorsOfRun[k];
        if (k > 0) anchors.assign(n, 0);
        findWelds(pieces, starts, begin, end, endWelded, anchors);
    });
    for (std::size_t k = 1; k < runs; ++k)
        for (std::size_t j = 0; j < n; ++j) anchorWelded[j] |= anchorsOfRun[k][j];

    std::vector<std::vector<Candidate>> candsOfRun(runs);
    forEachRun(n, runs, [&](std::size_t k, std::size_t begin, std::size_t end) {
        candsOfRun[k] = candidatesOf(pieces, starts, endWelded, anchorWelded, begin, end);
    });
    std::vector<Candidate> cands = std::move(candsOfRun[0]);
    for (std::size_t k = 1; k < runs; ++k) cands.insert(cands.end(), candsOfRun[k].begin(), candsOfRun[k].end());
    // Shortest gaps first; equal gaps keep their order (lower end, then search order).
    std::stable_sort(cands.begin(), cands.end(), [](const Candidate& x, const Candidate& y) { return x.d < y.d; });

    std::vector<char> endUsed(n, 0), startUsed(n, 0);
    std::vector<Bridge> bridges;
    for (const Candidate& c : cands) {
        if (endUsed[c.i] || startUsed[c.j]) continue;
        endUsed[c.i] = startUsed[c.j] = 1;
        bridges.push_back({c.i, c.j});
    }
    return bridges;
}

}  // namespace

std::vector<Entity> stitchContours(const std::vector<Entity>& ents, const BuildWork& work) {
    const std::vector<LayerPieces> layers = piecesByLayer(ents);
    std::vector<std::vector<Bridge>> bridges;
    std::size_t total = 0;
    for (const LayerPieces& l : layers) {
        bridges.push_back(l.pieces.size() >= 2 ? bridgesOf(l.pieces, work) : std::vector<Bridge>{});
        total += bridges.back().size();
    }
    std::vector<Entity> out;
    out.reserve(total);
    for (std::size_t k = 0; k < layers.size(); ++k)
        for (const Bridge& b : bridges[k]) {
            const Piece& from = layers[k].pieces[b.from];
            const Piece& to = layers[k].pieces[b.to];
            out.push_back(Entity{layers[k].layer, Line{from.x2, from.y2, to.x1, to.y1, from.lt, std::nullopt}});
        }
    return out;
}

}  // namespace dl
