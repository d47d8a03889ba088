// What a plot frames and which pages it makes, over drawings built from fixture files:
// the survey without a title sheet that is not placed, a placed sheet with lettering that
// reaches past its frame, and no page that nothing falls on.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "plot/render.h"
#include "tests/core/model_fixture.h"

namespace dl {
namespace {

constexpr float kEast = static_cast<float>(std::numbers::pi / 2);

// At drawing scale 100 (1" = 100'): a survey of two lines, 3000 by 2000 ft, far from
// the origin, and the title sheet's lettering near it in sheet units, one line of it
// 1.5 inches below the sheet's frame.
Model surveyWithSheet() {
    fx::Pl2Builder pool;
    const auto title = pool.addString("TITLE");
    const auto low = pool.addString("BELOW THE FRAME");
    fx::Pl1Builder b;
    b.setting(1, 100).add(1, fx::lineRec(100000, 50000, kEast, 30)).add(1, fx::lineRec(100000, 50000, 0, 20));
    b.add(2, fx::textRec(title, 0.2f, 0, 20, 3, kEast)).add(2, fx::textRec(low, 0.2f, 0, 20, -1.5, kEast));
    return test::build(b, pool.b);
}

PlotRequest on(const char* paper, PlotScale scale, bool tile = false) {
    PlotRequest r;
    r.paper = paper;
    r.scale = scale;
    r.tile = tile;
    return r;
}

TEST(PlotContent, TheSheetLeftOutUntilPlacedAndThenCountedWhole) {
    const Model m = surveyWithSheet();
    ASSERT_TRUE(m.sheetTf);
    // Not placed: the box is the survey's, not the stretch from the origin to it.
    const Scene loose = sceneOf(m, {false, false});
    const std::optional<PlotContent> survey = wholeDrawing(loose, 0);
    ASSERT_TRUE(survey);
    EXPECT_NEAR(survey->w, 3000, 1);
    EXPECT_NEAR(survey->h, 2000, 1);
    EXPECT_NEAR(survey->centre.x, 101500, 1);
    EXPECT_NEAR(survey->centre.y, 51000, 1);

    // Placed: the frame is 3600 by 2400 ft, and the low line of lettering (20 ft tall,
    // reading east) stands 150 ft below it, its descenders further; at the sheet's own
    // scale on paper of its size that needs a second sheet.
    const Scene placed = sceneOf(m, {false, true});
    const std::optional<PlotContent> sheet = wholeDrawing(placed, 0);
    ASSERT_TRUE(sheet);
    EXPECT_NEAR(sheet->w, 3600, 1) << sheet->w;
    EXPECT_GT(sheet->h, 2400 + 150);
    const PlotLayout at100 = layoutFor(placed, on("ARCH-D", PlotScale{PlotScale::Feet, 100}), *sheet);
    EXPECT_EQ(at100.note, "needs 1 × 2 sheets of ARCH-D at 1\" = 100'");
    // Fitted, the scale leaves room for it inside the margins.
    const PlotLayout fit = layoutFor(placed, on("ARCH-D", PlotScale{PlotScale::Fit, 0}), *sheet);
    EXPECT_GE(fit.feetPerInch, sheet->h / 23.5);
    EXPECT_EQ(fit.note, "");
    // The sheet scale keeps the frame exactly on the paper, as before.
    const PlotLayout own = layoutFor(placed, on("sheet", PlotScale{PlotScale::Sheet, 0}), *sheet);
    ASSERT_EQ(own.pages.size(), 1u);
    EXPECT_EQ(own.feetPerInch, 100);
}

TEST(PlotContent, NoPageThatNothingFallsOn) {
    // Two short lines at opposite corners of a 400 x 300 ft box.
    fx::Pl1Builder b;
    b.setting(1, 20).add(1, fx::lineRec(1000, 1000, kEast, 0.5f)).add(1, fx::lineRec(1390, 1290, kEast, 0.5f));
    const Scene s = sceneOf(test::build(b), {false, false});
    const PlotContent all = *wholeDrawing(s, 0);
    const PlotLayout tiles = layoutFor(s, on("letter", PlotScale{PlotScale::Feet, 20}, true), all);
    ASSERT_EQ(tiles.error, "");
    EXPECT_EQ(tiles.across * tiles.down, 4);
    ASSERT_EQ(tiles.pages.size(), 2u);
    EXPECT_EQ(tiles.pages[0].label, "row 1, column 2");
    EXPECT_EQ(tiles.pages[1].label, "row 2, column 1");
    EXPECT_EQ(tiles.leftOut, (std::vector<std::string>{"row 1, column 1", "row 2, column 2"}));

    // One page of the empty middle, or of ground far away: no page at all.
    for (const PlotContent& where : {PlotContent{all.centre, 1, 1, 0}, PlotContent{{-9e4, -9e4}, 100, 100, 0}}) {
        const PlotLayout none = layoutFor(s, on("ARCH-D", PlotScale{PlotScale::Feet, 1}), where);
        EXPECT_EQ(none.error, "nothing of the drawing falls on ARCH-D at 1\" = 1'");
        EXPECT_TRUE(none.drawingFault);
        EXPECT_TRUE(none.pages.empty());
    }
}

}  // namespace
}  // namespace dl
