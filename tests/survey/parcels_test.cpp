// Parcels found in the line work of a small plat worked by hand (tests/survey/plat.h):
// shared sides, a curve that cuts into a lot, an easement over lots, a gap that leaves a
// lot open, the snap tolerance; the layers chosen by name; the legal description written
// out in full; and the bound on the work a drawing of crossing lines may ask for.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "survey/legal.h"
#include "survey/parcels.h"
#include "tests/survey/plat.h"

namespace dl {
namespace {

const double kLot3 = 15000 - 7812.5 * (2 * std::asin(0.6) - 0.96);

ParcelResult platParcels(double tolerance, const std::vector<int>& layers = {1, 2, 3}) {
    const test::PlatFiles f = test::platFiles();
    const CrdPoints crd = parseCRD(Bytes(f.crd));
    const Model m = buildModel(Bytes(f.pl1), Bytes(f.pl2), &crd);
    return findParcels(m, m.ents, ParcelOptions{layers, tolerance});
}

const Parcel* named(const ParcelResult& r, const std::string& name) {
    for (const Parcel& p : r.parcels)
        if (p.name == name) return &p;
    return nullptr;
}

TEST(Parcels, PlatByTolerance) {
    struct Case {
        double tolerance;
        std::vector<std::pair<std::string, double>> parcels;   // name, area in order
        std::vector<std::string> notes;
    };
    const std::string lotsOpen = "1 outline on LOTS is not closed: gap of 0.50 ft near N 1300.00 E 1099.75";
    const Case cases[] = {
        // The default: the short side meets the south line; lot 4 stays open.
        {0.01, {{"LOT 1", 16500}, {"LOT 2", 15000}, {"LOT 3", kLot3}, {"10' UTILITY ESMT", 2000}}, {lotsOpen}},
        // Wide enough to close lot 4: the loose end joins the corner drawn before it.
        {0.6, {{"LOT 4", 10000}, {"LOT 1", 16500}, {"LOT 2", 15000}, {"LOT 3", kLot3}, {"10' UTILITY ESMT", 2000}}, {}},
        // Too tight for the short side: lots 1 and 2 are one face, named by the label
        // nearer its centroid.
        {0.001, {{"LOT 2", 31500}, {"LOT 3", kLot3}, {"10' UTILITY ESMT", 2000}},
         {"2 outlines on LOTS are not closed: gap of 0.50 ft near N 1300.00 E 1099.75; an open end near N 1000.00 E 1100.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tolerance);
        const ParcelResult r = platParcels(c.tolerance);
        ASSERT_EQ(r.parcels.size(), c.parcels.size());
        for (std::size_t i = 0; i < c.parcels.size(); ++i) {
            EXPECT_EQ(r.parcels[i].name, c.parcels[i].first);
            EXPECT_NEAR(r.parcels[i].area, c.parcels[i].second, 1e-6) << r.parcels[i].name;
        }
        EXPECT_EQ(r.notes, c.notes);
    }
}

TEST(Parcels, CurvedLotKeepsItsCurve) {
    const ParcelResult r = platParcels(0.01);
    const Parcel* lot = named(r, "LOT 3");
    ASSERT_TRUE(lot);
    ASSERT_EQ(lot->courses.size(), 4u);
    // Clockwise from the north-west corner: east, the curve south, west, north.
    const Course& curve = lot->courses[1];
    EXPECT_EQ(lot->courses[0].start.x, 1200);
    EXPECT_EQ(lot->courses[0].start.y, 1150);
    ASSERT_EQ(curve.kind, Course::Kind::Curve);
    EXPECT_NEAR(curve.radius, 125, 1e-9);
    EXPECT_NEAR(curve.centre.x, 1400, 1e-9);
    EXPECT_NEAR(curve.centre.y, 1075, 1e-9);
    EXPECT_FALSE(curve.clockwise);
    EXPECT_NEAR(curve.end.y, 1000, 1e-9);
    EXPECT_NEAR(lot->perimeter, 100 + 125 * 2 * std::asin(0.6) + 100 + 150, 1e-9);
    // The easement lies over lots 1 to 3 and cuts none of them.
    EXPECT_EQ(named(r, "LOT 2")->courses.size(), 4u);
}

TEST(Parcels, LegalDescriptions) {
    const ParcelResult r = platParcels(0.01);
    struct Case {
        const char* lot;
        LegalOptions options;
        const char* text;
    };
    const Case cases[] = {
        {"LOT 3", {},
         "Beginning at the north-west corner of Lot 3, at N 1150.00 E 1200.00; thence due E, 100.00 feet; "
         "thence along a curve to the left having a radius of 125.00 feet, a central angle of 73°44'23\", an arc length "
         "of 160.88 feet, and a chord bearing and distance of due S, 150.00 feet; thence due W, 100.00 feet; "
         "thence due N, 150.00 feet to the point of beginning; containing 12,445 square feet (0.2857 acres), more or less.\n"},
        {"LOT 1", {2, true},
         "Beginning at the north-east corner of Lot 1, at N 1150.00 E 1100.00; thence due W, 120.00 feet; "
         "thence S 7°35'41\" E, 151.33 feet; thence due E, 100.00 feet; thence due N, 150.00 feet to the point of "
         "beginning; containing 16,500 square feet (0.3788 acres), more or less.\n"},
        {"LOT 3", {3, true},
         "Beginning at the south-east corner of Lot 3, at N 1000.00 E 1300.00; thence along a curve to the right having a "
         "radius of 125.00 feet, a central angle of 73°44'23\", an arc length of 160.88 feet, and a chord bearing and "
         "distance of due N, 150.00 feet; thence due W, 100.00 feet; thence due S, 150.00 feet; thence due E, 100.00 "
         "feet to the point of beginning; containing 12,445 square feet (0.2857 acres), more or less.\n"},
    };
    for (const Case& c : cases) {
        const Parcel* lot = named(r, c.lot);
        ASSERT_TRUE(lot);
        EXPECT_EQ(legalDescription(*lot, c.options), c.text);
    }
}

TEST(Parcels, LayerNames) {
    for (const char* yes : {"BOUNDARY", "LOTS", "Lot-Lines", "parcel", "ROW", "EX ROW", "Right-of-Way", "EASEMENT"})
        EXPECT_TRUE(isParcelLayerName(yes)) << yes;
    for (const char* no : {"PLOT", "ARROWS", "ROAD", "CONTOUR", "TEXT", "BROWN"}) EXPECT_FALSE(isParcelLayerName(no)) << no;
    const test::PlatFiles f = test::platFiles();
    const Model m = buildModel(Bytes(f.pl1), Bytes(f.pl2), nullptr);
    EXPECT_EQ(defaultParcelLayers(m), (std::vector<int>{1, 2, 3}));
    std::string err;
    EXPECT_EQ(parcelLayersByName(m, "lots, 1", err), (std::vector<int>{1, 2}));
    EXPECT_FALSE(parcelLayersByName(m, "LOTS,ROADS", err));
    EXPECT_EQ(err, "no layer \"ROADS\" in the drawing");
}

// Model-made line work: a circle is a parcel of its own; a side drawn twice is one side;
// a grid of lines crossing each other gives its cells until the crossings outgrow the
// bound on the work.
TEST(Parcels, CirclesGridsAndTheBound) {
    const auto gridOf = [](int n, double step) {
        Model m;
        m.layers[1] = LayerDef{"BOUNDARY"};
        for (int i = 0; i < n; ++i) {
            m.ents.push_back({1, Line{0, i * step, (n - 1) * step, i * step, 'A', {}}});
            m.ents.push_back({1, Line{i * step, 0, i * step, (n - 1) * step, 'A', {}}});
        }
        return m;
    };
    Model circle;
    circle.layers[1] = LayerDef{"PARCEL"};
    circle.ents.push_back({1, Arc{500, 500, 40, 0, 0}});
    // A square whose south side is drawn twice, once in two pieces, and whose east side
    // runs on past its corner.
    Model square;
    square.layers[1] = LayerDef{"LOT LINES"};
    for (const Line& l : {Line{0, 0, 100, 0, 'A', {}}, Line{100, 0, 100, 130, 'A', {}}, Line{100, 100, 0, 100, 'A', {}},
                          Line{0, 100, 0, 0, 'A', {}}, Line{0, 0, 40, 0, 'A', {}}, Line{40, 0, 100, 0, 'A', {}}})
        square.ents.push_back({1, l});
    struct Case {
        const char* what;
        Model m;
        std::size_t parcels;
        double firstArea;
        std::string note;   // a part of the last note; "" for no note
    };
    const Case cases[] = {
        {"circle", circle, 1, std::numbers::pi * 1600, ""},
        {"square drawn over", square, 1, 10000, "1 outline on LOT LINES is not closed: an open end near N 130.00 E 100.00"},
        {"20 by 20 lines", gridOf(20, 10), 19 * 19, 100, ""},
        {"1500 by 1500 lines", gridOf(1500, 1), 0, 0, "crosses itself too often"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ParcelResult r = findParcels(c.m, c.m.ents, ParcelOptions{{1}, 0.01});
        ASSERT_EQ(r.parcels.size(), c.parcels);
        if (c.parcels) {
            EXPECT_NEAR(r.parcels.front().area, c.firstArea, 1e-6);
        }
        if (c.note.empty()) EXPECT_EQ(r.notes, std::vector<std::string>{});
        else EXPECT_NE(r.notes.empty() ? std::string::npos : r.notes.back().find(c.note), std::string::npos);
    }
}

}  // namespace
}  // namespace dl
