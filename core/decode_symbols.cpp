// Decoders of placed things: 'S' numbered symbols, 'I' named figures of the symbol
// library, and 'G' anchors of graphic scale bars (the bars themselves are drawn once the
// walk is done, by scalebar.cpp).
#include <cmath>
#include <numbers>
#include <string_view>

#include "core/decoders.h"
#include "core/angles.h"
#include "core/rounding.h"
#include "lettering/symbols.h"

namespace dl {
namespace {


// Native size of the named figures: a figure record's stored scale is divided by it.
struct FigNative {
    std::string_view name;
    double size;
};
// A name not in this table keeps its stored scale. The lookup is exact and case-sensitive.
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

// "AR" followed by a digit, such as "AR2" or "AR6". A figure named this way is placed without
// rotation.
bool isNorthArrowName(std::string_view name) {
    return name.size() >= 3 && name[0] == 'A' && name[1] == 'R' && name[2] >= '0' && name[2] <= '9';
}

}  // namespace

// The code byte gives the name, for example "SYM7". The size in sheet units becomes the same scale
// on both axes.
void decodeSymbol(Walk& w, int layer, Payload pl) {
    const unsigned code = pl.p[0];
    const double size = rdF32(pl.p + 1), y = rdF64(pl.p + 5), x = rdF64(pl.p + 13);
    if (!sane(x, y) || !(size > 0 && size < 100)) return w.skip(SkipReason::BadValues);
    const double s = size * w.scale;
    w.add(layer, Insert{"SYM" + std::to_string(code), x, y, s, s, 0});
}

// The name is read from bytes 1 to 8 and stops at the first space or non-printable byte. The
// coordinates are 4-byte floats. A rotation given in radians clockwise becomes degrees
// counter-clockwise, so 0.5236 gives about -30.
void decodeFigure(Walk& w, int layer, Payload pl) {
    std::string name;
    for (int i = 1; i <= 8 && pl.p[i] >= 33 && pl.p[i] <= 126; ++i) name.push_back(static_cast<char>(pl.p[i]));
    const double y = rdF32(pl.p + 9), x = rdF32(pl.p + 13);
    double scale = rdF32(pl.p + 17);
    const double rot = rdF32(pl.p + 25);
    if (auto native = nativeSize(name)) scale /= *native;
    const bool northArrow = isNorthArrowName(name);
    const double rotDeg = northArrow ? 0.0 : -rot * 180 / kPi;
    // This runs before the checks below, so figures that are later skipped still add their
    // rotation. Example: 0.12345 becomes 1234.5, then 1235, then 0.1235.
    if (!northArrow && std::isfinite(rot)) w.irots.push_back(roundHalfUp(rot * 10000) / 10000);

    if (name.empty() || !sane(x, y)) return w.skip(SkipReason::BadValues);
    // A figure the library lacks is counted as metadata rather than skipped.
    if (!hasSymbol(name)) return w.meta(MetaReason::FigureNotInLibrary);
    w.add(layer, Insert{std::move(name), x, y, scale, scale, rotDeg});
}

void decodeScaleAnchor(Walk& w, int layer, Payload pl) {
    const double y = rdF64(pl.p), x = rdF64(pl.p + 8);
    // Anchors within |x| + |y| ≤ 1 of the origin count as bad values.
    if (!sane(x, y) || !(std::fabs(x) + std::fabs(y) > 1)) return w.skip(SkipReason::BadValues);
    w.gbars.push_back(ScaleAnchor{layer, x, y});
}

}  // namespace dl
