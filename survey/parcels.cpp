#include "survey/parcels.h"

#include <geos_c.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <unordered_map>
#include <utility>

#include "core/angles.h"
#include "core/decimals.h"
#include "core/geometry.h"

namespace dl {

double Course::delta() const {
    if (kind == Kind::Line) return 0;
    // The sweep about the centre from start to end, the way the curve turns.
    const double a1 = std::atan2(start.y - centre.y, start.x - centre.x);
    const double a2 = std::atan2(end.y - centre.y, end.x - centre.x);
    const double ccw = ccwSweep(a1, a2, kTwoPi);
    return clockwise ? (ccw == 0 ? 0 : kTwoPi - ccw) : ccw;
}

double Course::length() const { return kind == Kind::Line ? dist(start, end) : radius * delta(); }

std::vector<Course> reversedCourses(const std::vector<Course>& courses) {
    std::vector<Course> out(courses.rbegin(), courses.rend());
    for (Course& c : out) {
        std::swap(c.start, c.end);
        c.clockwise = !c.clockwise;
    }
    return out;
}

namespace {

std::string upper(const std::string& s) {
    std::string u = s;
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// The words of a name: its runs of letters and digits, in capitals.
std::vector<std::string> wordsOf(const std::string& name) {
    std::vector<std::string> words;
    std::string w;
    for (const char c : upper(name) + " ") {
        if (std::isalnum(static_cast<unsigned char>(c))) w += c;
        else if (!w.empty()) words.push_back(std::exchange(w, ""));
    }
    return words;
}

}  // namespace

bool isEasementLayerName(const std::string& name) { return upper(name).find("EASEMENT") != std::string::npos; }

bool isParcelLayerName(const std::string& name) {
    const std::string u = upper(name);
    if (isEasementLayerName(name) || u.find("BOUNDARY") != std::string::npos || u.find("PARCEL") != std::string::npos)
        return true;
    std::string letters;
    for (const std::string& w : wordsOf(name)) letters += w;
    if (letters.find("RIGHTOFWAY") != std::string::npos) return true;
    // "LOT" and "ROW" only as words or the start of one: a PLOT or an ARROW layer is not meant.
    for (const std::string& w : wordsOf(name))
        if (w.rfind("LOT", 0) == 0 || w == "ROW" || w == "ROWS") return true;
    return false;
}

std::vector<int> defaultParcelLayers(const Model& m) {
    std::vector<int> layers;
    for (const auto& [n, def] : m.layers)
        if (isParcelLayerName(def.name)) layers.push_back(n);
    return layers;
}

std::optional<std::vector<int>> parcelLayersByName(const Model& m, const std::string& list, std::string& err) {
    std::set<int> chosen;
    std::size_t from = 0;
    while (from <= list.size()) {
        const std::size_t comma = std::min(list.find(',', from), list.size());
        std::string item = list.substr(from, comma - from);
        while (!item.empty() && item.front() == ' ') item.erase(item.begin());
        while (!item.empty() && item.back() == ' ') item.pop_back();
        from = comma + 1;
        if (item.empty()) continue;
        std::optional<int> found;
        for (const auto& [n, def] : m.layers)
            if (upper(def.name) == upper(item)) found = n;
        if (!found && item.find_first_not_of("-0123456789") == std::string::npos && item.size() < 9) {
            const int n = std::stoi(item);
            if (m.layers.count(n) || std::any_of(m.ents.begin(), m.ents.end(), [n](const Entity& e) { return e.layer == n; }))
                found = n;
        }
        if (!found) {
            err = "no layer \"" + item + "\" in the drawing";
            return std::nullopt;
        }
        chosen.insert(*found);
    }
    if (chosen.empty()) {
        err = "no layers named";
        return std::nullopt;
    }
    return std::vector<int>(chosen.begin(), chosen.end());
}

namespace {

constexpr int kMaxArcPieces = 256;       // chords per arc at most, however large it is
constexpr double kSameSpot = 1e-6;       // feet: a chord's midpoint this close lies on it

// ---- The line work as corners (nodes) and the sides between them (edges) ----

struct Edge {
    int from = 0, to = 0;      // nodes
    int source = 0;            // the drawn line, polyline side or arc it is part of
    int layer = 0;
    bool easement = false;
    bool arc = false;
    Pt centre;
    double radius = 0;
    double a1 = 0, a2 = 0;     // an arc's angles, counter-clockwise from a1 to a2
};

struct Work {
    std::vector<Pt> nodes;
    std::vector<Edge> edges;
    std::size_t budget = 0;    // steps of work allowed, in proportion to the line work
    std::size_t spent = 0;
    bool overBudget() { return spent > budget; }
};

bool finitePt(Pt p) { return sane(p.x, p.y); }

// Where an arc's angle lies on its circle.
Pt onCircle(const Edge& e, double a) { return {e.centre.x + e.radius * std::cos(a), e.centre.y + e.radius * std::sin(a)}; }

// Joins each end to a corner already made within the tolerance, or makes one. The grid's
// cells are as wide as the tolerance, so the corner is in the end's cell or beside it.
class Corners {
public:
    Corners(Work& w, double tol) : w_(w), tol_(tol) {}
    int at(Pt p) {
        const auto cx = static_cast<std::int64_t>(std::floor(p.x / tol_)), cy = static_cast<std::int64_t>(std::floor(p.y / tol_));
        int best = -1;
        double bestD = tol_;
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                const auto it = cells_.find(key(cx + dx, cy + dy));
                if (it == cells_.end()) continue;
                for (const int n : it->second) {
                    const double d = dist(w_.nodes[n], p);
                    if (d <= bestD) bestD = d, best = n;
                }
            }
        if (best >= 0) return best;
        w_.nodes.push_back(p);
        cells_[key(cx, cy)].push_back(int(w_.nodes.size() - 1));
        return int(w_.nodes.size() - 1);
    }

private:
    static std::uint64_t key(std::int64_t x, std::int64_t y) {
        return (static_cast<std::uint64_t>(x) << 32) ^ static_cast<std::uint64_t>(y & 0xffffffff);
    }
    Work& w_;
    double tol_;
    std::unordered_map<std::uint64_t, std::vector<int>> cells_;
};

void addLine(Work& w, Corners& c, Pt a, Pt b, int source, int layer, bool easement) {
    if (!finitePt(a) || !finitePt(b)) return;
    const int from = c.at(a), to = c.at(b);
    if (from == to) return;
    Edge e;
    e.from = from, e.to = to, e.source = source, e.layer = layer, e.easement = easement;
    w.edges.push_back(e);
}

void addArc(Work& w, Corners& c, const Arc& a, int source, int layer, bool easement) {
    if (!sane(a.cx, a.cy, a.r) || !(a.r > 0) || !std::isfinite(a.a1) || !std::isfinite(a.a2)) return;
    double sweep = ccwSweep(a.a1, a.a2, kTwoPi);
    if (!(sweep > 0)) sweep = kTwoPi;   // the same angle twice: a whole circle
    Edge e;
    e.source = source, e.layer = layer, e.easement = easement, e.arc = true;
    e.centre = {a.cx, a.cy}, e.radius = a.r, e.a1 = a.a1, e.a2 = a.a1 + sweep;
    if (sweep >= kTwoPi) {   // a circle: two halves between two corners
        const int p = c.at(onCircle(e, e.a1)), q = c.at(onCircle(e, e.a1 + std::numbers::pi));
        if (p == q) return;
        Edge h1 = e, h2 = e;
        h1.from = p, h1.to = q, h1.a2 = e.a1 + std::numbers::pi;
        h2.from = q, h2.to = p, h2.a1 = h1.a2;
        w.edges.push_back(h1);
        w.edges.push_back(h2);
        return;
    }
    e.from = c.at(onCircle(e, e.a1));
    e.to = c.at(onCircle(e, e.a2));
    if (e.from != e.to) w.edges.push_back(e);
}

// The sides of the chosen layers' lines, polylines and arcs, their ends joined.
void collectEdges(Work& w, const Model& m, const std::vector<Entity>& list, const std::set<int>& layers, double tol) {
    Corners corners(w, tol);
    int source = 0;
    for (const Entity& e : list) {
        if (!layers.count(e.layer)) continue;
        const auto def = m.layers.find(e.layer);
        const bool easement = def != m.layers.end() && isEasementLayerName(def->second.name);
        if (const auto* l = std::get_if<Line>(&e.g)) addLine(w, corners, {l->x1, l->y1}, {l->x2, l->y2}, source++, e.layer, easement);
        else if (const auto* p = std::get_if<Pline>(&e.g))
            for (std::size_t i = 1; i < p->pts.size(); ++i) addLine(w, corners, p->pts[i - 1], p->pts[i], source++, e.layer, easement);
        else if (const auto* a = std::get_if<Arc>(&e.g)) addArc(w, corners, *a, source++, e.layer, easement);
    }
}

// The chords an arc is drawn with for the faces: none bulging more than a quarter of the
// tolerance from the curve, at most kMaxArcPieces.
int piecesOf(const Edge& e, double tol) {
    if (!e.arc) return 1;
    const double sweep = e.a2 - e.a1;
    const double ratio = std::clamp(1 - tol / 4 / e.radius, -1.0, 1.0);
    const double step = 2 * std::acos(ratio);
    if (!(step > 0)) return kMaxArcPieces;
    return std::clamp(int(std::ceil(sweep / step)), 1, kMaxArcPieces);
}

// The points of an edge from its first corner to its second: the chords of an arc.
std::vector<Pt> pointsOf(const Work& w, const Edge& e, double tol) {
    std::vector<Pt> pts{w.nodes[e.from]};
    const int n = piecesOf(e, tol);
    for (int i = 1; i < n; ++i) pts.push_back(onCircle(e, e.a1 + (e.a2 - e.a1) * i / n));
    pts.push_back(w.nodes[e.to]);
    return pts;
}

// ---- A grid of chords, to find what lies near a point and to bound the crossings ----

struct Chord {
    Pt a, b;
    int edge;
};

class ChordGrid {
public:
    // False when registering the chords would cost more than the work's budget.
    bool build(Work& w, std::vector<Chord> chords, double minCell) {
        chords_ = std::move(chords);
        double minx = 1e300, miny = 1e300, maxx = -1e300, maxy = -1e300;
        for (const Chord& c : chords_)
            for (const Pt p : {c.a, c.b}) minx = std::min(minx, p.x), miny = std::min(miny, p.y), maxx = std::max(maxx, p.x), maxy = std::max(maxy, p.y);
        const double span = std::max(maxx - minx, maxy - miny);
        cell_ = std::max(minCell, span / std::max(1.0, std::sqrt(double(chords_.size()))));
        for (std::size_t i = 0; i < chords_.size(); ++i) {
            const Chord& c = chords_[i];
            const auto x0 = cellOf(std::min(c.a.x, c.b.x)), x1 = cellOf(std::max(c.a.x, c.b.x));
            const auto y0 = cellOf(std::min(c.a.y, c.b.y)), y1 = cellOf(std::max(c.a.y, c.b.y));
            w.spent += std::size_t((x1 - x0 + 1) * (y1 - y0 + 1));
            if (w.overBudget()) return false;
            for (auto x = x0; x <= x1; ++x)
                for (auto y = y0; y <= y1; ++y) cells_[key(x, y)].push_back(int(i));
        }
        return true;
    }
    // The pairs of sides that share a cell: what finding their crossings must look at.
    // The chords of one arc follow one another and do not cross, so they count once.
    std::size_t pairsToTest() const {
        std::size_t n = 0;
        for (const auto& [k, v] : cells_) {
            std::size_t sides = 0;
            for (std::size_t i = 0; i < v.size(); ++i) sides += i == 0 || chords_[v[i]].edge != chords_[v[i - 1]].edge;
            n += sides * (sides - 1) / 2;
        }
        return n;
    }
    // The chords with a part within `reach` of p (reach no wider than a cell); a chord
    // in several of the cells looked at is visited once for each.
    template <typename Visit>
    void near(Pt p, Visit visit) const {
        const auto cx = cellOf(p.x), cy = cellOf(p.y);
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                const auto it = cells_.find(key(cx + dx, cy + dy));
                if (it == cells_.end()) continue;
                for (const int i : it->second) visit(chords_[i]);
            }
    }

private:
    std::int64_t cellOf(double v) const { return static_cast<std::int64_t>(std::floor(v / cell_)); }
    static std::uint64_t key(std::int64_t x, std::int64_t y) {
        return (static_cast<std::uint64_t>(x) << 32) ^ static_cast<std::uint64_t>(y & 0xffffffff);
    }
    std::vector<Chord> chords_;
    double cell_ = 1;
    std::unordered_map<std::uint64_t, std::vector<int>> cells_;
};

double distToChord(Pt p, const Chord& c, double* t = nullptr) {
    const double dx = c.b.x - c.a.x, dy = c.b.y - c.a.y, len2 = dx * dx + dy * dy;
    double s = len2 > 0 ? ((p.x - c.a.x) * dx + (p.y - c.a.y) * dy) / len2 : 0;
    s = std::clamp(s, 0.0, 1.0);
    if (t) *t = s;
    return dist(p, {c.a.x + s * dx, c.a.y + s * dy});
}

std::vector<Chord> chordsOf(const Work& w, double tol) {
    std::vector<Chord> chords;
    for (std::size_t i = 0; i < w.edges.size(); ++i) {
        const std::vector<Pt> pts = pointsOf(w, w.edges[i], tol);
        for (std::size_t k = 1; k < pts.size(); ++k) chords.push_back({pts[k - 1], pts[k], int(i)});
    }
    return chords;
}

// ---- Ends that stop on another side: the side is split there ----

// Where on the edge the point falls (the nearest point of a line, the point of an arc
// on the ray from its centre), with its place along the edge (0 to 1); none off its ends.
std::optional<std::pair<Pt, double>> footOn(const Work& w, const Edge& e, Pt p) {
    if (e.arc) {
        const double a = std::atan2(p.y - e.centre.y, p.x - e.centre.x);
        const double along = ccwSweep(e.a1, a, kTwoPi);
        const double sweep = e.a2 - e.a1;
        if (!(along > 0 && along < sweep)) return std::nullopt;
        return std::pair{onCircle(e, e.a1 + along), along / sweep};
    }
    double t = 0;
    const Pt a = w.nodes[e.from], b = w.nodes[e.to];
    distToChord(p, {a, b, 0}, &t);
    if (!(t > 0 && t < 1)) return std::nullopt;
    return std::pair{Pt{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}, t};
}

// Moves each corner that lies within the tolerance of another side onto it, and splits
// that side there. Returns how many sides end at each corner.
std::vector<int> joinEndsToSides(Work& w, double tol) {
    ChordGrid grid;
    if (!grid.build(w, chordsOf(w, tol), 2 * tol)) return {};
    std::vector<std::vector<int>> atNode(w.nodes.size());
    for (std::size_t i = 0; i < w.edges.size(); ++i) {
        atNode[w.edges[i].from].push_back(int(i));
        atNode[w.edges[i].to].push_back(int(i));
    }
    std::vector<std::vector<std::pair<double, int>>> splits(w.edges.size());   // (place, node)
    std::vector<int> degree(w.nodes.size(), 0);
    for (std::size_t n = 0; n < w.nodes.size(); ++n) {
        degree[n] = int(atNode[n].size());
        if (atNode[n].empty()) continue;
        if (w.overBudget()) return {};
        const Pt p = w.nodes[n];
        int bestEdge = -1;
        double bestD = tol;
        grid.near(p, [&](const Chord& c) {
            ++w.spent;
            const Edge& e = w.edges[c.edge];
            if (e.from == int(n) || e.to == int(n)) return;
            const double d = distToChord(p, c);
            if (d <= bestD) bestD = d, bestEdge = c.edge;
        });
        if (bestEdge < 0) continue;
        const auto foot = footOn(w, w.edges[bestEdge], p);
        if (!foot || dist(foot->first, p) > tol) continue;
        w.nodes[n] = foot->first;
        splits[bestEdge].push_back({foot->second, int(n)});
        degree[n] += 2;
    }
    std::vector<Edge> out;
    for (std::size_t i = 0; i < w.edges.size(); ++i) {
        auto& s = splits[i];
        std::sort(s.begin(), s.end());
        Edge piece = w.edges[i];
        const Edge whole = w.edges[i];
        for (const auto& [place, node] : s) {
            Edge next = piece;
            piece.to = node;
            if (whole.arc) piece.a2 = next.a1 = whole.a1 + place * (whole.a2 - whole.a1);
            next.from = node;
            if (piece.from != piece.to) out.push_back(piece);
            piece = next;
        }
        if (piece.from != piece.to) out.push_back(piece);
    }
    w.edges = std::move(out);
    return degree;
}

// ---- Outlines left open ----

// The corners where a single side ends, per layer, paired nearest first: each pair a gap
// that leaves an outline open.
std::vector<std::string> openOutlines(const Work& w, const std::vector<int>& degree, const Model& m) {
    std::map<int, std::vector<Pt>> loose;
    for (const Edge& e : w.edges)
        for (const int n : {e.from, e.to})
            if (degree[n] == 1) loose[e.layer].push_back(w.nodes[n]);
    std::vector<std::string> notes;
    for (auto& [layer, ends] : loose) {
        // The nearest two ends first; the ends of one layer are few, and past a few
        // hundred the message would say nothing more.
        if (ends.size() > 400) ends.resize(400);
        std::vector<std::pair<double, std::pair<std::size_t, std::size_t>>> pairs;
        for (std::size_t i = 0; i < ends.size(); ++i)
            for (std::size_t j = i + 1; j < ends.size(); ++j) pairs.push_back({dist(ends[i], ends[j]), {i, j}});
        std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> gaps;
        std::vector<bool> used(ends.size(), false);
        for (const auto& [gap, ij] : pairs) {
            const auto [i, j] = ij;
            if (used[i] || used[j]) continue;
            used[i] = used[j] = true;
            const Pt mid{(ends[i].x + ends[j].x) / 2, (ends[i].y + ends[j].y) / 2};
            gaps.push_back("gap of " + fixedDecimals(gap, 2) + " ft near " + northingEasting(mid));
        }
        for (std::size_t i = 0; i < ends.size(); ++i)
            if (!used[i]) gaps.push_back("an open end near " + northingEasting(ends[i]));
        const auto def = m.layers.find(layer);
        const std::string name = def != m.layers.end() && !def->second.name.empty() ? def->second.name : std::to_string(layer);
        std::string note = gaps.size() == 1 ? "1 outline on " + name + " is not closed: "
                                            : std::to_string(gaps.size()) + " outlines on " + name + " are not closed: ";
        // A handful of places says where to look; the rest only by their number.
        constexpr std::size_t kListed = 10;
        for (std::size_t i = 0; i < std::min(gaps.size(), kListed); ++i) note += (i ? "; " : "") + gaps[i];
        if (gaps.size() > kListed) note += "; and " + std::to_string(gaps.size() - kListed) + " more";
        notes.push_back(note);
    }
    return notes;
}

// ---- GEOS: crossings and faces ----

struct Geos {
    GEOSContextHandle_t h = GEOS_init_r();
    std::string error;
    Geos() {
        GEOSContext_setErrorMessageHandler_r(
            h,
            [](const char* message, void* self) { static_cast<Geos*>(self)->error = message; },
            this);
    }
    ~Geos() { GEOS_finish_r(h); }
    Geos(const Geos&) = delete;
    Geos& operator=(const Geos&) = delete;
};

struct GeomDeleter {
    GEOSContextHandle_t h;
    void operator()(GEOSGeometry* g) const {
        if (g) GEOSGeom_destroy_r(h, g);
    }
};
using Geom = std::unique_ptr<GEOSGeometry, GeomDeleter>;

std::vector<Pt> ringPoints(const Geos& g, const GEOSGeometry* ring) {
    const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(g.h, ring);
    unsigned n = 0;
    std::vector<Pt> pts;
    if (!seq || !GEOSCoordSeq_getSize_r(g.h, seq, &n)) return pts;
    pts.resize(n);
    for (unsigned i = 0; i < n; ++i) GEOSCoordSeq_getXY_r(g.h, seq, i, &pts[i].x, &pts[i].y);
    return pts;
}

// The faces of some sides: their chords noded where they cross, then polygonized.
// Each face as its outer ring and holes, as point lists.
struct Face {
    std::vector<Pt> shell;
    std::vector<std::vector<Pt>> holes;
};
std::optional<std::vector<Face>> facesOf(Geos& g, const Work& w, const std::vector<int>& edges, double tol) {
    std::vector<GEOSGeometry*> lines;
    for (const int i : edges) {
        const std::vector<Pt> pts = pointsOf(w, w.edges[i], tol);
        std::vector<double> xy;
        for (const Pt p : pts) xy.push_back(p.x), xy.push_back(p.y);
        GEOSCoordSequence* seq = GEOSCoordSeq_copyFromBuffer_r(g.h, xy.data(), unsigned(pts.size()), 0, 0);
        if (GEOSGeometry* l = seq ? GEOSGeom_createLineString_r(g.h, seq) : nullptr) lines.push_back(l);
    }
    if (lines.empty()) return std::vector<Face>{};
    const Geom all(GEOSGeom_createCollection_r(g.h, GEOS_MULTILINESTRING, lines.data(), unsigned(lines.size())), {g.h});
    if (!all) return std::nullopt;
    const Geom noded(GEOSNode_r(g.h, all.get()), {g.h});
    if (!noded) return std::nullopt;
    const GEOSGeometry* input[] = {noded.get()};
    const Geom polys(GEOSPolygonize_r(g.h, input, 1), {g.h});
    if (!polys) return std::nullopt;
    std::vector<Face> faces;
    const int n = GEOSGetNumGeometries_r(g.h, polys.get());
    for (int i = 0; i < n; ++i) {
        const GEOSGeometry* poly = GEOSGetGeometryN_r(g.h, polys.get(), i);
        Face f{ringPoints(g, GEOSGetExteriorRing_r(g.h, poly)), {}};
        for (int k = 0; k < GEOSGetNumInteriorRings_r(g.h, poly); ++k) f.holes.push_back(ringPoints(g, GEOSGetInteriorRingN_r(g.h, poly, k)));
        if (f.shell.size() >= 4) faces.push_back(std::move(f));
    }
    return faces;
}

// ---- Faces back to courses ----

double signedArea(const std::vector<Pt>& ring) {
    double s = 0;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) s += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
    return s / 2;
}

// The edge each chord of a ring lies on, found by the chord's midpoint.
std::vector<int> edgesOfRing(const std::vector<Pt>& ring, const ChordGrid& grid) {
    std::vector<int> out;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
        const Pt mid{(ring[i].x + ring[i + 1].x) / 2, (ring[i].y + ring[i + 1].y) / 2};
        int best = -1;
        double bestD = 1e300;
        grid.near(mid, [&](const Chord& c) {
            const double d = distToChord(mid, c);
            if (d < bestD || (d == bestD && c.edge < best)) bestD = d, best = c.edge;
        });
        out.push_back(bestD <= kSameSpot ? best : -1);
    }
    return out;
}

Course courseOf(const Edge& e, Pt start, Pt second, Pt end) {
    Course c;
    c.start = start;
    c.end = end;
    if (!e.arc) return c;
    c.kind = Course::Kind::Curve;
    c.centre = e.centre;
    c.radius = e.radius;
    const double turn = (start.x - e.centre.x) * (second.y - start.y) - (start.y - e.centre.y) * (second.x - start.x);
    c.clockwise = turn < 0;
    return c;
}

// A clockwise ring as courses: each run of chords on one drawn side is one course.
std::vector<Course> coursesOfRing(std::vector<Pt> ring, const Work& w, const ChordGrid& grid) {
    if (signedArea(ring) > 0) std::reverse(ring.begin(), ring.end());
    const std::vector<int> on = edgesOfRing(ring, grid);
    const std::size_t n = on.size();
    // A chord found on no side (it should not happen) is a course of its own.
    const auto sourceOf = [&](std::size_t i) { return on[i % n] < 0 ? -1 - int(i % n) : w.edges[on[i % n]].source; };
    // Start at a chord that begins a run, so that no run is cut in two; a ring that is
    // all one run (a circle) is taken as two halves.
    std::size_t first = 0;
    while (first < n && sourceOf(first) == sourceOf(first + n - 1)) ++first;
    std::vector<std::size_t> starts;
    if (first == n) starts = {0, n / 2};
    else
        for (std::size_t k = 0; k < n; ++k)
            if (k == 0 || sourceOf(first + k) != sourceOf(first + k - 1)) starts.push_back(first + k);
    std::vector<Course> courses;
    for (std::size_t s = 0; s < starts.size(); ++s) {
        const std::size_t i = starts[s] % n, stop = (s + 1 < starts.size() ? starts[s + 1] : starts[0] + n) % n;
        Course line;
        line.start = ring[i], line.end = ring[stop];
        if (on[i] < 0) courses.push_back(line);
        else courses.push_back(courseOf(w.edges[on[i]], ring[i], ring[i + 1], ring[stop]));
    }
    return courses;
}

// The exact area of a clockwise boundary: the polygon of its corners, with the circular
// segment between each curve and its chord added where the curve bulges out of the
// polygon and taken off where it cuts in.
double areaOf(const std::vector<Course>& courses) {
    double twice = 0;
    for (const Course& c : courses) twice += c.end.x * c.start.y - c.start.x * c.end.y;
    double area = twice / 2;
    for (const Course& c : courses) {
        if (c.kind != Course::Kind::Curve) continue;
        const double d = c.delta();
        const double segment = c.radius * c.radius / 2 * (d - std::sin(d));
        area += c.clockwise ? segment : -segment;
    }
    return area;
}

// The most north-westerly corner first.
void startNorthWest(std::vector<Course>& courses) {
    if (courses.empty()) return;
    std::size_t best = 0;
    for (std::size_t i = 1; i < courses.size(); ++i)
        if (courses[i].start.y - courses[i].start.x > courses[best].start.y - courses[best].start.x + 1e-9) best = i;
    std::rotate(courses.begin(), courses.begin() + std::ptrdiff_t(best), courses.end());
}

Pt centroidOf(const std::vector<Pt>& ring) {
    double a = 0, cx = 0, cy = 0;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
        const double f = ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
        a += f;
        cx += (ring[i].x + ring[i + 1].x) * f;
        cy += (ring[i].y + ring[i + 1].y) * f;
    }
    if (a == 0) return ring.empty() ? Pt{} : ring.front();
    return {cx / (3 * a), cy / (3 * a)};
}

bool inside(const std::vector<Pt>& ring, Pt p) {
    bool in = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        if ((ring[i].y > p.y) != (ring[j].y > p.y) &&
            p.x < (ring[j].x - ring[i].x) * (p.y - ring[i].y) / (ring[j].y - ring[i].y) + ring[i].x)
            in = !in;
    return in;
}

bool insideFace(const Face& f, Pt p) {
    if (!inside(f.shell, p)) return false;
    return std::none_of(f.holes.begin(), f.holes.end(), [&](const auto& h) { return inside(h, p); });
}

// ---- Names from the lettering ----

struct Label {
    std::string text;
    Pt at;
    bool lotLabel;
};

// A lot label: LOT, PARCEL, TRACT or BLOCK and a number or letters ("LOT 7", "Tract A").
bool isLotLabel(const std::string& s) {
    const std::vector<std::string> words = wordsOf(s);
    if (words.size() < 2) return false;
    return words[0] == "LOT" || words[0] == "PARCEL" || words[0] == "TRACT" || words[0] == "BLOCK";
}

// The middle of a text, taking a character to be about as wide as the lettering is high.
std::vector<Label> labelsOf(const std::vector<Entity>& list) {
    std::vector<Label> labels;
    for (const Entity& e : list) {
        const auto* t = std::get_if<Text>(&e.g);
        if (!t || !sane(t->x, t->y, t->h)) continue;
        std::string s = t->s;
        while (!s.empty() && s.back() == ' ') s.pop_back();
        while (!s.empty() && s.front() == ' ') s.erase(s.begin());
        if (s.empty()) continue;
        const double rot = std::isfinite(t->rot) ? t->rot : 0;
        const double half = 0.45 * t->h * double(s.size());
        labels.push_back({s, {t->x + half * std::cos(rot) - t->h / 2 * std::sin(rot), t->y + half * std::sin(rot) + t->h / 2 * std::cos(rot)}, isLotLabel(s)});
    }
    std::sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) { return a.at.x < b.at.x; });
    return labels;
}

std::optional<std::string> nameOf(const Face& f, Pt centroid, const std::vector<Label>& labels) {
    double minx = 1e300, maxx = -1e300;
    for (const Pt p : f.shell) minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
    auto it = std::lower_bound(labels.begin(), labels.end(), minx, [](const Label& l, double x) { return l.at.x < x; });
    const Label* lot = nullptr;
    std::vector<const Label*> in;
    for (; it != labels.end() && it->at.x <= maxx; ++it) {
        if (!insideFace(f, it->at)) continue;
        in.push_back(&*it);
        if (it->lotLabel && (!lot || dist(it->at, centroid) < dist(lot->at, centroid))) lot = &*it;
    }
    if (lot) return lot->text;
    if (in.size() == 1) return in.front()->text;
    return std::nullopt;
}

}  // namespace

ParcelResult findParcels(const Model& m, const std::vector<Entity>& list, const ParcelOptions& o) {
    ParcelResult r;
    const double tol = o.tolerance > 0 && std::isfinite(o.tolerance) ? std::clamp(o.tolerance, kMinTolerance, kMaxTolerance) : 0.01;
    Work w;
    collectEdges(w, m, list, std::set<int>(o.layers.begin(), o.layers.end()), tol);
    // Steps of work allowed: some hundreds per chord of the line work, whatever its shape.
    std::size_t chords = 0;
    for (const Edge& e : w.edges) chords += std::size_t(piecesOf(e, tol));
    w.budget = 400 * (chords + 1) + 1'000'000;
    const std::string refused = "the line work on the chosen layers crosses itself too often to find parcels in bounded time";
    const std::vector<int> degree = joinEndsToSides(w, tol);
    if (w.overBudget() || (degree.empty() && !w.nodes.empty())) {
        r.notes.push_back(refused);
        return r;
    }
    ChordGrid grid;
    if (!grid.build(w, chordsOf(w, tol), 2 * tol) || grid.pairsToTest() > w.budget) {
        r.notes.push_back(refused);
        return r;
    }
    r.notes = openOutlines(w, degree, m);

    Geos g;
    const std::vector<Label> labels = labelsOf(list);
    for (const bool easement : {false, true}) {
        std::vector<int> edges;
        for (std::size_t i = 0; i < w.edges.size(); ++i)
            if (w.edges[i].easement == easement) edges.push_back(int(i));
        if (edges.empty()) continue;
        const auto faces = facesOf(g, w, edges, tol);
        if (!faces) {
            r.notes.push_back("the line work could not be joined into faces: " + g.error);
            continue;
        }
        for (const Face& f : *faces) {
            Parcel p;
            p.courses = coursesOfRing(f.shell, w, grid);
            if (p.courses.empty()) continue;
            startNorthWest(p.courses);
            p.area = areaOf(p.courses);
            for (const auto& hole : f.holes) p.area -= std::fabs(areaOf(coursesOfRing(hole, w, grid)));
            for (const Course& c : p.courses) p.perimeter += c.length();
            p.centroid = centroidOf(f.shell);
            p.name = nameOf(f, p.centroid, labels).value_or("");
            r.parcels.push_back(std::move(p));
        }
    }
    std::stable_sort(r.parcels.begin(), r.parcels.end(), [](const Parcel& a, const Parcel& b) {
        const Pt pa = a.courses.front().start, pb = b.courses.front().start;
        return pa.y != pb.y ? pa.y > pb.y : pa.x < pb.x;
    });
    for (std::size_t i = 0; i < r.parcels.size(); ++i)
        if (r.parcels[i].name.empty()) r.parcels[i].name = std::to_string(i + 1);
    return r;
}

}  // namespace dl
