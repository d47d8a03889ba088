// The record walk: dispatch by type letter, layer numbers, and the counters of records
// that give no entity.
#include <set>
#include <string>

#include "core/reasons.h"
#include "tests/core/model_fixture.h"

using namespace dl;
using namespace dl::fx;
using namespace dl::test;

// Here 'L' and 'c' land under ":?" just as 'Z' and byte 0 do; non-graphic types go to meta, both
// 't' records under one key whatever their length, and nrec counts all nine records whether
// skipped or not.
TEST(Dispatch, UnknownAndNonGraphicTypes) {
    const Model m = buildRecs({plainRec('Z', 10), plainRec(0, 3), plainRec('t', 0), plainRec('t', 48),
                               plainRec('P', 5), plainRec('B', 1), plainRec('a', 2), plainRec('L', 3),
                               plainRec('c', 27)});
    EXPECT_EQ(count(m.skip, "Z:?"), 1);
    EXPECT_EQ(count(m.skip, std::string(1, '\0') + ":?"), 1);
    EXPECT_EQ(count(m.skip, "L:?"), 1);
    EXPECT_EQ(count(m.skip, "c:?"), 1);
    EXPECT_EQ(count(m.meta, "t-bookkeeping"), 2);
    EXPECT_EQ(count(m.meta, "P-pointdef"), 1);
    EXPECT_EQ(count(m.meta, "B-titleparams"), 1);
    EXPECT_EQ(count(m.meta, "a-annotation"), 1);
    EXPECT_EQ(m.nrec, 9);
}

// The layer is the raw byte less 31: raw 0 gives -31, 32 gives 1 and 255 gives 224.
TEST(Dispatch, LayerNumbersFromRawBytes) {
    Pl1Builder b;
    b.addRaw(0, charRec(100, 100, 1, 'A')).addRaw(29, charRec(100, 100, 1, 'B')).addRaw(32, charRec(100, 100, 1, 'C'));
    b.addRaw(255, charRec(100, 100, 1, 'D'));
    const Model m = build(b);
    ASSERT_EQ(m.ents.size(), 4u);
    EXPECT_EQ(m.ents[0].layer, -31);
    EXPECT_EQ(m.ents[1].layer, -2);
    EXPECT_EQ(m.ents[2].layer, 1);
    EXPECT_EQ(m.ents[3].layer, 224);
}

// With neither a PL2 pool nor a CRD map these records make no entity; the text record's key is a
// bare letter, which is the bad-values key.
TEST(PooledRecords, WithoutPoolOrCrdTheyOnlyCount) {
    const Model m = buildRecs({textRec(0, 1, 0, 1, 1, 0), splineRec(2, 0), poolCharRec(0, 0, 1, 1, 1),
                               refLineRec(1, 2), refArcRec(1, 2, 3)});
    EXPECT_TRUE(m.ents.empty());
    EXPECT_EQ(count(m.skip, "D"), 1);
    EXPECT_EQ(count(m.skip, "V:ref"), 1);
    EXPECT_EQ(count(m.meta, "C-term"), 1);
    EXPECT_EQ(count(m.skip, "L:ptref"), 1);
    EXPECT_EQ(count(m.skip, "A:ptref"), 1);
}

TEST(Reasons, SkipKeysAreTheTypeByteAndTheReasonsSuffix) {
    // The bad-values reason adds no suffix, and bytes 0 and 0xFF stay raw in the key.
    EXPECT_EQ(skipKey(SkipReason::BadValues, 'l'), "l");
    EXPECT_EQ(skipKey(SkipReason::PointRef, 'A'), "A:ptref");
    EXPECT_EQ(skipKey(SkipReason::UnknownType, 0), std::string(1, '\0') + ":?");
    EXPECT_EQ(skipKey(SkipReason::Fault, 0xFF), "\xFF:ex");
    EXPECT_STREQ(metaKey(MetaReason::FigureNotInLibrary), "fig-nodef");
    // Counting by reason reads a key's reason from its length and ending: that holds only
    // while no two reasons share a suffix.
    std::set<std::string_view> suffixes;
    // The loop walks every reason from the first through Fault.
    for (int r = 0; r <= static_cast<int>(SkipReason::Fault); ++r)
        EXPECT_TRUE(suffixes.insert(skipSuffix(static_cast<SkipReason>(r))).second) << r;
}

TEST(Reasons, CountsGatherOneReasonOverEveryTypeLetter) {
    Model m;
    m.skip = {{"L:ptref", 2}, {"A:ptref", 3}, {"A:geom", 1}, {"V:ref", 4}, {"V:verts", 1}, {"l", 5}, {"D", 1},
              {"Z:?", 1},     {"::?", 2},     {std::string(1, '\0') + ":?", 1}};
    m.meta = {{"C-term", 3}, {"t-bookkeeping", 2}};
    // countSkipped sums one reason over all letters: PointRef 2 + 3 = 5, bad values the bare "l"
    // and "D" for 6, and unknown types "Z:?", "::?" and the byte-0 key for 4, a ':' letter
    // included.
    EXPECT_EQ(countSkipped(m, SkipReason::PointRef), 5);
    EXPECT_EQ(countSkipped(m, SkipReason::NoCircle), 1);
    EXPECT_EQ(countSkipped(m, SkipReason::VertexRef), 4);
    EXPECT_EQ(countSkipped(m, SkipReason::VertexValues), 1);
    EXPECT_EQ(countSkipped(m, SkipReason::BadValues), 6);
    EXPECT_EQ(countSkipped(m, SkipReason::UnknownType), 4);
    EXPECT_EQ(countSkipped(m, SkipReason::Fault), 0);
    EXPECT_EQ(countMeta(m, MetaReason::NoCharacter), 3);
    EXPECT_EQ(countMeta(m, MetaReason::Bookkeeping), 2);
    EXPECT_EQ(countMeta(m, MetaReason::FigureNotInLibrary), 0);
}
