// Graphic scale bars drawn at 'G' anchors.
#include <cmath>
#include <numbers>

#include "core/scalebar.h"
#include "tests/core/model_fixture.h"

using namespace dl;
using namespace dl::fx;
using namespace dl::test;

// At drawing scale 100 the anchor yields 23 entities on its own layer, 17 lines and six texts, all
// placed relative to the anchor at (1000, 2000); text height is 10.
TEST(ScaleBar, GeometryLabelsAndCaption) {
    Pl1Builder b;
    b.setting(1, 100).add(1, lineRec(10, 10, 0, 1)).add(6, anchorRec(1000, 2000));
    const Model m = build(b);
    ASSERT_EQ(m.ents.size(), 1u + 23);
    std::vector<std::vector<double>> lines;
    std::vector<std::string> labels;
    for (std::size_t i = 1; i < m.ents.size(); ++i) {
        EXPECT_EQ(m.ents[i].layer, 6);
        if (const Line* l = std::get_if<Line>(&m.ents[i].g)) {
            lines.push_back({l->x1 - 1000, l->y1 - 2000, l->x2 - 1000, l->y2 - 2000});
        } else {
            const Text& t = as<Text>(m.ents[i]);
            labels.push_back(t.s);
            EXPECT_EQ(t.h, 10);
            EXPECT_FALSE(t.f || t.ob);
        }
    }
    ASSERT_EQ(lines.size(), 17u);
    // Three rails 10 apart span 400, then upright ticks run from 0 to 20, among them those at 100
    // and at the 400 end.
    EXPECT_EQ(lines[0], (std::vector<double>{0, 0, 400, 0}));
    EXPECT_EQ(lines[1], (std::vector<double>{0, 10, 400, 10}));
    EXPECT_EQ(lines[2], (std::vector<double>{0, 20, 400, 20}));
    EXPECT_EQ(lines[3], (std::vector<double>{0, 0, 0, 20}));
    EXPECT_EQ(lines[13], (std::vector<double>{100, 0, 100, 20}));
    EXPECT_EQ(lines[16], (std::vector<double>{400, 0, 400, 20}));
    EXPECT_EQ(labels, (std::vector<std::string>{"100", "0", "100", "200", "300", "GRAPHIC SCALE - FEET"}));
    const Text& caption = as<Text>(m.ents.back());
    // The caption sits 16.7 below the anchor, and the last label, "300", sits at the bar's right
    // end, 1000 + 400, and 26.7 above.
    EXPECT_NEAR(caption.y, 2000 - 16.7, 1e-9);
    const Text& last = as<Text>(m.ents[m.ents.size() - 2]);
    EXPECT_NEAR(last.x, 1400, 1e-9);
    EXPECT_NEAR(last.y, 2026.7, 1e-9);
}

// At scale 12.5 the divisions are 12.5, 25 and 37.5, printed as 13, 25 and 38; text height is
// 1.25, a tenth of the scale, as 10 was of 100.
TEST(ScaleBar, LabelsRoundHalvesUp) {
    Pl1Builder b;
    b.setting(1, 12.5).add(1, lineRec(10, 10, 0, 1)).add(1, anchorRec(500, 500));
    const Model m = build(b);
    std::vector<std::string> labels;
    for (const Entity& e : m.ents)
        if (const Text* t = std::get_if<Text>(&e.g)) {
            labels.push_back(t->s);
            EXPECT_EQ(t->h, 1.25);
        }
    EXPECT_EQ(labels, (std::vector<std::string>{"13", "0", "13", "25", "38", "GRAPHIC SCALE - FEET"}));
}

TEST(ScaleBar, RotationFromSheetOrPrevailingFigureRotation) {
    const SheetTf turned{0.3, 100, 36, 24, 0, 0}, flat{0, 100, 36, 24, 0, 0};
    struct Case {
        const char* what;
        std::optional<SheetTf> sheet;
        std::vector<double> irots;
        double bth;
    } cases[] = {
        {"sheet wins", turned, {0.5, 0.5, 0.5}, 0.3},
        {"mode of three", std::nullopt, {0.5, 0.5, 0.5, 1.5}, -0.5},
        {"two are not enough", std::nullopt, {0.5, 0.5, 1.5}, 0},
        {"flat sheet defers to figures", flat, {0.5, 0.5, 0.5}, -0.5},
        {"whole numbers first", std::nullopt, {1.5, 1.5, 1.5, 0, -0.0, 0}, 0},
        {"then first occurrence", std::nullopt, {1.5, 1.5, 1.5, 0.5, 0.5, 0.5}, -1.5},
        {"whole numbers ascending", std::nullopt, {2, 2, 2, 1, 1, 1}, -1},
    };
    // A non-zero sheet rotation wins; otherwise the negative of a figure rotation seen at least
    // three times is used, ties going to whole numbers (smallest first, 0 and -0.0 counting as
    // one) and then to the first seen; with none, 0.
    for (const auto& c : cases) EXPECT_EQ(scaleBarRotation(c.sheet, c.irots), c.bth) << c.what;
}

TEST(ScaleBar, FigureRotationsComeFromIRecordsExceptNorthArrows) {
    // Three figures turned 0.5 rad clockwise (rounded to 4 decimals), whatever the
    // library holds, and a north arrow that does not count.
    Pl1Builder b;
    b.setting(1, 100).add(1, lineRec(10, 10, 0, 1));
    // Names absent from the library still count, and 0.50001f rounds to 0.5.
    for (const char* name : {"NOSUCH", "", "TREE00"}) b.add(1, figureRec(name, 5000, 5000, 1, 0.50001f));
    // The AR2 figure is the north arrow and is left out.
    b.add(1, figureRec("AR2", 5000, 5000, 1, 1.0f)).add(1, anchorRec(1000, 1000));
    const Model m = build(b);
    const Text& caption = as<Text>(m.ents.back());
    EXPECT_EQ(caption.rot, -0.5);
}

TEST(ScaleBar, NeverMovedToTheSheetAndCountedInExtents) {
    Pl1Builder b;
    b.setting(1, 100).add(1, lineRec(5000, 5000, 0, 1)).add(2, anchorRec(10, 5));
    const Model m = build(b);
    ASSERT_TRUE(m.sheetTf);
    // The line at (5000, 5000) places a sheet, yet the bar stays on layer 2, and its anchor at x =
    // 10 sets the minimum x of the extents.
    for (std::size_t i = 1; i < m.ents.size(); ++i) EXPECT_EQ(m.ents[i].layer, 2);
    EXPECT_EQ(extents(m).minx, 10);
}
