#include "gis/features.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/memory.h"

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

bool finite(std::span<const Pt> pts) {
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

FeatureList::Stored FeatureList::store(const Value& v) {
    Stored s;
    if (const auto* i = std::get_if<long long>(&v)) {
        s.type = Stored::Type::Integer, s.integer = *i;
    } else if (const auto* d = std::get_if<double>(&v)) {
        s.type = Stored::Type::Real, s.real = *d;
    } else if (const auto* t = std::get_if<std::string_view>(&v)) {
        s.type = Stored::Type::Text, s.offset = text_.size(), s.length = std::uint32_t(t->size());
        text_.append(*t);
    }
    return s;
}

Value FeatureList::load(const Stored& s) const {
    switch (s.type) {
        case Stored::Type::Null: return std::monostate{};
        case Stored::Type::Integer: return s.integer;
        case Stored::Type::Real: return s.real;
        case Stored::Type::Text: return std::string_view(text_).substr(s.offset, s.length);
    }
    return std::monostate{};
}

std::uint32_t FeatureList::addCommon(std::initializer_list<Value> values) {
    std::array<Stored, kCommonFields> row{};
    std::size_t i = 0;
    for (const Value& v : values)
        if (i < kCommonFields) row[i++] = store(v);
    common_.push_back(row);
    return std::uint32_t(common_.size() - 1);
}

void FeatureList::place(LayerKind k, std::uint32_t common, std::span<const Pt> pts, bool circular,
                        std::span<const Value> own) {
    features_.push_back({k, circular, common, std::uint32_t(pts.size()), pts_.size(), own_.size()});
    pts_.insert(pts_.end(), pts.begin(), pts.end());
    // Every own field has a value, null for one not given.
    const std::size_t fields = fieldsOf(k).size() - kCommonFields;
    for (std::size_t i = 0; i < fields; ++i) own_.push_back(i < own.size() ? store(own[i]) : Stored{});
}

void FeatureList::add(LayerKind k, std::uint32_t common, std::span<const Pt> pts, bool circular,
                      std::initializer_list<Value> own) {
    place(k, common, pts, circular, std::span(own.begin(), own.size()));
}

void FeatureList::add(LayerKind k, std::span<const Pt> pts, bool circular, const std::vector<Value>& all) {
    const auto at = [&](std::size_t i) { return i < all.size() ? all[i] : Value{}; };
    place(k, addCommon({at(0), at(1), at(2), at(3)}), pts, circular,
          std::span(all).subspan(std::min(all.size(), kCommonFields)));
}

void FeatureList::add(const FeatureList& from, const Feature& f) {
    add(f.kind, from.pts(f), f.circular, from.values(f));
}

void FeatureList::append(const FeatureList& other) {
    const std::size_t pts = pts_.size(), own = own_.size(), text = text_.size();
    const auto commons = std::uint32_t(common_.size());
    const auto moved = [&](Stored s) {
        if (s.type == Stored::Type::Text) s.offset += text;
        return s;
    };
    for (const Feature& f : other.features_)
        features_.push_back({f.kind, f.circular, f.common + commons, f.ptCount, f.firstPt + pts, f.firstValue + own});
    pts_.insert(pts_.end(), other.pts_.begin(), other.pts_.end());
    for (const Stored& s : other.own_) own_.push_back(moved(s));
    for (auto row : other.common_) {
        for (Stored& s : row) s = moved(s);
        common_.push_back(row);
    }
    text_ += other.text_;
}

void FeatureList::reserve(const Sizes& sizes) {
    reserveMapped(features_, sizes.features, sizes.features);
    reserveMapped(pts_, sizes.pts, sizes.pts);
    reserveMapped(own_, sizes.values, sizes.values);
}

Value FeatureList::value(const Feature& f, std::size_t field) const {
    if (field < kCommonFields) return load(common_[f.common][field]);
    if (field >= fieldsOf(f.kind).size()) return std::monostate{};
    return load(own_[f.firstValue + field - kCommonFields]);
}

std::vector<Value> FeatureList::values(const Feature& f) const {
    std::vector<Value> all;
    for (std::size_t i = 0; i < fieldsOf(f.kind).size(); ++i) all.push_back(value(f, i));
    return all;
}

void FeatureList::setValue(const Feature& f, std::size_t field, double v) {
    if (field < kCommonFields || field >= fieldsOf(f.kind).size()) return;
    Stored& s = own_[f.firstValue + field - kCommonFields];
    s.type = Stored::Type::Real, s.real = v;
}

std::array<std::vector<const Feature*>, std::size(kLayerKinds)> featuresByLayer(const FeatureList& features) {
    std::array<std::size_t, std::size(kLayerKinds)> counts{};
    for (const Feature& f : features) ++counts[std::size_t(f.kind)];
    std::array<std::vector<const Feature*>, std::size(kLayerKinds)> layers;
    for (std::size_t k = 0; k < layers.size(); ++k) reserveMapped(layers[k], counts[k], counts[k]);
    for (const Feature& f : features) layers[std::size_t(f.kind)].push_back(&f);
    return layers;
}

Extents shownBox(const Model& m, Toggles t) {
    Extents box;
    forEachWritten(m, t, [&](const Entity& e) {
        Extents one;   // an entity without a whole place (a coordinate not a number) is passed over
        widenBy(one, e);
        if (!one.empty()) widen(box, one);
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

// The number of features, of their points and of their own fields' values that
// collectFeatures gives, for reserving its memory whole: growing copies a large drawing's
// features into new memory each time, and new memory is what they cost most.
FeatureList::Sizes countFeatures(const Model& m, Toggles t, std::size_t points, bool circularArcs) {
    const auto own = [](LayerKind k) { return fieldsOf(k).size() - kCommonFields; };
    std::size_t features = points, pts = points, values = points * own(LayerKind::Points);
    forEachWritten(m, t, [&](const Entity& e) {
        ++features;
        values += own(kindOf(e.g));
        std::visit(
            [&](const auto& g) {
                using T = std::decay_t<decltype(g)>;
                if constexpr (std::is_same_v<T, Pline>) pts += g.pts.size();
                else if constexpr (std::is_same_v<T, Line>) pts += 2;
                else if constexpr (std::is_same_v<T, Arc>) pts += circularArcs ? 3 : 16;
                else pts += 1;
            },
            e.g);
    });
    return {features, pts, values};
}

FeatureList collectFeatures(const std::string& drawing, const Model& m, Toggles t,
                            const std::vector<SurveyPoint>& points, bool circularArcs) {
    FeatureList out;
    out.reserve(countFeatures(m, t, points.size(), circularArcs));
    const std::string name = utf8(drawing);
    // Entities come layer by layer: the common fields of the last layer are kept at hand.
    std::optional<int> lastLayer;
    std::uint32_t common = 0;
    const auto commonOf = [&](int layer) {
        if (lastLayer == layer) return common;
        const auto def = m.layers.find(layer);
        const std::string layerName = utf8(def != m.layers.end() ? def->second.name : layer == kSheetLayer ? "SHEET" : "");
        const long long pen = def != m.layers.end() && std::isfinite(def->second.pen) ? std::llround(def->second.pen) : 7;
        lastLayer = layer;
        return common = out.addCommon({name, (long long)layer, layerName, pen});
    };
    std::vector<Pt> arc;
    forEachWritten(m, t, [&](const Entity& e) {
        const LayerKind k = kindOf(e.g);
        const auto add = [&](std::span<const Pt> pts, bool circular, std::initializer_list<Value> own) {
            if (!pts.empty() && finite(pts)) out.add(k, commonOf(e.layer), pts, circular, own);
        };
        std::visit(
            [&](const auto& g) {
                using T = std::decay_t<decltype(g)>;
                if constexpr (std::is_same_v<T, Line>) {
                    const Pt pts[] = {{g.x1, g.y1}, {g.x2, g.y2}};
                    add(pts, false, {std::string_view(&g.lt, 1)});
                } else if constexpr (std::is_same_v<T, Pline>) {
                    add(g.pts, false, {std::string_view(&g.lt, 1)});
                } else if constexpr (std::is_same_v<T, Arc>) {
                    if (!std::isfinite(g.r) || !std::isfinite(g.a1) || !std::isfinite(g.a2)) return;
                    if (circularArcs) {
                        const double sweep = sweepOf(g);
                        arc = {onArc(g, g.a1), onArc(g, g.a1 + sweep / 2), onArc(g, g.a1 + sweep)};
                    } else {
                        arc = densifyArc(g);
                    }
                    add(arc, circularArcs, {g.r});
                } else if constexpr (std::is_same_v<T, Text>) {
                    const Pt at[] = {{g.x, g.y}};
                    const std::string font = g.f ? std::string(1, *g.f) : std::string("simplex");
                    add(at, false, {utf8(g.s, true), g.h, degrees(g.rot), font});
                } else if constexpr (std::is_same_v<T, Insert>) {
                    const Pt at[] = {{g.x, g.y}};
                    add(at, false, {utf8(g.name), g.scaleX(), g.rotation()});
                }
            },
            e.g);
    });
    const std::uint32_t pointsCommon = points.empty() ? 0 : out.addCommon({name, {}, {}, {}});
    for (const SurveyPoint& p : points) {
        const Pt at[] = {p.p};
        if (finite(at)) out.add(LayerKind::Points, pointsCommon, at, false, {(long long)p.number, p.p.y, p.p.x, p.z, utf8(p.desc)});
    }
    return out;
}

}  // namespace dl::gis
