// The manifest reads back what it wrote, quoting included; lines it cannot read cost only
// their own drawing's skipping.
#include <gtest/gtest.h>

#include "archive/manifest.h"

namespace dl {
namespace {

// Sixty hex digits plus four, the length of a SHA-256 digest written in hex; the edited case below
// uses 63 to make a checksum that does not pass.
const std::string kSha(64, 'a');

TEST(Manifest, ReadsBackWhatItWrote) {
    const std::string sha = kSha;
    // The initializers follow the header's column order. Each InputFacts pair fills a size column
    // and a sha256 column. The first path holds a comma and the second issue holds quotes and a
    // newline, so both need quoting to read back.
    const std::vector<ManifestRow> rows = {
        {"north/LOT 7, old.PL1", kStatusOk, 19, "", {2048, sha}, {213, sha}, {}, 0, false, "", "", "", ""},
        {"south/BROKEN.PL1", kStatusFailed, 0, "said \"no\"\nthen stopped", {10, sha}, {}, {217, sha}, 0, false, "", "", "", ""},
    };
    const std::string csv = manifestCsv(rows);
    // Only the first line is checked here: the header, which the reader and isManifest depend on.
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "path,status,entities,issue,pl1_size,pl1_sha256,pl2_size,pl2_sha256,crd_size,crd_sha256,skipped,cut,options,"
              "crs,operation,accuracy");
    const std::vector<ManifestRow> back = parseManifest(csv);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].path, rows[0].path);
    EXPECT_EQ(back[0].pl2, rows[0].pl2);
    // Empty crd columns read back as a default InputFacts, not as a zero size with an empty
    // checksum.
    EXPECT_EQ(back[0].crd, InputFacts{});
    // The newline comes back as a space, and the doubled quotes that the writer needs come back as
    // plain quotes.
    EXPECT_EQ(back[1].issue, "said \"no\" then stopped");   // one line a row
    EXPECT_EQ(back[1].status, kStatusFailed);

    // Three bad lines are added: one with too few fields, one whose quote never closes, and one
    // whose entity count is not a number. Each is refused on its own, and both written rows still
    // come back.
    const std::string damaged = csv + "cut,short\n\"open quote,ok,1,,1," + sha + ",,,,\nx,ok,many,,1," + sha + ",,,,\n";
    EXPECT_EQ(parseManifest(damaged).size(), 2u);
    // Empty text gives no rows and no error.
    EXPECT_TRUE(parseManifest("").empty());

    // A manifest edited by hand: a status holding a quote and a comma is written again so
    // that every row reads back, each on its own too; a checksum that is not hex is no
    // checksum, and its row is not taken.
    const std::string edited = csv + "edited.PL1,\"dam\"\"aged, twice\",3,,2048," + sha + ",,,,\nbad.PL1,ok,1,,1," +
                               std::string(63, 'a') + "\",,,,\n";
    // The doubled quote inside the quoted status unescapes to one quote, and its comma stays in
    // the field. The bad.PL1 row, whose checksum is 63 digits and a stray quote, is dropped.
    const std::vector<ManifestRow> read = parseManifest(edited);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[2].status, "dam\"aged, twice");
    // Writing the parsed rows again must quote the status that now holds a quote and a comma;
    // otherwise its row would split and be lost.
    const std::vector<ManifestRow> again = parseManifest(manifestCsv(read));
    ASSERT_EQ(again.size(), 3u);
    for (const ManifestRow& r : read) {
        // A single row written as a manifest of its own must still carry the header, or it would
        // not parse back.
        const std::vector<ManifestRow> alone = parseManifest(manifestCsv({r}));
        ASSERT_EQ(alone.size(), 1u) << r.path;
        EXPECT_EQ(alone[0].status, r.status);
    }
}

// Paths are written exactly, whatever bytes they hold, so that the next run finds the
// drawing by its row; and the columns added last read back.
TEST(Manifest, PathsWithControlCharactersAndTheLastColumnsReadBack) {
    // The paths hold a newline, a tab, an escape byte, a CR LF pair, quotes and a comma. The last
    // row fills the three GIS columns, and its operation holds a comma.
    const std::vector<ManifestRow> rows = {
        {"a\nb/LOT\t7\x1b.PL1", kStatusDamaged, 3, "2 records could not be read", {2048, kSha}, {}, {}, 2, true, "stitch sheet", "", "", ""},
        {"two\r\nlines \"quoted\", too.PL1", kStatusEmpty, 0, "nothing to draw", {0, kSha}, {}, {}, 0, false, "", "", "", ""},
        {"plain.PL1", kStatusNotVerified, 7, "line 9: x", {4096, kSha}, {1, kSha}, {}, 0, true, "sheet", "", "", ""},
        {"gis.PL1", kStatusOk, 7, "", {4096, kSha}, {}, {}, 0, false, "gis to=EPSG:4269", "EPSG:2239 (NAD83 / Georgia East (ftUS))",
         "Inverse of SPCS83 Georgia East zone (US survey foot), with a comma", "0"},
    };
    const std::vector<ManifestRow> back = parseManifest(manifestCsv(rows));
    ASSERT_EQ(back.size(), rows.size());
    // Fields are compared one by one with the index streamed, so a failure names both the row and
    // the column.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(back[i].path, rows[i].path) << i;
        EXPECT_EQ(back[i].status, rows[i].status) << i;
        EXPECT_EQ(back[i].entities, rows[i].entities) << i;
        EXPECT_EQ(back[i].issue, rows[i].issue) << i;
        EXPECT_EQ(back[i].pl1, rows[i].pl1) << i;
        EXPECT_EQ(back[i].pl2, rows[i].pl2) << i;
        EXPECT_EQ(back[i].skipped, rows[i].skipped) << i;
        EXPECT_EQ(back[i].cut, rows[i].cut) << i;
        EXPECT_EQ(back[i].options, rows[i].options) << i;
        EXPECT_EQ(back[i].crs, rows[i].crs) << i;
        EXPECT_EQ(back[i].operation, rows[i].operation) << i;
        EXPECT_EQ(back[i].accuracy, rows[i].accuracy) << i;
    }
}

TEST(Manifest, ReadsTheRowsOfTheOlderLayout) {
    // The ten-column header with no skipped, cut, options or GIS columns. The line endings are
    // mixed: CR LF on the first two lines and LF on the last.
    const std::string old = "path,status,entities,issue,pl1_size,pl1_sha256,pl2_size,pl2_sha256,crd_size,crd_sha256\r\n"
                            "north/LOT7.PL1,skipped,19,,2048," + kSha + ",,,,\r\n"
                            "south/A.PL1,not verified,4,line 3: bad,10," + kSha + ",,,,\n";
    EXPECT_TRUE(isManifest(old));
    const std::vector<ManifestRow> back = parseManifest(old);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].path, "north/LOT7.PL1");
    // The status text is kept as written and compares equal to kStatusSkipped.
    EXPECT_EQ(back[0].status, kStatusSkipped);
    EXPECT_EQ(back[0].pl1.sha256, kSha);   // no carriage return left on the last field
    EXPECT_EQ(back[1].issue, "line 3: bad");
    EXPECT_EQ(back[1].skipped, 0);   // rows of that layout count as undamaged, made without options
    EXPECT_FALSE(back[1].cut);
    EXPECT_EQ(back[1].options, "");
}

TEST(Manifest, ReadsTheRowsOfTheLayoutWithoutGisColumns) {
    // The middle layout has skipped, cut and options, but no crs, operation or accuracy.
    const std::string old = "path,status,entities,issue,pl1_size,pl1_sha256,pl2_size,pl2_sha256,crd_size,crd_sha256,"
                            "skipped,cut,options\n"
                            "north/LOT7.PL1,damaged,19,2 records could not be read,2048," + kSha + ",,,,,2,yes,stitch\n";
    EXPECT_TRUE(isManifest(old));
    const std::vector<ManifestRow> back = parseManifest(old);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].skipped, 2);
    // "yes" in the cut column reads as true.
    EXPECT_TRUE(back[0].cut);
    EXPECT_EQ(back[0].options, "stitch");
    // Columns that the layout lacks read as empty strings.
    EXPECT_EQ(back[0].crs, "");
    EXPECT_EQ(back[0].operation, "");
}

TEST(Manifest, KnowsItsOwnHeaderAndNothingElse) {
    // Each text is paired with whether isManifest must accept it. A header needs all ten leading
    // columns and must be the very first line, with or without a trailing newline.
    const struct {
        std::string text;
        bool manifest;
    } cases[] = {
        {manifestCsv({}), true},
        {"path,status,entities,issue,pl1_size,pl1_sha256,pl2_size,pl2_sha256,crd_size,crd_sha256\n", true},
        {"path,status,entities,issue,pl1_size,pl1_sha256,pl2_size,pl2_sha256,crd_size,crd_sha256", true},
        {"", false},
        {"name,phone\nAnn,555\n", false},
        {"path,status,entities\n", false},
        {"\npath,status,entities,issue,pl1_size,pl1_sha256,pl2_size,pl2_sha256,crd_size,crd_sha256\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isManifest(c.text), c.manifest) << c.text;
}

TEST(Manifest, OptionsNameTheTogglesThatAreOn) {
    // The first flag names "stitch" and the second "sheet". Names that are on are joined by one
    // space in that order, and none on gives the empty string.
    EXPECT_EQ(manifestOptions({false, false}), "");
    EXPECT_EQ(manifestOptions({true, false}), "stitch");
    EXPECT_EQ(manifestOptions({false, true}), "sheet");
    EXPECT_EQ(manifestOptions({true, true}), "stitch sheet");
}

}  // namespace
}  // namespace dl
