// The groups of each DXF entity kind, one emitter per kind, shared by the ENTITIES
// section (the drawing's entities on their layers) and the BLOCKS section (the symbol
// library's primitives in symbol units on layer "0"). Callers hand over the values to
// write; the rules that are the same for both (which rotation, slant and style groups
// appear) are applied here, once.
#pragma once

#include <numbers>
#include <optional>
#include <string_view>

#include "export/dxf.h"
#include "export/dxf_out.h"

namespace dl {

// Radians as the writer turns them into degrees: x 180, then / pi, so the digits are
// reproducible.
inline double dxfDegrees(double rad) { return rad * 180.0 / std::numbers::pi; }

// The DXF text style of a stroke font: 't' triplex, 'c' complex, else simplex.
const char* dxfStyleOf(const std::optional<char>& font);

// LINE; `lineType` null writes no group 6 (the layer's line type holds).
void emitLine(DxfOut& o, std::string_view layer, const char* lineType, double x1, double y1, double x2, double y2);

void emitCircle(DxfOut& o, std::string_view layer, double cx, double cy, double r);

// ARC with its start and end degrees as written (dxfArcAngles).
void emitArc(DxfOut& o, std::string_view layer, double cx, double cy, double r, DxfArcAngles written);

// POLYLINE with a VERTEX per point (anything with x and y) and the closing SEQEND, each
// on the layer.
template <typename Points>
void emitPolyline(DxfOut& o, std::string_view layer, const Points& pts) {
    o.raw("0\nPOLYLINE\n");
    o.raw("8", layer);
    o.raw("66\n1\n");
    o.raw("70\n0\n");
    for (const auto& v : pts) {
        o.raw("0\nVERTEX\n");
        o.raw("8", layer);
        o.point(v.x, v.y);
    }
    o.raw("0\nSEQEND\n");
    o.raw("8", layer);
}

// TEXT: the value cleaned, a rotation group for rotDeg (see emitRotation), a slant group
// 51 unless it is absent or 0, and the style of the font.
struct DxfTextValues {
    double x = 0, y = 0, h = 0;
    std::string_view s;
    double rotDeg = 0;
    std::optional<double> slant;
    std::optional<char> font;
};
void emitText(DxfOut& o, std::string_view layer, const DxfTextValues& t);

// INSERT of the named block, scaled by sx (group 41) and sy (group 42) and turned by
// rotDeg (see emitRotation).
void emitInsert(DxfOut& o, std::string_view layer, std::string_view name, double x, double y, double sx, double sy,
                double rotDeg);

// A rotation (group 50) in degrees: none for 0 or a value that is not a number, which
// count as 0; none for an infinite one either, damage of the same kind that has no
// direction to write (a NaN or Infinity there stops CAD readers). Otherwise dxfAngle of
// it. The window draws both unturned too.
void emitRotation(DxfOut& o, double deg);

}  // namespace dl
