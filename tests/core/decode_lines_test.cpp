// Lines and polylines: 'l' azimuth lines with arrowheads, 'L' point lines, 'V' splines.
#include <cmath>
#include <limits>
#include <numbers>

#include "core/angles.h"
#include "core/geometry.h"
#include "core/reasons.h"
#include "tests/core/model_fixture.h"

using namespace dl;
using namespace dl::fx;
using namespace dl::test;

namespace {
}

// A unit-length 'l' line at azimuth 0 under the default scale of 100 runs from the origin due
// north to (0, 100). Arrow flag 1 with width 0.5 appends three arrowhead lines right after it, so
// this one record yields four entities in this order.
TEST(LineRecord, LineWithArrowhead) {
    const Model m = buildRecs({lineRec(0, 0, 0, 1, 'A', 1, 0.5f)});
    ASSERT_EQ(m.ents.size(), 4u);
    const Line& l = as<Line>(m.ents[0]);
    EXPECT_EQ(l.x1, 0);
    EXPECT_EQ(l.y1, 0);
    EXPECT_NEAR(l.x2, 0, 1e-12);
    EXPECT_DOUBLE_EQ(l.y2, 100);
    ASSERT_TRUE(l.az.has_value());
    // The record's azimuth is kept on the main line; azimuth 0 points along +y, as the end point
    // above shows.
    EXPECT_EQ(*l.az, 0);
    // The arrowhead base lies 1.377 scaled widths back from the tip. The width is 0.5 × 100 = 50,
    // so baseY = 100 − 68.85 = 31.15.
    const double baseY = 100 - 1.377 * 50;
    const Line& tipEast = as<Line>(m.ents[1]);
    const Line& across = as<Line>(m.ents[2]);
    const Line& westTip = as<Line>(m.ents[3]);
    // The first arrowhead line ends at the base, half the width (25) east of the axis.
    EXPECT_DOUBLE_EQ(tipEast.x2, 25);
    EXPECT_DOUBLE_EQ(tipEast.y2, baseY);
    // The second runs across the base to 25 west.
    EXPECT_DOUBLE_EQ(across.x2, -25);
    // The third runs back to the tip at (0, 100) and closes the triangle.
    EXPECT_DOUBLE_EQ(westTip.x2, 0);
    EXPECT_DOUBLE_EQ(westTip.y2, 100);
    // Only the main line carries an azimuth; the arrowhead lines have none.
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(as<Line>(m.ents[i]).az.has_value());
}

// Each case is a single record, and a trailing argument, where given, is the payload length. With
// a 26-byte payload the line is type 'A' even though 'D' was passed. Lower-case and digit type
// bytes also fall back to 'A', while 'Z' is kept. No arrowhead comes from length 0, flag 2, width
// 1.0 (100 ft at scale 100) or a 42-byte payload.
TEST(LineRecord, LengthsTypesAndArrowConditions) {
    // The expected outcome of one case: a label for failure messages, the record, the entity
    // count, and the line type of the first entity.
    struct Case {
        const char* what;
        Rec rec;
        std::size_t ents;
        char lt;
    } cases[] = {
        {"26-byte payload: type A, no arrowhead", lineRec(1, 1, 0, 1, 'D', 1, 0.5f, 26), 1, 'A'},
        {"lower-case type byte", lineRec(1, 1, 0, 1, 'd'), 1, 'A'},
        {"digit type byte", lineRec(1, 1, 0, 1, '5'), 1, 'A'},
        {"letter Z", lineRec(1, 1, 0, 1, 'Z'), 1, 'Z'},
        {"length 0 never has an arrowhead", lineRec(1, 1, 0, 0, 'A', 1, 0.5f), 1, 'A'},
        {"flag 2", lineRec(1, 1, 0, 1, 'A', 2, 0.5f), 1, 'A'},
        {"arrow width of 100 ft", lineRec(1, 1, 0, 1, 'A', 1, 1.0f), 1, 'A'},
        {"42-byte payload has no arrowhead", lineRec(1, 1, 0, 1, 'A', 1, 0.5f, 42), 1, 'A'},
        {"end beyond 1e6 is fine", lineRec(999999, 1, kPi / 2, 99999), 1, 'A'},
    };
    // Each case is decoded into a model of its own, so one case's entities and skips cannot leak
    // into another's counts.
    for (const auto& c : cases) {
        const Model m = buildRecs({c.rec});
        ASSERT_EQ(m.ents.size(), c.ents) << c.what;
        EXPECT_EQ(as<Line>(m.ents[0]).lt, c.lt) << c.what;
        // These odd cases are all accepted whole, so none may leave a skip entry.
        EXPECT_TRUE(m.skip.empty()) << c.what;
    }
}

// Each record here is refused and tallied once under "l": a start y of 1e6, a NaN or infinite
// start, or a length that is negative, NaN or 1e5. The accepted case above starts at 999999 with
// length 99999, so the limits apply to the start and the length, not to the end point.
TEST(LineRecord, Rejections) {
    const double inf = std::numeric_limits<double>::infinity();
    for (const Rec& r : {lineRec(0, 1e6, 0, 1), lineRec(std::nan(""), 0, 0, 1), lineRec(0, 0, 0, -1),
                         lineRec(0, 0, 0, 1e5), lineRec(0, 0, 0, std::nanf("")), lineRec(inf, 0, 0, 1)}) {
        const Model m = buildRecs({r});
        EXPECT_TRUE(m.ents.empty());
        EXPECT_EQ(count(m.skip, "l"), 1);
    }
    // A 25-byte payload, one byte shorter than the 26-byte one that still decodes, cannot be read
    // at all and is tallied under "l:?" instead.
    EXPECT_EQ(count(buildRecs({lineRec(0, 0, 0, 1, 'A', 0, 0, 25)}).skip, "l:?"), 1);
}

// refLineRec names two point slots. Slots 1 to 2 draw. Slots 1 to 3 take slot 3 from the CRD
// points. Slots 2 to 2 still draw as a zero-length line. Slot 9 lies past the pool's four slots
// and has no CRD entry, so that record is skipped.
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
    // Lines built from point references carry no azimuth.
    EXPECT_FALSE(a.az);
    EXPECT_EQ(as<Line>(m.ents[1]).y2, 3100);
    // A line from a point to itself is kept, not refused.
    EXPECT_EQ(as<Line>(m.ents[2]).x1, as<Line>(m.ents[2]).x2);
    EXPECT_EQ(count(m.skip, "L:ptref"), 1);

    // With the same pool but no CRD points, the reference to slot 3 fails.
    const Model none = buildRecs({refLineRec(1, 3)}, {}, p.b, nullptr);
    EXPECT_EQ(count(none.skip, "L:ptref"), 1);
}

// Slots 1 to 2 are exactly 2000 ft apart and are refused under the same L:ptref tally as a missing
// point. Slots 1 to 3 are 1999.99 ft apart and draw, so a point line must be strictly shorter than
// 2000 ft.
TEST(PointLine, TwoThousandFeetIsTooLong) {
    Pl2Builder p(3);
    p.slot(1, 1000, 1000);
    p.slot(2, 3000, 1000);
    p.slot(3, 2999.99, 1000);
    const Model m = buildRecs({refLineRec(1, 2), refLineRec(1, 3)}, {}, p.b);
    EXPECT_EQ(m.ents.size(), 1u);
    EXPECT_EQ(count(m.skip, "L:ptref"), 1);
}

// splineRec takes a vertex count and a byte offset into the pool, at 16 bytes per vertex. Two
// vertices, and three whose last repeats, come back as the raw vertices without sampling, the
// repeat included. Three distinct vertices give 2 segments × 9 + 1 = 19 points, passing through
// the vertices at indices 0, 9 and 18.
TEST(SplinePolyline, VertexCountsAndResults) {
    Pl2Builder p;
    const auto two = p.addVertices({{0, 0}, {10, 0}});
    const auto dup = p.addVertices({{0, 0}, {10, 0}, {10, 0}});
    const auto three = p.addVertices({{0, 0}, {10, 5}, {20, 0}});
    const auto bad = p.addVertices({{0, 0}, {0, 1e6}});
    // The refused records are a vertex at 1e6, counts of 1 and 5000, and three vertices starting
    // 32 bytes (two vertices' worth) before the end of the pool.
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

// 4999 vertices is the largest count read, since 5000 is refused above. It gives 4998 segments × 9
// + 1 = 44,983 points.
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
    // The pool holds 5,091 vertices, enough for 92 records of 4,999 vertices each starting one
    // vertex later.
    Pl2Builder p;
    std::vector<std::pair<double, double>> v;
    for (int i = 0; i < 4999 + 92; ++i) v.emplace_back(i, (i % 5) * 0.5);
    const auto off = p.addVertices(v);
    Pl1Builder b;
    // Each start is 16 bytes, one vertex, after the previous one, so the records overlap almost
    // entirely.
    for (std::uint32_t i = 0; i < 92; ++i) b.add(1, splineRec(4999, off + 16 * i));  // distinct bodies
    const Model m = build(b, p.b, nullptr);
    // If the pool held only those vertices, budget = 4,000,000 + 9 × 5,091 = 4,045,819. Each
    // record costs 44,983 points, so floor(4,045,819 / 44,983) = 89 records fit and 3 are tallied
    // as V:budget.
    const std::size_t budget = 4'000'000 + 9 * (p.b.size() / 16), perRecord = 4998 * 9 + 1;
    // Records are taken in order and drawn whole. The first one that would pass the budget, and
    // every one after it, is counted rather than cut short.
    EXPECT_EQ(m.ents.size(), budget / perRecord);
    EXPECT_EQ(count(m.skip, "V:budget"), static_cast<int>(92 - budget / perRecord));
    // This guards the setup itself: if all 92 fit, the assertions above would prove nothing.
    EXPECT_LT(budget / perRecord, 92u);

    // Here the pool grows with every record. Its 499,900 vertices raise the budget to at least
    // 4,000,000 + 9 × 499,900 = 8,499,100, above the 100 × 44,983 = 4,498,300 points drawn.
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

// The vertex 1e-10 from the first one is dropped, leaving four points. That gives 3 segments × 9 +
// 1 = 28 samples, with the kept vertices landing at indices 9, 18 and 27.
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

// A line whose azimuth is not a finite number has no end point: it is counted, not drawn
// (its arrowhead with it), and every other record is decoded as before.
TEST(LineRecord, AzimuthThatIsNotAFiniteNumberGivesNoLine) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // NaN, +inf and −inf azimuths are refused, and the NaN line takes its arrowhead with it. The
    // azimuth 1e30 is finite, so it draws. The arc with a NaN third field still draws and is not
    // counted as a bad azimuth.
    const Model m = buildRecs({lineRec(0, 0, nan, 1, 'A', 1, 0.5f), lineRec(0, 0, inf, 1), lineRec(0, 0, -inf, 1),
                               lineRec(0, 0, 1e30f, 1), arcRec(5, 5, nan, 1, 2)});
    EXPECT_EQ(count(m.skip, "l:az"), 3);
    ASSERT_EQ(m.ents.size(), 2u);   // the huge but finite azimuth, and the arc
    const Line& l = as<Line>(m.ents[0]);
    // Even an enormous finite azimuth must give a finite end point.
    EXPECT_TRUE(std::isfinite(l.x2) && std::isfinite(l.y2));
    // The string key l:az and the SkipReason BadAzimuth tally the same three records.
    EXPECT_EQ(countSkipped(m, SkipReason::BadAzimuth), 3);
}
