#include "gis/features.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dl::gis {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// Pieces of one arc at most: a full circle of the largest radius a drawing holds (10^6
// feet) needs some 22,300 at kChordError.
constexpr int kMaxArcPieces = 25000;

const std::vector<Field>& commonFields() {
    static const std::vector<Field> f = {{"drawing", FieldType::String}, {"layer", FieldType::Integer},
                                         {"layer_name", FieldType::String}, {"pen", FieldType::Integer}};
    return f;
}

std::vector<Field> withCommon(std::vector<Field> own) {
    std::vector<Field> f = commonFields();
    f.insert(f.end(), own.begin(), own.end());
    return f;
}

// Visits the assembled list without the unplaced sheet's content.
template <typename Visit>
void forEachWritten(const Model& m, Toggles t, Visit visit) {
    const bool placed = t.sheetOn && m.sheetTf.has_value();
    forEachAssembled(m, t, [&](const Entity& e) {
        if (placed || e.layer != kSheetLayer) visit(e);
    });
}

double sweepOf(const Arc& a) {
    double s = std::fmod(a.a2 - a.a1, kTwoPi);
    if (s <= 0) s += kTwoPi;
    return s;
}

Pt onArc(const Arc& a, double angle) { return {a.cx + a.r * std::cos(angle), a.cy + a.r * std::sin(angle)}; }

bool finite(const std::vector<Pt>& pts) {
    for (const Pt& p : pts)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    return true;
}

// Model strings hold one Latin-1 byte per character; GIS files want UTF-8. In a
// drawing's texts "^" stands for the degree sign, and is written as one.
std::string utf8(std::string_view latin1, bool degreeSign = false) {
    std::string out;
    for (const char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch == '^' && degreeSign ? 0xB0 : ch);
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The layer an entity's feature goes to.
LayerKind kindOf(const Geometry& g) {
    return std::visit(
        [](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, Arc>) return LayerKind::Curves;
            else if constexpr (std::is_same_v<T, Text>) return LayerKind::Texts;
            else if constexpr (std::is_same_v<T, Insert>) return LayerKind::Symbols;
            else return LayerKind::Lines;
        },
        g);
}

double degrees(double radians) { return std::isfinite(radians) ? radians * 180 / std::numbers::pi : 0; }

}  // namespace

const char* layerName(LayerKind k) {
    switch (k) {
        case LayerKind::Lines: return "lines";
        case LayerKind::Curves: return "curves";
        case LayerKind::Texts: return "texts";
        case LayerKind::Symbols: return "symbols";
        case LayerKind::Points: return "points";
    }
    return "";
}

const std::vector<Field>& fieldsOf(LayerKind k) {
    static const std::vector<Field> lines = withCommon({{"line_type", FieldType::String}});
    static const std::vector<Field> curves = withCommon({{"radius", FieldType::Real}});
    static const std::vector<Field> texts = withCommon({{"text", FieldType::String}, {"height", FieldType::Real},
                                                        {"rotation", FieldType::Real}, {"font", FieldType::String}});
    static const std::vector<Field> symbols = withCommon(
        {{"name", FieldType::String}, {"scale", FieldType::Real}, {"rotation", FieldType::Real}});
    static const std::vector<Field> points =
        withCommon({{"number", FieldType::Integer}, {"n", FieldType::Real}, {"e", FieldType::Real},
                    {"elevation", FieldType::Real}, {"description", FieldType::String}});
    switch (k) {
        case LayerKind::Lines: return lines;
        case LayerKind::Curves: return curves;
        case LayerKind::Texts: return texts;
        case LayerKind::Symbols: return symbols;
        case LayerKind::Points: return points;
    }
    return lines;
}

Extents shownBox(const Model& m, Toggles t) {
    Extents box;
    forEachWritten(m, t, [&](const Entity& e) {
        Extents one;   // an entity without a whole place (a coordinate not a number) is passed over
        widenBy(one, e);
        if (one.empty()) return;
        box.minx = std::min(box.minx, one.minx), box.miny = std::min(box.miny, one.miny);
        box.maxx = std::max(box.maxx, one.maxx), box.maxy = std::max(box.maxy, one.maxy);
    });
    return box;
}

std::vector<Pt> densifyArc(const Arc& a) {
    const double sweep = sweepOf(a);
    const double step = a.r > kChordError ? 2 * std::acos(1 - kChordError / a.r) : std::numbers::pi;
    const int n = std::clamp(int(std::ceil(sweep / step)), 1, kMaxArcPieces);
    std::vector<Pt> pts;
    pts.reserve(n + 1);
    for (int i = 0; i <= n; ++i) pts.push_back(onArc(a, a.a1 + sweep * i / n));
    return pts;
}

std::vector<Feature> collectFeatures(const std::string& drawing, const Model& m, Toggles t,
                                     const std::vector<SurveyPoint>& points, bool circularArcs) {
    // Reserved whole: a vector that grows copies a large drawing's features into new
    // memory each time, and new memory is what they cost most.
    std::size_t count = points.size();
    forEachWritten(m, t, [&](const Entity&) { ++count; });
    std::vector<Feature> out;
    out.reserve(count);
    forEachWritten(m, t, [&](const Entity& e) {
        const auto def = m.layers.find(e.layer);
        std::string name = utf8(def != m.layers.end() ? def->second.name : e.layer == kSheetLayer ? "SHEET" : "");
        const long long pen = def != m.layers.end() && std::isfinite(def->second.pen) ? std::llround(def->second.pen) : 7;
        Feature f;
        // Its fields' values in one allocation of their exact number: the features of a
        // large drawing are many, and their memory is most of what writing them costs.
        f.kind = kindOf(e.g);
        f.values.reserve(fieldsOf(f.kind).size());
        f.values.insert(f.values.end(), {utf8(drawing), (long long)e.layer, std::move(name), pen});
        std::visit(
            [&](const auto& g) {
                using T = std::decay_t<decltype(g)>;
                if constexpr (std::is_same_v<T, Line>) {
                    f.pts = {{g.x1, g.y1}, {g.x2, g.y2}};
                    f.values.push_back(std::string(1, g.lt));
                } else if constexpr (std::is_same_v<T, Pline>) {
                    f.pts = g.pts;
                    f.values.push_back(std::string(1, g.lt));
                } else if constexpr (std::is_same_v<T, Arc>) {
                    if (!std::isfinite(g.r) || !std::isfinite(g.a1) || !std::isfinite(g.a2)) return;
                    if (circularArcs) {
                        const double sweep = sweepOf(g);
                        f.pts = {onArc(g, g.a1), onArc(g, g.a1 + sweep / 2), onArc(g, g.a1 + sweep)};
                        f.circular = true;
                    } else {
                        f.pts = densifyArc(g);
                    }
                    f.values.push_back(g.r);
                } else if constexpr (std::is_same_v<T, Text>) {
                    f.pts = {{g.x, g.y}};
                    f.values.insert(f.values.end(), {utf8(g.s, true), g.h, degrees(g.rot),
                                                     g.f ? std::string(1, *g.f) : std::string("simplex")});
                } else if constexpr (std::is_same_v<T, Insert>) {
                    f.pts = {{g.x, g.y}};
                    f.values.insert(f.values.end(), {utf8(g.name), g.scaleX(), g.rotation()});
                }
            },
            e.g);
        if (!f.pts.empty() && finite(f.pts)) out.push_back(std::move(f));
    });
    for (const SurveyPoint& p : points) {
        Feature f;
        f.kind = LayerKind::Points;
        f.pts = {p.p};
        f.values = {utf8(drawing), std::monostate{}, std::monostate{}, std::monostate{}, (long long)p.number, p.p.y, p.p.x,
                    p.z, utf8(p.desc)};
        if (finite(f.pts)) out.push_back(std::move(f));
    }
    return out;
}

}  // namespace dl::gis
