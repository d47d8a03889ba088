// The named figures placed by 'I' records: north arrows, seals, drainage structures,
// trees and the like. Each is drawn in units of its own (the record's stored scale is
// divided by the figure's native size, see the 'I' decoder). Regular shapes are
// computed from a few parameters; the rest are written out.
//
// The title blocks and notes, which are mostly lettering, are in figure_texts.cpp.
#include <cmath>
#include <numbers>

#include "lettering/stroke_font.h"
#include "lettering/symbol_parts.h"

namespace dl::sym {
namespace {

constexpr double kDeg = std::numbers::pi / 180;

SymPoint polar(double cx, double cy, double r, double deg) {
    return {r6(cx + r * std::cos(deg * kDeg)), r6(cy + r * std::sin(deg * kDeg))};
}

SymPrim segment(SymPoint a, SymPoint b) { return line(a.x, a.y, b.x, b.y); }

// A radial stroke about (cx, cy) between two radii.
SymPrim radial(double cx, double cy, double deg, double r1, double r2) {
    return segment(polar(cx, cy, r1, deg), polar(cx, cy, r2, deg));
}

// ---- BM: a benchmark. ----
SymbolEntry benchmarkBM() {
    std::vector<SymPrim> p;
    // Eight ticks around the circle; those towards the lower left are longer.
    struct Tick { double deg, r1, r2; };
    constexpr Tick ticks[] = {{0, 0.3, 0.45},  {45, 0.3, 0.45},  {90, 0.3, 0.45},  {135, 0.3, 0.5},
                              {180, 0.3, 0.56}, {225, 0.3, 0.5}, {270, 0.3, 0.56}, {315, 0.3, 0.5}};
    for (const Tick& t : ticks) p.push_back(radial(0.5, 0.5, t.deg, t.r1, t.r2));
    p.push_back(arc(0.5, 0.5, 0.25, 180, 0));  // the circle as two half arcs
    p.push_back(arc(0.5, 0.5, 0.25, 0, 180));
    p.push_back(centredLabel(0.5, 0.5, 0.2, "LP"));
    return {"BM", std::move(p)};
}

// ---- AR2: a compass rose with a magnetic-north pointer. ----
SymbolEntry compassRoseAR2() {
    std::vector<SymPrim> p;
    for (double r : {28.0, 30.0, 40.0, 50.0}) p.push_back(circle(0, 0, r));

    // Degree ring: a tick every 1.5 degrees, longer every 7.5 and longest every 15.
    for (int k = 0; k < 240; ++k) {
        const double deg = k * 1.5;
        if (k % 10 == 0) p.push_back(radial(0, 0, deg, 28, 42));
        else if (k % 5 == 0) p.push_back(radial(0, 0, deg, 30, 36));
        else p.push_back(radial(0, 0, deg, 30, 33));
    }

    // Star points rising from the 40 circle: long ones to the cardinal directions,
    // short ones between. Each has two flanks and a ridge; its counter-clockwise half
    // is hatched with lines parallel to the ridge.
    struct StarPoint { double deg, tip, halfWidthDeg; int hatches; };
    constexpr StarPoint points[] = {{0, 100, 12, 5},  {45, 53, 8, 2},  {90, 100, 12, 5},  {135, 53, 8, 2},
                                    {180, 100, 12, 5}, {225, 53, 8, 2}, {270, 100, 12, 5}, {315, 53, 8, 2}};
    for (const StarPoint& s : points) {
        const SymPoint tip = polar(0, 0, s.tip, s.deg), foot = polar(0, 0, 40, s.deg);
        const SymPoint left = polar(0, 0, 40, s.deg + s.halfWidthDeg);
        const SymPoint right = polar(0, 0, 40, s.deg - s.halfWidthDeg);
        p.push_back(segment(tip, left));
        p.push_back(segment(tip, right));
        p.push_back(segment(foot, tip));
        for (int i = 1; i <= s.hatches; ++i) {
            const double f = double(i) / (s.hatches + 1);
            const SymPoint a{r6(foot.x + f * (left.x - foot.x)), r6(foot.y + f * (left.y - foot.y))};
            const SymPoint b{r6(tip.x + f * (left.x - tip.x)), r6(tip.y + f * (left.y - tip.y))};
            p.push_back(segment(a, b));
        }
    }

    // The 55 ring, broken where the cardinal points cross it.
    for (double deg : {0.0, 90.0, 180.0, 270.0}) p.push_back(arc(0, 0, 55, deg + 8, deg + 82));

    // Cardinal letters, just beyond the tips.
    const double hNS = 9.75, hEW = 7.5;
    p.push_back(centredLabel(0, 100 + 0.3 * hNS + hNS / 2, hNS, "N"));
    p.push_back(centredLabel(0, -100 - 0.3 * hNS - hNS / 2, hNS, "S"));
    p.push_back(text(r6(100 + 0.3 * hEW), -hEW / 2, hEW, "E"));
    p.push_back(text(r6(-100 - 0.3 * hEW - strokeTextWidth("W", hEW, 's')), -hEW / 2, hEW, "W"));

    // Magnetic north, off to the upper right: a needle 10 degrees east of true north
    // with a half arrowhead, and its two words set along an arc to the needle's
    // right, reading upwards.
    const SymPoint foot{136, 80};
    const double magDeg = 80, needle = 90;
    const SymPoint tip = polar(foot.x, foot.y, needle, magDeg);
    p.push_back(segment(foot, tip));
    const SymPoint barb = polar(tip.x, tip.y, 18, magDeg + 180 - 12);
    p.push_back(segment(tip, barb));
    p.push_back(segment(barb, polar(foot.x, foot.y, needle - 14, magDeg)));
    const SymPoint labelCentre{117.84, 90};
    const double hMag = 8.624195, labelR = 50;
    const SymPoint mag = polar(labelCentre.x, labelCentre.y, labelR, -15.6);
    const SymPoint north = polar(labelCentre.x, labelCentre.y, labelR, 15.6);
    p.push_back(text(mag.x, mag.y, hMag, "MAG", 74.4));
    p.push_back(text(north.x, north.y, hMag, "NORTH", 105.6));

    // The firm's name in the middle.
    const double hFirm = 4.5;
    for (int i = 0; i < 3; ++i) p.push_back(centredLabel(0, 1.7 * hFirm * (1 - i), hFirm, std::string(Firm::roseLines[i])));
    return {"AR2", std::move(p)};
}

// ---- ES and SS: embossing seals. ----
// Single letters set along an arc about `c`, each turned to follow it. Along the top
// the letters read clockwise with their feet towards the centre; along the bottom
// they read counter-clockwise with their heads towards the centre. Spaces take room
// but make no primitive.
void addArcLettering(std::vector<SymPrim>& out, SymPoint c, std::string_view word, double h, double baseR,
                     bool top) {
    const double span = strokeTextWidth(word, h, 's') / baseR / kDeg;  // degrees
    double along = 0;                                                   // arc length so far
    for (char ch : word) {
        const double w = strokeTextWidth(std::string_view(&ch, 1), h, 's');
        const double mid = (along + w / 2) / baseR / kDeg;
        along += w;
        if (ch == ' ') continue;
        const double deg = top ? 90 + span / 2 - mid : 270 - span / 2 + mid;
        const double rot = top ? deg - 90 : deg + 90;
        const SymPoint m = polar(c.x, c.y, baseR, deg);
        out.push_back(text(r6(m.x - w / 2 * std::cos(rot * kDeg)), r6(m.y - w / 2 * std::sin(rot * kDeg)), h,
                           std::string(1, ch), r6(rot)));
    }
}

SymbolEntry seal(std::string name, std::string_view holder, std::string_view upper, std::string_view lower,
                 std::string_view number) {
    const SymPoint c{-0.003208, 0.003207};
    const double outerR = 0.750566, innerR = 0.500377, hOuter = 0.14, hInner = 0.08;
    std::vector<SymPrim> p{circle(c.x, c.y, outerR), circle(c.x, c.y, innerR)};
    // The outer band: the state over the top, the holder's name under the bottom.
    addArcLettering(p, c, Firm::state, hOuter, innerR + 0.055, true);
    addArcLettering(p, c, holder, hOuter, outerR - 0.055, false);
    // Inside the inner circle: the kind of registration, in two parts.
    addArcLettering(p, c, upper, hInner, innerR - 0.1, true);
    addArcLettering(p, c, lower, hInner, innerR - 0.02, false);
    p.push_back(centredLabel(c.x, c.y, hInner, std::string(number)));
    return {std::move(name), std::move(p)};
}

// ---- SWL and SWR: a block with a wedge tapering to one side. ----
SymbolEntry wedge(std::string name, double side) {
    std::vector<SymPrim> p;
    addOutline(p, {{-8.34 * side, -3.25}, {8.34 * side, -3.25}, {8.34 * side, 3.25}, {1.43 * side, 3.25},
                   {1.43 * side, 0}});
    return {std::move(name), std::move(p)};
}

// ---- DWCB: a trapezoid with a circle. ----
SymbolEntry structureDWCB() {
    std::vector<SymPrim> p;
    addOutline(p, {{-6.335, -2.165}, {6.335, -2.165}, {2, 2.165}, {-2, 2.165}});
    p.push_back(circle(0, 0.665, 1));
    return {"DWCB", std::move(p)};
}

// ---- CO, SD1, SD2, SD3, ST: a labelled circle. MB: a labelled square. ----
SymbolEntry labelledCircle(std::string name, std::string label) {
    return {std::move(name), {circle(0, 0, 0.179016), centredLabel(0, 0, 0.1, std::move(label))}};
}

SymbolEntry labelledSquareMB() {
    std::vector<SymPrim> p;
    addOutline(p, {{-0.18, -0.18}, {0.18, -0.18}, {0.18, 0.18}, {-0.18, 0.18}});
    p.push_back(centredLabel(0, 0, 0.1, "Mb"));
    return {"MB", std::move(p)};
}

// ---- SEDTRAP: a circle hatched at 45 degrees. ----
SymbolEntry sedimentTrap() {
    const double r = 0.25;
    std::vector<SymPrim> p{circle(0, 0, r)};
    for (int k = -4; k <= 4; ++k) {
        const double d = 0.05 * k;  // offset of the chord from the centre, across the hatching
        const double half = std::sqrt(r * r - d * d);
        // Along (1, 1)/sqrt 2, offset along (-1, 1)/sqrt 2.
        const double s = std::sqrt(0.5);
        p.push_back(line(r6((-d - half) * s), r6((d - half) * s), r6((-d + half) * s), r6((d + half) * s)));
    }
    return {"SEDTRAP", std::move(p)};
}

// ---- DS123: three labelled cells. ----
SymbolEntry cellsDS123() {
    std::vector<SymPrim> p;
    addOutline(p, {{-0.75, -0.25}, {0.75, -0.25}, {0.75, 0.25}, {-0.75, 0.25}});
    p.push_back(line(-0.25, -0.25, -0.25, 0.25));
    p.push_back(line(0.25, -0.25, 0.25, 0.25));
    const double h = 0.133333;
    p.push_back(centredLabel(-0.5, 0, h, "Ds1"));
    p.push_back(centredLabel(0, 0, h, "Ds2"));
    p.push_back(centredLabel(0.5, 0, h, "Ds3"));
    return {"DS123", std::move(p)};
}

// ---- SHRUB_EG: a shrub in plan, 30 strokes radiating to its edge. ----
SymbolEntry shrub() {
    std::vector<SymPrim> p;
    for (int k = 0; k < 30; ++k) p.push_back(radial(0, 0, 12.0 * k, k % 2 ? 0.17 : 0.12, 0.25));
    return {"SHRUB_EG", std::move(p)};
}

// ---- AR6: a north arrow drawn as a compass needle. ----
SymbolEntry northArrowAR6() {
    const double top = 39.81, bottom = -45.09, mid = (top + bottom) / 2;
    std::vector<SymPrim> p;
    p.push_back(line(0, mid, 0, top));
    p.push_back(line(0, bottom, 0, mid));
    p.push_back(line(-2.6, mid, 2.6, mid));
    // Half arrowheads: the north one on the right, the south one on the left, each
    // with a line from its tip to the middle of its back edge.
    p.push_back(line(0, top, 6.4, 14));
    p.push_back(line(6.4, 14, 0, 19.81));
    p.push_back(line(0, top, 3.2, 16.905));
    p.push_back(line(0, bottom, -5.4, -20));
    p.push_back(line(-5.4, -20, 0, -25.09));
    p.push_back(line(0, bottom, -2.7, -22.545));
    // A nock under the south end and a four-line star over the north end.
    p.push_back(line(0, bottom, -1.4, -48.9));
    p.push_back(line(0, bottom, 1.4, -48.9));
    for (int k = 0; k < 4; ++k) {
        const SymPoint a = polar(0, 44.4, 3, 90 + 45 * k), b = polar(0, 44.4, 3, 270 + 45 * k);
        p.push_back(segment(a, b));
    }
    for (double r : {1.30789, 2.61578, 3.92367}) p.push_back(circle(0, mid, r));
    // Turned to read upwards along the right of the south half.
    p.push_back(text(2.9, -44.6, 2.185792, "MAG.        NORTH", 90));
    return {"AR6", std::move(p)};
}

// ---- WOOD: a shallow bowl, the lower half of a circle. ----
SymbolEntry woodBowl() { return {"WOOD", {arc(0.192301, 0.200754, 0.171704, 179.496302, -5.704929)}}; }

// ---- TREE00: a tree in plan: a scalloped crown and twenty branches. ----
SymbolEntry treeTREE00() {
    std::vector<SymPrim> p;
    // Crown: 40 chords through points alternately on the crown's edge and a little
    // inside it; the crown is a touch wider than high and sits 0.1 above the trunk.
    const double cy = 0.1, rx = 24.7, ry = 24.6;
    auto crown = [&](int k) {
        const double f = k % 2 ? 0.92 : 1.0, deg = 9.0 * k;
        return SymPoint{r6(rx * f * std::cos(deg * kDeg)), r6(cy + ry * f * std::sin(deg * kDeg))};
    };
    for (int k = 0; k < 40; ++k) p.push_back(segment(crown(k), crown(k + 1)));
    // Branches from the trunk, each with two twigs.
    for (int k = 0; k < 20; ++k) {
        const double deg = 9 + 18.0 * k;
        p.push_back(radial(0, 0, deg, 2, 16));
        const SymPoint fork = polar(0, 0, 9, deg);
        p.push_back(segment(fork, polar(0, 0, 14, deg + 12)));
        p.push_back(segment(fork, polar(0, 0, 14, deg - 12)));
    }
    return {"TREE00", std::move(p)};
}

// ---- TREE3I1: spokes and a ring of chords, with a scalloped crown beside them. ----
SymbolEntry treeTREE3I1() {
    std::vector<SymPrim> p;
    for (int k = 0; k < 8; ++k) p.push_back(radial(0, 0, 45.0 * k, 0, 0.45));
    for (int k = 0; k < 10; ++k) p.push_back(segment(polar(0, 0, 0.512, 36.0 * k), polar(0, 0, 0.512, 36.0 * (k + 1))));
    // Ten small arcs bulging outwards, on a circle about (0.5, 0.5).
    for (int k = 0; k < 10; ++k) {
        const double deg = 36.0 * k;
        const SymPoint c = polar(0.5, 0.5, 0.487, deg);
        p.push_back(arc(c.x, c.y, 0.049908, deg - 113, deg + 113));
    }
    return {"TREE3I1", std::move(p)};
}

}  // namespace

std::vector<SymbolEntry> figures() {
    std::vector<SymbolEntry> out;
    out.push_back(benchmarkBM());
    out.push_back(compassRoseAR2());
    out.push_back(titleBlockTITLE());
    out.push_back(seal("ES", Firm::engineer, "PROFESSIONAL", "ENGINEER", Firm::engineerSealNo));
    out.push_back(noteACCCS());
    out.push_back(noteNPDES());
    out.push_back(noteNPDES_B());
    out.push_back(seal("SS", Firm::surveyor, "PROFESSIONAL", "LAND SURVEYOR", Firm::surveyorSealNo));
    out.push_back(wedge("SWL", 1));
    out.push_back(wedge("SWR", -1));
    out.push_back(structureDWCB());
    out.push_back(labelledCircle("CO", "Co"));
    out.push_back(labelledCircle("SD1", "Sd1"));
    out.push_back(labelledCircle("SD2", "Sd2"));
    out.push_back(sedimentTrap());
    out.push_back(labelledCircle("SD3", "Sd3"));
    out.push_back(cellsDS123());
    out.push_back(labelledCircle("ST", "St"));
    out.push_back(labelledSquareMB());
    out.push_back(titleBlockTB());
    out.push_back(shrub());
    out.push_back(northArrowAR6());
    out.push_back(noteASB());
    out.push_back(noteDET());
    out.push_back(noteACCPW7());
    out.push_back(woodBowl());
    out.push_back(treeTREE00());
    out.push_back(treeTREE3I1());
    return out;
}

}  // namespace dl::sym
