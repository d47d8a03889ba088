// Title sheet detection and placement, through the model builder.
#include <cmath>
#include <numbers>

#include "core/angles.h"
#include "tests/core/model_fixture.h"

using namespace dl;
using namespace dl::fx;
using namespace dl::test;

namespace {

// Azimuth of due east, measured from north, as the float32 line records hold it.
constexpr float kEastAngle = static_cast<float>(kPi / 2);

// A line from (x, y) running `feet` due east at drawing scale 100.
Rec eastLine(double x, double y, double feet) { return lineRec(x, y, kEastAngle, static_cast<float>(feet / 100)); }

}  // namespace

// A sheet is placed only when the smallest start x of all lines exceeds 216 and the smallest start
// y exceeds 144, the two minima taken over different lines if need be; with no lines it is placed
// too.
TEST(Sheet, FarTestUsesTheSmallestStartsOfLines) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> starts;
        bool far;
    } cases[] = {
        {"all beyond", {{1000, 1000}, {2000, 1500}}, true},
        {"one line near the origin", {{1000, 1000}, {216, 144}}, false},
        {"x just beyond 216", {{216.01, 10}}, true},
        {"y just beyond 144", {{10, 144.01}}, true},
        {"minimum x and y from different lines", {{1000, 100}, {100, 1000}}, false},
        {"no lines", {}, true},
    };
    for (const auto& c : cases) {
        Pl1Builder b;
        b.setting(1, 100);
        for (auto [x, y] : c.starts) b.add(1, eastLine(x, y, 10));
        const Model m = build(b);
        EXPECT_EQ(m.sheetTf.has_value(), c.far) << c.what;
        // The sheet layer exists exactly when a sheet transform does.
        EXPECT_EQ(m.layers.count(kSheetLayer), c.far ? 1u : 0u) << c.what;
    }
}

// Text inside the 36 by 24 sheet moves to the sheet layer as it stands; a symbol also moves when
// its coordinates fall inside after dividing by the scale, as (5000, 100) does to (50, 1), and its
// scale shrinks by the same factor.
TEST(Sheet, ContentMovesToTheSheetLayerInSheetUnits) {
    Pl2Builder p;
    const auto s = p.addString("TITLE");
    Pl1Builder b;
    b.setting(1, 100).add(1, eastLine(100000, 50000, 3000));
    b.add(2, textRec(s, 0.2f, 0, 10, 5, 0)).add(2, textRec(s, 0.2f, 0, 60, 5, 0)).add(2, textRec(s, 0.2f, 0, -2, 0, 0));
    b.add(3, symbolRec(3, 0.025f, 5000, 100)).add(3, symbolRec(3, 0.025f, 30, 10)).add(3, symbolRec(3, 0.025f, 6000, 100));
    const Model m = build(b, p.b);
    ASSERT_EQ(m.ents.size(), 7u);
    const Text& moved = as<Text>(m.ents[1]);
    EXPECT_EQ(m.ents[1].layer, kSheetLayer);
    EXPECT_DOUBLE_EQ(moved.h, static_cast<double>(0.2f));
    EXPECT_EQ(moved.x, 10);
    EXPECT_EQ(m.ents[2].layer, 2);
    EXPECT_EQ(m.ents[3].layer, 2);  // -2 is outside
    const Insert& world = as<Insert>(m.ents[4]);
    EXPECT_EQ(m.ents[4].layer, kSheetLayer);
    EXPECT_DOUBLE_EQ(world.x, 50);
    EXPECT_DOUBLE_EQ(world.y, 1);
    // 0.025 × 100 / 100 = 0.025, while the near symbol below keeps the factor 100 and gets 2.5.
    EXPECT_DOUBLE_EQ(*world.sx, static_cast<double>(0.025f) * 100 / 100);
    const Insert& near = as<Insert>(m.ents[5]);
    EXPECT_EQ(m.ents[5].layer, kSheetLayer);
    EXPECT_EQ(near.x, 30);
    EXPECT_DOUBLE_EQ(*near.sx, static_cast<double>(0.025f) * 100);
    // At (60, 1) once divided, the third symbol lies past the sheet's width and stays on its
    // layer.
    EXPECT_EQ(m.ents[6].layer, 3);
    EXPECT_EQ(m.layers.at(kSheetLayer).name, "SHEET");
}

// The lines' box (100000, 50000)-(103000, 52000) centres at (101500, 51000); less half a 36 by 24
// sheet at scale 100, 1800 and 1200, that gives (99700, 49800); turned a quarter, the halves swap:
// 101500 + 1200 and 51000 - 1800.
TEST(Sheet, PlacementCentresTheSheetOnTheLinesBox) {
    struct Case {
        std::optional<double> rot;
        double tx, ty;
    } cases[] = {{{}, 99700, 49800}, {0.0, 99700, 49800}, {kPi / 2, 102700, 49200}};
    for (const auto& c : cases) {
        Pl1Builder b;
        b.setting(1, 100);
        if (c.rot) b.setting(6, *c.rot);
        // Lines spanning (100000, 50000) to (103000, 52000).
        b.add(1, eastLine(100000, 50000, 3000)).add(1, lineRec(100000, 52000, kEastAngle, 30));
        const Model m = build(b);
        ASSERT_TRUE(m.sheetTf);
        // The lines' float32 azimuths leave their ends a few hundred-thousandths off.
        EXPECT_NEAR(m.sheetTf->tx, c.tx, 1e-3);
        EXPECT_NEAR(m.sheetTf->ty, c.ty, 1e-3);
        EXPECT_EQ(m.sheetTf->w, 36);
        EXPECT_EQ(m.sheetTf->h, 24);
        EXPECT_EQ(m.sheetTf->s, 100);
    }
}

// Setting 4 gives the width 48, the NaN height falls back to 24, and with no lines the centre is
// the origin: tx = -48 / 2 × 50, ty = -24 / 2 × 50.
TEST(Sheet, SizesFromSettingsAndNoLinesCentresOnTheOrigin) {
    Pl1Builder b;
    b.setting(1, 50).setting(4, 48).setting(5, std::nan(""));
    const Model m = build(b);
    ASSERT_TRUE(m.sheetTf);
    EXPECT_EQ(m.sheetTf->w, 48);
    EXPECT_EQ(m.sheetTf->h, 24);
    EXPECT_EQ(m.sheetTf->tx, -24 * 50);
    EXPECT_EQ(m.sheetTf->ty, -12 * 50);
}

// A NaN or infinite rotation places no sheet, yet the text is still moved to the sheet layer, and
// every text assembleModel gives has finite coordinates.
TEST(Sheet, UnusableRotationLeavesTheSheetUnplaced) {
    for (double rot : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        Pl2Builder p;
        const auto s = p.addString("TITLE");
        Pl1Builder b;
        b.setting(1, 100).setting(6, rot).add(1, eastLine(5000, 5000, 100)).add(2, textRec(s, 0.2f, 0, 10, 5, 0));
        const Model m = build(b, p.b);
        EXPECT_FALSE(m.sheetTf);
        EXPECT_EQ(m.ents[1].layer, kSheetLayer);  // still recognised as sheet content
        for (const Entity& e : assembleModel(m, {true, true})) {
            if (const Text* t = std::get_if<Text>(&e.g)) {
                EXPECT_TRUE(std::isfinite(t->x) && std::isfinite(t->y));
            }
        }
    }
}
