// The manifest reads back what it wrote, quoting included; lines it cannot read cost only
// their own drawing's skipping.
#include <gtest/gtest.h>

#include "archive/manifest.h"

namespace dl {
namespace {

TEST(Manifest, ReadsBackWhatItWrote) {
    const std::string sha(64, 'a');
    const std::vector<ManifestRow> rows = {
        {"north/LOT 7, old.PL1", kStatusOk, 19, "", {2048, sha}, {213, sha}, {}},
        {"south/BROKEN.PL1", kStatusFailed, 0, "said \"no\"\nthen stopped", {10, sha}, {}, {217, sha}},
    };
    const std::string csv = manifestCsv(rows);
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "path,status,entities,issue,pl1_size,pl1_sha256,pl2_size,pl2_sha256,crd_size,crd_sha256");
    const std::vector<ManifestRow> back = parseManifest(csv);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].path, rows[0].path);
    EXPECT_EQ(back[0].pl2, rows[0].pl2);
    EXPECT_EQ(back[0].crd, InputFacts{});
    EXPECT_EQ(back[1].issue, "said \"no\" then stopped");   // one line a row
    EXPECT_EQ(back[1].status, kStatusFailed);

    const std::string damaged = csv + "cut,short\n\"open quote,ok,1,,1," + sha + ",,,,\nx,ok,many,,1," + sha + ",,,,\n";
    EXPECT_EQ(parseManifest(damaged).size(), 2u);
    EXPECT_TRUE(parseManifest("").empty());
}

}  // namespace
}  // namespace dl
