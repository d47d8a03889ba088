// Angle arithmetic (core/angles.h), rounding of halves (core/rounding.h) and trimming
// (core/text.h).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "core/angles.h"
#include "core/rounding.h"
#include "core/text.h"

using namespace dl;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

bool sameBits(double a, double b) { return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b)); }

}  // namespace

// The fast path for angles within one turn must give exactly what the two remainders give.
TEST(WrapTurn, EqualsTheTwoRemaindersBitForBit) {
    std::vector<double> values = {0.0, -0.0, kPi, -kPi, kTwoPi, -kTwoPi, 3 * kPi, -3 * kPi, 1e-300, -1e-300,
                                  1e-20, -1e-20, 1e300, -1e300, kInf, -kInf, std::nan("")};
    for (double edge : {kTwoPi, -kTwoPi, kPi, -kPi, 0.0}) {
        double v = edge;
        for (int i = 0; i < 4; ++i) values.push_back(v = std::nextafter(v, kInf));
        v = edge;
        for (int i = 0; i < 4; ++i) values.push_back(v = std::nextafter(v, -kInf));
    }
    std::mt19937_64 rng(17);
    for (double span : {1e-6, 1.0, kTwoPi, 100.0, 1e12}) {
        std::uniform_real_distribution<double> d(-span, span);
        for (int i = 0; i < 2000; ++i) values.push_back(d(rng));
    }
    for (double a : values) {
        const double expected = std::fmod(std::fmod(a, kTwoPi) + kTwoPi, kTwoPi);
        EXPECT_TRUE(sameBits(wrapTurn(a), expected)) << a;
    }
}

TEST(Angles, DifferencesSweepsAndReductions) {
    EXPECT_NEAR(angdiff(6.2, -0.1), 6.3 - 2 * kPi, 1e-12);
    EXPECT_NEAR(angdiff(0.1, 0.1 + 4 * kPi), 0, 1e-12);
    EXPECT_DOUBLE_EQ(angdiff(0, kPi), kPi);
    EXPECT_TRUE(std::isnan(angdiff(std::nan(""), 0)));

    struct Case {
        double a1, a2, turn, sweep;
    } sweeps[] = {
        {0, 90, 360, 90},     {90, 0, 360, 270},    {-10, 10, 360, 20},  {0, 360, 360, 360},
        {0, 720, 360, 360},   {10, 10, 360, 0},     {0, -360, 360, 0},   {0, kPi, kTwoPi, kPi},
        {kPi, 0, kTwoPi, kPi}, {0, 3 * kTwoPi, kTwoPi, kTwoPi},
    };
    for (const Case& c : sweeps) EXPECT_DOUBLE_EQ(ccwSweep(c.a1, c.a2, c.turn), c.sweep) << c.a1 << " " << c.a2;
    EXPECT_TRUE(std::isnan(ccwSweep(0, std::nan(""), 360)));
    EXPECT_TRUE(std::isnan(ccwSweep(kInf, 0, 360)));   // an infinitely negative difference has no sweep
    EXPECT_EQ(ccwSweep(-kInf, 0, 360), 360);           // an infinitely positive one is a whole turn

    // The reduction is exact: a small angle keeps every bit, where adding a turn first
    // would lose them.
    EXPECT_EQ(reduceAngle(1e-20, kTwoPi), 1e-20);
    EXPECT_EQ(wrapTurn(1e-20), 0);
    EXPECT_EQ(reduceAngle(-90, 360), 270);
}

TEST(RoundHalfUp, HalvesGoUpEverywhere) {
    struct Case {
        double v, rounded;
    } cases[] = {{0.5, 1}, {-0.5, 0}, {1.49999, 1}, {2.5, 3}, {-2.5, -2}, {-2.51, -3}, {7, 7}};
    for (const Case& c : cases) EXPECT_EQ(roundHalfUp(c.v), c.rounded) << c.v;
}

TEST(Trim, EachReaderNamesItsWhiteSpace) {
    EXPECT_EQ(trim(" \t\n\v\f\rWET \r\n", isAsciiSpace), "WET");
    EXPECT_EQ(trim("\xa0WET\xa0", isAsciiSpace), "\xa0WET\xa0");
    EXPECT_EQ(trim("\xa0 WET\t\xa0", isSpaceOrNbsp), "WET");
    EXPECT_EQ(trim(" W E T ", isSpaceOrNbsp), "W E T");
    EXPECT_EQ(trim("  ", isAsciiSpace), "");
    EXPECT_EQ(trim(std::string_view("\0x\0", 3), isAsciiSpace).size(), 3u);   // NUL is not white space
}
