// Assembling under the toggles, mapping the sheet, grouping by layer, extents, `sane`.
#include <cmath>
#include <numbers>

#include "tests/core/model_fixture.h"

using namespace dl;
using namespace dl::test;

namespace {

// Builds a Line entity on the given layer with line type 'A' and an empty last member.
Entity line(int layer, double x1, double y1, double x2, double y2) { return {layer, Line{x1, y1, x2, y2, 'A', {}}}; }
Entity text(int layer, double x, double y, double h) { return {layer, Text{"T", h, x, y, 0, {}, {}}}; }

std::vector<int> layersOf(const std::vector<Entity>& list) {
    std::vector<int> out;
    for (const auto& e : list) out.push_back(e.layer);
    return out;
}

// Two entities sit on kSheetLayer, which shows up as -1 in the layer lists below. One stitch lies
// on layer 3.
Model sampleModel() {
    Model m;
    m.ents = {line(3, 0, 0, 1, 1), text(kSheetLayer, 1, 2, 0.2), line(5, 2, 2, 3, 3),
              Entity{kSheetLayer, Insert{"TB", 4, 5, std::nullopt, std::nullopt, 10}}};
    m.stitches = {line(3, 1, 1, 2, 2)};
    // The fields are rotation 0.5, scale 40, a sheet of 36 by 24, and the origin 1000, 2000. The
    // mapping test below traces each one.
    m.sheetTf = SheetTf{0.5, 40, 36, 24, 1000, 2000};
    return m;
}

}  // namespace

// Only values strictly inside ±1e6 pass; exactly 1e6, an infinity or a NaN fails the whole call.
TEST(Sane, StrictWindow) {
    EXPECT_TRUE(sane(999999.999, -999999.999));
    EXPECT_FALSE(sane(1e6));
    EXPECT_FALSE(sane(-1e6));
    EXPECT_FALSE(sane(0, std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(sane(std::nan("")));
}

TEST(Assemble, TogglesDecideWhatJoinsTheList) {
    const Model m = sampleModel();
    // With no toggles, the list is the model's entities in their own order; stitches are appended
    // only when the first toggle is on.
    EXPECT_EQ(layersOf(assembleModel(m, {false, false})), (std::vector<int>{3, -1, 5, -1}));
    EXPECT_EQ(layersOf(assembleModel(m, {true, false})), (std::vector<int>{3, -1, 5, -1, 3}));
    const auto both = assembleModel(m, {true, true});
    // With both toggles on, the world entities and the stitch come first. The two sheet entities,
    // mapped into the world, and the four frame lines from sheetFrame follow as six -1 entries.
    EXPECT_EQ(layersOf(both), (std::vector<int>{3, 5, 3, -1, -1, -1, -1, -1, -1}));
    Model noSheet = m;
    noSheet.sheetTf.reset();
    // The sheet toggle has no effect without a sheetTf: nothing is mapped and no frame is added.
    EXPECT_EQ(layersOf(assembleModel(noSheet, {false, true})), (std::vector<int>{3, -1, 5, -1}));
    // The model itself never changes.
    EXPECT_EQ(as<Text>(m.ents[1]).x, 1);
}

TEST(Assemble, SheetEntitiesMapIntoTheWorld) {
    const SheetTf tf{0.5, 40, 36, 24, 1000, 2000};
    // Height 0.2 times scale 40 gives 8. The sheet rotation becomes the text's rotation, and sheet
    // point 0,0 lands on the origin 1000, 2000.
    const Entity t = sheetToWorld(text(kSheetLayer, 0, 0, 0.2), tf);
    EXPECT_DOUBLE_EQ(as<Text>(t).h, 8);
    EXPECT_DOUBLE_EQ(as<Text>(t).rot, 0.5);
    EXPECT_DOUBLE_EQ(as<Text>(t).x, 1000);
    // With sx unset, sy 0 and a NaN rotation, both scales still come out as 40. The rotation
    // becomes 0.5 rad in degrees. Sheet point (1, 0) turns by 0.5 rad and is scaled by 40 from the
    // origin.
    const Entity i = sheetToWorld(Entity{kSheetLayer, Insert{"TB", 1, 0, std::nullopt, 0.0, std::nan("")}}, tf);
    const Insert& ins = as<Insert>(i);
    EXPECT_EQ(*ins.sx, 40);
    EXPECT_EQ(*ins.sy, 40);
    EXPECT_DOUBLE_EQ(ins.rotDeg, 0.5 * 180 / std::numbers::pi);
    EXPECT_DOUBLE_EQ(ins.x, 1000 + std::cos(0.5) * 40);
    EXPECT_DOUBLE_EQ(ins.y, 2000 + std::sin(0.5) * 40);

    // At rotation 0 and scale 100, the 36 by 24 sheet spans 3600 by 2400 feet from 99700, 49800.
    // That gives corners at 103300 and 52200, joined counter-clockwise from the bottom edge.
    const auto frame = sheetFrame(SheetTf{0, 100, 36, 24, 99700, 49800});
    ASSERT_EQ(frame.size(), 4u);
    const double want[4][4] = {{99700, 49800, 103300, 49800}, {103300, 49800, 103300, 52200},
                               {103300, 52200, 99700, 52200}, {99700, 52200, 99700, 49800}};
    for (int k = 0; k < 4; ++k) {
        const Line& l = as<Line>(frame[k]);
        EXPECT_EQ(frame[k].layer, kSheetLayer);
        EXPECT_EQ((std::vector<double>{l.x1, l.y1, l.x2, l.y2}), (std::vector<double>(want[k], want[k] + 4)));
    }
}

TEST(GroupByLayer, PositiveAscendingThenNegativeByFirstOccurrence) {
    // Positive layers sort ascending (2, 5), then negative layers follow in order of first
    // appearance (-3 before -1).
    const std::vector<Entity> list = {text(5, 0, 0, 1), text(-3, 0, 0, 1), text(2, 0, 0, 1), text(-1, 0, 0, 1),
                                      text(-3, 1, 0, 1)};
    const auto groups = groupByLayer(list);
    std::vector<int> order;
    for (const auto& g : groups) order.push_back(g.layer);
    EXPECT_EQ(order, (std::vector<int>{2, 5, -3, -1}));
    ASSERT_EQ(groups[2].ents.size(), 2u);
    // Groups hold pointers into the given list, so that list must outlive them; the second -3 text
    // is the one at list[4].
    EXPECT_EQ(groups[2].ents[1], &list[4]);
}

TEST(Extents, WholeCircleOfArcsAnchorsOfTextsAndNaNIgnored) {
    Model m;
    EXPECT_TRUE(extents(m).empty());
    // The arc spans only 0 to 0.1 rad yet contributes its whole circle, 90 to 110. The text's NaN
    // y is ignored while its x of 150 still counts. The polyline gives miny 80, and the stitch at
    // -500 is left out.
    m.ents = {Entity{1, Arc{100, 100, 10, 0, 0.1}}, text(1, 150, std::nan(""), 1),
              Entity{1, Pline{{{95, 80}, {96, 81}}, 'A'}}};
    m.stitches = {line(1, -500, -500, 0, 0)};
    const Extents b = extents(m);
    EXPECT_EQ(b.minx, 90);
    EXPECT_EQ(b.miny, 80);
    EXPECT_EQ(b.maxx, 150);
    EXPECT_EQ(b.maxy, 110);
}
