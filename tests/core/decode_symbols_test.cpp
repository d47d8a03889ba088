// Placed things: 'S' numbered symbols, 'I' named figures, 'G' scale-bar anchors.
#include <cmath>
#include <numbers>

#include "core/angles.h"
#include "tests/core/model_fixture.h"

using namespace dl;
using namespace dl::fx;
using namespace dl::test;

namespace {
}

// symbolRec takes a number, a size and a position; the drawing scale is 50. The name is "SYM"
// followed by the number, and 0 and 255 are both accepted. Size 0.25 × 50 = 12.5 on both axes,
// with no rotation. Sizes 100 and 0 are refused under S.
TEST(SymbolRecord, NamesAndSizes) {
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

// At drawing scale 40, TB's stored 4 becomes 2 while TREE3I1's 4 stays 4. The stored rotation of
// 0.5 is negated and turned into degrees, about −28.65. The trailing space and control byte after
// "CO" are trimmed away.
TEST(FigureRecord, NamesScalesAndRotations) {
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

// A leading space, an empty name and an x of 1e6 are refused under I. The unknown name NOSUCH is
// noted in meta as fig-nodef.
TEST(FigureRecord, RejectionsAndMissingFigures) {
    const Model m = buildRecs({figureRec(" CO", 1, 2, 1, 0), figureRec("", 1, 2, 1, 0), figureRec("NOSUCH", 1, 2, 1, 0),
                               figureRec("CO", 1e6f, 2, 1, 0)});
    EXPECT_TRUE(m.ents.empty());
    EXPECT_EQ(count(m.skip, "I"), 3);
    EXPECT_EQ(count(m.meta, "fig-nodef"), 1);
    // A 28-byte 'I' record cannot be read and is tallied as I:?.
    EXPECT_EQ(count(buildRecs({plainRec('I', 28)}).skip, "I:?"), 1);
}

TEST(ScaleAnchor, LengthWindowAndValidity) {
    // The third argument varies the record across 16, 20 and 21. Of the five anchors, one is
    // unreadable (G:?) and two are refused (G), so only two draw their scale bars.
    const Model m = buildRecs({anchorRec(100, 100, 16), anchorRec(100, 100, 20), anchorRec(100, 100, 21),
                               anchorRec(0.5, 0.5), anchorRec(1e6, 0)});
    EXPECT_EQ(m.ents.size(), 2u * 23);  // a scale bar of 17 lines and 6 texts per anchor
    EXPECT_EQ(count(m.skip, "G:?"), 1);
    EXPECT_EQ(count(m.skip, "G"), 2);
}
