#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <numbers>
#include <random>
#include <set>

#include "core/model.h"
#include "export/dxf.h"
#include "export/verify.h"
#include "lettering/symbols.h"
#include "tests/export/dxf_groups.h"
#include "tests/export/test_drawings.h"

namespace dl {
namespace {

using test::Group;
using test::Groups;
using test::groupsFromTable;
using test::groupsOf;
using test::sectionOf;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(DxfNumber, ShortestFormAndPlacement) {
    const struct {
        double v;
        const char* text;
    } cases[] = {
        {2, "2"},
        {0, "0"},
        {-0.0, "0"},
        {-150, "-150"},
        {0.75, "0.75"},
        {-0.125, "-0.125"},
        {0.1 + 0.2, "0.30000000000000004"},
        {512340.25, "512340.25"},
        {static_cast<double>(0.1f), "0.10000000149011612"},
        {1e-6, "0.000001"},
        {-1.5e-6, "-0.0000015"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {5e-324, "5e-324"},
        {9007199254740994.0, "9007199254740994"},
        {1e20, "100000000000000000000"},
        {123456789012345680000.0, "123456789012345680000"},   // shortest digits, then zeros
        {1e21, "1e+21"},
        {-1.5e300, "-1.5e+300"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {kNaN, "NaN"},
        {kInf, "Infinity"},
        {-kInf, "-Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(dxfNumber(c.v), c.text) << c.text;
}

TEST(DxfNumber, EveryFiniteValueReadsBackExactly) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < 200000; ++i) {
        // Random bit patterns cover every exponent; a second family covers ordinary sizes.
        double v = std::bit_cast<double>(rng());
        if (i % 2) v = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 80) - 60);
        if (!std::isfinite(v)) continue;
        const std::string s = dxfNumber(v);
        ASSERT_EQ(std::strtod(s.c_str(), nullptr), v) << s;
        const double a = std::fabs(v);
        const bool exponent = s.find('e') != std::string::npos;
        ASSERT_EQ(exponent, a != 0 && (a < 1e-6 || a >= 1e21)) << s;
        ASSERT_LE(s.size(), 25u) << s;   // e.g. -0.0000038597058184087495
    }
}

TEST(DxfText, DegreeSignAndNonPrintables) {
    EXPECT_EQ(dxfText("45^30"), "45%%d30");
    EXPECT_EQ(dxfText("A\tB\x7F" "C\xB0" "D\n"), "ABCD");   // Latin-1 degree sign dropped too
    EXPECT_EQ(dxfText(""), "");
}

TEST(DxfText, LongerThanTheWriteBuffer) {
    const std::string s(200000, 'A');
    const std::string text = toDXF({Entity{1, Text{s + "^", 1, 0, 0, 0, std::nullopt, std::nullopt}}}, {});
    EXPECT_NE(text.find("\n1\n" + s + "%%d\n7\nCGS\n"), std::string::npos);
    EXPECT_TRUE(checkDXF(text).empty());
}

TEST(DxfLayerName, PrefixAndCleaning) {
    const std::map<int, LayerDef> layers = {
        {1, {"BOUNDARY", 7, "A"}}, {42, {"x", 7, "A"}}, {224, {"TOP", 7, "A"}},
        {7, {"ROAD EDGE", 7, "A"}}, {8, {"CAF\xC9/2", 7, "A"}}, {-12, {"low-1_a", 7, "A"}},
    };
    const struct {
        int layer;
        const char* name;
    } cases[] = {
        {1, "001_BOUNDARY"}, {42, "042_x"},         {224, "224_TOP"},       {7, "007_ROAD_EDGE"},
        {8, "008_CAF__2"},   {9, "009_LAYER_9"},    {-5, "0-5_LAYER_-5"},   {-12, "-12_low-1_a"},
        {-31, "-31_LAYER_-31"}, {-1, "SHEET"},
    };
    for (const auto& c : cases) EXPECT_EQ(dxfLayerName(c.layer, layers), c.name) << c.layer;
}

TEST(DxfWriter, EmptyDrawingHasTheFullTablesAndNothingElse) {
    const Groups expected = groupsFromTable(
        "999\tdraftlens v2.8 - PL1/PL2 to DXF - draftlens.example\n"
        "0\tSECTION\n2\tTABLES\n"
        "0\tTABLE\n2\tLTYPE\n70\t5\n"
        "0\tLTYPE\n2\tCONTINUOUS\n70\t0\n3\tCONTINUOUS\n72\t65\n73\t0\n40\t0\n"
        "0\tLTYPE\n2\tDASHED\n70\t0\n3\tDASHED\n72\t65\n73\t2\n40\t0.75\n49\t0.5\n49\t-0.25\n"
        "0\tLTYPE\n2\tCENTER\n70\t0\n3\tCENTER\n72\t65\n73\t4\n40\t2\n49\t1.25\n49\t-0.25\n49\t0.25\n49\t-0.25\n"
        "0\tLTYPE\n2\tDASHDOT\n70\t0\n3\tDASHDOT\n72\t65\n73\t4\n40\t1\n49\t0.5\n49\t-0.25\n49\t0\n49\t-0.25\n"
        "0\tLTYPE\n2\tHIDDEN\n70\t0\n3\tHIDDEN\n72\t65\n73\t2\n40\t0.375\n49\t0.25\n49\t-0.125\n"
        "0\tENDTAB\n"
        "0\tTABLE\n2\tSTYLE\n70\t4\n"
        "0\tSTYLE\n2\tSTANDARD\n70\t0\n40\t0\n41\t1\n50\t0\n71\t0\n42\t0.2\n3\ttxt\n4\t\n"
        "0\tSTYLE\n2\tCGS\n70\t0\n40\t0\n41\t1\n50\t0\n71\t0\n42\t0.2\n3\tromans\n4\t\n"
        "0\tSTYLE\n2\tCGT\n70\t0\n40\t0\n41\t1\n50\t0\n71\t0\n42\t0.2\n3\tromant\n4\t\n"
        "0\tSTYLE\n2\tCGC\n70\t0\n40\t0\n41\t1\n50\t0\n71\t0\n42\t0.2\n3\tromanc\n4\t\n"
        "0\tENDTAB\n"
        "0\tTABLE\n2\tLAYER\n70\t0\n0\tENDTAB\n"
        "0\tENDSEC\n"
        "0\tSECTION\n2\tENTITIES\n0\tENDSEC\n"
        "0\tEOF\n");
    const std::string text = toDXF({}, {});
    EXPECT_EQ(groupsOf(text), expected);
    EXPECT_TRUE(text.ends_with("\n0\nEOF\n"));
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_TRUE(checkDXF(text).empty());
}

Entity ent(int layer, Geometry g) { return Entity{layer, std::move(g)}; }

TEST(DxfWriter, LayerTableInFirstAppearanceOrderWithSheetLast) {
    const std::map<int, LayerDef> layers = {
        {12, {"ROAD", 7, "D"}}, {4, {"UNUSED", 1, "A"}}, {-1, {"SHEET", 7, "A"}}, {20, {"P8", 8, "H"}},
        {21, {"P9", 9, "G"}},   {22, {"PX", 3, "Z"}},
    };
    const Line l{0, 0, 1, 1, 'A', std::nullopt};
    const std::vector<Entity> ents = {ent(12, l), ent(-1, l), ent(3, l),  ent(12, l),
                                      ent(20, l), ent(21, l), ent(22, l), ent(3, l)};
    const Groups expected = groupsFromTable(
        "0\tTABLE\n2\tLAYER\n70\t5\n"
        "0\tLAYER\n2\t012_ROAD\n70\t0\n62\t8\n6\tDASHED\n"
        "0\tLAYER\n2\t003_LAYER_3\n70\t0\n62\t8\n6\tCONTINUOUS\n"
        "0\tLAYER\n2\t020_P8\n70\t0\n62\t7\n6\tHIDDEN\n"
        "0\tLAYER\n2\t021_P9\n70\t0\n62\t7\n6\tDASHDOT\n"
        "0\tLAYER\n2\t022_PX\n70\t0\n62\t1\n6\tCONTINUOUS\n"
        "0\tLAYER\n2\tSHEET\n70\t0\n62\t7\n6\tCONTINUOUS\n"
        "0\tENDTAB\n");
    const Groups tables = sectionOf(groupsOf(toDXF(ents, layers)), "TABLES");
    const auto start = std::find(tables.begin(), tables.end(), Group{"2", "LAYER"}) - 1;
    EXPECT_EQ(Groups(start, tables.end()), expected);
}

TEST(DxfWriter, PenColours) {
    const std::pair<double, int> cases[] = {{1, 2}, {2, 6}, {3, 1}, {4, 4}, {5, 3}, {6, 5},
                                            {7, 8}, {8, 7}, {9, 7}, {0, 7}, {1.5, 7}, {kNaN, 7}};
    for (const auto& [pen, aci] : cases) EXPECT_EQ(penToAci(pen), aci) << pen;
}

TEST(DxfWriter, EntityGroups) {
    const std::map<int, LayerDef> layers = {{7, {"ROAD EDGE", 3, "D"}}};
    const double pi = std::numbers::pi;
    const struct {
        const char* what;
        Entity e;
        const char* groups;
    } cases[] = {
        {"continuous line", ent(7, Line{1.5, 2, 3, -4.25, 'A', 0.5}),
         "0\tLINE\n8\t007_ROAD_EDGE\n10\t1.5\n20\t2\n30\t0\n11\t3\n21\t-4.25\n31\t0\n"},
        {"dashed line", ent(7, Line{0, 0, 1, 1, 'D', std::nullopt}),
         "0\tLINE\n8\t007_ROAD_EDGE\n6\tDASHED\n10\t0\n20\t0\n30\t0\n11\t1\n21\t1\n31\t0\n"},
        {"unknown line type", ent(7, Line{0, 0, 1, 1, 'Q', std::nullopt}),
         "0\tLINE\n8\t007_ROAD_EDGE\n6\tCONTINUOUS\n10\t0\n20\t0\n30\t0\n11\t1\n21\t1\n31\t0\n"},
        {"upright text", ent(7, Text{"45^30\x01\xB0", 2.5, 10, 20, 0, std::nullopt, std::nullopt}),
         "0\tTEXT\n8\t007_ROAD_EDGE\n10\t10\n20\t20\n30\t0\n40\t2.5\n1\t45%%d30\n7\tCGS\n"},
        {"turned slanted triplex text", ent(7, Text{"LOT", 1, 0, 0, pi / 2, 15, 't'}),
         "0\tTEXT\n8\t007_ROAD_EDGE\n10\t0\n20\t0\n30\t0\n40\t1\n1\tLOT\n50\t90\n51\t15\n7\tCGT\n"},
        {"text turned by NaN", ent(7, Text{"", 1, 0, 0, kNaN, 0, 'c'}),
         "0\tTEXT\n8\t007_ROAD_EDGE\n10\t0\n20\t0\n30\t0\n40\t1\n1\t\n7\tCGC\n"},
        {"arc", ent(7, Arc{5, 6, 2, -pi / 2, 3 * pi}),
         "0\tARC\n8\t007_ROAD_EDGE\n10\t5\n20\t6\n30\t0\n40\t2\n50\t-90\n51\t540\n"},
        {"insert scale 0, no sy", ent(7, Insert{"SYM1", 1, 2, 0.0, std::nullopt, 0}),
         "0\tINSERT\n8\t007_ROAD_EDGE\n2\tSYM1\n10\t1\n20\t2\n30\t0\n41\t1\n42\t1\n"},
        {"insert sx 2 sy 3 turned", ent(7, Insert{"SYM1", 1, 2, 2.0, 3.0, 45}),
         "0\tINSERT\n8\t007_ROAD_EDGE\n2\tSYM1\n10\t1\n20\t2\n30\t0\n41\t2\n42\t3\n50\t45\n"},
        {"insert sx 2, sy NaN, rotation NaN", ent(7, Insert{"SYM1", 1, 2, 2.0, kNaN, kNaN}),
         "0\tINSERT\n8\t007_ROAD_EDGE\n2\tSYM1\n10\t1\n20\t2\n30\t0\n41\t2\n42\t2\n"},
        {"polyline on an undefined negative layer", ent(-5, Pline{{{1, 2}, {3, 4}}, 'A'}),
         "0\tPOLYLINE\n8\t0-5_LAYER_-5\n66\t1\n70\t0\n0\tVERTEX\n8\t0-5_LAYER_-5\n10\t1\n20\t2\n30\t0\n"
         "0\tVERTEX\n8\t0-5_LAYER_-5\n10\t3\n20\t4\n30\t0\n0\tSEQEND\n8\t0-5_LAYER_-5\n"},
        {"sheet text", ent(-1, Text{"A", 0.2, 1, 1, 0, std::nullopt, std::nullopt}),
         "0\tTEXT\n8\tSHEET\n10\t1\n20\t1\n30\t0\n40\t0.2\n1\tA\n7\tCGS\n"},
    };
    for (const auto& c : cases) {
        const Groups got = sectionOf(groupsOf(toDXF({c.e}, layers)), "ENTITIES");
        EXPECT_EQ(got, groupsFromTable(c.groups)) << c.what;
    }
}

// Radians that the writer turns into exactly these degrees (x 180, then / pi), found
// among the neighbours of the nearest value, so that angle cases can be stated in degrees.
// NaN when no double converts to exactly these degrees.
double radiansFor(double deg) {
    const double near = deg * std::numbers::pi / 180;
    for (int k = 0; k <= 4; ++k)
        for (const double dir : {kInf, -kInf}) {
            double r = near;
            for (int i = 0; i < k; ++i) r = std::nextafter(r, dir);
            if (r * 180 / std::numbers::pi == deg) return r;
        }
    return kNaN;
}

// The value of the first group of this code among the written entities; "-" when there is none.
std::string entityGroup(const std::vector<Entity>& ents, const std::string& code) {
    for (const Group& g : sectionOf(groupsOf(toDXF(ents, {})), "ENTITIES"))
        if (g.first == code) return g.second;
    return "-";
}

// Damaged records give angles of up to some 10^21 degrees, which CAD programs loop over
// or abort on. Beyond a million degrees either way the writer brings them into one turn,
// keeping the direction and the arc's sweep; up to a million they are written as ever.
// Expected values are worked out by hand: 1000000.5 = 2777 x 360 + 280.5; 10^7 = 27777 x
// 360 + 280; 10^12 = 2777777777 x 360 + 280; 10^20 = 277777777777777777 x 360 + 280;
// -878453187647913728 = -2440147743466427 x 360 - 8.
TEST(DxfAngles, ArcsBeyondAMillionDegreesComeIntoOneTurn) {
    constexpr double kDamaged = -878453187647913728.0;   // as a damaged 'c' record gives it
    const struct {
        const char* what;
        double d1, d2;
        const char* start;
        const char* end;
    } cases[] = {
        {"a million degrees either way: as computed", 1e6, -1e6, "1000000", "-1000000"},
        {"ordinary angles: as computed", -90, 540, "-90", "540"},
        {"just beyond a million: the sweep of 45 kept", 1000000.5, 1000045.5, "280.5", "325.5"},
        {"far below: the sweep of 45 kept", -1000000000000.25, -999999999955.25, "79.75", "124.75"},
        // Degrees this large lie 128 apart, so the smallest sweeps are 128 and 256.
        {"the damaged angle, a sweep of 256", kDamaged, kDamaged + 256, "352", "608"},
        {"the damaged angle, a turn or more apart: a whole circle", kDamaged, kDamaged + 768, "352", "712"},
        {"only the end beyond: the start comes into the turn too", -90, 2e6, "270", "630"},
        {"a backward sweep goes forward the rest of the turn", 1e7, 1e7 - 90, "280", "550"},
    };
    for (const auto& c : cases) {
        const double a1 = radiansFor(c.d1), a2 = radiansFor(c.d2);
        ASSERT_FALSE(std::isnan(a1) || std::isnan(a2)) << c.what;
        const std::vector<Entity> ents = {ent(1, Arc{0, 0, 1, a1, a2})};
        EXPECT_EQ(entityGroup(ents, "50"), c.start) << c.what;
        EXPECT_EQ(entityGroup(ents, "51"), c.end) << c.what;
    }
}

// Text rotations (converted from radians) and insert rotations (degrees as held) follow
// the same rule; one that is not a finite number writes no rotation, as 0 and NaN do.
TEST(DxfAngles, RotationsBeyondAMillionDegreesComeIntoOneTurn) {
    const struct {
        double deg;
        const char* written;   // "-": no group 50
    } cases[] = {
        {1e20, "280"}, {1e6, "1000000"}, {-1e6, "-1000000"}, {-1000000.5, "79.5"},
        {kInf, "-"},   {-kInf, "-"},
    };
    for (const auto& c : cases) {
        const double rot = std::isinf(c.deg) ? c.deg : radiansFor(c.deg);
        ASSERT_FALSE(std::isnan(rot)) << c.deg;
        EXPECT_EQ(entityGroup({ent(1, Text{"A", 1, 0, 0, rot, std::nullopt, std::nullopt})}, "50"), c.written)
            << "text " << c.deg;
        EXPECT_EQ(entityGroup({ent(1, Insert{"SYM1", 0, 0, 1.0, 1.0, c.deg})}, "50"), c.written)
            << "insert " << c.deg;
    }
}

// Arcs and texts that no reader can place are left out before anything is written: they
// name no layer in the table (the sheet layer included) and the rest is written as if
// they had never been there.
TEST(DxfWriter, UnplaceableArcsAndTextsAreLeftOut) {
    const Text noHeight{"A", kNaN, 0, 0, 0, std::nullopt, std::nullopt};
    Text infiniteHeight = noHeight;
    infiniteHeight.h = kInf;
    const std::vector<Entity> ents = {
        ent(2, Arc{0, 0, kNaN, 0, 1}),   // layer 2 comes into the table with its later arc
        ent(1, Line{0, 0, 1, 1, 'A', std::nullopt}),
        ent(3, Arc{0, 0, kInf, 0, 1}),
        ent(4, Arc{0, 0, 1, kNaN, 1}),
        ent(5, Arc{0, 0, 1, 0, kInf}),
        ent(6, Arc{0, 0, 1, -kInf, 0}),
        ent(7, Arc{0, 0, 1, 0, 1e307}),   // finite, but not in degrees
        ent(8, noHeight),
        ent(9, infiniteHeight),
        ent(-1, noHeight),
        ent(2, Arc{0, 0, 1, 0, std::numbers::pi}),
    };
    const std::string text = toDXF(ents, {});
    const Groups all = groupsOf(text);
    const Groups tables = sectionOf(all, "TABLES");
    const auto layerTable = std::find(tables.begin(), tables.end(), Group{"2", "LAYER"}) - 1;
    EXPECT_EQ(Groups(layerTable, tables.end()),
              groupsFromTable("0\tTABLE\n2\tLAYER\n70\t2\n"
                              "0\tLAYER\n2\t001_LAYER_1\n70\t0\n62\t8\n6\tCONTINUOUS\n"
                              "0\tLAYER\n2\t002_LAYER_2\n70\t0\n62\t8\n6\tCONTINUOUS\n"
                              "0\tENDTAB\n"));
    EXPECT_EQ(sectionOf(all, "ENTITIES"),
              groupsFromTable("0\tLINE\n8\t001_LAYER_1\n10\t0\n20\t0\n30\t0\n11\t1\n21\t1\n31\t0\n"
                              "0\tARC\n8\t002_LAYER_2\n10\t0\n20\t0\n30\t0\n40\t1\n50\t0\n51\t180\n"));
    EXPECT_TRUE(checkDXF(text).empty());
}

// A drawing made of damaged records: its DXF holds no angle a CAD program chokes on,
// passes the verifier, and ezdxf reads it and can bound every entity in it. The layer
// whose arcs cannot be placed is not in the file at all.
TEST(DxfWriter, DamagedAnglesDrawingReadsBackAndBounds) {
    const test::DrawingBytes d = test::damagedAnglePlan();
    const Model m = buildModel(Bytes(d.pl1), Bytes(d.pl2), nullptr);
    ASSERT_EQ(m.ents.size(), 8u);   // the arcs that cannot be placed are still in the model
    const std::string text = toDXF(m.ents, m.layers);
    const Groups ents = sectionOf(groupsOf(text), "ENTITIES");
    std::vector<std::string> angles;   // 50 and 51 of arcs, 50 of texts and inserts, in order
    std::string kind;
    for (const Group& g : ents) {
        if (g.first == "0") kind = g.second;
        if (g.first == "50" || (g.first == "51" && kind == "ARC")) angles.push_back(kind + " " + g.second);
    }
    // Worked out by hand from the float32 azimuths, 2^30 radians apart: one arc runs from
    // -878453187647913728 degrees (352 within the turn) 61520874752 degrees on, a turn
    // and more; the other from -8.78453126127039e17 (264) back by as much, which is 88
    // degrees forward of whole turns. Then the text and the figure turned by 1e20 radians.
    ASSERT_EQ(angles.size(), 8u);   // the sound arc's two; the figure turned by Infinity has none
    EXPECT_EQ(std::vector<std::string>(angles.begin() + 2, angles.begin() + 6),
              (std::vector<std::string>{"ARC 352", "ARC 712", "ARC 264", "ARC 352"}));
    EXPECT_EQ(angles[6].substr(0, 5), "TEXT ");
    EXPECT_EQ(angles[7].substr(0, 7), "INSERT ");
    for (std::size_t i = 6; i < angles.size(); ++i) {
        const double v = std::strtod(angles[i].substr(angles[i].find(' ') + 1).c_str(), nullptr);
        EXPECT_TRUE(v >= 0 && v < 360) << angles[i];
    }
    EXPECT_EQ(text.find("004_"), std::string::npos);
    EXPECT_EQ(text.find("NaN"), std::string::npos);
    EXPECT_EQ(text.find("Infinity"), std::string::npos);
    const auto issues = checkDXF(text);
    EXPECT_TRUE(issues.empty()) << issues.front().line << ": " << issues.front().msg;
    const std::string path = test::outputPath("damaged_angles.dxf");
    std::ofstream(path, std::ios::binary) << text;
    EXPECT_EQ(test::readBack("dxf", path), "");
}

// Block names in the order the BLOCKS section defines them.
std::vector<std::string> blockNames(const Groups& blocks) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i + 2 < blocks.size(); ++i)
        if (blocks[i] == Group{"0", "BLOCK"}) names.push_back(blocks[i + 2].second);
    return names;
}

// The groups of one block, from its 0=BLOCK to its 0=ENDBLK.
Groups blockOf(const Groups& blocks, const std::string& name) {
    for (std::size_t i = 0; i + 2 < blocks.size(); ++i) {
        if (blocks[i] != Group{"0", "BLOCK"} || blocks[i + 2].second != name) continue;
        Groups out;
        for (std::size_t j = i; j < blocks.size(); ++j) {
            out.push_back(blocks[j]);
            if (blocks[j] == Group{"0", "ENDBLK"}) break;
        }
        return out;
    }
    return {};
}

TEST(DxfBlocks, PlacedFirstThenNestedInOrderMet) {
    const Insert s35{"SYM35", 0, 0, 1.0, 1.0, 0};
    const Insert s0{"SYM0", 5, 5, 1.0, 1.0, 0};
    const Groups all = groupsOf(toDXF({ent(3, s35), ent(4, s0), ent(-1, s35)}, {}));
    const Groups blocks = sectionOf(all, "BLOCKS");
    EXPECT_EQ(blockNames(blocks), (std::vector<std::string>{"SYM35", "SYM0", "SYM3", "SYM1", "SYM2"}));
    EXPECT_EQ(blockOf(blocks, "SYM0"),
              groupsFromTable("0\tBLOCK\n8\t0\n2\tSYM0\n70\t64\n10\t0\n20\t0\n30\t0\n3\tSYM0\n0\tENDBLK\n"));
    EXPECT_EQ(blockOf(blocks, "SYM35"),
              groupsFromTable("0\tBLOCK\n8\t0\n2\tSYM35\n70\t64\n10\t0\n20\t0\n30\t0\n3\tSYM35\n"
                              "0\tINSERT\n8\t0\n2\tSYM3\n10\t0\n20\t0\n30\t0\n41\t1\n42\t1\n0\tENDBLK\n"));
    EXPECT_EQ(blockOf(blocks, "SYM1"),
              groupsFromTable("0\tBLOCK\n8\t0\n2\tSYM1\n70\t64\n10\t0\n20\t0\n30\t0\n3\tSYM1\n"
                              "0\tCIRCLE\n8\t0\n10\t0\n20\t0\n30\t0\n40\t0.5\n0\tENDBLK\n"));
    const Groups sym2 = blockOf(blocks, "SYM2");
    EXPECT_EQ(std::count(sym2.begin(), sym2.end(), Group{"0", "VERTEX"}), 5);
    // The INSERT of SYM0 is written although its block is empty.
    EXPECT_EQ(std::count(all.begin(), all.end(), Group{"2", "SYM0"}), 2);
}

TEST(DxfBlocks, NoInsertsNoBlocksSection) {
    const std::string text = toDXF({ent(1, Line{0, 0, 1, 1, 'A', std::nullopt})}, {});
    EXPECT_EQ(text.find("BLOCKS"), std::string::npos);
}

// Every library entry placed at once: each name that any INSERT of the file uses is
// defined exactly once, and the text passes both our verifier and an independent reader.
TEST(DxfBlocks, WholeLibraryDefinesEveryReferencedBlockOnce) {
    std::vector<Entity> ents;
    for (const SymbolEntry& e : symbolTable()) ents.push_back(ent(1, Insert{e.name, 10, 20, 2.0, 2.0, 30}));
    ASSERT_FALSE(ents.empty());
    const std::string text = toDXF(ents, {});
    const Groups all = groupsOf(text);
    const std::vector<std::string> defined = blockNames(sectionOf(all, "BLOCKS"));
    const std::set<std::string> unique(defined.begin(), defined.end());
    EXPECT_EQ(unique.size(), defined.size());
    std::string current;
    for (const Group& g : all) {
        if (g.first == "0") current = g.second;
        if (current == "INSERT" && g.first == "2") {
            EXPECT_TRUE(unique.count(g.second)) << g.second;
        }
    }
    const auto issues = checkDXF(text);
    EXPECT_TRUE(issues.empty()) << issues.front().line << ": " << issues.front().msg;
    const std::string path = test::outputPath("library.dxf");
    std::ofstream(path, std::ios::binary) << text;
    EXPECT_EQ(test::readBack("dxf", path), "");
}

// A generated drawing under each combination of toggles: only printable ASCII and line
// feeds, verified clean, and read back by ezdxf with a clean audit.
TEST(DxfWriter, GeneratedDrawingReadsBack) {
    const test::DrawingBytes d = test::sitePlan();
    const Model m = buildModel(Bytes(d.pl1), Bytes(d.pl2), nullptr);
    ASSERT_GT(m.ents.size(), 15u);
    for (const Toggles t : {Toggles{false, false}, Toggles{true, true}}) {
        const std::string text = toDXF(assembleModel(m, t), m.layers);
        for (const char c : text) ASSERT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7E)) << int(c);
        EXPECT_TRUE(text.ends_with("0\nEOF\n"));
        const auto issues = checkDXF(text);
        EXPECT_TRUE(issues.empty()) << issues.front().line << ": " << issues.front().msg;
        EXPECT_NE(text.find("1\nN 45%%d30'15\" E\n"), std::string::npos);
        const std::string path = test::outputPath(std::string("site_") + (t.stitchOn ? "on" : "off") + ".dxf");
        std::ofstream(path, std::ios::binary) << text;
        EXPECT_EQ(test::readBack("dxf", path), "");
    }
}

// A small drawing with every entity kind, symbols placed with nested blocks, and the
// sheet: its whole text byte for byte as reviewed (golden/LOT7_sheet.dxf). When the
// output is to change, review the new text written to the test output folder and copy
// it over the golden file.
TEST(DxfWriter, SmallDrawingGivesTheReviewedText) {
    const test::DrawingBytes d = test::sitePlan();
    const Model m = buildModel(Bytes(d.pl1), Bytes(d.pl2), nullptr);
    const std::string text = toDXF(assembleModel(m, {true, true}), m.layers);
    std::ifstream in(DL_GOLDEN_DIR "/LOT7_sheet.dxf", std::ios::binary);
    ASSERT_TRUE(in);
    const std::string golden{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (text == golden) return;
    const std::size_t at = std::mismatch(text.begin(), text.end(), golden.begin(), golden.end()).first - text.begin();
    const std::string path = test::outputPath("LOT7_sheet.dxf");
    std::ofstream(path, std::ios::binary) << text;
    ADD_FAILURE() << "the text differs from line " << 1 + std::count(text.begin(), text.begin() + at, '\n')
                  << " on; it is written to " << path;
}

}  // namespace
}  // namespace dl
