// Bridging gaps in chains of 'l' pieces.
#include <cmath>
#include <numbers>

#include "core/angles.h"
#include "core/stitch.h"
#include "tests/core/model_fixture.h"

using namespace dl;
using namespace dl::test;

namespace {

constexpr double kEast = std::numbers::pi / 2;

// A piece along its azimuth from (x, y); the stored azimuth may differ from the
// direction the end points show (as with 'l' records taken as read).
Entity piece(double x1, double y1, double x2, double y2, std::optional<double> az = std::nullopt, int layer = 1,
             char lt = 'A') {
    const double a = az ? *az : std::atan2(x2 - x1, y2 - y1);
    return {layer, Line{x1, y1, x2, y2, lt, a}};
}

std::vector<std::vector<double>> coords(const std::vector<Entity>& lines) {
    std::vector<std::vector<double>> out;
    for (const auto& e : lines) {
        const Line& l = as<Line>(e);
        out.push_back({l.x1, l.y1, l.x2, l.y2});
    }
    return out;
}

}  // namespace

TEST(Stitch, GapsBridgedOnlyWithinDistanceAndDirection) {
    struct Case {
        const char* what;
        double sx, sy;  // start of the second piece, which runs 10 ft due east
        bool stitched;
    } cases[] = {
        {"10-ft gap", 20, 0, true},       {"30-ft gap", 40, 0, false},   {"0.1-ft gap", 10.1, 0, false},
        {"already meets", 10.04, 0, false}, {"0.456 rad off", 20, 4.9, true}, {"0.503 rad off", 20, 5.5, false},
    };
    for (const auto& c : cases) {
        const std::vector<Entity> ents = {piece(0, 0, 10, 0, kEast, 1, 'D'), piece(c.sx, c.sy, c.sx + 10, c.sy, kEast)};
        const auto st = stitchContours(ents);
        ASSERT_EQ(st.size(), c.stitched ? 1u : 0u) << c.what;
        if (!c.stitched) continue;
        EXPECT_EQ(coords(st)[0], (std::vector<double>{10, 0, c.sx, c.sy})) << c.what;
        EXPECT_EQ(as<Line>(st[0]).lt, 'D') << c.what;
        EXPECT_FALSE(as<Line>(st[0]).az) << c.what;
        EXPECT_EQ(st[0].layer, 1);
    }
}

TEST(Stitch, AzimuthsCompareModuloWholeTurns) {
    EXPECT_NEAR(angdiff(6.2, -0.1), 6.3 - 2 * std::numbers::pi, 1e-12);
    EXPECT_NEAR(angdiff(0.1, 0.1 + 4 * std::numbers::pi), 0, 1e-12);
    // Stored azimuths a whole turn apart still line up.
    const std::vector<Entity> ents = {piece(0, 0, 10, 0, kEast + 2 * std::numbers::pi), piece(15, 0, 25, 0, kEast - 4 * std::numbers::pi)};
    EXPECT_EQ(stitchContours(ents).size(), 1u);
}

TEST(Stitch, ShortestGapWinsAndEachEndAndStartIsUsedOnce) {
    // One end with two starts ahead, at 5 and about 8 ft; a second end that lines up
    // only with the farther start.
    const std::vector<Entity> ents = {piece(0, 0, 10, 0, kEast), piece(15, 0, 25, 0, kEast), piece(18, 0.3, 28, 0.3, kEast),
                                      piece(2, 3, 12, 3, kEast)};
    const auto st = coords(stitchContours(ents));
    ASSERT_EQ(st.size(), 2u);
    EXPECT_EQ(st[0], (std::vector<double>{10, 0, 15, 0}));
    EXPECT_EQ(st[1], (std::vector<double>{12, 3, 18, 0.3}));
}

TEST(Stitch, EqualGapsGoToTheFirstGenerated) {
    // Two ends at one point, 5 ft before the same start: the lower-numbered end takes it.
    for (char first : {'D', 'H'}) {
        const char second = first == 'D' ? 'H' : 'D';
        const std::vector<Entity> ents = {piece(-10, 0, 0, 0, kEast, 1, first), piece(5, 0, 15, 0, kEast),
                                          piece(-10, 1, 0, 0, kEast, 1, second)};
        const auto st = stitchContours(ents);
        ASSERT_EQ(st.size(), 1u);
        EXPECT_EQ(as<Line>(st[0]).lt, first);
    }
}

TEST(Stitch, WeldedStartsAndTinyPiecesTakeNoPart) {
    // The start at (20, 0) already meets an end within 0.05 ft, so the piece ending at
    // (15, 0) may not reach it, although it lines up.
    std::vector<Entity> ents = {piece(10, 3, 19.97, 0, kEast), piece(20, 0, 30, 0, kEast), piece(5, 0, 15, 0, kEast)};
    EXPECT_TRUE(stitchContours(ents).empty());
    // A zero-length piece welds its own end and start.
    ents = {piece(0, 0, 10, 0, kEast), piece(15, 0, 15, 0, kEast), piece(30, 0, 40, 0, kEast)};
    for (const auto& l : coords(stitchContours(ents))) {
        EXPECT_NE(l[2], 15);
        EXPECT_NE(l[0], 15);
    }
}

TEST(Stitch, OnlyAzimuthLinesOfOneLayerTakePart) {
    std::vector<Entity> ents = {piece(0, 0, 10, 0, kEast, 1), piece(20, 0, 30, 0, kEast, 2)};
    EXPECT_TRUE(stitchContours(ents).empty());
    ents = {piece(0, 0, 10, 0, kEast), Entity{1, Line{20, 0, 30, 0, 'A', std::nullopt}}};
    EXPECT_TRUE(stitchContours(ents).empty());
    ents = {piece(0, 0, 10, 0, std::nan("")), piece(20, 0, 30, 0, kEast)};
    EXPECT_TRUE(stitchContours(ents).empty());
}

TEST(Stitch, GroupsInOrderOfFirstAzimuthLine) {
    const std::vector<Entity> ents = {piece(0, 100, 10, 100, kEast, 7), piece(0, 0, 10, 0, kEast, 3),
                                      piece(15, 0, 25, 0, kEast, 3), piece(15, 100, 25, 100, kEast, 7)};
    const auto st = stitchContours(ents);
    ASSERT_EQ(st.size(), 2u);
    EXPECT_EQ(st[0].layer, 7);
    EXPECT_EQ(st[1].layer, 3);
}

TEST(Stitch, ChainsRebuildPieceByPieceThroughTheModel) {
    // A chain of 'l' records with gaps, decoded and stitched as part of the build.
    fx::Pl1Builder b;
    for (int i = 0; i < 5; ++i) b.add(4, fx::lineRec(1000 + 12.0 * i, 1000, static_cast<float>(kEast), 0.1f));
    const Model m = build(b);
    ASSERT_EQ(m.stitches.size(), 4u);
    EXPECT_EQ(m.ents.size(), 5u);
    EXPECT_EQ(assembleModel(m, {true, false}).size(), 9u);
}
