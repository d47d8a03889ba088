// The groups of each entity kind, and the angles as written.
#include "export/dxf_emit.h"

#include "core/angles.h"

#include <cmath>

namespace dl {
namespace {

// Angles as written (dxfAngle, dxfArcAngles): within this many degrees either way they
// go out exactly as computed; beyond it, brought into one turn.
constexpr double kMaxWrittenDegrees = 1e6;

}  // namespace

// Beyond a million degrees an angle is written brought into [0, 360) by whole turns.
//
// Damaged records give angles such as -878453187647913728 degrees. CAD readers bring an
// angle into range a turn at a time, so an angle of some 10^16 degrees and more makes them
// loop for ages or give up and abort; and a double that large cannot even tell one
// degree from the next (its neighbours lie 128 degrees apart), so its many turns carry
// nothing. fmod is exact: the reduced angle points in the very direction the double
// names, and an arc reduced this way keeps its sweep (dxfArcAngles), so every reader
// draws the same thing as before, only without the turns.
double dxfAngle(double deg) { return std::fabs(deg) > kMaxWrittenDegrees ? reduceAngle(deg, 360.0) : deg; }

DxfArcAngles dxfArcAngles(double d1, double d2) {
    if (!(std::fabs(d1) > kMaxWrittenDegrees || std::fabs(d2) > kMaxWrittenDegrees)) return {d1, d2};
    // The start comes into one turn; the end follows it by the arc's own sweep: a whole
    // turn when the angles lie a turn or more apart, as the window draws such an arc.
    const double start = reduceAngle(d1, 360.0);
    return {start, start + ccwSweep(d1, d2, 360.0)};
}

const char* dxfStyleOf(const std::optional<char>& font) {
    if (font == 't') return "CGT";
    if (font == 'c') return "CGC";
    return "CGS";
}

void emitRotation(DxfOut& o, double deg) {
    if (deg != 0 && std::isfinite(deg)) o.num("50", dxfAngle(deg));
}

void emitLine(DxfOut& o, std::string_view layer, const char* lineType, double x1, double y1, double x2, double y2) {
    o.raw("0\nLINE\n");
    o.raw("8", layer);
    if (lineType) o.raw("6", lineType);
    o.point(x1, y1);
    o.endPoint(x2, y2);
}

void emitCircle(DxfOut& o, std::string_view layer, double cx, double cy, double r) {
    o.raw("0\nCIRCLE\n");
    o.raw("8", layer);
    o.point(cx, cy);
    o.num("40", r);
}

void emitArc(DxfOut& o, std::string_view layer, double cx, double cy, double r, DxfArcAngles written) {
    o.raw("0\nARC\n");
    o.raw("8", layer);
    o.point(cx, cy);
    o.num("40", r);
    o.num("50", written.start);
    o.num("51", written.end);
}

void emitText(DxfOut& o, std::string_view layer, const DxfTextValues& t) {
    o.raw("0\nTEXT\n");
    o.raw("8", layer);
    o.point(t.x, t.y);
    o.num("40", t.h);
    o.str("1", t.s);
    emitRotation(o, t.rotDeg);
    if (t.slant && *t.slant != 0) o.num("51", *t.slant);
    o.raw("7", dxfStyleOf(t.font));
}

void emitInsert(DxfOut& o, std::string_view layer, std::string_view name, double x, double y, double sx, double sy,
                double rotDeg) {
    o.raw("0\nINSERT\n");
    o.raw("8", layer);
    o.str("2", name);
    o.point(x, y);
    o.num("41", sx);
    o.num("42", sy);
    emitRotation(o, rotDeg);
}

}  // namespace dl
