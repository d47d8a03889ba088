// Texts: 'N' characters in the record, 'D' strings and 'C' characters from the pool.
#include <cmath>
#include <numbers>

#include "core/angles.h"
#include "tests/core/model_fixture.h"

using namespace dl;
using namespace dl::fx;
using namespace dl::test;

namespace {
}

// charRec takes x, y, a height and the character; the drawing scale is 50. A space still draws.
// Byte 127, height 0, height 1000 and x of 1e6 are each refused under N.
TEST(CharRecord, Characters) {
    const Model m = buildRecs({charRec(1000, 2000, 0.1f, ' '), charRec(1000, 2000, 0.1f, 127), charRec(1000, 2000, 0, 'A'),
                               charRec(1000, 2000, 1000, 'A'), charRec(1e6, 2000, 1, 'A')},
                              50);
    ASSERT_EQ(m.ents.size(), 1u);
    const Text& t = as<Text>(m.ents[0]);
    EXPECT_EQ(t.s, " ");
    // Height 0.1 × 50 = 5 drawing units.
    EXPECT_DOUBLE_EQ(t.h, static_cast<double>(0.1f) * 50);
    EXPECT_EQ(t.x, 1000);
    EXPECT_EQ(t.y, 2000);
    EXPECT_EQ(t.rot, 0);
    // An 'N' character has no slant and no font byte.
    EXPECT_FALSE(t.ob || t.f);
    EXPECT_EQ(count(m.skip, "N"), 4);
}

// At scale 20: height 2, a record angle of 0 becomes pi/2, slant 45 kept and 46 dropped, font
// bytes 6 and 2 give 't' and 'c' and 1 none. A DEL byte, offset 9999, height 0 and x 1e6 are
// refused.
TEST(PoolText, StringsHeightsSlantsAndFonts) {
    Pl2Builder p;
    const auto lot = p.addString("LOT 12");
    const auto del = p.addString("A\x7f");
    const Model m = buildRecs({textRec(lot, 0.1f, 45, 100, 200, 0, 6), textRec(lot, 0.1f, 46, 100, 200, 0, 2),
                               textRec(lot, 0.1f, 0, 100, 200, 0, 1), textRec(lot, 0.1f, 10, 100, 200, 0),
                               textRec(del, 0.1f, 0, 100, 200, 0), textRec(9999, 0.1f, 0, 100, 200, 0),
                               textRec(lot, 0, 0, 100, 200, 0), textRec(lot, 0.1f, 0, 1e6, 200, 0)},
                              20, p.b);
    ASSERT_EQ(m.ents.size(), 4u);
    const Text& t = as<Text>(m.ents[0]);
    EXPECT_EQ(t.s, "LOT 12");
    EXPECT_DOUBLE_EQ(t.h, static_cast<double>(0.1f) * 20);
    EXPECT_DOUBLE_EQ(t.rot, kPi / 2);
    EXPECT_EQ(t.ob, 45);
    EXPECT_EQ(t.f, 't');
    EXPECT_EQ(as<Text>(m.ents[1]).ob, std::nullopt);
    EXPECT_EQ(as<Text>(m.ents[1]).f, 'c');
    EXPECT_EQ(as<Text>(m.ents[2]).f, std::nullopt);
    EXPECT_EQ(as<Text>(m.ents[3]).f, std::nullopt);  // a 31-byte payload has no font byte
    EXPECT_EQ(as<Text>(m.ents[3]).ob, 10);
    EXPECT_EQ(count(m.skip, "D"), 4);
}

// An angle of pi/2, rounded to float, gives a rotation near 0. Undrawn records split between meta
// C-term notes and C skips.
TEST(PoolChar, CharacterBytes) {
    Pl2Builder p;
    const auto a = p.addByte('A');
    const auto sp = p.addByte(' ');
    const auto c31 = p.addByte(31);
    const auto c200 = p.addByte(200);
    const Model m = buildRecs({poolCharRec(a, static_cast<float>(kPi / 2), 10, 20, 0.2f), poolCharRec(sp, 0, 10, 20, 0.2f),
                               poolCharRec(9999, 0, 10, 20, 0.2f), poolCharRec(c200, 0, 1e6, 20, 0),
                               poolCharRec(c31, 0, 10, 20, 0.2f), poolCharRec(a, 0, 10, 20, 0)},
                              {}, p.b);
    ASSERT_EQ(m.ents.size(), 1u);
    const Text& t = as<Text>(m.ents[0]);
    EXPECT_EQ(t.s, "A");
    EXPECT_NEAR(t.rot, 0, 1e-7);
    EXPECT_EQ(count(m.meta, "C-term"), 3);
    EXPECT_EQ(count(m.skip, "C"), 2);
}
