// The point markers placed by 'S' records: the entry "SYM<code>" for a code byte.
//
// The codes 1 to 31 combine five base shapes, one per bit: 1 a circle, 2 a square,
// 4 an upright cross, 8 a diagonal cross, 16 a triangle. Most combinations refer
// to the entries of their parts; the shapes are drawn in a unit square (-0.5..0.5).
// The details below are the drafting system's own and are kept as they are:
// - the square is closed (its fifth point repeats the first), the triangle is open
//   (its right side, from the lower right corner back to the apex, is not drawn);
// - with the circle, the diagonal cross is drawn anew inscribed in it (SYM9, SYM13);
// - inside the triangle the crosses are drawn smaller (SYM20, SYM24, SYM28);
// - with the triangle but without the circle, the square is raised a little
//   (SYM18, SYM22, SYM26, SYM30).
// The codes 33 to 63 carry a further bit 32 that changes nothing in the shape:
// each is a single reference to the entry of its code without that bit.
#include <string>

#include "lettering/symbol_parts.h"

namespace dl::sym {
namespace {

constexpr double kInscribed = 0.353553;  // 0.5 / sqrt(2): the diagonal cross inside the circle

std::vector<SymPoint> triangle() { return {{0, 0.5}, {-0.433013, -0.25}, {0.433013, -0.25}}; }

std::vector<SymPrim> uprightCross(double r) { return {line(0, r, 0, -r), line(-r, 0, r, 0)}; }

std::vector<SymPrim> diagonalCross(double r) { return {line(-r, r, r, -r), line(-r, -r, r, r)}; }

SymbolEntry entry(std::string name, std::vector<SymPrim> prims) { return {std::move(name), std::move(prims)}; }

std::vector<SymPrim> join(std::vector<SymPrim> a, const std::vector<SymPrim>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

std::vector<SymbolEntry> pointMarkers() {
    std::vector<SymbolEntry> out;
    // The five base shapes first.
    out.push_back(entry("SYM1", {circle(0, 0, 0.5)}));
    out.push_back(entry("SYM2", {polyline({{-0.5, 0.5}, {0.5, 0.5}, {0.5, -0.5}, {-0.5, -0.5}, {-0.5, 0.5}})}));
    out.push_back(entry("SYM4", {line(-0.5, 0, 0.5, 0), line(0, 0.5, 0, -0.5)}));
    out.push_back(entry("SYM8", diagonalCross(0.5)));
    out.push_back(entry("SYM16", {polyline(triangle())}));

    out.push_back(entry("SYM3", {ref("SYM1"), ref("SYM2")}));
    out.push_back(entry("SYM5", {ref("SYM1"), ref("SYM4")}));
    out.push_back(entry("SYM6", {ref("SYM4"), ref("SYM2")}));
    out.push_back(entry("SYM7", {ref("SYM6"), ref("SYM1")}));
    out.push_back(entry("SYM9", join({circle(0, 0, 0.5)}, diagonalCross(kInscribed))));
    out.push_back(entry("SYM10", {ref("SYM8"), ref("SYM2")}));
    out.push_back(entry("SYM11", {ref("SYM10"), ref("SYM1")}));
    out.push_back(entry("SYM12", {ref("SYM8"), ref("SYM4")}));
    out.push_back(entry("SYM13", {line(-kInscribed, -kInscribed, kInscribed, kInscribed),
                                  line(-kInscribed, kInscribed, kInscribed, -kInscribed), ref("SYM4"),
                                  circle(0, 0, 0.5)}));
    out.push_back(entry("SYM14", {ref("SYM12"), ref("SYM2")}));
    out.push_back(entry("SYM15", {ref("SYM14"), ref("SYM1")}));

    out.push_back(entry("SYM17", {ref("SYM1"), ref("SYM16")}));
    out.push_back(entry("SYM18", {ref("SYM16"), ref("SYM2", 0, 0.099221)}));
    out.push_back(entry("SYM19", {ref("SYM16"), ref("SYM1"), ref("SYM2")}));
    out.push_back(entry("SYM20", join(uprightCross(0.226745), {polyline(triangle())})));
    out.push_back(entry("SYM21", {ref("SYM20"), ref("SYM1")}));
    out.push_back(entry("SYM22", {ref("SYM20"), ref("SYM2", 0, 0.125105)}));
    out.push_back(entry("SYM23", {ref("SYM20"), ref("SYM1"), ref("SYM2")}));
    out.push_back(entry("SYM24", join(diagonalCross(0.166439), {polyline(triangle())})));
    out.push_back(entry("SYM25", {ref("SYM24"), ref("SYM1")}));
    out.push_back(entry("SYM26", {ref("SYM24"), ref("SYM2", 0, 0.129419)}));
    out.push_back(entry("SYM27", {ref("SYM24"), ref("SYM1"), ref("SYM2")}));
    out.push_back(entry("SYM28", join({ref("SYM24")}, uprightCross(0.23538))));
    out.push_back(entry("SYM29", {ref("SYM28"), ref("SYM1")}));
    out.push_back(entry("SYM30", {ref("SYM28"), ref("SYM2", 0, 0.125105)}));
    out.push_back(entry("SYM31", {ref("SYM28"), ref("SYM1"), ref("SYM2")}));

    for (int code = 33; code <= 63; ++code)
        out.push_back(entry("SYM" + std::to_string(code), {ref("SYM" + std::to_string(code - 32))}));
    return out;
}

}  // namespace dl::sym
