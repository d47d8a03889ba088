// The record walk, its dispatch by type letter, and the decoders of records that carry
// their own coordinates: 'l' lines (with arrowheads), 'N' characters, 'c' arcs, 'S'
// numbered symbols, 'I' named figures and 'G' scale-bar anchors.
#include <cmath>
#include <exception>
#include <numbers>
#include <string_view>

#include "core/decode.h"
#include "lettering/symbols.h"

namespace dl {
namespace {

// π, used to turn azimuths into counter-clockwise angles and radians into degrees.
constexpr double kPi = std::numbers::pi;

// Native size of the named figures: a figure record's stored scale is divided by it.
struct FigNative {
    std::string_view name;
    double size;
};
// A name not listed here keeps its stored scale unchanged. Matching is exact, letter case
// included.
constexpr FigNative FIG_NATIVE[] = {
    {"BM", 0.11},        {"SHRUB_EG", 0.5},  {"ACCCS", 6.0},     {"AR2", 225.407238},
    {"AR6", 100.000012}, {"CO", 0.4},        {"NPDES", 3.5},     {"NOTE_ASB", 1.0},
    {"SD1", 0.4},        {"NPDES-B", 2.5},   {"NOTE_DET", 2.0},  {"SD2", 0.4},
    {"DWCB", 4.330001},  {"ACCPW-7", 1.5},   {"SD3", 0.4},       {"SWL", 6.494981},
    {"WOOD", 0.4},       {"ST", 0.4},        {"SWR", 6.494978},  {"TREE00", 50.000079},
    {"MB", 0.4},         {"ES", 1.7},        {"TITLE", 1.2},     {"SEDTRAP", 0.5},
    {"SS", 1.7},         {"TB", 2.0},        {"DS123", 0.5},
};

std::optional<double> nativeSize(std::string_view name) {
    for (const auto& f : FIG_NATIVE)
        if (f.name == name) return f.size;
    return std::nullopt;
}

// Record types recognised as carrying no graphics.
const char* nonGraphicKey(std::uint8_t type) {
    // Returns null for every other type, so decodeRecord counts such a record as unknown under
    // "<type>:?".
    switch (type) {
        case 't': return "t-bookkeeping";
        case 'P': return "P-pointdef";
        case 'B': return "B-titleparams";
        case 'a': return "a-annotation";
        default: return nullptr;
    }
}

// For example, type 'V' with suffix ":ex" gives "V:ex".
std::string typeKey(std::uint8_t type, const char* suffix) {
    std::string k(1, static_cast<char>(type));
    return k + suffix;
}

// Rounding of a half towards +infinity, as figure rotations are collected.
double roundHalfUp(double v) {
    // Example: 2.5 has floor 2 and a remainder of 0.5, so it gives 3. -2.5 has floor -3 and a
    // remainder of 0.5, so it gives -2: negative halves also move up.
    const double f = std::floor(v);
    return (v - f >= 0.5) ? f + 1 : f;
}

// The start point is stored y first, then x. The azimuth is read clockwise from north, so x grows
// by the sine and y by the cosine. Example: azimuth 0, length 0.5 and scale 100 put the end 50
// feet north of the start.
void decodeLine(Walk& w, int layer, Payload pl) {
    const double y1 = rdF64(pl.p + 2), x1 = rdF64(pl.p + 10);
    const double az = rdF32(pl.p + 18), length = rdF32(pl.p + 22);
    // The line type stays 'A' when the payload stops at 26 bytes or byte 26 is not an uppercase
    // letter.
    char lt = 'A';
    if (pl.len >= 27 && pl.p[26] >= 'A' && pl.p[26] <= 'Z') lt = static_cast<char>(pl.p[26]);
    // The length is checked in sheet units, before scaling. The negated test also rejects a NaN
    // length.
    if (!sane(x1, y1) || !(length >= 0 && length < 1e5)) return w.skip("l");
    const double d = length * w.scale;
    const double sa = std::sin(az), ca = std::cos(az);
    const double x2 = x1 + sa * d, y2 = y1 + ca * d;
    w.add(layer, Line{x1, y1, x2, y2, lt, az});

    // An arrowhead needs at least 43 bytes and flag byte 32 equal to 1. Returning here keeps the
    // line that was already added.
    if (pl.len < 43 || pl.p[32] != 1) return;
    // The arrow width is scaled to feet like the length. It must lie in (0, 100) feet, and the
    // line must not have zero length.
    const double aw = rdF32(pl.p + 39) * w.scale;
    if (!(aw > 0 && aw < 100) || !(d > 0)) return;
    // Tip at the line's end; the base lies 1.377 widths back along the line.
    const double bx = x2 - 1.377 * aw * sa, by = y2 - 1.377 * aw * ca;
    // Example: for azimuth 0 (north), sa is 0 and ca is 1. The base is at (x2, y2 - 1.377·aw), and
    // p1 lies hw to the east.
    const double hw = aw / 2;
    const double p1x = bx + hw * ca, p1y = by - hw * sa;  // right of the line
    const double p2x = bx - hw * ca, p2y = by + hw * sa;
    // These three lines close a triangle from the tip to p1, to p2 and back to the tip. They carry
    // no azimuth.
    w.add(layer, Line{x2, y2, p1x, p1y, 'A', std::nullopt});
    w.add(layer, Line{p1x, p1y, p2x, p2y, 'A', std::nullopt});
    w.add(layer, Line{p2x, p2y, x2, y2, 'A', std::nullopt});
}

// The record holds one character from space to '~'. Its height is scaled to feet and no rotation
// is set.
void decodeChar(Walk& w, int layer, Payload pl) {
    const double h = rdF32(pl.p), y = rdF64(pl.p + 4), x = rdF64(pl.p + 12);
    const std::uint8_t c = pl.p[20];
    if (c < 32 || c > 126 || !sane(x, y) || !(h > 0 && h < 1000)) return w.skip("N");
    Text t;
    t.s.assign(1, static_cast<char>(c));
    t.h = h * w.scale;
    t.x = x;
    t.y = y;
    w.add(layer, std::move(t));
}

void decodeCentreArc(Walk& w, int layer, Payload pl) {
    // Example: az1 = 0 (north) and az2 = π/2 (east) give the angles 0 to π/2, which is the same
    // quarter drawn counter-clockwise from east.
    const double cy = rdF64(pl.p), cx = rdF64(pl.p + 8);
    const double az1 = rdF32(pl.p + 16), az2 = rdF32(pl.p + 20), r = rdF32(pl.p + 24);
    // The radius is used as stored, without the drawing scale.
    if (!sane(cx, cy) || !(r > 0 && r < 1e6)) return w.skip("c");
    // Stored clockwise in azimuth from az1 to az2: the same arc counter-clockwise.
    w.add(layer, Arc{cx, cy, r, kPi / 2 - az2, kPi / 2 - az1});
}

// The code byte names the symbol, so code 7 gives "SYM7". The scaled size is used on both axes,
// with no rotation.
void decodeSymbol(Walk& w, int layer, Payload pl) {
    const unsigned code = pl.p[0];
    const double size = rdF32(pl.p + 1), y = rdF64(pl.p + 5), x = rdF64(pl.p + 13);
    if (!sane(x, y) || !(size > 0 && size < 100)) return w.skip("S");
    const double s = size * w.scale;
    w.add(layer, Insert{"SYM" + std::to_string(code), x, y, s, s, 0});
}

// "AR2" and "AR6" match, while "ARX" and "AR" do not.
bool isNorthArrowName(std::string_view name) {
    return name.size() >= 3 && name[0] == 'A' && name[1] == 'R' && name[2] >= '0' && name[2] <= '9';
}

// The name is taken from bytes 1 to 8 and stops at the first byte that is not printable or is a
// space. The coordinates here are 4-byte floats. The stored rotation is in radians clockwise and
// is negated into degrees counter-clockwise, so 0.5236 gives about -30.
void decodeFigure(Walk& w, int layer, Payload pl) {
    std::string name;
    for (int i = 1; i <= 8 && pl.p[i] >= 33 && pl.p[i] <= 126; ++i) name.push_back(static_cast<char>(pl.p[i]));
    const double y = rdF32(pl.p + 9), x = rdF32(pl.p + 13);
    double scale = rdF32(pl.p + 17);
    const double rot = rdF32(pl.p + 25);
    if (auto native = nativeSize(name)) scale /= *native;
    const bool northArrow = isNorthArrowName(name);
    const double rotDeg = northArrow ? 0.0 : -rot * 180 / kPi;
    // This runs before the validity checks, so skipped figures and figures missing from the
    // library still add their rotation. Example: 0.12345 becomes 1234.5, rounds to 1235 and is
    // kept as 0.1235.
    if (!northArrow && std::isfinite(rot)) w.irots.push_back(roundHalfUp(rot * 10000) / 10000);

    if (name.empty() || !sane(x, y)) return w.skip("I");
    // A figure missing from the library is counted as metadata, not as a skip.
    if (!hasSymbol(name)) return w.meta("fig-nodef");
    w.add(layer, Insert{std::move(name), x, y, scale, scale, rotDeg});
}

void decodeScaleAnchor(Walk& w, int layer, Payload pl) {
    const double y = rdF64(pl.p), x = rdF64(pl.p + 8);
    // Anchors with |x| + |y| of 1 or less, close to the origin, are rejected.
    if (!sane(x, y) || !(std::fabs(x) + std::fabs(y) > 1)) return w.skip("G");
    w.gbars.push_back(ScaleAnchor{layer, x, y});
}

using Decoder = void (*)(Walk&, int, Payload);

// A record is decoded only when its payload length lies from minLen to maxLen inclusive.
struct Dispatch {
    std::uint8_t type;
    int minLen, maxLen;
    Decoder fn;
};

// This acts as no upper bound. Only 'G' has a real maximum, 20.
constexpr int kAny = 1 << 30;
constexpr Dispatch kDispatch[] = {
    {'l', 26, kAny, decodeLine},      {'L', 4, kAny, decodeL},         {'V', 32, kAny, decodeV},
    {'D', 31, kAny, decodeD},         {'C', 31, kAny, decodeC},        {'N', 21, kAny, decodeChar},
    {'A', 6, kAny, decodeA},          {'c', 28, kAny, decodeCentreArc}, {'S', 22, kAny, decodeSymbol},
    {'I', 29, kAny, decodeFigure},    {'G', 16, 20, decodeScaleAnchor},
};

// The layer is the raw byte minus 31, so raw 32 gives layer 1. Any entities a decoder added before
// throwing stay in the model, and the record is also counted as "<type>:ex".
void decodeRecord(Walk& w, const Pl1Record& r) {
    const int layer = static_cast<int>(r.layer) - 31;
    for (const Dispatch& d : kDispatch) {
        if (d.type != r.type) continue;
        // Each type appears once in the table. A graphic type with a bad length therefore falls
        // through to the unknown count "<type>:?".
        if (r.plen < d.minLen || r.plen > d.maxLen) break;
        try {
            d.fn(w, layer, Payload{w.pl1.data() + r.off, r.plen});
        } catch (const std::exception&) {
            w.skip(typeKey(r.type, ":ex"));
        }
        return;
    }
    if (const char* key = nonGraphicKey(r.type)) return w.meta(key);
    w.skip(typeKey(r.type, ":?"));
}

}  // namespace

// A missing entry, a NaN, or a value of exactly 0.1 or 10000 falls back to 100.
double drawingScale(const Pl1Store& store) {
    auto it = store.settings.find(1);
    if (it != store.settings.end() && it->second > 0.1 && it->second < 10000) return it->second;
    return 100;
}

// Layer-definition and pass-over records are passed by without any count. Entities keep the order
// of the records in the store.
void walkRecords(const Pl1Store& store, Walk& w) {
    for (const Pl1Record& r : store.recs) {
        if (r.layer == kLayerDefByte || r.layer == kPassOverByte) continue;
        decodeRecord(w, r);
    }
}

}  // namespace dl
