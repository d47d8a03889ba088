// The measuring tool's arithmetic: bearings, the report message, the labels, and
// snapping with its tolerance and ties.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "survey/measure.h"

using namespace dl;

TEST(Bearing, QuadrantBearingsWithCarries) {
    const auto deg = [](double d) { return d * std::numbers::pi / 180; };
    // 44°59'59.6": within half a second of 45°, so the seconds carry into the degree.
    const double nearly45 = deg(45 - 0.4 / 3600);
    const struct {
        double dx, dy;
        const char* text;
    } cases[] = {
        {1, 1, "N 45\u00b000'00\" E"},    {1, -1, "S 45\u00b000'00\" E"},   {-1, -1, "S 45\u00b000'00\" W"},
        {3, 4, "N 36\u00b052'12\" E"},    {4, 3, "N 53\u00b007'48\" E"},    {1, 2, "N 26\u00b033'54\" E"},
        {0, 5, "due N"},                  {-5, 0, "due W"},                 {0, -5, "due S"},
        {5, 0, "due E"},                  {1, 0.0000001, "N 90\u00b000'00\" E"}, {0, 0, ""},
        {std::sin(nearly45), std::cos(nearly45), "N 45\u00b000'00\" E"},
        {-std::sin(deg(10.5)), std::cos(deg(10.5)), "N 10\u00b030'00\" W"},
        {std::nan(""), 1, ""}, {INFINITY, INFINITY, ""},   // no bearing between unusable points
    };
    for (const auto& c : cases) EXPECT_EQ(brg(c.dx, c.dy), c.text) << c.dx << ", " << c.dy;
}

// Whole numbers with a comma before each group of three, as areas and precisions print.
TEST(Report, WholeNumbersWithThousandsSeparators) {
    const struct {
        double v;
        const char* text;
    } cases[] = {{0, "0"}, {999.4, "999"}, {999.5, "1,000"}, {12046, "12,046"}, {43025, "43,025"},
                 {1234567, "1,234,567"}, {-1234, "-1,234"}, {-999, "-999"}};
    for (const auto& c : cases) EXPECT_EQ(wholeWithSeparators(c.v), c.text) << c.v;
}

TEST(Report, SquareChainGivesSegmentTotalAndArea) {
    const std::vector<Pt> square = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    EXPECT_EQ(measReport(square),
              "seg 100.00 ft  due W  |  total 300.00 ft  |  area 10000 sf = 0.230 ac");
    // Finished, the closing side carries a label too; the total above leaves it out.
    const auto segs = labelledSegments(square, true);
    ASSERT_EQ(segs.size(), 4u);
    for (const MeasSegment& s : segs) EXPECT_EQ(lengthLabel(std::hypot(s.b.x - s.a.x, s.b.y - s.a.y)), "100.00'");
    EXPECT_EQ(labelledSegments(square, false).size(), 3u);
    // Finished back on its first point, the chain has no closing side to label.
    const std::vector<Pt> back = {{0, 0}, {100, 0}, {100, 100}, {0, 0}};
    EXPECT_EQ(labelledSegments(back, true).size(), 3u);
}

TEST(Report, ShortChains) {
    EXPECT_EQ(measReport({}), kMeasPrompt);
    EXPECT_EQ(measReport({{5, 5}}), kMeasPrompt);
    // The same spot twice: no bearing, so four spaces stand between "ft" and "|".
    EXPECT_EQ(measReport({{5, 5}, {5, 5}}), "seg 0.00 ft    |  total 0.00 ft");
    EXPECT_EQ(measReport({{0, 0}, {3, 4}}), "seg 5.00 ft  N 36\u00b052'12\" E  |  total 5.00 ft");
    // Two points never make an area, finished or not.
    EXPECT_TRUE(labelledSegments({{0, 0}, {3, 4}}, true).size() == 1);
}

TEST(Snap, CandidatesAreLineEndsAndPolylineVerticesInEntityOrder) {
    Model m;
    m.ents.push_back({3, Line{1, 2, 3, 4, 'A', std::nullopt}});
    m.ents.push_back({3, Arc{50, 50, 10, 0, 1}});
    m.ents.push_back({-4, Pline{{{5, 6}, {7, 8}, {9, 10}}, 'A'}});
    m.ents.push_back({1, Text{"X", 1, 20, 20, 0, std::nullopt, std::nullopt}});
    m.ents.push_back({1, Insert{"SYM1", 30, 30, 1.0, 1.0, 0}});
    m.stitches.push_back({5, Line{100, 100, 200, 200, 'A', std::nullopt}});
    const std::vector<Pt> c = snapCandidates(m);
    ASSERT_EQ(c.size(), 5u);
    const double want[5][2] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}};
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(c[i].x == want[i][0] && c[i].y == want[i][1]) << i;
}

TEST(Snap, StrictToleranceAndFirstOfEqualsWins) {
    // At k = 2 the reach is 10 px = 5 ft.
    const std::vector<Pt> c = {{10, 0}, {5, 0}, {0, -3}, {0, 3}};
    const auto snapped = [&](Pt p, double k) { return measSnap(c, p, k); };
    // (5, 0) lies exactly 5 ft from the origin: not taken; (0, -3) and (0, 3) tie at 3 ft.
    Pt s = snapped({0, 0}, 2);
    EXPECT_TRUE(s.x == 0 && s.y == -3);
    // With the two 3-ft candidates out of reach (k = 4: 2.5 ft), nothing snaps.
    s = snapped({0, 0}, 4);
    EXPECT_TRUE(s.x == 0 && s.y == 0);
    // Just inside the reach.
    s = measSnap({{4.999, 0}}, {0, 0}, 2);
    EXPECT_EQ(s.x, 4.999);
    s = measSnap({{5, 0}}, {0, 0}, 2);
    EXPECT_EQ(s.x, 0);
    // The nearest wins, wherever it stands in the list.
    s = snapped({9, 0.5}, 2);
    EXPECT_TRUE(s.x == 10 && s.y == 0);
}

// Snapping over several lists (the drawing's, then the surveyed points, then the chain's
// first point) is the same rule as over one list made of them in that order.
TEST(Snap, SeveralListsTakenAsOneInTheirOrder) {
    const std::vector<Pt> drawing = {{3, 0}}, points = {{0, 3}, {1, 0}}, first = {{-1, 0}};
    struct Case {
        Pt click;
        double k;
        std::optional<Pt> want;
    };
    const Case cases[] = {
        {{0, 0}, 2, Pt{1, 0}},     // the strictly nearest, though in a later list
        {{2, 0}, 2, Pt{3, 0}},     // (3, 0) and (1, 0) tie at 1 ft: the earlier list's
        {{-0.5, 0}, 2, Pt{-1, 0}}, // the last list counts too
        {{20, 20}, 2, std::nullopt},   // nothing within 5 ft
        {{4, 0}, 10, std::nullopt},    // 1 ft from (3, 0), reach exactly 1 ft: not taken
    };
    for (const Case& c : cases) {
        const std::optional<Pt> got = snapTarget({drawing, points, first}, c.click, c.k);
        EXPECT_EQ(got.has_value(), c.want.has_value()) << c.click.x << ", " << c.click.y;
        if (got && c.want) {
            EXPECT_TRUE(*got == *c.want) << c.click.x << ", " << c.click.y;
        }
    }
    EXPECT_FALSE(snapTarget({{}, {}}, {0, 0}, 1));
}
