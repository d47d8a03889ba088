// The view's arithmetic: fitting, wheel zoom about the pointer, turns and panning, the
// grid spacing, and the footer's number formats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/decimals.h"
#include "render/view.h"

using namespace dl;

namespace {

Extents box(double x0, double y0, double x1, double y1) { return Extents{x0, y0, x1, y1}; }

void expectNear(Pt a, Pt b, double tol = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

// The reading the number formats are checked against: the exact decimal expansion of a
// double (printf prints every digit when asked for enough), rounded as text.
std::string allDigits(const char* format, int precision, double v) {
    std::vector<char> buf(2000);
    std::snprintf(buf.data(), buf.size(), format, precision, v);
    return buf.data();
}

// Adds one to the last digit of a digit string, carrying; "999" becomes "1000".
std::string plusOne(std::string digits) {
    int i = int(digits.size()) - 1;
    for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
    return i >= 0 ? (++digits[i], digits) : "1" + digits;
}

// `places` decimals, halves away from zero: the first dropped digit decides.
std::string exactFixed(double v, int places) {
    const std::string s = allDigits("%.*f", 1100, std::fabs(v));   // every digit of v
    const std::size_t point = s.find('.');
    std::string kept = s.substr(0, point) + s.substr(point + 1, places);
    if (s[point + 1 + places] >= '5') kept = plusOne(kept);
    const std::size_t intLen = kept.size() - places;
    return (v < 0 ? "-" : "") + kept.substr(0, intLen) + (places ? "." + kept.substr(intLen) : "");
}

// Three significant digits, halves up, in the fixed or exponent form of the label.
std::string exactThreeSignificant(double v) {
    const std::string s = allDigits("%.*e", 800, v);   // d.ddd...e+XX, every digit of v
    std::string digits = s.substr(0, 1) + s.substr(2, 2);
    int exponent = std::atoi(s.c_str() + s.find('e') + 1);
    if (s[4] >= '5') digits = plusOne(digits);
    if (digits.size() == 4) digits.pop_back(), ++exponent;   // 9.995 -> 10.0
    if (exponent < -6 || exponent > 2)
        return digits.substr(0, 1) + "." + digits.substr(1) + (exponent < 0 ? "e-" : "e+") +
               std::to_string(std::abs(exponent));
    if (exponent < 0) return "0." + std::string(-exponent - 1, '0') + digits;
    return digits.substr(0, exponent + 1) + (exponent < 2 ? "." + digits.substr(exponent + 1) : "");
}

// The doubles nearest to a decimal half and its two neighbours: the values whose
// rounding a slip in the last bit would turn.
std::vector<double> aroundHalf(const std::string& decimal) {
    const double v = std::strtod(decimal.c_str(), nullptr);
    return {std::nextafter(v, -1e308), v, std::nextafter(v, 1e308)};
}

}  // namespace

TEST(Fit, SinglePointUsesTheSmallerSideAndLandsOnTheCentre) {
    for (int rotQ : {0, 1}) {
        const auto t = fitView(box(5, 7, 5, 7), 1000, 600, rotQ);
        ASSERT_TRUE(t);
        EXPECT_DOUBLE_EQ(t->k, 0.92 * 600);
        const Viewport v{*t, rotQ, 1000, 600};
        expectNear({sx(v, 5), sy(v, 7)}, {500, 300});
    }
}

TEST(Fit, HorizontalLineAndQuarterTurn) {
    const Extents line = box(200, 50, 300, 50);   // 100 ft east-west
    const auto flat = fitView(line, 1000, 600, 0);
    ASSERT_TRUE(flat);
    EXPECT_EQ(zoomLabel(flat->k), "zoom 9.20 px/ft");
    const auto turned = fitView(line, 1000, 600, 1);
    ASSERT_TRUE(turned);
    EXPECT_EQ(zoomLabel(turned->k), "zoom 5.52 px/ft");
    // The line's midpoint sits on the stage centre, which the turn keeps in place.
    const Viewport v{*turned, 1, 1000, 600};
    expectNear(rotpt(v, {sx(v, 250), sy(v, 50)}), {500, 300});
}

TEST(Fit, NothingToFitOrNoStage) {
    EXPECT_FALSE(fitView(Extents{}, 1000, 600, 0));
    EXPECT_FALSE(fitView(box(0, 0, 10, 10), 0, 600, 0));
    EXPECT_FALSE(fitView(box(0, 0, 10, 10), 1000, 0, 0));
}

TEST(Wheel, OneStepEachWayKeepsTheWorldPointUnderThePointerInEveryTurn) {
    const Pt pointer{130, 470};
    for (int rotQ = 0; rotQ < 4; ++rotQ) {
        const Viewport v{{1000, 2000, 1}, rotQ, 800, 600};
        const Pt before = worldAt(v, pointer);
        for (bool in : {true, false}) {
            const ViewTf t = wheelZoom(v, pointer, in);
            EXPECT_EQ(zoomLabel(t.k), in ? "zoom 1.18 px/ft" : "zoom 0.847 px/ft");
            expectNear(worldAt(Viewport{t, rotQ, 800, 600}, pointer), before);
        }
    }
}

// A wheel left spinning: the scale runs out of range after some 4,300 steps either way,
// and from there every further step, and any drag, must leave a view that still maps.
TEST(Wheel, EndlessSpinningAndDraggingKeepTheViewFinite) {
    for (bool in : {true, false}) {
        Viewport v{{12000, 8000, 1}, 1, 800, 600};
        for (int i = 0; i < 6000; ++i) {
            v.view = wheelZoom(v, {130, 470}, in);
            v.view = panBy(v, 1e6, -1e6);
        }
        EXPECT_TRUE(std::isfinite(v.view.x) && std::isfinite(v.view.y) && std::isnormal(v.view.k)) << in;
        EXPECT_TRUE(in ? v.view.k > 1e300 : v.view.k < 1e-300) << v.view.k;
        const Pt w = worldAt(v, {10, 10});
        EXPECT_FALSE(std::isnan(w.x) || std::isnan(w.y));
    }
}

TEST(Turn, RotptAndUnrotAreInversesAndNorthPointsLeftAtOneTurn) {
    const Pt up{0, -10}, left{-10, 0}, down{0, 10}, right{10, 0};   // screen directions
    const Pt shownNorth[4] = {up, left, down, right};
    for (int rotQ = 0; rotQ < 4; ++rotQ) {
        const Viewport v{{0, 0, 1}, rotQ, 800, 600};
        const Pt c{400, 300};
        const Pt p{123, 456};
        expectNear(unrot(v, rotpt(v, p)), p);
        expectNear(rotpt(v, unrot(v, p)), p);
        // World north is up on the unturned stage.
        const Pt n = rotpt(v, {c.x, c.y - 10});
        expectNear({n.x - c.x, n.y - c.y}, shownNorth[rotQ]);
        EXPECT_EQ(rotLabel(rotQ), "\u27f3 " + std::to_string(rotQ * 90) + "\u00b0");
    }
    EXPECT_EQ(rotLabel(4), rotLabel(0));
}

TEST(Pan, TheDrawingFollowsThePointerInEveryTurn) {
    for (int rotQ = 0; rotQ < 4; ++rotQ) {
        const Viewport v{{500, 800, 2.5}, rotQ, 800, 600};
        const Pt grabbed{200, 150};
        const Pt world = worldAt(v, grabbed);
        const ViewTf t = panBy(v, 37, -12);
        expectNear(worldAt(Viewport{t, rotQ, 800, 600}, {grabbed.x + 37, grabbed.y - 12}), world);
        EXPECT_EQ(t.k, v.view.k);
    }
}

TEST(Grid, StepAtTheThresholds) {
    EXPECT_EQ(gridStep(0.24), 100);
    EXPECT_EQ(gridStep(0.23), 500);
    EXPECT_EQ(gridStep(0.048), 500);
    EXPECT_EQ(gridStep(0.0479), 0);
}

TEST(Grid, VisibleWorldSwapsSidesWhenTurned) {
    const Viewport flat{{100, 200, 2}, 0, 800, 600};
    const WorldBox a = visibleWorld(flat);
    EXPECT_DOUBLE_EQ(a.x0, 100);
    EXPECT_DOUBLE_EQ(a.x1, 500);
    EXPECT_DOUBLE_EQ(a.y0, 200);
    EXPECT_DOUBLE_EQ(a.y1, 500);
    const WorldBox b = visibleWorld(Viewport{{100, 200, 2}, 1, 800, 600});
    EXPECT_DOUBLE_EQ(b.x1 - b.x0, 300);   // 600 px across once turned
    EXPECT_DOUBLE_EQ(b.y1 - b.y0, 400);
    EXPECT_DOUBLE_EQ((b.x0 + b.x1) / 2, 300);
    EXPECT_DOUBLE_EQ((b.y0 + b.y1) / 2, 350);
}

TEST(Format, FixedDecimalsRoundExactHalvesAwayFromZero) {
    const struct {
        double v;
        int places;
        std::string text;
    } cases[] = {
        {0.125, 2, "0.13"},   {-0.125, 2, "-0.13"}, {2.5, 0, "3"},          {-2.5, 0, "-3"},
        {0.0625, 3, "0.063"}, {1.005, 2, "1.00"},   // 1.005 is stored a little below the half
        {-0.001, 2, "-0.00"}, {-0.0, 2, "0.00"},    {12345.678, 2, "12345.68"}, {0.22956841, 3, "0.230"},
        // Stored a little below the half, though 200 times them rounds to an odd integer:
        // 2.67499999999999982..., 15703.92499999999927...
        {2.675, 2, "2.67"},   {-2.675, 2, "-2.67"}, {15703.925, 2, "15703.92"}, {-15703.925, 2, "-15703.92"},
        {8000.125, 2, "8000.13"}, {999.5, 0, "1000"}, {0.5, 0, "1"},   {0.49999999999999994, 0, "0"},
        {99.5, 0, "100"},     {-99.5, 0, "-100"},   {-9.95, 1, "-9.9"},   // -9.95 is stored a little above the half
        // Halves whose next double lies beyond the next step: ...0.125 is followed by ...0.140625.
        {100000000000000.125, 2, "100000000000000.13"}, {-100000000000000.125, 2, "-100000000000000.13"},
        // More places than a power of ten holds exactly: 2^-30 ends in its 30th decimal.
        {0x1p-30, 29, "0.00000000093132257461547851563"}, {0x1p-30, 30, "0.000000000931322574615478515625"},
    };
    for (const auto& c : cases) EXPECT_EQ(fixedDecimals(c.v, c.places), c.text) << c.v;
    EXPECT_EQ(coordReadout({-0.004, 8000.125}), "N 8000.13  E -0.00");
}

// Values at and beside decimal halves, for every number of places the window shows,
// against the rounding of their exact digits.
TEST(Format, FixedDecimalsAgreeWithTheExactDigitsNearHalves) {
    std::mt19937_64 random(15);
    for (int places = 0; places <= 3; ++places)
        for (int i = 0; i < 1500; ++i) {
            // Up to a million feet, the way coordinates, lengths and areas run.
            const std::string whole = std::to_string(random() % (i % 2 ? 1000 : 1000000));
            const std::string frac = std::to_string(random() % 1000 + 1000).substr(1, places);
            for (const char* sign : {"", "-"})
                for (double v : aroundHalf(sign + whole + "." + frac + "5"))
                    ASSERT_EQ(fixedDecimals(v, places), exactFixed(v, places)) << allDigits("%.*f", 30, v);
        }
}

TEST(Format, ThreeSignificantDigits) {
    const struct {
        double v;
        const char* text;
    } cases[] = {
        {9.2, "9.20"},         {1 / 1.18, "0.847"},  {12.34, "12.3"},   {0.000123, "0.000123"},
        {0.0000012345, "0.00000123"}, {1.23e-7, "1.23e-7"}, {1234, "1.23e+3"}, {999.5, "1.00e+3"},
        {999.4, "999"},        {123.5, "124"},       {1.125, "1.13"},   {5.52, "5.52"},
    };
    for (const auto& c : cases) EXPECT_EQ(threeSignificant(c.v), c.text) << c.v;
}

TEST(Format, ThreeSignificantAgreesWithTheExactDigitsNearHalves) {
    std::mt19937_64 random(15);
    for (int exponent = -9; exponent <= 9; ++exponent)
        for (int i = 0; i < 300; ++i) {
            const std::string digits = std::to_string(random() % 900 + 100);   // d.dd5 x 10^exponent
            const std::string half = digits.substr(0, 1) + "." + digits.substr(1) + "5e" + std::to_string(exponent);
            for (double v : aroundHalf(half))
                ASSERT_EQ(threeSignificant(v), exactThreeSignificant(v)) << allDigits("%.*e", 30, v);
        }
}

TEST(Format, PlainDecimalIsTheShortestExactTextWithoutAnExponent) {
    const struct {
        double v;
        const char* text;
    } cases[] = {
        {7, "7"},     {2.5, "2.5"},   {1234567, "1234567"}, {0.1, "0.1"}, {1e-5, "0.00001"},
        {1e21, "1000000000000000000000"}, {-3, "-3"},       {0, "0"},     {1.0 / 3, "0.3333333333333333"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plainDecimal(c.v), c.text) << c.v;
        EXPECT_EQ(std::strtod(plainDecimal(c.v).c_str(), nullptr), c.v) << c.v;
    }
}
