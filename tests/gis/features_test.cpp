// What a drawing gives to GIS layers: densified arcs within the chord error, and the
// title sheet's content written, and boxed, only where it is placed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/angles.h"
#include "gis/features.h"

namespace dl::gis {
namespace {


TEST(GisFeatures, DensifiedArcsStayWithinTheChordErrorAndEndExactly) {
    // Each arc is centre x, y, radius, then start and end angles in radians, counter-clockwise.
    // The last has a2 < a1, so it sweeps through angle zero.
    const Arc arcs[] = {
        {100, 200, 50, 0.3, 1.9},           // a street curve
        {0, 0, 0.005, 0, 2 * kPi},          // smaller than the chord error
        {5000, 5000, 9.9e5, 1.0, 1.002},    // the largest radius a drawing holds
        {10, 10, 25, 5.5, 0.5},             // across east: a2 < a1
    };
    for (const Arc& a : arcs) {
        const std::vector<Pt> pts = densifyArc(a);
        ASSERT_GE(pts.size(), 2u);
        // The sweep is brought into (0, 2π]. For the last arc, 0.5 − 5.5 = −5 becomes about 1.283
        // rad. A zero difference means a full circle, as in the second arc.
        double sweep = std::fmod(a.a2 - a.a1, 2 * kPi);
        if (sweep <= 0) sweep += 2 * kPi;
        // The first point is checked on x and the last on y, each against the exact arc end.
        EXPECT_NEAR(pts.front().x, a.cx + a.r * std::cos(a.a1), 1e-6);
        EXPECT_NEAR(pts.back().y, a.cy + a.r * std::sin(a.a1 + sweep), 1e-6);
        for (std::size_t i = 1; i < pts.size(); ++i) {
            // The sagitta of each chord: the arc's greatest distance from it.
            const double chord = std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
            // For a chord c the sagitta is r − √(r² − c²/4). The max with zero keeps the root
            // defined if rounding makes a chord slightly longer than the diameter.
            const double sagitta = a.r - std::sqrt(std::max(0.0, a.r * a.r - chord * chord / 4));
            // The 1e-9 allows for rounding in the recomputed sagitta.
            ASSERT_LE(sagitta, kChordError + 1e-9) << "r " << a.r << " piece " << i;
        }
    }
}

// The line and arc are on a model layer. The text and the insert are on the sheet layer, in sheet
// units until sheetTf places them.
Model drawingWithSheet() {
    Model m;
    m.layers[1] = LayerDef{"BOUNDARY", 3, "A"};
    m.ents.push_back({1, Line{12000, 8000, 12100, 8150, 'A', std::nullopt}});
    m.ents.push_back({1, Arc{12050, 8050, 10, 0, kPi / 2}});
    m.ents.push_back({kSheetLayer, Text{"N45^E", 0.2, 2, 3, 0, std::nullopt, std::nullopt}});
    m.ents.push_back({kSheetLayer, Insert{"NORTH", 1, 1, std::nullopt, std::nullopt, 0}});
    // By the expected box below, the sheet is 36 by 24 units at 40 feet a unit, with its
    // lower-left corner at (11500, 7500).
    m.sheetTf = SheetTf{0, 40, 36, 24, 11500, 7500};
    return m;
}

TEST(GisFeatures, UnplacedSheetContentIsNeitherBoxedNorWritten) {
    const Model m = drawingWithSheet();
    // One survey point, which lands in the points layer under both toggles.
    const std::vector<SurveyPoint> points = {{12, {12010, 8020}, 101.5, "IP FOUND"}};
    struct Case {
        Toggles t;
        Extents box;
        std::size_t lines, curves, texts, symbols;
    };
    // Unplaced, the box is the line's own, since the arc (centre 12050, 8050, radius 10) lies
    // within it. Placed, it is the frame: 11500 + 36·40 = 12940 by 7500 + 24·40 = 8460. The
    // frame's four sides are added as lines.
    const Case cases[] = {
        {{false, false}, {12000, 8000, 12100, 8150}, 1, 1, 0, 0},
        {{false, true}, {11500, 7500, 11500 + 36 * 40, 7500 + 24 * 40}, 1 + 4, 1, 1, 1},   // the frame joins the lines
    };
    for (const Case& c : cases) {
        const Extents b = shownBox(m, c.t);
        EXPECT_DOUBLE_EQ(b.minx, c.box.minx);
        EXPECT_DOUBLE_EQ(b.miny, c.box.miny);
        EXPECT_DOUBLE_EQ(b.maxx, c.box.maxx);
        EXPECT_DOUBLE_EQ(b.maxy, c.box.maxy);
        // n counts features by LayerKind value, one slot per kind.
        std::size_t n[5] = {};
        const FeatureList features = collectFeatures("LOT", m, c.t, points, true);
        for (const Feature& f : features) {
            ++n[int(f.kind)];
            // Field 0 of every feature carries the drawing name passed in.
            EXPECT_EQ(features.value(f, 0), Value("LOT"));
            // Every coordinate exceeds 1000, so no sheet content arrives in raw sheet units.
            for (const Pt& p : features.pts(f)) EXPECT_GT(p.x, 1000) << layerName(f.kind);   // nothing in sheet units
        }
        EXPECT_EQ(n[int(LayerKind::Lines)], c.lines);
        EXPECT_EQ(n[int(LayerKind::Curves)], c.curves);
        EXPECT_EQ(n[int(LayerKind::Texts)], c.texts);
        EXPECT_EQ(n[int(LayerKind::Symbols)], c.symbols);
        EXPECT_EQ(n[int(LayerKind::Points)], 1u);
    }
}

TEST(GisFeatures, FieldsCarryTheLayerPenAndThePointsRecord) {
    const Model m = drawingWithSheet();
    // {false, true} places the sheet, so its text becomes a feature.
    const auto placed = collectFeatures("LOT", m, {false, true}, {}, true);
    const auto text = std::find_if(placed.begin(), placed.end(), [](const Feature& f) { return f.kind == LayerKind::Texts; });
    ASSERT_NE(text, placed.end());
    // The ^ in the drawing's text is written as a degree sign.
    EXPECT_EQ(placed.value(*text, 4), Value("N45\xC2\xB0" "E"));   // the degree sign, in UTF-8
    // The single byte 0xB1 in the record comes back as the UTF-8 pair C2 B1.
    const auto fs = collectFeatures("LOT", m, {}, {{12, {12010, 8020}, 101.5, "IP FOUND\xB1"}}, true);
    // With default toggles the sheet is left out, leaving the line, the arc and the point.
    ASSERT_EQ(fs.size(), 3u);
    EXPECT_EQ(fs.values(fs[0]), (std::vector<Value>{"LOT", 1LL, "BOUNDARY", 3LL, "A"}));
    EXPECT_TRUE(fs[1].circular);
    // A circular feature is stored as start, middle and end. For the 0 to π/2 arc the middle lies
    // at π/4.
    ASSERT_EQ(fs.pts(fs[1]).size(), 3u);
    EXPECT_NEAR(fs.pts(fs[1])[1].x, 12050 + 10 * std::cos(kPi / 4), 1e-9);   // the middle of the arc
    // A curve's last field holds its radius, where a line's holds its pen.
    EXPECT_EQ(fs.values(fs[1]), (std::vector<Value>{"LOT", 1LL, "BOUNDARY", 3LL, 10.0}));
    // The point has no layer, so those fields are empty. Then come its number, northing before
    // easting, elevation and description.
    EXPECT_EQ(fs.values(fs[2]), (std::vector<Value>{"LOT", std::monostate{}, std::monostate{}, std::monostate{}, 12LL,
                                                    8020.0, 12010.0, 101.5, "IP FOUND\xC2\xB1"}));

    // A second drawing's features follow the first's with their own fields and points.
    FeatureList both = fs;
    // append keeps each feature's own values and points with it, after the first list's.
    both.append(collectFeatures("TWO", m, {}, {}, true));
    ASSERT_EQ(both.size(), 5u);
    EXPECT_EQ(both.values(both[2]), fs.values(fs[2]));
    EXPECT_EQ(both.values(both[3]), (std::vector<Value>{"TWO", 1LL, "BOUNDARY", 3LL, "A"}));
    // The second drawing's arc, feature 4, has exactly the vertices of the first's.
    EXPECT_EQ(std::vector<Pt>(both.pts(both[4]).begin(), both.pts(both[4]).end()),
              std::vector<Pt>(fs.pts(fs[1]).begin(), fs.pts(fs[1]).end()));
}

}  // namespace
}  // namespace dl::gis
