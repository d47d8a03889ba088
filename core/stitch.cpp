// Contour stitching. Chains of 'l' pieces whose links were lost show small gaps: one
// piece ends and the next starts a little further on, in the same direction. For each
// layer, a grid of 30-ft cells over the pieces' starts and ends finds the candidates
// near each end; the shortest gaps are bridged first, each end and start at most once.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "core/later_stages.h"

namespace dl {
namespace {

constexpr double kMaxGap = 30;      // a gap must be shorter than this; also the cell size
constexpr double kMaxAngle = 0.5;   // radians between the gap and each piece's azimuth
constexpr double kWeld = 0.05;      // an end and a start this close already meet
constexpr double kMinGap = 0.2;     // a gap must be longer than this
constexpr double kTwoPi = 2 * std::numbers::pi;

struct Piece {
    const Line* line;
};

// Points bucketed by 30-ft cell; each cell lists its pieces in ascending number.
class CellGrid {
public:
    template <typename PointOf>
    CellGrid(std::size_t n, PointOf pointOf) {
        cells_.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const Pt p = pointOf(i);
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
            cells_[key(cellOf(p.x), cellOf(p.y))].push_back(static_cast<int>(i));
        }
    }

    // Visits the pieces of the 3 x 3 cells around p: column offset outer, row inner, each
    // cell's pieces ascending. The visitor returns false to stop early.
    template <typename Visit>
    void around(Pt p, Visit visit) const {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
        const long long cx = cellOf(p.x), cy = cellOf(p.y);
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy) {
                auto it = cells_.find(key(cx + dx, cy + dy));
                if (it == cells_.end()) continue;
                for (int j : it->second)
                    if (!visit(j)) return;
            }
    }

private:
    static long long cellOf(double v) { return static_cast<long long>(std::floor(v / kMaxGap)); }
    static unsigned long long key(long long cx, long long cy) {
        return (static_cast<unsigned long long>(cx) << 32) ^ (static_cast<unsigned long long>(cy) & 0xFFFFFFFFull);
    }
    std::unordered_map<unsigned long long, std::vector<int>> cells_;
};

Pt startOf(const Line& l) { return {l.x1, l.y1}; }
Pt endOf(const Line& l) { return {l.x2, l.y2}; }

double dist(Pt a, Pt b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

struct Candidate {
    double d;
    int i, j;
};

void stitchLayer(int layer, const std::vector<const Line*>& lines, std::vector<Entity>& out) {
    const std::size_t n = lines.size();
    const CellGrid starts(n, [&](std::size_t i) { return startOf(*lines[i]); });
    const CellGrid ends(n, [&](std::size_t i) { return endOf(*lines[i]); });

    std::vector<char> endWelded(n, 0), anchorWelded(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const Pt e = endOf(*lines[i]), s = startOf(*lines[i]);
        starts.around(e, [&](int j) {
            endWelded[i] = dist(e, startOf(*lines[j])) < kWeld;
            return !endWelded[i];
        });
        ends.around(s, [&](int j) {
            anchorWelded[i] = dist(s, endOf(*lines[j])) < kWeld;
            return !anchorWelded[i];
        });
    }

    std::vector<Candidate> cands;
    for (std::size_t i = 0; i < n; ++i) {
        if (endWelded[i]) continue;
        const Line& a = *lines[i];
        const Pt e = endOf(a);
        starts.around(e, [&](int j) {
            if (static_cast<std::size_t>(j) == i || anchorWelded[j]) return true;
            const Line& b = *lines[j];
            const double d = dist(e, startOf(b));
            if (!(d < kMaxGap) || !(d > kMinGap)) return true;
            double g = std::atan2(b.x1 - a.x2, b.y1 - a.y2);
            g = std::fmod(std::fmod(g, kTwoPi) + kTwoPi, kTwoPi);
            if (angdiff(g, *a.az) < kMaxAngle && angdiff(g, *b.az) < kMaxAngle)
                cands.push_back({d, static_cast<int>(i), j});
            return true;
        });
    }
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

double angdiff(double a, double b) {
    const double e = std::fabs(std::fmod(a - b, kTwoPi));
    return std::min(e, kTwoPi - e);
}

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
