// The search over PROJ's database that the window's coordinate-system dialog shows, the
// NAME.prj beside a drawing, and the latitude and longitude of the coordinate readout.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <ogr_spatialref.h>

#include "gis/crs_catalog.h"
#include "gis/lonlat.h"
#include "gis/prj.h"

namespace dl::gis {
namespace {

namespace fs = std::filesystem;

// One catalog, which holds over a thousand systems, is built on first use and shared by every
// test.
const CrsCatalog& catalog() {
    static const CrsCatalog c;
    return c;
}

// The returned pointer refers into found, so it is valid only while that vector lives; null means
// the code was not found.
const CrsEntry* withCode(const std::vector<CrsEntry>& found, const std::string& code) {
    for (const CrsEntry& e : found)
        if (e.code == code) return &e;
    return nullptr;
}

TEST(CrsCatalog, FindsSystemsByCodeAndNameWithTheirUnits) {
    const struct {
        std::string query, code, nameHolds;
        CrsUnit unit;
        // usable is what usableForDrawing() must return; only the metric UTM system is expected
        // false here.
        bool usable, first;   // first: listed before every other system
    } cases[] = {
        {"2239", "EPSG:2239", "Georgia East", CrsUnit::UsSurveyFoot, true, true},
        {"epsg:2239", "EPSG:2239", "Georgia East", CrsUnit::UsSurveyFoot, true, true},
        {"georgia east ftus", "EPSG:2239", "Georgia East", CrsUnit::UsSurveyFoot, true, false},
        {"UTM zone 17N", "EPSG:32617", "WGS 84 / UTM zone 17N", CrsUnit::Metre, false, false},
        {"Arizona East (ft)", "EPSG:2222", "Arizona East", CrsUnit::InternationalFoot, true, false},
        {"California zone 3 (ftUS)", "EPSG:2227", "California zone 3", CrsUnit::UsSurveyFoot, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        // Order matters: an exact code query must list its system ahead of the rest.
        const std::vector<CrsEntry> found = catalog().search(c.query);
        const CrsEntry* e = withCode(found, c.code);
        ASSERT_NE(e, nullptr);
        EXPECT_NE(e->name.find(c.nameHolds), std::string::npos) << e->name;
        EXPECT_EQ(e->unit, c.unit);
        EXPECT_EQ(e->usableForDrawing(), c.usable);
        if (c.first) {
            // Comparing addresses checks that the match is the very first element, not merely
            // present.
            EXPECT_EQ(&found.front(), e);
        }
        // The local entry is found by name, as the next test shows, so no code or zone query lists
        // it.
        for (const CrsEntry& other : found) EXPECT_FALSE(other.local()) << "local coordinates are found by name only";
    }
    EXPECT_EQ(unitLabel(*withCode(catalog().search("2239"), "EPSG:2239")), "US survey ft");
    EXPECT_EQ(unitLabel(*withCode(catalog().search("32617"), "EPSG:32617")), "m");
}

TEST(CrsCatalog, LocalCoordinatesAndQueriesThatFindNothing) {
    // The empty query, "local" and "Assumed" each put the local entry first, and it can be drawn
    // in.
    for (const std::string q : {"", "local", "Assumed"}) {
        const std::vector<CrsEntry> found = catalog().search(q);
        ASSERT_FALSE(found.empty()) << q;
        EXPECT_TRUE(found.front().local()) << q;
        EXPECT_TRUE(found.front().usableForDrawing()) << q;
    }
    EXPECT_TRUE(catalog().search("no such zone anywhere").empty());
    // The second argument caps the result count; "NAD83" matches more than five systems.
    EXPECT_EQ(catalog().search("NAD83", 5).size(), 5u);   // the limit holds
    EXPECT_GT(catalog().size(), 1000u);
}

// The expected figures are pyproj's (PROJ 9.1): EPSG:2239 E 708150.25, N 546100.5 to
// EPSG:4269 gives longitude -81.999866076, latitude 31.501429922.
TEST(LonLatReadout, MatchesPyprojAndWritesDegreesMinutesSeconds) {
    std::string err;
    // EPSG:2239 is in US survey feet, so the easting and northing passed below are feet.
    const auto crs = parseCrs("EPSG:2239", err);
    ASSERT_TRUE(crs) << err;
    const auto readout = LonLatReadout::make(*crs, err);
    ASSERT_TRUE(readout) << err;
    EXPECT_EQ(readout->datum(), "NAD83");
    const auto ll = readout->lonLat({708150.25, 546100.5});
    ASSERT_TRUE(ll);
    // A tolerance of 1e-8 degrees is about a millimetre of latitude.
    EXPECT_NEAR(ll->x, -81.999866076, 1e-8);
    EXPECT_NEAR(ll->y, 31.501429922, 1e-8);

    const struct {
        double lat, lon;
        const char* text;
    } cases[] = {
        {31.501429922, -81.999866076, "31\xC2\xB0" "30'05.15\"N 81\xC2\xB0" "59'59.52\"W"},
        {-33.5, 151.25, "33\xC2\xB0" "30'00.00\"S 151\xC2\xB0" "15'00.00\"E"},
        {10.999999999, 0, "11\xC2\xB0" "00'00.00\"N 0\xC2\xB0" "00'00.00\"E"},   // 59.99999" carries over
    };
    // Seconds are written to two decimals, with hemisphere letters instead of signs. 31.501429922°
    // is 30′ and 5.148″, written 05.15. 10.999999999° leaves 59.999996″, which rounds to 60.00 and
    // carries to 11°00′.
    for (const auto& c : cases) EXPECT_EQ(dmsLatLon(c.lat, c.lon), c.text);
}

TEST(Prj, WrittenBesideTheDrawingAndReadBackAsTheSameSystem) {
    // mkdtemp replaces the XXXXXX in place, so dir afterwards names the created directory.
    char dir[] = "/tmp/prj-test-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string pl1 = std::string(dir) + "/GAWAY.PL1";
    std::string err;
    // No .prj exists yet, so nothing is found beside the drawing.
    EXPECT_FALSE(prjBeside(pl1));
    const auto crs = parseCrs("EPSG:2239", err);
    ASSERT_TRUE(crs);
    const auto written = writePrjBeside(pl1, *crs, err);
    ASSERT_TRUE(written) << err;
    // The .prj takes the drawing's stem with a lowercase extension: GAWAY.PL1 becomes GAWAY.prj.
    EXPECT_EQ(*written, std::string(dir) + "/GAWAY.prj");
    ASSERT_EQ(prjBeside(pl1), written);
    const auto back = readPrj(*written, err);
    ASSERT_TRUE(back) << err;
    // The system read back must equal the one written by OGR's comparison, and so must its
    // metres-per-unit factor.
    EXPECT_TRUE(back->srs->IsSame(crs->srs.get()));
    EXPECT_NEAR(back->unitMetres, crs->unitMetres, 1e-15);
    std::size_t files = 0;
    for (const auto& f : fs::directory_iterator(dir)) files += f.is_regular_file();
    // Exactly one regular file, the .prj, is in the directory, so writing left no other file.
    EXPECT_EQ(files, 1u);   // nothing left beside it

    std::ofstream(std::string(dir) + "/BAD.prj") << "no system at all";
    // Text with no coordinate system is refused, and the message names the file.
    EXPECT_FALSE(readPrj(std::string(dir) + "/BAD.prj", err));
    EXPECT_NE(err.find("BAD.prj"), std::string::npos) << err;
    fs::remove_all(dir);
}

}  // namespace
}  // namespace dl::gis
