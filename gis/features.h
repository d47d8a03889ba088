// What a drawing gives to GIS layers: its shown entities and its CRD points as features
// with their fields, in drawing feet. Plain C++; the writer (write.h) places and writes
// them.
#pragma once

#include <functional>
#include <optional>
#include <string>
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

// A field's value; none is a null field (a CRD point has no layer or pen).
using Value = std::variant<std::monostate, long long, double, std::string>;

struct Feature {
    LayerKind kind = LayerKind::Lines;
    std::vector<Pt> pts;     // a point, a line's vertices, or a curve's start, middle and end
    bool circular = false;   // the three points of a circular arc, not a densified one
    std::vector<Value> values;   // one per field of fieldsOf(kind)
};

// The largest distance between a densified arc and the true one, feet.
constexpr double kChordError = 0.01;

// The box of what is written to GIS under the toggles: the box of the drawing
// (drawingBox) without its one exception, since a title sheet that is not placed lies in
// sheet units near the origin and is never written, even when it is all there is.
Extents shownBox(const Model& m, Toggles t);

// The features of a drawing: its shown entities (unplaced sheet content is never
// written) and the CRD points. Arcs are kept as circular arcs when `circularArcs`, else
// densified within kChordError.
std::vector<Feature> collectFeatures(const std::string& drawing, const Model& m, Toggles t,
                                     const std::vector<SurveyPoint>& points, bool circularArcs);

// An arc's vertices: within kChordError of the circle, both ends exact.
std::vector<Pt> densifyArc(const Arc& a);

}  // namespace dl::gis
