// Records that carry their own coordinates: 'l', 'N', 'c', 'S', 'I', 'G', and the dispatch.
#include <cmath>
#include <numbers>

#include "tests/core/model_fixture.h"

using namespace dl;
using namespace dl::fx;
using namespace dl::test;

namespace {
constexpr double kPi = std::numbers::pi;
}

TEST(LineRecord, LineWithArrowhead) {
    // With no scale given, length 1 becomes 100 along azimuth 0, which is +y. Arrow width 0.5
    // gives half-width 25, and the base sits 1.377 × 50 back from the tip. Three arrowhead lines
    // follow the main line: tip to east corner, across the base, and west corner back to the tip.
    const Model m = buildRecs({lineRec(0, 0, 0, 1, 'A', 1, 0.5f)});
    ASSERT_EQ(m.ents.size(), 4u);
    const Line& l = as<Line>(m.ents[0]);
    EXPECT_EQ(l.x1, 0);
    EXPECT_EQ(l.y1, 0);
    EXPECT_NEAR(l.x2, 0, 1e-12);
    EXPECT_DOUBLE_EQ(l.y2, 100);
    ASSERT_TRUE(l.az.has_value());
    EXPECT_EQ(*l.az, 0);
    const double baseY = 100 - 1.377 * 50;
    const Line& tipEast = as<Line>(m.ents[1]);
    const Line& across = as<Line>(m.ents[2]);
    const Line& westTip = as<Line>(m.ents[3]);
    EXPECT_DOUBLE_EQ(tipEast.x2, 25);
    EXPECT_DOUBLE_EQ(tipEast.y2, baseY);
    EXPECT_DOUBLE_EQ(across.x2, -25);
    EXPECT_DOUBLE_EQ(westTip.x2, 0);
    EXPECT_DOUBLE_EQ(westTip.y2, 100);
    // Only the main line keeps the azimuth; the arrowhead lines have none.
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(as<Line>(m.ents[i]).az.has_value());
}

TEST(LineRecord, LengthsTypesAndArrowConditions) {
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
    for (const auto& c : cases) {
        const Model m = buildRecs({c.rec});
        ASSERT_EQ(m.ents.size(), c.ents) << c.what;
        EXPECT_EQ(as<Line>(m.ents[0]).lt, c.lt) << c.what;
        EXPECT_TRUE(m.skip.empty()) << c.what;
    }
}

TEST(LineRecord, Rejections) {
    const double inf = std::numeric_limits<double>::infinity();
    // The records are refused for a start y of 1e6, a NaN or infinite start, a negative length, a
    // length of 1e5, and a NaN length. Each gives one 'l' skip and no entity.
    for (const Rec& r : {lineRec(0, 1e6, 0, 1), lineRec(std::nan(""), 0, 0, 1), lineRec(0, 0, 0, -1),
                         lineRec(0, 0, 0, 1e5), lineRec(0, 0, 0, std::nanf("")), lineRec(inf, 0, 0, 1)}) {
        const Model m = buildRecs({r});
        EXPECT_TRUE(m.ents.empty());
        EXPECT_EQ(count(m.skip, "l"), 1);
    }
    // A 25-byte payload is a length the reader does not know, so it is counted as "l:?".
    EXPECT_EQ(count(buildRecs({lineRec(0, 0, 0, 1, 'A', 0, 0, 25)}).skip, "l:?"), 1);
}

TEST(CharRecord, Characters) {
    // At scale 50, the space character is kept. Character 127, heights 0 and 1000, and an x of 1e6
    // are refused, giving four 'N' skips.
    const Model m = buildRecs({charRec(1000, 2000, 0.1f, ' '), charRec(1000, 2000, 0.1f, 127), charRec(1000, 2000, 0, 'A'),
                               charRec(1000, 2000, 1000, 'A'), charRec(1e6, 2000, 1, 'A')},
                              50);
    ASSERT_EQ(m.ents.size(), 1u);
    const Text& t = as<Text>(m.ents[0]);
    EXPECT_EQ(t.s, " ");
    // The height is compared through the float widened to double, since 0.1f is not exactly 0.1.
    EXPECT_DOUBLE_EQ(t.h, static_cast<double>(0.1f) * 50);
    EXPECT_EQ(t.x, 1000);
    EXPECT_EQ(t.y, 2000);
    EXPECT_EQ(t.rot, 0);
    EXPECT_FALSE(t.ob || t.f);
    EXPECT_EQ(count(m.skip, "N"), 4);
}

TEST(CentreArc, AzimuthsBecomeCounterClockwiseAngles) {
    // At scale 10 the radius 5 is not multiplied. Zero and 1e6 radii and a centre y of 1e6 are
    // each refused as 'c'.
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

TEST(SymbolRecord, NamesAndSizes) {
    // At scale 50, size 0.25 gives 12.5 on both axes. Symbol numbers 0 and 255 are accepted, and
    // sizes 100 and 0 are refused.
    const Model m = buildRecs({symbolRec(7, 0.25f, 3, 4), symbolRec(0, 1, 3, 4), symbolRec(255, 1, 3, 4),
                               symbolRec(7, 100, 3, 4), symbolRec(7, 0, 3, 4)},
                              50);
    ASSERT_EQ(m.ents.size(), 3u);
    const Insert& i = as<Insert>(m.ents[0]);
    EXPECT_EQ(i.name, "SYM7");
    EXPECT_EQ(*i.sx, 12.5);
    EXPECT_EQ(*i.sy, 12.5);
    EXPECT_EQ(i.rotDeg, 0);
    EXPECT_EQ(as<Insert>(m.ents[1]).name, "SYM0");
    EXPECT_EQ(as<Insert>(m.ents[2]).name, "SYM255");
    EXPECT_EQ(count(m.skip, "S"), 2);
}

TEST(ScaleAnchor, LengthWindowAndValidity) {
    // Lengths 16 and 20 are accepted while 21 is unknown. The anchors at 0.5, 0.5 and 1e6, 0 are
    // refused as 'G'.
    const Model m = buildRecs({anchorRec(100, 100, 16), anchorRec(100, 100, 20), anchorRec(100, 100, 21),
                               anchorRec(0.5, 0.5), anchorRec(1e6, 0)});
    EXPECT_EQ(m.ents.size(), 2u * 23);  // a scale bar of 17 lines and 6 texts per anchor
    EXPECT_EQ(count(m.skip, "G:?"), 1);
    EXPECT_EQ(count(m.skip, "G"), 2);
}

TEST(Dispatch, UnknownAndNonGraphicTypes) {
    // Types 'Z' and 0 are unknown, and so are 'L' at length 3 and 'c' at length 27. Both 't'
    // lengths go to meta. Nine records are counted in nrec, whether drawn, skipped or noted.
    const Model m = buildRecs({plainRec('Z', 10), plainRec(0, 3), plainRec('t', 0), plainRec('t', 48),
                               plainRec('P', 5), plainRec('B', 1), plainRec('a', 2), plainRec('L', 3),
                               plainRec('c', 27)});
    EXPECT_EQ(count(m.skip, "Z:?"), 1);
    EXPECT_EQ(count(m.skip, std::string(1, '\0') + ":?"), 1);
    EXPECT_EQ(count(m.skip, "L:?"), 1);
    EXPECT_EQ(count(m.skip, "c:?"), 1);
    EXPECT_EQ(count(m.meta, "t-bookkeeping"), 2);
    EXPECT_EQ(count(m.meta, "P-pointdef"), 1);
    EXPECT_EQ(count(m.meta, "B-titleparams"), 1);
    EXPECT_EQ(count(m.meta, "a-annotation"), 1);
    EXPECT_EQ(m.nrec, 9);
}

TEST(Dispatch, LayerNumbersFromRawBytes) {
    Pl1Builder b;
    // The raw layer byte minus 31 gives the layer: 0 → -31, 29 → -2, 32 → 1 and 255 → 224.
    b.addRaw(0, charRec(100, 100, 1, 'A')).addRaw(29, charRec(100, 100, 1, 'B')).addRaw(32, charRec(100, 100, 1, 'C'));
    b.addRaw(255, charRec(100, 100, 1, 'D'));
    const Model m = build(b);
    ASSERT_EQ(m.ents.size(), 4u);
    EXPECT_EQ(m.ents[0].layer, -31);
    EXPECT_EQ(m.ents[1].layer, -2);
    EXPECT_EQ(m.ents[2].layer, 1);
    EXPECT_EQ(m.ents[3].layer, 224);
}

TEST(FigureRecord, NamesScalesAndRotations) {
    // At drawing scale 40, "TB" with stored scale 4 gets sx 2 while "TREE3I1" with 4 gets 4. The
    // rotation is negated and turned into degrees. AR2 keeps 0, and the trailing space and control
    // byte are dropped from "CO \x01".
    const Model m = buildRecs({figureRec("TB", 10, 20, 4, 0.5f), figureRec("TREE3I1", 1, 2, 4, 0),
                               figureRec("AR2", 1, 2, 225.407238f, 1), figureRec("CO \x01", 1, 2, 0.4f, 0)},
                              40);
    ASSERT_EQ(m.ents.size(), 4u);
    const Insert& tb = as<Insert>(m.ents[0]);
    EXPECT_EQ(tb.name, "TB");
    EXPECT_EQ(*tb.sx, 2);  // stored scale over the figure's native size, not the drawing scale
    EXPECT_EQ(tb.x, 10);
    EXPECT_EQ(tb.y, 20);
    EXPECT_DOUBLE_EQ(tb.rotDeg, -static_cast<double>(0.5f) * 180 / kPi);
    EXPECT_EQ(*as<Insert>(m.ents[1]).sx, 4);
    EXPECT_EQ(as<Insert>(m.ents[2]).rotDeg, 0);   // north arrows always point north
    EXPECT_EQ(as<Insert>(m.ents[3]).name, "CO");
}

TEST(FigureRecord, RejectionsAndMissingFigures) {
    // A leading space, an empty name, an unknown name and an x of 1e6: none yields an entity.
    // Together they leave three 'I' skips and one fig-nodef note.
    const Model m = buildRecs({figureRec(" CO", 1, 2, 1, 0), figureRec("", 1, 2, 1, 0), figureRec("NOSUCH", 1, 2, 1, 0),
                               figureRec("CO", 1e6f, 2, 1, 0)});
    EXPECT_TRUE(m.ents.empty());
    EXPECT_EQ(count(m.skip, "I"), 3);
    EXPECT_EQ(count(m.meta, "fig-nodef"), 1);
    // A 28-byte payload is an unknown length for 'I'.
    EXPECT_EQ(count(buildRecs({plainRec('I', 28)}).skip, "I:?"), 1);
}
