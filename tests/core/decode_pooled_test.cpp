// Records that take geometry or text from the PL2 pool or the CRD points.
#include <cmath>
#include <numbers>

#include "core/geometry.h"
#include "tests/core/model_fixture.h"

using namespace dl;
using namespace dl::fx;
using namespace dl::test;

namespace {
// This local constant feeds the rotation and arc-angle checks below.
constexpr double kPi = std::numbers::pi;
}

// Slots 1 to 2 draw, slot 3 resolves only through the CRD points, slots 2 to 2 give a zero-length
// line, and slot 9 is past the four slots and not in the CRD, so it is skipped.
TEST(PointLine, ResolvesThroughSlotsAndCrd) {
    Pl2Builder p(4);
    p.slot(1, 5000, 3000);
    p.slot(2, 5100, 3000);
    // slot 3 is empty (zeros) and resolves only through the CRD points
    const CrdPoints crd{{3, {5000, 3100}}};
    const Model m = buildRecs({refLineRec(1, 2), refLineRec(1, 3), refLineRec(2, 2), refLineRec(1, 9)}, {}, p.b, &crd);
    ASSERT_EQ(m.ents.size(), 3u);
    const Line& a = as<Line>(m.ents[0]);
    EXPECT_EQ(a.x1, 5000);
    EXPECT_EQ(a.x2, 5100);
    EXPECT_FALSE(a.az);
    EXPECT_EQ(as<Line>(m.ents[1]).y2, 3100);
    EXPECT_EQ(as<Line>(m.ents[2]).x1, as<Line>(m.ents[2]).x2);
    EXPECT_EQ(count(m.skip, "L:ptref"), 1);

    // Without CRD points the same reference to slot 3 cannot be resolved.
    const Model none = buildRecs({refLineRec(1, 3)}, {}, p.b, nullptr);
    EXPECT_EQ(count(none.skip, "L:ptref"), 1);
}

// Exactly 2000 ft (slots 1 to 2) is refused as L:ptref, while 1999.99 ft (slots 1 to 3) draws.
TEST(PointLine, TwoThousandFeetIsTooLong) {
    Pl2Builder p(3);
    p.slot(1, 1000, 1000);
    p.slot(2, 3000, 1000);
    p.slot(3, 2999.99, 1000);
    const Model m = buildRecs({refLineRec(1, 2), refLineRec(1, 3)}, {}, p.b);
    EXPECT_EQ(m.ents.size(), 1u);
    EXPECT_EQ(count(m.skip, "L:ptref"), 1);
}

// Two vertices, and three with a repeated end, come back unsampled. Three distinct vertices give 2
// × 9 + 1 = 19 points through each vertex. A 1e6 coordinate, counts of 1 and 5000, and an offset
// two vertices (32 bytes) before the pool's end are refused.
TEST(SplinePolyline, VertexCountsAndResults) {
    Pl2Builder p;
    const auto two = p.addVertices({{0, 0}, {10, 0}});
    const auto dup = p.addVertices({{0, 0}, {10, 0}, {10, 0}});
    const auto three = p.addVertices({{0, 0}, {10, 5}, {20, 0}});
    const auto bad = p.addVertices({{0, 0}, {0, 1e6}});
    const Model m = buildRecs({splineRec(2, two), splineRec(3, dup), splineRec(3, three), splineRec(2, bad), splineRec(1, two),
                               splineRec(5000, 0), splineRec(3, static_cast<std::uint32_t>(p.b.size() - 32))},
                              {}, p.b);
    ASSERT_EQ(m.ents.size(), 3u);
    EXPECT_EQ(as<Pline>(m.ents[0]).pts, (std::vector<Pt>{{0, 0}, {10, 0}}));
    EXPECT_EQ(as<Pline>(m.ents[1]).pts, (std::vector<Pt>{{0, 0}, {10, 0}, {10, 0}}));
    const auto& pts = as<Pline>(m.ents[2]).pts;
    ASSERT_EQ(pts.size(), 19u);
    EXPECT_EQ(pts[0], (Pt{0, 0}));
    EXPECT_EQ(pts[9], (Pt{10, 5}));
    EXPECT_EQ(pts[18], (Pt{20, 0}));
    EXPECT_EQ(count(m.skip, "V:verts"), 1);
    EXPECT_EQ(count(m.skip, "V:ref"), 3);
}

// 4999 vertices is the largest count read and gives 4998 × 9 + 1 = 44,983 points.
TEST(SplinePolyline, LargestCountIsRead) {
    Pl2Builder p;
    std::vector<std::pair<double, double>> v;
    for (int i = 0; i < 4999; ++i) v.emplace_back(i, (i % 7) * 0.5);
    const auto off = p.addVertices(v);
    const Model m = buildRecs({splineRec(4999, off)}, {}, p.b);
    ASSERT_EQ(m.ents.size(), 1u);
    EXPECT_EQ(as<Pline>(m.ents[0]).pts.size(), 4998u * 9 + 1);
}

// Many records may share one vertex array; past 4 million spline points plus 9 per pool
// vertex the rest are counted, not sampled, so a small file cannot demand gigabytes.
// Records that each own their vertices never reach the limit.
TEST(SplinePolyline, TotalSplinePointsAreBounded) {
    Pl2Builder p;
    std::vector<std::pair<double, double>> v;
    for (int i = 0; i < 4999 + 92; ++i) v.emplace_back(i, (i % 5) * 0.5);
    const auto off = p.addVertices(v);
    Pl1Builder b;
    // Each record starts one 16-byte vertex after the previous one, so their vertex ranges overlap
    // almost entirely.
    for (std::uint32_t i = 0; i < 92; ++i) b.add(1, splineRec(4999, off + 16 * i));  // distinct bodies
    const Model m = build(b, p.b, nullptr);
    // For a pool of exactly 5,091 vertices the budget is 4,045,819 points. That fits 89 records of
    // 44,983 points and leaves 3 tallied as V:budget.
    const std::size_t budget = 4'000'000 + 9 * (p.b.size() / 16), perRecord = 4998 * 9 + 1;
    EXPECT_EQ(m.ents.size(), budget / perRecord);
    EXPECT_EQ(count(m.skip, "V:budget"), static_cast<int>(92 - budget / perRecord));
    EXPECT_LT(budget / perRecord, 92u);

    // Each record adds its own 4,999 vertices to the pool, so the budget reaches at least
    // 8,499,100 points, nearly twice the 4,498,300 drawn.
    Pl2Builder own;  // 100 records with their own 4,999 vertices: 4.5 million points, all drawn
    Pl1Builder many;
    for (int r = 0; r < 100; ++r) {
        std::vector<std::pair<double, double>> mine;
        for (int i = 0; i < 4999; ++i) mine.emplace_back(r * 10 + i * 1e-3, (i % 3) * 0.1);
        many.add(1, splineRec(4999, own.addVertices(mine)));
    }
    const Model all = build(many, own.b, nullptr);
    EXPECT_EQ(all.ents.size(), 100u);
    EXPECT_EQ(count(all.skip, "V:budget"), 0);
}

// Dropping the vertex 1e-10 from the first leaves four points: 3 × 9 + 1 = 28 samples, with kept
// vertices at indices 9, 18 and 27.
TEST(NcSpline, PassesThroughKeptPointsAndDropsNearDuplicates) {
    const std::vector<Pt> in{{0, 0}, {1e-10, 0}, {3, 4}, {6, 0}, {9, 4}};
    const auto out = ncSpline(in, 9);
    ASSERT_EQ(out.size(), 3u * 9 + 1);
    EXPECT_EQ(out[9], (Pt{3, 4}));
    EXPECT_EQ(out[18], (Pt{6, 0}));
    EXPECT_EQ(out.back(), (Pt{9, 4}));
    // Non-finite input comes back unchanged.
    const std::vector<Pt> huge{{0, 0}, {1e300, 1e300}, {-1e300, 1e300}};
    EXPECT_EQ(ncSpline(huge, 9), huge);
}

// textRec takes a pool offset, a height, a slant and an optional trailing font byte; the drawing
// scale is 20. Height 0.1 × 20 = 2. Slant 45 is kept and 46 becomes no slant. Font byte 6 gives
// 't', 2 gives 'c' and 1 gives none. Refused: the string holding byte 0x7F, offset 9999 past the
// pool, height 0, and x of 1e6.
TEST(PoolText, StringsHeightsSlantsAndFonts) {
    Pl2Builder p;
    const auto lot = p.addString("LOT 12");
    const auto del = p.addString("A\x7f");
    const Model m = buildRecs({textRec(lot, 0.1f, 45, 100, 200, 0, 6), textRec(lot, 0.1f, 46, 100, 200, 0, 2),
                               textRec(lot, 0.1f, 0, 100, 200, 0, 1), textRec(lot, 0.1f, 10, 100, 200, 0),
                               textRec(del, 0.1f, 0, 100, 200, 0), textRec(9999, 0.1f, 0, 100, 200, 0),
                               textRec(lot, 0, 0, 100, 200, 0), textRec(lot, 0.1f, 0, 1e6, 200, 0)},
                              20, p.b);
    ASSERT_EQ(m.ents.size(), 4u);
    const Text& t = as<Text>(m.ents[0]);
    EXPECT_EQ(t.s, "LOT 12");
    EXPECT_DOUBLE_EQ(t.h, static_cast<double>(0.1f) * 20);
    // The record's angle of 0 points north and becomes pi/2, matching the line azimuths.
    EXPECT_DOUBLE_EQ(t.rot, kPi / 2);
    EXPECT_EQ(t.ob, 45);
    EXPECT_EQ(t.f, 't');
    EXPECT_EQ(as<Text>(m.ents[1]).ob, std::nullopt);
    EXPECT_EQ(as<Text>(m.ents[1]).f, 'c');
    EXPECT_EQ(as<Text>(m.ents[2]).f, std::nullopt);
    EXPECT_EQ(as<Text>(m.ents[3]).f, std::nullopt);  // a 31-byte payload has no font byte
    EXPECT_EQ(as<Text>(m.ents[3]).ob, 10);
    EXPECT_EQ(count(m.skip, "D"), 4);
}

// poolCharRec takes a pool offset and an angle first and a height last. An angle of pi/2 (east)
// becomes a rotation of 0. The tolerance is needed because pi/2 was rounded to a float before
// being stored.
TEST(PoolChar, CharacterBytes) {
    Pl2Builder p;
    const auto a = p.addByte('A');
    const auto sp = p.addByte(' ');
    const auto c31 = p.addByte(31);
    const auto c200 = p.addByte(200);
    const Model m = buildRecs({poolCharRec(a, static_cast<float>(kPi / 2), 10, 20, 0.2f), poolCharRec(sp, 0, 10, 20, 0.2f),
                               poolCharRec(9999, 0, 10, 20, 0.2f), poolCharRec(c200, 0, 1e6, 20, 0),
                               poolCharRec(c31, 0, 10, 20, 0.2f), poolCharRec(a, 0, 10, 20, 0)},
                              {}, p.b);
    ASSERT_EQ(m.ents.size(), 1u);
    const Text& t = as<Text>(m.ents[0]);
    EXPECT_EQ(t.s, "A");
    EXPECT_NEAR(t.rot, 0, 1e-7);
    // Undrawn 'C' records split between the C-term note in meta and C skips, which are separate
    // tallies.
    EXPECT_EQ(count(m.meta, "C-term"), 3);
    EXPECT_EQ(count(m.skip, "C"), 2);
}

// Slots 1 to 4 lie east, north, west and south on a circle of radius 10 around (100, 100). Through
// north the arc runs from 0 to pi; through south the ends swap to pi and 0, so the stored arc
// always goes counterclockwise from a1 to a2.
TEST(ThreePointArc, DirectionAndFailures) {
    Pl2Builder p(9);
    p.slot(1, 110, 100);
    p.slot(2, 100, 110);
    p.slot(3, 90, 100);
    p.slot(4, 100, 90);
    p.slot(5, 120, 100);   // on the line through 1 and 3
    p.slot(6, 3000, 100);  // 2000 ft or more from point 1 counts as a missing reference
    // Point 5 is collinear with 1 and 3, and 1-2-1 repeats an end, so both are A:geom. Point 6 is
    // 2,890 ft from point 1, and slot 8 was never set; both count as A:ptref.
    const Model m = buildRecs({refArcRec(1, 2, 3), refArcRec(1, 4, 3), refArcRec(1, 5, 3), refArcRec(1, 2, 1),
                               refArcRec(1, 2, 6), refArcRec(1, 2, 8)},
                              {}, p.b);
    ASSERT_EQ(m.ents.size(), 2u);
    const Arc& north = as<Arc>(m.ents[0]);
    EXPECT_NEAR(north.cx, 100, 1e-9);
    EXPECT_NEAR(north.cy, 100, 1e-9);
    EXPECT_NEAR(north.r, 10, 1e-9);
    EXPECT_NEAR(north.a1, 0, 1e-12);
    EXPECT_NEAR(north.a2, kPi, 1e-12);
    const Arc& south = as<Arc>(m.ents[1]);
    EXPECT_NEAR(south.a1, kPi, 1e-12);
    EXPECT_NEAR(south.a2, 0, 1e-12);
    EXPECT_EQ(count(m.skip, "A:geom"), 2);
    EXPECT_EQ(count(m.skip, "A:ptref"), 2);
}

// No circle passes through three collinear points, or through points whose first and third
// coincide.
TEST(Circle3, CollinearAndCoincidentPointsHaveNoCircle) {
    EXPECT_FALSE(circle3({0, 0}, {1, 1}, {2, 2}));
    EXPECT_FALSE(circle3({5, 5}, {1, 1}, {5, 5}));
    // (1, 0), (0, 1) and (−1, 0) lie on the unit circle about the origin.
    const auto c = circle3({1, 0}, {0, 1}, {-1, 0});
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->cx, 0, 1e-12);
    EXPECT_NEAR(c->r, 1, 1e-12);
}

// With neither pool nor CRD points, each pooled kind draws nothing and leaves exactly one tally.
// The 'C' record goes to meta as C-term rather than to skips.
TEST(PooledRecords, WithoutPoolOrCrdTheyOnlyCount) {
    const Model m = buildRecs({textRec(0, 1, 0, 1, 1, 0), splineRec(2, 0), poolCharRec(0, 0, 1, 1, 1),
                               refLineRec(1, 2), refArcRec(1, 2, 3)});
    EXPECT_TRUE(m.ents.empty());
    EXPECT_EQ(count(m.skip, "D"), 1);
    EXPECT_EQ(count(m.skip, "V:ref"), 1);
    EXPECT_EQ(count(m.meta, "C-term"), 1);
    EXPECT_EQ(count(m.skip, "L:ptref"), 1);
    EXPECT_EQ(count(m.skip, "A:ptref"), 1);
}
