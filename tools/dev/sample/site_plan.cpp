// The sample site plan: an eight-lot subdivision on a street with a cul-de-sac, a
// creek, contours, trees, a north arrow, a graphic scale and a title block. The survey
// lies thousands of feet from the origin; the title sheet content lies near it in
// sheet units, as drawings of this kind keep it.
#include "tools/dev/sample/site_plan.h"

#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "core/angles.h"
#include "core/decimals.h"
#include "tools/dev/fixture/fixture.h"

namespace dl::sample {
namespace {

using namespace dl::fx;
constexpr double kScale = 40;          // feet per sheet unit (1" = 40')
constexpr double kE0 = 12000, kN0 = 8000;

enum Layer {
    kBoundary = 1, kLots = 2, kEasement = 3, kRoad = 4, kContour = 5, kCreek = 6, kText = 7,
    kSymbols = 8, kTrees = 9, kDims = 10, kTitle = 11, kUtil = 12,
};

// Deterministic pseudo-random numbers (xorshift32).
struct Rng {
    std::uint32_t s;
    std::uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    double uniform(double lo, double hi) { return lo + (hi - lo) * (next() % 1000000) / 1e6; }
};

struct Plan {
    Pl1Builder pl1;
    Pl2Builder pl2;
    std::vector<CrdRecord> crd;
    Rng rng;
    std::uint16_t nextPoint = 1;
    std::size_t records = 0;

    void add(int layer, const Rec& r) {
        pl1.add(layer, r);
        ++records;
    }

    // A surveyed point: in the PL2 slots, or (for some) only in the CRD file.
    std::uint16_t point(double x, double y, bool crdOnly = false, const char* desc = "IP") {
        const std::uint16_t n = nextPoint++;
        if (!crdOnly) pl2.slot(n, x, y);
        crd.push_back({std::to_string(n), y, x, 100 + rng.uniform(0, 5), desc});
        return n;
    }

    // A line stored as start point, azimuth and length in sheet units.
    void azLine(int layer, double x1, double y1, double x2, double y2, char lt = 'A', bool arrow = false) {
        const double az = std::atan2(x2 - x1, y2 - y1);
        const double len = std::hypot(x2 - x1, y2 - y1) / kScale;
        add(layer, lineRec(x1, y1, static_cast<float>(az), static_cast<float>(len), lt, arrow ? 1 : 0,
                           arrow ? 0.08f : 0));
    }

    void text(int layer, const std::string& s, double x, double y, double h, double rotMath, std::uint8_t slant = 0,
              std::optional<std::uint8_t> font = std::nullopt) {
        const auto off = pl2.addString(s);
        add(layer, textRec(off, static_cast<float>(h), slant, x, y, static_cast<float>(kPi / 2 - rotMath), font));
    }
};

void layerTable(Plan& p) {
    for (const char* def : {"1,BOUNDARY,3,A,0", "2,LOTS,2,A,0", "3,EASEMENT,1,D,0", "4,ROAD,4,C,0",
                            "5,CONTOUR,1,A,0", "6,CREEK,5,H,0", "7,TEXT,7,A,0", "8,SYMBOLS,2,A,0",
                            "9,TREES,3,A,0", "10,DIMS,2,A,0", "11,TITLE,7,A,0", "12,UTIL,6,G,0"}) {
        p.pl1.layerDef(def);
        ++p.records;
    }
}

void settings(Plan& p) {
    p.pl1.setting(1, kScale).setting(4, 36).setting(5, 24).setting(6, 0);
}

// The area of a polygon by the shoelace rule, square feet: what the window's measuring
// reports for a lot clicked round, so a lot's label states what the lines enclose.
double shoelaceArea(const std::vector<std::pair<double, double>>& v) {
    double twice = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const auto& [x1, y1] = v[i];
        const auto& [x2, y2] = v[(i + 1) % v.size()];
        twice += x1 * y2 - x2 * y1;
    }
    return std::fabs(twice) / 2;
}

// Eight lots, 100 by 150 ft, four on each side of a 50-ft street, with pins at the
// corners and lot lines drawn between numbered points.
void lots(Plan& p, double ox, double oy, int firstLot) {
    const double street = oy + 300;
    for (int side = 0; side < 2; ++side) {
        const double y0 = side == 0 ? street + 25 : street - 175, y1 = y0 + 150;
        std::uint16_t prevA = 0, prevB = 0;
        for (int i = 0; i <= 4; ++i) {
            const double x = ox + 50 + 100 * i;
            // Every fifth corner of the block was tied in later and lives in the CRD file only.
            const bool crdOnly = (i + side) % 5 == 3;
            const std::uint16_t a = p.point(x, y0, crdOnly), b = p.point(x, y1);
            p.add(kLots, refLineRec(a, b));
            if (i > 0) {
                p.add(kLots, refLineRec(prevA, a));
                p.add(kBoundary, refLineRec(prevB, b));
                const int lot = firstLot + side * 4 + i - 1;
                const double cx = x - 50, cy = (y0 + y1) / 2;
                p.text(kText, "LOT " + std::to_string(lot), cx - 14, cy + 6, 0.2, 0, 0, 6);
                const double area = shoelaceArea({{x - 100, y0}, {x, y0}, {x, y1}, {x - 100, y1}});
                p.text(kText, fixedDecimals(area, 0) + " SF", cx - 18, cy - 10, 0.12, 0);
                const auto digit = p.pl2.addByte(static_cast<std::uint8_t>('0' + lot % 10));
                p.add(kText, poolCharRec(digit, static_cast<float>(kPi / 2), cx - 2, y0 + 8, 0.1f));
            }
            p.add(kSymbols, symbolRec(1, 0.06f, x, y0));
            p.add(kSymbols, symbolRec(5, 0.06f, x, y1));
            prevA = a;
            prevB = b;
        }
        // A 10-ft utility easement along the rear lot lines.
        const double ey = side == 0 ? y1 - 10 : y0 + 10;
        p.azLine(kEasement, ox + 50, ey, ox + 450, ey, 'D');
    }
    // Street edges and centreline.
    p.azLine(kRoad, ox, street + 25, ox + 500, street + 25);
    p.azLine(kRoad, ox, street - 25, ox + 500, street - 25);
    p.azLine(kRoad, ox, street, ox + 500, street, 'C');
    p.text(kText, "OAK HOLLOW DRIVE", ox + 150, street - 4, 0.18, 0, 0, 6);
    p.text(kText, "N 89^59'30\" E  500.00'", ox + 160, street + 28, 0.1, 0);
}

// The cul-de-sac at the street's end, a curve through three surveyed points and a
// bearing leader with an arrowhead.
void culDeSac(Plan& p, double ox, double oy) {
    const double cx = ox + 550, cy = oy + 300;
    p.add(kRoad, arcRec(cx, cy, static_cast<float>(kPi / 2 - kPi * 0.8), static_cast<float>(kPi / 2 + kPi * 0.8), 50));
    const std::uint16_t a = p.point(cx - 40, cy + 30), b = p.point(cx + 50, cy), c = p.point(cx - 40, cy - 30);
    p.add(kBoundary, refArcRec(a, b, c));
    p.text(kDims, "R=50.00'", cx + 10, cy + 8, 0.1, 0.3, 0, 2);
    p.azLine(kDims, cx + 60, cy + 60, cx + 35, cy + 35, 'A', true);
    p.add(kDims, charRec(cx + 62, cy + 62, 0.1f, 'C'));
}

// Contours: smooth chains of short 'l' pieces; here and there a link between pieces
// was lost and a small gap remains.
void contours(Plan& p, double ox, double oy, int count) {
    for (int k = 0; k < count; ++k) {
        const double base = oy + 40 + k * 55;
        double x = ox - 40, y = base;
        int piece = 0;
        while (x < ox + 640) {
            const double nx = x + 18 + p.rng.uniform(0, 6);
            const double ny = base + 22 * std::sin((nx - ox) / 90.0 + k);
            p.azLine(kContour, x, y, nx, ny, k % 5 == 0 ? 'A' : 'H');
            ++piece;
            // A lost link: the next piece starts a little further along.
            const bool gap = p.rng.next() % 6 == 0;
            const double step = gap ? 0.5 + p.rng.uniform(0, 2.5) : 0;
            const double len = std::hypot(nx - x, ny - y);
            x = nx + (nx - x) / len * step;
            y = ny + (ny - y) / len * step;
        }
        if (k % 5 == 0) p.text(kContour, std::to_string(100 + 2 * k), ox - 30, base + 4, 0.08, 0, 0, 2);
    }
}

// The creek: a spline through vertices kept in the PL2 pool, and its name in slanted lettering.
void creek(Plan& p, double ox, double oy) {
    std::vector<std::pair<double, double>> v;
    for (int i = 0; i <= 12; ++i) v.emplace_back(ox - 60 + i * 60, oy + 20 + 25 * std::sin(i * 0.9) + i * 3);
    p.add(kCreek, splineRec(static_cast<std::uint32_t>(v.size()), p.pl2.addVertices(v)));
    p.text(kCreek, "MILL CREEK", ox + 220, oy + 5, 0.16, 0.05, 15, 2);
    // A sewer line as a plain polyline of two vertices.
    p.add(kUtil, splineRec(2, p.pl2.addVertices({{ox, oy + 290}, {ox + 500, oy + 290}})));
}

void trees(Plan& p, double ox, double oy, int count) {
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(ox + p.rng.uniform(0, 500)), y = static_cast<float>(oy + 520 + p.rng.uniform(0, 60));
        const char* name = i % 3 == 0 ? "TREE3I1" : "TREE00";
        const float scale = i % 3 == 0 ? 1.0f : 50.000079f * 0.6f;
        p.add(kTrees, figureRec(name, x, y, scale, static_cast<float>(0.1 * (i % 4))));
    }
}

void survey(Plan& p) {
    lots(p, kE0, kN0, 1);
    culDeSac(p, kE0, kN0);
    contours(p, kE0, kN0, 10);
    creek(p, kE0, kN0);
    trees(p, kE0, kN0, 9);
    // North arrow, a benchmark disc and the graphic scale.
    p.add(kSymbols, figureRec("AR2", static_cast<float>(kE0 + 620), static_cast<float>(kN0 + 560), 225.407238f * 0.5f, 0.3f));
    p.add(kSymbols, figureRec("BM", static_cast<float>(kE0 + 20), static_cast<float>(kN0 + 20), 0.11f * 3, 0));
    p.add(kSymbols, symbolRec(17, 0.1f, kE0 + 20, kN0 + 40));
    p.add(kDims, anchorRec(kE0 + 150, kN0 - 60));
}

// Title sheet content, in sheet units near the origin, all of it inside the sheet's
// frame: the title block stands on the frame's bottom edge with room to spare, and the
// plat's title above it.
void titleSheet(Plan& p) {
    p.add(kTitle, figureRec("TITLE", 22.5f, 1.5f, 1.2f, 0));
    p.text(kTitle, "FINAL PLAT - OAK HOLLOW SUBDIVISION", 23, 4.1, 0.2, 0, 0, 6);
    p.text(kTitle, "SECTION 2, BLOCK C", 23, 3.7, 0.14, 0);
    p.text(kTitle, "SCALE: 1\" = 40'", 23, 3.3, 0.12, 0);
    p.text(kTitle, "EXAMPLE SURVEY CO. - FICTITIOUS", 23, 2.9, 0.1, 0, 0, 2);
    p.text(kTitle, "SHEET 1 OF 1", 32, 0.8, 0.12, 0);
}

// Records that carry no graphics: bookkeeping, point definitions, title parameters, notes.
void bookkeeping(Plan& p) {
    p.add(kText, plainRec('t', 12));
    p.add(kText, plainRec('P', 20));
    p.add(kTitle, plainRec('B', 30));
    p.add(kText, plainRec('a', 8));
}

// A block as a drafter finishing it for recording letters it: the bearing and distance
// of every lot line, curve data on each curve, a street tree and a benchmark disc at
// every lot with their notes, and the building setback swung as arcs at the corners.
void annotations(Plan& p, double ox, double oy) {
    const double street = oy + 300;
    for (int side = 0; side < 2; ++side) {
        const double y0 = side == 0 ? street + 25 : street - 175, y1 = y0 + 150;
        for (int i = 0; i < 4; ++i) {
            const double x = ox + 50 + 100 * i;
            const int seconds = static_cast<int>(p.rng.next() % 60);
            p.text(kDims, "N 00^00'" + std::to_string(seconds) + "\" E  150.00'", x + 4, y0 + 20, 0.08, kPi / 2);
            p.text(kDims, "S 89^59'" + std::to_string(seconds) + "\" E  100.00'", x + 20, y1 - 6, 0.08, 0);
            p.text(kDims, "L=" + fixedDecimals(p.rng.uniform(20, 90), 2) + "'", x + 30, y0 + 14, 0.07, 0, 0, 2);
            p.text(kText, "BSL 25'", x + 40, y0 + 40, 0.06, 0.2);
            for (int corner = 0; corner < 4; ++corner) {
                const double cx = x + (corner & 1 ? 90 : 10), cy = (corner & 2 ? y1 - 10 : y0 + 10);
                const double a = kPi / 2 * corner;
                p.add(kEasement, arcRec(cx, cy, static_cast<float>(kPi / 2 - a - kPi / 2), static_cast<float>(kPi / 2 - a), 8));
            }
            p.add(kTrees, figureRec(i % 2 ? "TREE3I1" : "TREE00", static_cast<float>(x + 70), static_cast<float>(y0 + 120),
                                    i % 2 ? 1.0f : 30.0f, 0));
            p.add(kSymbols, figureRec("BM", static_cast<float>(x + 50), static_cast<float>(y0 + 75), 0.11f, 0));
            p.text(kText, "12\" OAK", x + 74, y0 + 116, 0.06, 0, 0, 2);
            p.text(kText, "TBM EL. " + fixedDecimals(100 + p.rng.uniform(0, 5), 2), x + 54, y0 + 72, 0.06, 0);
        }
    }
}

// More of the same survey, further out, until the plan reaches the requested size.
void grow(Plan& p, std::size_t target, bool lettering) {
    for (int block = 1; p.records < target; ++block) {
        const double ox = kE0 + 700.0 * (block % 60), oy = kN0 + 700.0 * (block / 60);
        if (p.nextPoint < 65000) {
            lots(p, ox, oy, 1 + 8 * block);
            culDeSac(p, ox, oy);
            if (lettering) annotations(p, ox, oy);
        }
        contours(p, ox, oy, 12);
        creek(p, ox, oy);
        trees(p, ox, oy, 6);
    }
}

}  // namespace

SitePlanFiles makeSitePlan(const SitePlanOptions& o) {
    Plan p;
    p.pl2 = Pl2Builder(o.records > 0 ? 65536 : 400);
    p.rng.s = o.seed ? o.seed : 1;
    settings(p);
    layerTable(p);
    titleSheet(p);
    survey(p);
    bookkeeping(p);
    if (o.records > 0) grow(p, o.records, o.lettering);
    return {p.pl1.build(), p.pl2.b, crdFile(p.crd)};
}

}  // namespace dl::sample
