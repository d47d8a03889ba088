// The built-in stroke font table: totals, bounds and the rows that tell whether the
// published glyphs were normalised the right way round.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "lettering/stroke_font.h"

namespace dl {
namespace {

// The expected counts for one font, looked up by key with findFont. Widths are whole 21sts and are
// compared after the same three-decimal rounding the table uses: for example, 30 gives round(30/21
// × 1000) / 1000 = round(1428.57) / 1000 = 1.429.
struct FontTotals {
    char key;
    int strokes, points, maxStrokesPerGlyph;
    int widest21;               // width of "m", the widest glyph, in 21sts
    const char* narrowest;      // the glyphs of the smallest advance
    int narrowest21;
};

// Totals include the degree sign (one stroke of nine points).
const FontTotals kTotals[] = {
    {'s', 189, 1109, 4, 30, "Iil|", 8},
    {'t', 858, 3247, 27, 34, "|", 8},
    {'c', 394, 1976, 10, 33, "',.:;|", 8},
};

// Whether v is a whole number of 21sts rounded to three decimals.
bool isRounded21st(double v) {
    // k is the nearest whole number of 21sts, and v passes only if it equals k/21 rounded to three
    // decimals exactly. For example, 0.952 gives k = lround(19.992) = 20, and 20/21 = 0.95238
    // rounds back to 0.952.
    const long k = std::lround(v * 21);
    return v == std::round(k / 21.0 * 1000) / 1000;
}

TEST(lettering_HersheyTable, TotalsWidestAndNarrowestPerFont) {
    for (const FontTotals& t : kTotals) {
        SCOPED_TRACE(t.key);
        const StrokeFont* f = findFont(t.key);
        ASSERT_NE(f, nullptr);
        // maxPoints is not compared with the totals, only held under a ceiling of 36 points per
        // stroke.
        int strokes = 0, points = 0, maxStrokes = 0, maxPoints = 0;
        for (const Glyph& g : f->glyphs) {
            strokes += static_cast<int>(g.strokes.size());
            maxStrokes = std::max(maxStrokes, static_cast<int>(g.strokes.size()));
            for (const GlyphStroke& s : g.strokes) {
                points += static_cast<int>(s.size());
                maxPoints = std::max(maxPoints, static_cast<int>(s.size()));
                EXPECT_GE(s.size(), 2u);
            }
        }
        EXPECT_EQ(strokes, t.strokes);
        EXPECT_EQ(points, t.points);
        EXPECT_EQ(maxStrokes, t.maxStrokesPerGlyph);
        EXPECT_LE(maxPoints, 36);

        // narrowest starts above any advance and widest at zero, so the first glyph sets both. A
        // new extreme clears the list, and the equality test just after appends that glyph, so
        // ties gather in ASCII order, as in "Iil|".
        double widest = 0, narrowest = 99;
        std::string widestChars, narrowestChars;
        for (char c = 32; c <= 126; ++c) {
            const double adv = findGlyph(*f, static_cast<unsigned char>(c))->adv;
            if (adv > widest) widest = adv, widestChars.clear();
            if (adv == widest) widestChars += c;
            if (adv < narrowest) narrowest = adv, narrowestChars.clear();
            if (adv == narrowest) narrowestChars += c;
        }
        EXPECT_EQ(widestChars, "m");
        EXPECT_DOUBLE_EQ(widest, std::round(t.widest21 / 21.0 * 1000) / 1000);
        EXPECT_EQ(narrowestChars, t.narrowest);
        EXPECT_DOUBLE_EQ(narrowest, std::round(t.narrowest21 / 21.0 * 1000) / 1000);
        for (char d = '0'; d <= '9'; ++d) EXPECT_EQ(findGlyph(*f, d)->adv, 0.952) << d;  // 20/21
        EXPECT_EQ(findGlyph(*f, ' ')->adv, 0.762);                                        // 16/21
        EXPECT_TRUE(findGlyph(*f, ' ')->strokes.empty());
    }
}

// Every ASCII glyph stays inside its box: x from 0 to its advance, y from the
// descenders (-7/21) to the tops of brackets (25/21); every number is a rounded 21st.
// This holds the Triplex 'J' too, whose published advance of 0 the table widens.
TEST(lettering_HersheyTable, AsciiGlyphsAreRounded21stsInsideTheirBox) {
    // This runs over every font in the table, not only the three whose totals are listed above.
    for (const StrokeFont& f : HERSHEY) {
        for (int c = 32; c <= 126; ++c) {
            SCOPED_TRACE(std::string(1, f.key) + " " + std::string(1, static_cast<char>(c)));
            const Glyph& g = *findGlyph(f, static_cast<unsigned char>(c));
            EXPECT_TRUE(isRounded21st(g.adv));
            // The advance must be positive for every glyph, the space included.
            EXPECT_GT(g.adv, 0);
            for (const GlyphStroke& s : g.strokes)
                for (const GlyphPoint& p : s) {
                    EXPECT_TRUE(isRounded21st(p.x) && isRounded21st(p.y)) << p.x << ", " << p.y;
                    EXPECT_GE(p.x, 0);
                    EXPECT_LE(p.x, g.adv);
                    // The limits are the box's ends rounded as the table rounds them: -7/21 =
                    // -0.3333 gives -0.333, and 25/21 = 1.1905 gives 1.19.
                    EXPECT_GE(p.y, -0.333);
                    EXPECT_LE(p.y, 1.19);
                }
        }
    }
    // The widened advance is 16/21, the same as the space's.
    EXPECT_EQ(findGlyph(*findFont('t'), 'J')->adv, 0.762);
}

TEST(lettering_HersheyTable, SimplexExclamationAndA) {
    using Strokes = std::vector<std::vector<GlyphPoint>>;
    auto strokesOf = [](char c) {
        Strokes out;
        for (const GlyphStroke& s : findGlyph(*findFont('s'), c)->strokes) out.emplace_back(s.begin(), s.end());
        return out;
    };
    // Strokes are compared count by count and then each x and y exactly, since the expected
    // numbers are the table's own three-decimal values.
    auto same = [](const Strokes& a, const Strokes& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& s, const auto& t) {
                   return s.size() == t.size() && std::equal(s.begin(), s.end(), t.begin(), [](GlyphPoint p, GlyphPoint q) {
                              return p.x == q.x && p.y == q.y;
                          });
               });
    };
    EXPECT_EQ(findGlyph(*findFont('s'), '!')->adv, 0.476);
    // A bar from the top down to 7/21, then a dot of five points whose last point repeats the
    // first, closing it.
    EXPECT_TRUE(same(strokesOf('!'), Strokes{{{0.238, 1.0}, {0.238, 0.333}},
                                             {{0.238, 0.095}, {0.19, 0.048}, {0.238, 0.0}, {0.286, 0.048}, {0.238, 0.095}}}));
    EXPECT_EQ(findGlyph(*findFont('s'), 'A')->adv, 0.857);
    // Two strokes run from the apex at 9/21 down to the baseline, and a crossbar sits at 7/21.
    EXPECT_TRUE(same(strokesOf('A'), Strokes{{{0.429, 1.0}, {0.048, 0.0}},
                                             {{0.429, 1.0}, {0.81, 0.0}},
                                             {{0.19, 0.333}, {0.667, 0.333}}}));
}

// The degree sign lies outside the ASCII range checked above, so its points need not be rounded
// 21sts. Exact equality asks the table to hold the values of these very expressions: eight steps
// of 45 degrees around (0.25, 0.83) at radius 0.17, where the ninth point, at 2π, must land on the
// first.
TEST(lettering_HersheyTable, DegreeSignIsTheComputedOctagonInEveryFont) {
    for (const StrokeFont& f : HERSHEY) {
        const Glyph* g = findGlyph(f, kDegreeSign);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->adv, 0.55);
        ASSERT_EQ(g->strokes.size(), 1u);
        ASSERT_EQ(g->strokes[0].size(), 9u);
        for (int k = 0; k <= 8; ++k) {
            const double a = k * std::numbers::pi / 4;
            EXPECT_EQ(g->strokes[0][k].x, 0.25 + 0.17 * std::cos(a)) << k;
            EXPECT_EQ(g->strokes[0][k].y, 0.83 + 0.17 * std::sin(a)) << k;
        }
        EXPECT_EQ(g->strokes[0][8].x, g->strokes[0][0].x);
        EXPECT_EQ(g->strokes[0][8].y, g->strokes[0][0].y);
    }
}

TEST(lettering_HersheyTable, OnlyPrintableAsciiAndTheDegreeSignHaveGlyphs) {
    // 'x' is not a font key. Control codes, DEL and a sample of bytes above 127 must find no
    // glyph, while '~', the last printable ASCII character, still does.
    EXPECT_EQ(findFont('x'), nullptr);
    const StrokeFont& s = *findFont('s');
    for (unsigned c : {0u, 9u, 10u, 31u, 127u, 0xA0u, 0xAFu, 0xB1u, 0xE9u, 0xFFu}) EXPECT_EQ(findGlyph(s, c), nullptr) << c;
    EXPECT_NE(findGlyph(s, '~'), nullptr);
}

}  // namespace
}  // namespace dl
