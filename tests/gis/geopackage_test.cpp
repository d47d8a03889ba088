// The GeoPackage written on SQLite, as other programs see it: GDAL reads every layer,
// field and feature without a word of complaint, SQLite finds the file and each spatial
// index sound, and a spatial filter through the index finds exactly what a box test of
// every feature finds.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <set>
#include <string>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "gis/geopackage.h"
#include "gis/gis_output.h"
#include "gis/write.h"

namespace dl::gis {
namespace {

namespace fs = std::filesystem;

fs::path freshDir(const char* name) {
    const fs::path dir = fs::path(DL_TEST_OUTPUT_DIR) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A feature of a kind with a value of its type in every field: text, 7 or 1.5.
void addFilled(FeatureList& list, LayerKind k, std::vector<Pt> pts, bool circular = false) {
    std::vector<Value> values;
    for (const Field& field : fieldsOf(k)) {
        if (field.type == FieldType::String) values.push_back("LOT \xC2\xB0");
        else if (field.type == FieldType::Integer) values.push_back(7LL);
        else values.push_back(1.5);
    }
    list.add(k, pts, circular, values);
}

// An arc of radius r about c from angle a1 through the middle to a2 (degrees,
// counter-clockwise), as the writer is given it.
void addArc(FeatureList& list, Pt c, double r, double a1, double a2) {
    const auto at = [&](double deg) {
        const double a = deg * std::numbers::pi / 180;
        return Pt{c.x + r * std::cos(a), c.y + r * std::sin(a)};
    };
    addFilled(list, LayerKind::Curves, {at(a1), at((a1 + a2) / 2), at(a2)}, true);
}

struct Datasets {
    void operator()(GDALDataset* d) const { GDALClose(d); }
};

// GDAL's messages while reading, warnings and errors alike.
struct CaughtMessages {
    std::vector<std::string> messages;
    CaughtMessages() {
        CPLPushErrorHandlerEx(
            [](CPLErr e, CPLErrorNum, const char* m) {
                if (e >= CE_Warning) static_cast<CaughtMessages*>(CPLGetErrorHandlerUserData())->messages.push_back(m);
            },
            this);
    }
    ~CaughtMessages() { CPLPopErrorHandler(); }
};

std::unique_ptr<GDALDataset, Datasets> openWithGdal(const fs::path& path) {
    GDALAllRegister();
    const char* drivers[] = {"GPKG", nullptr};
    return std::unique_ptr<GDALDataset, Datasets>(
        GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers));
}

// Every answer of SQLite's own checks that is not "ok": the file's integrity and each
// layer's spatial index.
std::vector<std::string> sqliteComplaints(const fs::path& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::vector<std::string> complaints;
    std::string sql = "PRAGMA integrity_check";
    for (LayerKind k : kLayerKinds) sql += std::string("; SELECT rtreecheck('rtree_") + layerName(k) + "_geom')";
    sqlite3_exec(db, sql.c_str(),
                 [](void* out, int, char** values, char**) {
                     if (std::string(values[0] ? values[0] : "null") != "ok")
                         static_cast<std::vector<std::string>*>(out)->push_back(values[0] ? values[0] : "null");
                     return 0;
                 },
                 &complaints, nullptr);
    sqlite3_close(db);
    return complaints;
}

std::string sqliteText(const fs::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::string text = "(no row)";
    sqlite3_exec(db, sql.c_str(),
                 [](void* out, int, char** values, char**) {
                     *static_cast<std::string*>(out) = values[0] ? values[0] : "NULL";
                     return 0;
                 },
                 &text, nullptr);
    sqlite3_close(db);
    return text;
}

OGRFieldType ogrType(FieldType t) {
    return t == FieldType::Integer ? OFTInteger64 : t == FieldType::Real ? OFTReal : OFTString;
}

TEST(GeoPackage, GdalReadsEveryLayerFieldAndFeatureOfItWithoutComplaint) {
    const fs::path dir = freshDir("geopackage_layers");
    std::string err;
    const auto crs = parseCrs("EPSG:2239", err);
    ASSERT_TRUE(crs) << err;
    const Pt o{708000.25, 546000.5};
    // Symbols are left empty, points hold one feature.
    FeatureList written;
    addFilled(written, LayerKind::Lines, {o, {o.x + 100, o.y}, {o.x + 100, o.y + 50}});
    addFilled(written, LayerKind::Lines, {{o.x, o.y + 10}, {o.x + 5, o.y + 10}});
    addArc(written, {o.x + 50, o.y + 50}, 40, 0, 90);
    addFilled(written, LayerKind::Texts, {{o.x + 1, o.y + 2}});
    addFilled(written, LayerKind::Texts, {{o.x + 3, o.y + 4}});
    addFilled(written, LayerKind::Points, {{o.x + 5, o.y + 5}});
    const fs::path path = dir / "site.gpkg";
    const auto format = gisFormatOf(path.string(), err);
    ASSERT_TRUE(format && format->direct);
    ASSERT_TRUE(writeFeatures(path.string(), *format, &*crs, written, err)) << err;

    {
        CaughtMessages caught;
        const auto ds = openWithGdal(path);
        ASSERT_TRUE(ds);
        EXPECT_EQ(ds->GetLayerCount(), 5);
        for (LayerKind k : kLayerKinds) {
            SCOPED_TRACE(layerName(k));
            OGRLayer* layer = ds->GetLayerByName(layerName(k));
            ASSERT_TRUE(layer);
            const OGRwkbGeometryType type = k == LayerKind::Lines    ? wkbLineString
                                            : k == LayerKind::Curves ? wkbCircularString
                                                                     : wkbPoint;
            EXPECT_EQ(layer->GetGeomType(), type);
            ASSERT_TRUE(layer->GetSpatialRef());
            EXPECT_STREQ(layer->GetSpatialRef()->GetAuthorityCode(nullptr), "2239");
            EXPECT_STREQ(layer->GetFIDColumn(), "fid");
            const std::vector<Field>& fields = fieldsOf(k);
            OGRFeatureDefn* defn = layer->GetLayerDefn();
            ASSERT_EQ(defn->GetFieldCount(), int(fields.size()));
            for (int i = 0; i < int(fields.size()); ++i) {
                EXPECT_STREQ(defn->GetFieldDefn(i)->GetNameRef(), fields[std::size_t(i)].name);
                EXPECT_EQ(defn->GetFieldDefn(i)->GetType(), ogrType(fields[std::size_t(i)].type));
            }
            std::size_t n = 0;
            for (auto& got : *layer) {
                ++n;
                for (int i = 0; i < int(fields.size()); ++i) {
                    const FieldType t = fields[std::size_t(i)].type;
                    if (t == FieldType::String) EXPECT_STREQ(got->GetFieldAsString(i), "LOT \xC2\xB0");
                    else EXPECT_EQ(got->GetFieldAsDouble(i), t == FieldType::Integer ? 7.0 : 1.5);
                }
                EXPECT_EQ(wkbFlatten(got->GetGeometryRef()->getGeometryType()), type);
            }
            std::size_t meant = 0;
            for (const Feature& f : written) meant += f.kind == k;
            EXPECT_EQ(n, meant);
        }
        EXPECT_EQ(caught.messages, std::vector<std::string>{});
    }
    EXPECT_EQ(verifyFeatures(path.string(), *format, written, [&](Pt a, Pt b) { return feetBetween(&*crs, a, b); },
                             0.001),
              std::vector<std::string>{});
    EXPECT_EQ(sqliteComplaints(path), std::vector<std::string>{});
    EXPECT_EQ(sqliteText(path, "PRAGMA application_id"), std::to_string(0x47504B47));
    EXPECT_EQ(sqliteText(path, "SELECT min_x FROM gpkg_contents WHERE table_name = 'symbols'"), "NULL");
    EXPECT_EQ(sqliteText(path, "SELECT extension_name FROM gpkg_extensions WHERE table_name = 'curves' AND"
                               " extension_name LIKE '%CIRCULARSTRING'"),
              "gpkg_geom_CIRCULARSTRING");

    // A geometry cut short in the file (its last vertex gone, its count kept) or of a type
    // that is none of ours is caught where the file holds it. The triggers, which call
    // functions only GeoPackage programs provide, are dropped from the copy first.
    struct Damage {
        const char* sql;
        const char* issue;
    };
    const Damage damages[] = {
        {"UPDATE lines SET geom = substr(geom, 1, length(geom) - 16) WHERE fid = 2", "lines feature 2: 0 vertices"},
        {"UPDATE texts SET geom = substr(geom, 1, 9) || x'07000000' || substr(geom, 14) WHERE fid = 1",
         "texts feature 1: 0 vertices"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.sql);
        const fs::path damaged = dir / "damaged.gpkg";
        fs::copy_file(path, damaged, fs::copy_options::overwrite_existing);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(damaged.c_str(), &db), SQLITE_OK);
        std::string drops;
        sqlite3_exec(db, "SELECT name FROM sqlite_master WHERE type = 'trigger'",
                     [](void* out, int, char** values, char**) {
                         *static_cast<std::string*>(out) += std::string("DROP TRIGGER \"") + values[0] + "\";";
                         return 0;
                     },
                     &drops, nullptr);
        EXPECT_EQ(sqlite3_exec(db, (drops + d.sql).c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        const auto issues = verifyFeatures(damaged.string(), *format, written,
                                           [&](Pt a, Pt b) { return feetBetween(&*crs, a, b); }, 0.001);
        ASSERT_EQ(issues.size(), 1u);
        EXPECT_EQ(issues[0].rfind(d.issue, 0), 0u) << issues[0];
    }

    // Where the file cannot be made, nothing is left and the reason is given.
    const fs::path nowhere = dir / "missing" / "site.gpkg";
    EXPECT_FALSE(writeFeatures(nowhere.string(), *format, &*crs, written, err));
    EXPECT_NE(err.find("cannot write"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(nowhere));
}

TEST(GeoPackage, SpatialFilterThroughTheIndexFindsWhatABoxTestFinds) {
    const fs::path dir = freshDir("geopackage_index");
    // Thousands of level and plumb segments and points over a state plane's numbers (a
    // tree three levels deep), on a grid of quarter feet: their boxes meet a window just
    // where they do, and no window's edge (off the grid) touches one.
    FeatureList written;
    std::uint32_t seed = 12345;
    const auto next = [&](int range) { return int((seed = seed * 1664525u + 1013904223u) >> 8) % range; };
    const Pt o{708000, 546000};
    for (int i = 0; i < 6000; ++i) {
        const Pt a{o.x + next(12000) * 0.25, o.y + next(8000) * 0.25};
        const double length = next(160) * 0.25;
        addFilled(written, LayerKind::Lines, {a, next(2) ? Pt{a.x + length, a.y} : Pt{a.x, a.y + length}});
        if (i % 3 == 0) addFilled(written, LayerKind::Points, {{o.x + next(12000) * 0.25, o.y + next(8000) * 0.25}});
    }
    // Points just inside the first window below, whose nearest 32-bit floats (a sixteenth
    // of a foot apart here) lie just outside it: the index must round its boxes outward.
    for (const Pt p : {Pt{100.085, 200}, Pt{400.04, 200}, Pt{250, 100.085}, Pt{250, 300.04}})
        addFilled(written, LayerKind::Points, {{o.x + p.x, o.y + p.y}});
    // An arc whose bulge reaches past its three points: its east end lies at x + 100.
    const Pt c{o.x + 5000, o.y + 1000};
    addArc(written, c, 100, -60, 120);
    const fs::path path = dir / "index.gpkg";
    std::string err;
    ASSERT_TRUE(writeFeatures(path.string(), *gisFormatOf(path.string(), err), nullptr, written, err)) << err;
    EXPECT_EQ(sqliteComplaints(path), std::vector<std::string>{});
    EXPECT_EQ(sqliteText(path, "SELECT rtreedepth(data) FROM rtree_lines_geom_node WHERE nodeno = 1"), "2");

    const auto ds = openWithGdal(path);
    ASSERT_TRUE(ds);
    const Extents windows[] = {
        {o.x + 100.08, o.y + 100.08, o.x + 400.045, o.y + 300.045},
        {o.x + 1500.125, o.y - 10.125, o.x + 1500.125, o.y + 2000.125},   // a line across the whole plan
        {o.x + 2500.125, o.y + 1500.125, o.x + 4000.125, o.y + 3000.125},   // its north-east corner and beyond
        {o.x - 10, o.y - 10, o.x + 4000, o.y + 3000},                      // all of it
        {o.x + 9000.125, o.y + 9000.125, o.x + 9100.125, o.y + 9100.125},   // nothing
    };
    std::size_t someButNotAll = 0;
    for (const Extents& w : windows) {
        for (LayerKind k : {LayerKind::Lines, LayerKind::Points, LayerKind::Curves}) {
            SCOPED_TRACE(std::string(layerName(k)) + " in " + std::to_string(w.minx - o.x) + ", " +
                         std::to_string(w.miny - o.y));
            std::set<GIntBig> meant;
            GIntBig fid = 0;
            for (const Feature& f : written) {
                if (f.kind != k) continue;
                ++fid;
                const Extents b = envelopeOf(written, f);
                if (b.maxx >= w.minx && b.minx <= w.maxx && b.maxy >= w.miny && b.miny <= w.maxy) meant.insert(fid);
            }
            OGRLayer* layer = ds->GetLayerByName(layerName(k));
            ASSERT_TRUE(layer);
            layer->SetSpatialFilterRect(w.minx, w.miny, w.maxx, w.maxy);
            std::set<GIntBig> found;
            for (auto& got : *layer) found.insert(got->GetFID());
            EXPECT_EQ(found, meant);
            someButNotAll += !meant.empty() && meant.size() < std::size_t(fid);
        }
    }
    EXPECT_GE(someButNotAll, 4u);   // the windows test the tree, not only its root

    // The arc is indexed where only its bulge lies, east of its three points.
    char sql[200];
    std::snprintf(sql, sizeof sql, "SELECT group_concat(id) FROM rtree_curves_geom WHERE maxx >= %.3f AND minx <= %.3f"
                  " AND maxy >= %.3f AND miny <= %.3f", c.x + 99.5, c.x + 100.5, c.y - 0.5, c.y + 0.5);
    EXPECT_EQ(sqliteText(path, sql), "1");

    // Read back in pieces (one a core), a feature is still numbered in its whole layer.
    const auto feet = [](Pt a, Pt b) { return feetBetween(nullptr, a, b); };
    const auto format = *gisFormatOf(path.string(), err);
    EXPECT_EQ(verifyFeatures(path.string(), format, written, feet, 0.001), std::vector<std::string>{});
    FeatureList moved = written;
    std::size_t lastLine = 0;
    for (std::size_t i = 0; i < moved.size(); ++i)
        if (moved[i].kind == LayerKind::Lines) lastLine = i;
    moved.pts(moved[lastLine])[1].x += 0.01;
    EXPECT_EQ(verifyFeatures(path.string(), format, moved, feet, 0.001),
              std::vector<std::string>{"lines feature 6000 vertex 2 lies 0.0100 ft from where it was written"});
    FeatureList fewer;
    for (std::size_t i = 0; i < moved.size(); ++i)
        if (i != lastLine) fewer.add(moved, moved[i]);
    EXPECT_EQ(verifyFeatures(path.string(), format, fewer, feet, 0.001),
              std::vector<std::string>{"layer lines: 6000 features read back, 5999 written"});
}

}  // namespace
}  // namespace dl::gis
