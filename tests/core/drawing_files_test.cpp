// Pairing drawing files by stem, as the batch and the command line see them.
#include <gtest/gtest.h>

#include "core/drawing_files.h"

using namespace dl;

namespace {

// Reduces a grouping to its stems in the order groupDrawingFiles returns them.
std::vector<std::string> stems(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const auto& d : groupDrawingFiles(names)) out.push_back(d.stem);
    return out;
}

}  // namespace

// Only stems that have a PL1 file appear. The extension matches in any case, but stems keep their
// case, so lot7 and LOT7 differ. The stem is everything before the last dot, so ".pl1" gives an
// empty stem. Stems sort by code units, so LOT10 precedes LOT7 and upper case precedes lower.
TEST(DrawingFiles, GroupsByExactStemAndSortsByCodeUnits) {
    EXPECT_EQ(stems({"A.PL1", "A.PL2", "B.PL2", "c.pl1"}), (std::vector<std::string>{"A", "c"}));
    EXPECT_EQ(stems({"lot7.pl1", "LOT7.PL1", "LOT9.pl1", "LOT10.Pl1"}),
              (std::vector<std::string>{"LOT10", "LOT7", "LOT9", "lot7"}));
    EXPECT_EQ(stems({"ARCHIVE.OLD.PL1", ".pl1", "JOB.PL1.BAK", "X.CRD", "Y.PL3"}),
              (std::vector<std::string>{"", "ARCHIVE.OLD"}));
    EXPECT_TRUE(stems({"ONLY.PL2", "P.CRD"}).empty());
    // UTF-16 order puts U+FF21 (one code unit) after U+1F600 (a surrogate pair, 0xD83D...).
    EXPECT_EQ(stems({"\xef\xbc\xa1.PL1", "\xf0\x9f\x98\x80.PL1"}),
              (std::vector<std::string>{"\xf0\x9f\x98\x80", "\xef\xbc\xa1"}));
}

// pl1 and pl2 hold indexes into the input list: the second LOT7.PL1, at index 2, replaces the
// first.
TEST(DrawingFiles, LaterFileReplacesEarlierAndPairsAreKept) {
    const auto g = groupDrawingFiles({"LOT7.PL1", "LOT7.pl2", "LOT7.PL1"});
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].stem, "LOT7");
    EXPECT_EQ(*g[0].pl1, 2u);
    EXPECT_EQ(*g[0].pl2, 1u);
}

// The extension is upper-cased after the last dot. A name with no dot comes back whole, and a
// trailing dot gives an empty extension.
TEST(DrawingFiles, Extensions) {
    EXPECT_EQ(fileExtension("job.v2.pl1"), "PL1");
    EXPECT_EQ(fileExtension("README"), "README");
    EXPECT_EQ(fileExtension("x."), "");
    EXPECT_EQ(baseName("/a/b/C.PL1"), "C.PL1");
}
