// drawStrokeText against a sink that records the path it is given.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "lettering/stroke_font.h"

namespace dl {
namespace {

struct Op {
    char kind;  // 'M' move-to, 'L' line-to, 'S' stroke
    double x = 0, y = 0;
};

struct RecordingSink : PathSink {
    std::vector<Op> ops;
    void moveTo(double x, double y) override { ops.push_back({'M', x, y}); }
    void lineTo(double x, double y) override { ops.push_back({'L', x, y}); }
    void stroke() override { ops.push_back({'S'}); }
};

std::vector<Op> draw(std::string_view text, double h = 1, char font = 's', double ob = 0) {
    RecordingSink sink;
    drawStrokeText(sink, text, h, font, ob);
    return sink.ops;
}

std::string kinds(const std::vector<Op>& ops) {
    std::string s;
    for (const Op& op : ops) s += op.kind;
    return s;
}

TEST(lettering_StrokeText, ExclamationMarkIsAStemAndAClosedDotInOnePath) {
    const std::vector<Op> ops = draw("!");
    ASSERT_EQ(kinds(ops), "MLMLLLLS");
    const double want[][2] = {{0.238, -1.0}, {0.238, -0.333}, {0.238, -0.095}, {0.19, -0.048},
                              {0.238, 0},    {0.286, -0.048}, {0.238, -0.095}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_DOUBLE_EQ(ops[i].x, want[i][0]) << i;
        EXPECT_DOUBLE_EQ(ops[i].y, want[i][1]) << i;
    }
}

TEST(lettering_StrokeText, PenAdvancesByGlyphAndBySixTenthsForMissingCharacters) {
    const double h = 2.5;
    struct Case {
        std::string text;  // the last character has a glyph
        char font;
        double pen;        // where the last character starts, in cap heights
    };
    const Case cases[] = {
        {"!!", 's', 0.476},
        {"\t!", 's', 0.6},      // a tab has no glyph
        {"\xE9!", 's', 0.6},    // nor has a letter with an accent
        {" !", 'x', 0.762},     // an unknown font key draws Simplex
        {" .", 't', 0.762},     // the space is 16/21 in every font
        {" .", 'c', 0.762},
        {"\xB0.", 'c', 0.55},   // the degree sign
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<Op> full = draw(c.text, h, c.font), last = draw(c.text.substr(c.text.size() - 1), h, c.font);
        ASSERT_GE(full.size(), last.size());
        const std::size_t tail = full.size() - last.size();
        for (std::size_t i = 0; i + 1 < last.size(); ++i) {
            EXPECT_EQ(full[tail + i].kind, last[i].kind);
            EXPECT_NEAR(full[tail + i].x - last[i].x, c.pen * h, 1e-12);
            EXPECT_EQ(full[tail + i].y, last[i].y);
        }
    }
    const std::vector<Op> unknownKey = draw("Ag", h, 'x'), simplex = draw("Ag", h, 's');
    ASSERT_EQ(unknownKey.size(), simplex.size());
    for (std::size_t i = 0; i < simplex.size(); ++i) EXPECT_EQ(unknownKey[i].x, simplex[i].x);
    EXPECT_EQ(kinds(draw("")), "S");  // nothing drawn, one (empty) stroke
    EXPECT_EQ(kinds(draw(" \t ")), "S");
    EXPECT_EQ(kinds(draw("AB")).find('S'), kinds(draw("AB")).size() - 1);  // one stroke, at the end
}

TEST(lettering_StrokeText, ObliquingShearsByHeightAndKeepsTheBaseline) {
    // "Ap": the apex of A is at cap height, its feet on the baseline, p descends.
    const double h = 3;
    const std::vector<Op> upright = draw("Ap", h), slanted = draw("Ap", h, 's', 45);
    ASSERT_EQ(kinds(upright), kinds(slanted));
    bool sawDescender = false;
    for (std::size_t i = 0; i < upright.size(); ++i) {
        EXPECT_DOUBLE_EQ(slanted[i].y, upright[i].y);
        // Surface y is -glyph y * h, so the shift right is -y (tan 45 = 1).
        EXPECT_NEAR(slanted[i].x - upright[i].x, -upright[i].y, 1e-12);
        if (upright[i].y > 0) sawDescender = true;
    }
    EXPECT_TRUE(sawDescender);
    EXPECT_NEAR(slanted[0].x, upright[0].x + h, 1e-12);  // the apex moves right by h

    // A negative angle leans back; an angle that is not a number draws upright.
    EXPECT_NEAR(draw("A", h, 's', -45)[0].x, upright[0].x - h, 1e-12);
    const std::vector<Op> nanOb = draw("Ap", h, 's', std::numeric_limits<double>::quiet_NaN());
    for (std::size_t i = 0; i < upright.size(); ++i) EXPECT_EQ(nanOb[i].x, upright[i].x);
}

TEST(lettering_StrokeText, WidthIsThePenMovement) {
    EXPECT_DOUBLE_EQ(strokeTextWidth("A!\t", 2, 's'), (0.857 + 0.476 + 0.6) * 2);
    EXPECT_DOUBLE_EQ(strokeTextWidth("J", 1, 't'), 0.762);
    EXPECT_DOUBLE_EQ(strokeTextWidth("", 1, 'c'), 0);
}

}  // namespace
}  // namespace dl
