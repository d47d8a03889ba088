// Finding the drawing's texts and the surveyed points by what the user types: letter case,
// the caret that stands for the degree sign, characters no drawing text can hold, texts
// that are never drawn; the box a hit is outlined with and the zoom that makes it legible.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "viewer/text_match.h"

namespace dl {
namespace {

Entity text(const std::string& s, double h = 2, double x = 0, double y = 0, double rot = 0) {
    return {7, Text{s, h, x, y, rot, std::nullopt, std::nullopt}};
}

TEST(FindText, QueriesAgainstTheDrawingsTexts) {
    const std::vector<Entity> list = {
        text("LOT 7"),                                      // 0
        text("LOT 17"),                                     // 1
        {1, Line{0, 0, 10, 10, 'A', std::nullopt}},        // 2
        text("N 89^59'30\" E  500.00'"),                    // 3
        text("lot 70"),                                     // 4
        text("LOT 7", std::nan("")),                        // 5: no height, never drawn
        text("WHERE?"),                                     // 6
        text("Oak Hollow Drive"),                           // 7
        text("LOT 7", 2, INFINITY),                         // 8: nowhere to show it
        {3, Insert{"TITLE", 1000, 2000, 10.0, 10.0, 90}},    // 9: a title block, its lettering found
        {3, Insert{"LOT 7", 0, 0, 1.0, 1.0, 0}},             // 10: a name the library lacks draws no lettering
    };
    const struct {
        const char* query;
        std::vector<std::size_t> hits;
    } cases[] = {
        {"LOT 7", {0, 4}},
        {"lot 7", {0, 4}},
        {"89\u00b059'", {3}},        // the degree sign typed
        {"89^59'", {3}},             // or the caret the file holds
        {"\u00b0", {3}},
        {"OAK HOLLOW", {7}},
        {"?", {6}},
        {"\u20ac", {}},              // the euro sign: no Latin-1 text holds it, nor the '?' it would become
        {"\xff", {}},                // not UTF-8
        {"", {}},
        {"LOT 77", {}},
        {"jane roe", {9}},
        {"COUNTY:", {9}},
    };
    for (const auto& c : cases) {
        std::vector<std::size_t> from;
        for (const PlacedText& t : findTexts(list, c.query)) from.push_back(t.entity);
        EXPECT_EQ(from, c.hits) << c.query;
    }
}

// A figure's lettering stands where the insert puts it: the title block's "COUNTY:" label
// (0.08 high, baseline from (1.5, 0.84) in the block's units) under an insert at (1000,
// 2000), ten times the library size, turned a quarter counter-clockwise.
TEST(FindText, FigureLetteringIsPlacedByItsInsert) {
    const std::vector<Entity> list = {{3, Insert{"TITLE", 1000, 2000, 10.0, 10.0, 90}}};
    const std::vector<PlacedText> hits = findTexts(list, "COUNTY:");
    ASSERT_EQ(hits.size(), 1u);
    const Text& t = hits[0].text;
    EXPECT_NEAR(t.x, 1000 - 8.4, 1e-9);
    EXPECT_NEAR(t.y, 2000 + 15, 1e-9);
    EXPECT_NEAR(t.h, 0.8, 1e-9);
    EXPECT_NEAR(t.rot, std::numbers::pi / 2, 1e-12);
    const std::array<Pt, 4> box = textBox(t);   // reads upwards: the box stands left of the anchor
    EXPECT_LT(box[2].x, t.x);
    EXPECT_GT(box[2].y, t.y + 3);
}

TEST(FindText, BoxTurnsAndSlantsWithTheText) {
    // "AB" 2 ft tall: the box runs from 0.5 ft before the baseline's start to 0.5 ft past
    // its end, from 0.8 ft below the baseline to 0.5 ft above the capitals.
    Text t{"AB", 2, 100, 200, 0, std::nullopt, std::nullopt};
    const std::array<Pt, 4> flat = textBox(t);
    const double w = flat[1].x - flat[0].x - 1;   // the lettering's advance
    EXPECT_GT(w, 2);
    EXPECT_LT(w, 5);
    EXPECT_NEAR(flat[0].x, 99.5, 1e-9);
    EXPECT_NEAR(flat[0].y, 199.2, 1e-9);
    EXPECT_NEAR(flat[2].y, 202.5, 1e-9);
    EXPECT_NEAR(flat[3].x, 99.5, 1e-9);

    t.rot = std::numbers::pi / 2;   // reading upwards: the box stands on the anchor's left
    const std::array<Pt, 4> up = textBox(t);
    EXPECT_NEAR(up[0].x, 100.8, 1e-9);
    EXPECT_NEAR(up[0].y, 199.5, 1e-9);
    EXPECT_NEAR(up[2].x, 97.5, 1e-9);
    EXPECT_NEAR(up[2].y, 200.5 + w, 1e-9);

    t.rot = std::nan("");   // drawn unturned, and outlined so
    const std::array<Pt, 4> nan = textBox(t);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(std::fabs(nan[i].x - flat[i].x) < 1e-9 && nan[i].y == flat[i].y);

    t.rot = 0;
    t.ob = 45;   // slanted 45°: the top edge leans the text's height forward
    const std::array<Pt, 4> slant = textBox(t);
    EXPECT_NEAR(slant[3].x - flat[3].x, 2, 1e-9);
    EXPECT_NEAR(slant[0].x, flat[0].x, 1e-9);
}

// "X" 2 ft tall: its box is some 2.2 ft wide and 3.3 ft tall.
TEST(FindText, ZoomedInWhenTooSmallToReadOutWhenTooLargeToSee) {
    const Text t{"X", 2, 0, 0, 0, std::nullopt, std::nullopt};
    const struct {
        double k, W, H, want;
    } cases[] = {
        {1, 800, 600, 8},          // 2 px tall: zoomed in until 16 px
        {3.99, 800, 600, 8},       // 7.98 px
        {4, 800, 600, 4},          // 8 px: left as it is
        {150, 800, 600, 150},      // 495 px tall: it fits, and stays
        {400, 800, 600, 300 / 3.3},   // 1320 px: half the stage's height
        {400, 600, 800, 300 / 3.3},   // the shorter side, whichever it is
        {400, 30, 20, 4},          // never so far out that it is under 8 px
    };
    for (const auto& c : cases) EXPECT_NEAR(findScale(t, c.k, c.W, c.H), c.want, 1e-9) << c.k << " " << c.W << "x" << c.H;
    EXPECT_EQ(hitCountText(1, 5, true), "2 of 5");
    EXPECT_EQ(hitCountText(0, 0, true), "no match");
    EXPECT_EQ(hitCountText(0, 0, false), "");
}

TEST(PointSearch, NumberOrDescription) {
    const std::vector<SurveyPoint> pts = {
        {1, {}, 0, "IP"}, {12, {}, 0, "IRON PIN FND"}, {23, {}, 0, "CP 1"}, {120, {}, 0, "MAG NAIL"}};
    const struct {
        const char* query;
        std::vector<int> numbers;
    } cases[] = {
        {"", {1, 12, 23, 120}},  {"  ", {1, 12, 23, 120}},
        {"12", {12}},            {" 12 ", {12}},        // the number itself, not 120
        {"1", {1, 23}},          // point 1, and "CP 1"
        {"pin", {12}},           {"ip", {1}},          {"nail", {120}},
        {"999", {}},
    };
    for (const auto& c : cases) {
        std::vector<int> got;
        for (const SurveyPoint& p : pts)
            if (pointMatches(p, c.query)) got.push_back(p.number);
        EXPECT_EQ(got, c.numbers) << '"' << c.query << '"';
    }
}

}  // namespace
}  // namespace dl
