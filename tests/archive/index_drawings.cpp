/*
 * Builds the archive-index test drawings as PL1 records with a PL2 pool holding their strings: one
 * drawing with each punctuated text beside a line, and one drawing with no records.
 */
#include "tests/archive/index_drawings.h"

#include <string>

namespace dl::test {

const char* const kPunctuatedTexts[] = {
    "O'BRIEN",  "O BRIEN",  "LOT 7-A", "LOT 7 A",          "LOT 17-A",         "10.5",
    "10 5",     "110.55",   "S.89^12'E", "S 89 12 E",      "EASEMENT (PRIVATE)", "PRIVATE EASEMENT",
    "N 45^30'15\" E", "15\" CMP",
};
const int kPunctuatedTextCount = static_cast<int>(sizeof kPunctuatedTexts / sizeof kPunctuatedTexts[0]);

DrawingBytes punctuatedPlan() {
    fx::Pl2Builder pool;
    fx::Pl1Builder b;
    b.add(1, fx::lineRec(3000, 5000, 0.5f, 200));
    for (int i = 0; i < kPunctuatedTextCount; ++i) {
        const std::uint32_t at = pool.addString(kPunctuatedTexts[i]);
        // Each text gets its own place: its two coordinates step by 10 and 5 from 3010 and 5010,
        // so the third lands at 3030, 5020.
        b.add(2, fx::textRec(at, 2.0f, 0, 3010 + 10 * i, 5010 + 5 * i, 0));
    }
    return {b.build(), pool.b, {}};
}

DrawingBytes emptyPlan() { return {fx::Pl1Builder().build(), {}, {}}; }

}  // namespace dl::test
