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

namespace dl {
namespace {

constexpr double kMaxGap = 30;      // a gap must be shorter than this; also the cell size
constexpr double kMaxAngle = 0.5;   // radians between the gap and each piece's azimuth
constexpr double kWeld = 0.05;      // an end and a start this close already meet
constexpr double kMinGap = 0.2;     // a gap must be longer than this

struct Piece {
    const Line* line;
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

    // Visits the pieces of the 3 x 3 cells around p: column offset outer, row inner, each
    // cell's pieces ascending. The visitor returns false to stop early.
    template <typename Visit>
    void around(Pt p, Visit visit) const {
        if (!gridable(p)) return;
        const long long cx = cellOf(p.x), cy = cellOf(p.y);
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy) {
                const auto [b, e] = index_.find(cellKey(cx + dx, cy + dy));
                for (const std::uint32_t* j = b; j != e; ++j)
                    if (!visit(static_cast<int>(*j))) return;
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

Pt startOf(const Line& l) { return {l.x1, l.y1}; }
Pt endOf(const Line& l) { return {l.x2, l.y2}; }

struct Candidate {
    double d;
    int i, j;
};

// Each end keeps at most this many candidate starts, the nearest ones. Real chains give
// an end a handful of starts within reach; only a pile of thousands of pieces in one
// spot gets near it, and there the cap keeps the candidate list linear in the pieces.
constexpr std::size_t kMaxCandidatesPerEnd = 32;

// Marks the ends that already meet some start, and the starts that some end already
// meets (within 0.05 ft; the relation is symmetric, so one scan finds both).
void findWelds(const std::vector<const Line*>& lines, const CellGrid& starts, std::vector<char>& endWelded,
               std::vector<char>& anchorWelded) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Pt e = endOf(*lines[i]);
        starts.around(e, [&](int j) {
            const double dx = lines[j]->x1 - e.x, dy = lines[j]->y1 - e.y;
            if (std::sqrt(dx * dx + dy * dy) < kWeld) endWelded[i] = anchorWelded[j] = 1;
            return true;
        });
    }
}

// Unit direction of each piece's azimuth, for a cheap first look at the gap's direction.
struct Heading {
    double ux, uy;
};

// Whether a gap of direction (dx, dy) and length d can be within 0.5 rad of the heading:
// a slightly generous cosine test that never rejects what the exact test would keep.
bool roughlyAlong(const Heading& h, double dx, double dy, double d) {
    static const double kCosMax = std::cos(kMaxAngle) - 1e-9;
    return dx * h.ux + dy * h.uy > kCosMax * d;
}

// The gaps from end i worth bridging, in search order.
void gapsFromEnd(std::size_t i, const std::vector<const Line*>& lines, const std::vector<Heading>& heading,
                 const CellGrid& starts, const std::vector<char>& anchorWelded, std::vector<Candidate>& out) {
    const Line& a = *lines[i];
    const Pt e = endOf(a);
    starts.around(e, [&](int j) {
        if (static_cast<std::size_t>(j) == i || anchorWelded[j]) return true;
        const Line& b = *lines[j];
        const double dx = b.x1 - e.x, dy = b.y1 - e.y;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (!(d < kMaxGap) || !(d > kMinGap)) return true;
        if (!roughlyAlong(heading[i], dx, dy, d) || !roughlyAlong(heading[j], dx, dy, d)) return true;
        const double g = wrapTurn(std::atan2(dx, dy));
        if (angdiff(g, *a.az) < kMaxAngle && angdiff(g, *b.az) < kMaxAngle) out.push_back({d, static_cast<int>(i), j});
        return true;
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

void stitchLayer(int layer, const std::vector<const Line*>& lines, std::vector<Entity>& out) {
    const std::size_t n = lines.size();
    const CellGrid starts(n, [&](std::size_t i) { return startOf(*lines[i]); });
    std::vector<char> endWelded(n, 0), anchorWelded(n, 0);
    findWelds(lines, starts, endWelded, anchorWelded);

    std::vector<Heading> heading(n);
    for (std::size_t i = 0; i < n; ++i) heading[i] = {std::sin(*lines[i]->az), std::cos(*lines[i]->az)};

    std::vector<Candidate> cands, ofEnd;
    for (std::size_t i = 0; i < n; ++i) {
        if (endWelded[i]) continue;
        ofEnd.clear();
        gapsFromEnd(i, lines, heading, starts, anchorWelded, ofEnd);
        keepNearest(ofEnd);
        cands.insert(cands.end(), ofEnd.begin(), ofEnd.end());
    }
    // Shortest gaps first; equal gaps keep their order (lower end, then search order).
    std::stable_sort(cands.begin(), cands.end(), [](const Candidate& x, const Candidate& y) { return x.d < y.d; });

    std::vector<char> endUsed(n, 0), startUsed(n, 0);
    for (const Candidate& c : cands) {
        if (endUsed[c.i] || startUsed[c.j]) continue;
        endUsed[c.i] = startUsed[c.j] = 1;
        const Line& a = *lines[c.i];
        const Line& b = *lines[c.j];
        out.push_back(Entity{layer, Line{a.x2, a.y2, b.x1, b.y1, a.lt, std::nullopt}});
    }
}

}  // namespace

std::vector<Entity> stitchContours(const std::vector<Entity>& ents) {
    // Azimuth lines by layer, layers in order of their first azimuth line.
    std::vector<int> order;
    std::unordered_map<int, std::vector<const Line*>> byLayer;
    for (const Entity& e : ents) {
        const Line* l = std::get_if<Line>(&e.g);
        if (!l || !l->az) continue;
        auto& group = byLayer[e.layer];
        if (group.empty()) order.push_back(e.layer);
        group.push_back(l);
    }
    std::vector<Entity> out;
    for (int layer : order) {
        const auto& lines = byLayer[layer];
        if (lines.size() >= 2) stitchLayer(layer, lines, out);
    }
    return out;
}

}  // namespace dl
