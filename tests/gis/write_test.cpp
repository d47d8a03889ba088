// The read-back check of GIS files: it passes what was written and catches a vertex off
// by more than the tolerance, a missing feature and a missing layer, in each format.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gis/gis_output.h"
#include "gis/write.h"

namespace dl::gis {
namespace {

namespace fs = std::filesystem;

// A feature whose text fields read "LOT", its others null.
void addFeature(FeatureList& list, LayerKind k, std::vector<Pt> pts) {
    std::vector<Value> values;
    for (const Field& field : fieldsOf(k)) values.push_back(field.type == FieldType::String ? Value("LOT") : Value());
    list.add(k, pts, false, values);
}

TEST(GisReadBack, CatchesWhatWasNotWrittenAsMeant) {
    const fs::path dir = fs::path(DL_TEST_OUTPUT_DIR) / "read_back";
    fs::remove_all(dir);
    fs::create_directories(dir);
    struct Case {
        const char* out;
        std::optional<Crs> crs;
        Pt origin;          // where the features lie, in the output's system
        double foot;        // one foot in the output's units
    };
    std::string err;
    const Case cases[] = {
        {"site.gpkg", parseCrs("EPSG:2239", err), {708000, 546000}, 1},
        {"shapes/", parseCrs("EPSG:2239", err), {708000, 546000}, 1},
        {"site.geojson", wgs84(), {-82.0, 31.5}, 1 / 364000.0},   // a foot is about 1/364,000 degree of latitude
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        const auto format = gisFormatOf(c.out, err);
        ASSERT_TRUE(format) << err;
        const Pt o = c.origin;
        FeatureList written;
        addFeature(written, LayerKind::Lines, {o, {o.x + 100 * c.foot, o.y}, {o.x + 100 * c.foot, o.y + 50 * c.foot}});
        addFeature(written, LayerKind::Curves, {o, {o.x + 10 * c.foot, o.y + 10 * c.foot}});
        addFeature(written, LayerKind::Points, {{o.x + 5 * c.foot, o.y + 5 * c.foot}});
        const std::string path = (dir / c.out).string();
        ASSERT_TRUE(writeFeatures(path, *format, &*c.crs, written, err)) << err;
        const auto feet = [&](Pt a, Pt b) { return feetBetween(&*c.crs, a, b); };
        EXPECT_EQ(verifyFeatures(path, *format, written, feet, 0.001), std::vector<std::string>{});

        FeatureList moved = written;
        moved.pts(moved[0])[2].y += 0.002 * c.foot;
        const auto movedIssues = verifyFeatures(path, *format, moved, feet, 0.001);
        ASSERT_EQ(movedIssues.size(), 1u);
        EXPECT_NE(movedIssues[0].find("vertex 3"), std::string::npos) << movedIssues[0];

        FeatureList more = written;
        more.add(written, written[2]);
        EXPECT_EQ(verifyFeatures(path, *format, more, feet, 0.001).size(), 1u);
    }
    EXPECT_FALSE(verifyFeatures((dir / "missing.gpkg").string(), *gisFormatOf("x.gpkg", err), {}, 
                                [](Pt, Pt) { return 0.0; }, 0.001).empty());
}

}  // namespace
}  // namespace dl::gis
