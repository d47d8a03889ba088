// Arcs: 'c' centre arcs and 'A' three-point arcs.
#include <cmath>
#include <numbers>

#include "core/angles.h"
#include "core/geometry.h"
#include "tests/core/model_fixture.h"

using namespace dl;
using namespace dl::fx;
using namespace dl::test;

namespace {
}

TEST(CentreArc, AzimuthsBecomeCounterClockwiseAngles) {
    // At scale 10 the radius stays 5. Radius 0, radius 1e6 and a centre y of 1e6 are each refused,
    // giving three 'c' skips.
    const Model m = buildRecs({arcRec(100, 200, 0, static_cast<float>(kPi / 2), 5), arcRec(1, 1, 0, 1, 0),
                               arcRec(1, 1, 0, 1, 1e6f), arcRec(1, 1e6, 0, 1, 1)},
                              10);
    ASSERT_EQ(m.ents.size(), 1u);
    const Arc& a = as<Arc>(m.ents[0]);
    EXPECT_EQ(a.cx, 100);
    EXPECT_EQ(a.cy, 200);
    EXPECT_EQ(a.r, 5);  // the radius is not scaled
    EXPECT_NEAR(a.a1, 0, 1e-7);
    EXPECT_NEAR(a.a2, kPi / 2, 1e-7);
    EXPECT_EQ(count(m.skip, "c"), 3);
}

TEST(ThreePointArc, DirectionAndFailures) {
    // Slots 1 to 4 lie on a circle of radius 10 about 100, 100: east, north, west and south.
    Pl2Builder p(9);
    p.slot(1, 110, 100);
    p.slot(2, 100, 110);
    p.slot(3, 90, 100);
    p.slot(4, 100, 90);
    p.slot(5, 120, 100);   // on the line through 1 and 3
    p.slot(6, 3000, 100);  // 2000 ft or more from point 1 counts as a missing reference
    // Points 1-2-3 go through the north point and give 0 to pi. Points 1-4-3 go through the south
    // point and run from pi to 0. Points 1-5-3 are collinear and 1-2-1 repeats a point, so both
    // fail as geom. Point 6 is too far, and slot 8 was never set, so both fail as ptref.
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

TEST(Circle3, CollinearAndCoincidentPointsHaveNoCircle) {
    // No circle exists when the points are collinear or when two of them coincide.
    EXPECT_FALSE(circle3({0, 0}, {1, 1}, {2, 2}));
    EXPECT_FALSE(circle3({5, 5}, {1, 1}, {5, 5}));
    const auto c = circle3({1, 0}, {0, 1}, {-1, 0});
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->cx, 0, 1e-12);
    EXPECT_NEAR(c->r, 1, 1e-12);
}
