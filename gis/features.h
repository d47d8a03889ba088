// What a drawing gives to GIS layers: its shown entities and its CRD points as features
// with their fields, in drawing feet. Plain C++; the writer (write.h) places and writes
// them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/model.h"
#include "core/pool.h"

namespace dl::gis {

// The layers of every output, in this order.
enum class LayerKind { Lines, Curves, Texts, Symbols, Points };
constexpr LayerKind kLayerKinds[] = {LayerKind::Lines, LayerKind::Curves, LayerKind::Texts, LayerKind::Symbols,
                                     LayerKind::Points};
const char* layerName(LayerKind k);   // "lines", "curves", "texts", "symbols", "points"

enum class FieldType { Integer, Real, String };
struct Field {
    const char* name;
    FieldType type;
};
// The fields of a layer: drawing, layer, layer_name and pen on every one, then its own.
const std::vector<Field>& fieldsOf(LayerKind k);

// A field's value; none is a null field (a CRD point has no layer or pen). Text is UTF-8,
// held by the FeatureList it was read from: valid until that list is added to.
using Value = std::variant<std::monostate, long long, double, std::string_view>;

// The fields every layer begins with: drawing, layer, layer_name and pen.
constexpr std::size_t kCommonFields = 4;

// One feature: its layer and where its points and values lie in its FeatureList.
struct Feature {
    LayerKind kind = LayerKind::Lines;
    bool circular = false;       // the three points of a circular arc, not a densified one
    std::uint32_t common = 0;    // its common fields, shared with the features of its layer
    std::uint32_t ptCount = 0;   // a point, a line's vertices, or a curve's start, middle and end
    std::size_t firstPt = 0;
    std::size_t firstValue = 0;  // the values of its own fields, after the common ones
};

// The features of an output, held together: a large drawing gives hundreds of thousands,
// and the memory they take is most of what writing them costs. The points of all lie in
// one array, their own fields' values in another, their texts in one string; the common
// fields are stored once for all the features of a drawing's layer.
class FeatureList {
public:
    // The common fields' values (kCommonFields of them), for the features added with the
    // number returned.
    std::uint32_t addCommon(std::initializer_list<Value> values);
    // A feature of kind `k`: its common fields `common`'s, then its own fields' values.
    void add(LayerKind k, std::uint32_t common, std::span<const Pt> pts, bool circular,
             std::initializer_list<Value> own);
    // A feature with the values of all its fields, common first.
    void add(LayerKind k, std::span<const Pt> pts, bool circular, const std::vector<Value>& all);
    // A feature of another list, as it is there; or all of them.
    void add(const FeatureList& from, const Feature& f);
    void append(const FeatureList& other);
    struct Sizes {
        std::size_t features = 0, pts = 0, values = 0;   // values: of their own fields
    };
    void reserve(const Sizes& sizes);

    std::size_t size() const { return features_.size(); }
    bool empty() const { return features_.empty(); }
    const Feature& operator[](std::size_t i) const { return features_[i]; }
    auto begin() const { return features_.begin(); }
    auto end() const { return features_.end(); }

    std::span<const Pt> pts(const Feature& f) const { return {pts_.data() + f.firstPt, f.ptCount}; }
    std::span<Pt> pts(const Feature& f) { return {pts_.data() + f.firstPt, f.ptCount}; }
    // The value of the field numbered as fieldsOf(f.kind) lists them.
    Value value(const Feature& f, std::size_t field) const;
    std::vector<Value> values(const Feature& f) const;
    // Sets a field of the feature's own to a number.
    void setValue(const Feature& f, std::size_t field, double v);

private:
    // A value as stored: text as a place in text_.
    struct Stored {
        enum class Type : std::uint8_t { Null, Integer, Real, Text } type = Type::Null;
        std::uint32_t length = 0;
        union {
            long long integer;
            double real;
            std::size_t offset = 0;
        };
    };
    void place(LayerKind k, std::uint32_t common, std::span<const Pt> pts, bool circular, std::span<const Value> own);
    Stored store(const Value& v);
    Value load(const Stored& s) const;

    std::vector<Feature> features_;
    std::vector<Pt> pts_;
    std::vector<Stored> own_;
    std::vector<std::array<Stored, kCommonFields>> common_;
    std::string text_;
};

// The largest distance between a densified arc and the true one, feet.
constexpr double kChordError = 0.01;

// The features of each layer, in the order of kLayerKinds, each in the list's order.
std::array<std::vector<const Feature*>, std::size(kLayerKinds)> featuresByLayer(const FeatureList& features);

// The box of what is written to GIS under the toggles: the box of the drawing
// (drawingBox) without its one exception, since a title sheet that is not placed lies in
// sheet units near the origin and is never written, even when it is all there is.
Extents shownBox(const Model& m, Toggles t);

// The features of a drawing: its shown entities (unplaced sheet content is never
// written) and the CRD points. Arcs are kept as circular arcs when `circularArcs`, else
// densified within kChordError.
FeatureList collectFeatures(const std::string& drawing, const Model& m, Toggles t,
                            const std::vector<SurveyPoint>& points, bool circularArcs);

// An arc's vertices: within kChordError of the circle, both ends exact.
std::vector<Pt> densifyArc(const Arc& a);

}  // namespace dl::gis
