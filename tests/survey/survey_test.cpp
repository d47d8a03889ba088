// The surveyor's reports as tables: bearings with their carries, figures closed and
// closure checks worked by hand, curve data on a quarter circle and a cul-de-sac, finding
// the arcs under a click, and the table as CSV and TSV.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "survey/measure.h"
#include "survey/survey.h"
#include "tests/survey/report_cells.h"

namespace dl {
namespace {

using test::kDegToRad;
using test::valueOf;

std::vector<ChainPoint> chainOf(const std::vector<Pt>& pts) {
    std::vector<ChainPoint> c;
    for (const Pt& p : pts) c.push_back({p, std::nullopt});
    return c;
}

TEST(Survey, DegreesMinutesSecondsCarry) {
    struct Case {
        double deg;
        const char* dms;
    };
    for (const Case& c : {Case{36 + 59 / 60.0 + 59.51 / 3600, "37°00'00\""}, Case{36 + 59 / 60.0 + 59.49 / 3600, "36°59'59\""},
                          Case{89 + 59 / 60.0 + 59.7 / 3600, "90°00'00\""}, Case{12.5, "12°30'00\""},
                          Case{0.0001, "0°00'00\""}, Case{45, "45°00'00\""}})
        EXPECT_EQ(degreesMinutesSeconds(c.deg), c.dms) << c.deg;
    // The status line's bearings carry the same way.
    const double a = (36 + 59 / 60.0 + 59.51 / 3600) * kDegToRad;
    EXPECT_EQ(brg(std::sin(a), -std::cos(a)), "S 37°00'00\" E");
}

// A lot of three corners, A (E 0, N 0), B (E 0, N 300) and C (E 400, N 300), worked by
// hand: the side C→A runs S 53°07'48" W 500.00 ft, the sides sum to 1200.00 ft and the
// figure holds 60000 sf (1.3774 ac). The traverse A-B-C-A' comes back to A' (E 0.04, N
// 0.03): C→A' is 499.95 ft, the misclosure A'→A S 53°07'48" W 0.050 ft (latitude -0.030,
// departure -0.040), the precision 1199.95 / 0.05.
TEST(Survey, FiguresAndClosureChecksByHand) {
    const Pt a{0, 0}, b{0, 300}, c{400, 300}, aDash{0.04, 0.03};
    struct Case {
        const char* what;
        std::vector<Pt> pts;
        ChainShape shape;
        std::size_t legRows;
        std::vector<std::pair<std::string, std::string>> expect;   // "" for a row that must be absent
    };
    const Case cases[] = {
        {"closed with Close figure: the side back is a course, no misclosure",
         {a, b, c}, ChainShape::Figure, 3,
         {{"legs", "2"}, {"length", "700.00 ft"}, {"closing leg", "500.00 ft"}, {"closing leg bearing", "S 53°07'48\" W"},
          {"perimeter", "1200.00 ft"}, {"area", "60000 sf"}, {"acres", "1.3774 ac"}, {"misclosure", ""}, {"precision", ""}}},
        {"finished on the first point: the last leg is the closing side",
         {a, b, c, a}, ChainShape::Figure, 3,
         {{"legs", "3"}, {"closing leg", "none: back on the first point"}, {"closing leg bearing", ""},
          {"perimeter", "1200.00 ft"}, {"area", "60000 sf"}, {"misclosure", ""}, {"precision", ""}}},
        {"a closure check that misses by 0.05 ft",
         {a, b, c, aDash}, ChainShape::Check, 3,
         {{"legs", "3"}, {"length", "1199.95 ft"}, {"perimeter", "1199.95 ft"},
          {"misclosure", "0.050 ft"}, {"misclosure bearing", "S 53°07'48\" W"}, {"misclosure latitude", "-0.030 ft"},
          {"misclosure departure", "-0.040 ft"}, {"precision", "1:23,999"}, {"area", "60000 sf"}, {"acres", "1.3774 ac"},
          {"closing leg", ""}}},
        {"a closure check that comes back exactly",
         {a, b, c, a}, ChainShape::Check, 3,
         {{"perimeter", "1200.00 ft"}, {"misclosure", "0.000 ft"}, {"misclosure bearing", ""},
          {"misclosure latitude", "0.000 ft"}, {"precision", "exact"}}},
        {"an open chain has no summary of a figure",
         {a, b, c}, ChainShape::Open, 2,
         {{"length", "700.00 ft"}, {"perimeter", ""}, {"area", ""}, {"closing leg", ""}, {"misclosure", ""}}},
        {"two points cannot close",
         {a, b}, ChainShape::Figure, 1, {{"perimeter", ""}, {"closing leg", ""}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const ReportTable t = inverseReport(chainOf(k.pts), k.shape);
        std::size_t legRows = 0;
        for (const auto& row : t.rows) legRows += row.size() == t.header.size();
        EXPECT_EQ(legRows, k.legRows);
        for (const auto& [label, value] : k.expect) EXPECT_EQ(valueOf(t, label), value) << label;
    }
    // The closing side is a leg row of its own, from C back to A.
    const ReportTable figure = inverseReport(chainOf({a, b, c}), ChainShape::Figure);
    EXPECT_EQ(figure.rows[2], (std::vector<std::string>{"N 300.00 E 400.00", "N 0.00 E 0.00", "S 53°07'48\" W", "500.00",
                                                        "-300.00", "-400.00"}));
    EXPECT_EQ(figure.title, "inverse and closure");
    EXPECT_EQ(inverseReport(chainOf({a, b, c, aDash}), ChainShape::Check).title, "inverse and closure check");
    // The area is the status line's, to the figure.
    const std::string status = measReport({a, b, c});
    EXPECT_NE(status.find("area " + valueOf(figure, "area")), std::string::npos) << status;
    // Back within half a thousandth is exact; the precision groups its thousands.
    const ReportTable near = inverseReport(chainOf({a, b, c, {0.0003, 0.0003}}), ChainShape::Check);
    EXPECT_EQ(valueOf(near, "precision"), "exact");
    const ReportTable wide = inverseReport(chainOf({a, b, c, {0, 0.099613}}), ChainShape::Check);
    EXPECT_EQ(valueOf(wide, "misclosure"), "0.100 ft");
    EXPECT_EQ(valueOf(wide, "precision"), "1:12,046");
}

TEST(Survey, SnappedPointsNameTheLegs) {
    std::vector<ChainPoint> square = chainOf({{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}});
    square[1].crd = 1042;
    const ReportTable closed = inverseReport(square, ChainShape::Figure);
    EXPECT_EQ(closed.rows[0][1], "1042");   // a snapped CRD point goes by its number
    EXPECT_EQ(closed.rows[1][0], "1042");
    EXPECT_EQ(valueOf(inverseReport({}, ChainShape::Open), "legs"), "0");
}

TEST(Survey, CurveData) {
    struct Case {
        const char* what;
        Arc arc;
        std::vector<std::pair<std::string, std::string>> expect;
    };
    const Case cases[] = {
        {"quarter circle",
         Arc{0, 0, 100, 0, std::numbers::pi / 2},
         {{"radius", "100.00 ft"}, {"delta", "90°00'00\""}, {"arc length", "157.08 ft"},
          {"chord bearing", "N 45°00'00\" W"}, {"chord length", "141.42 ft"}, {"tangent length", "100.00 ft"},
          {"start", "N 0.00 E 100.00"}, {"end", "N 100.00 E 0.00"}, {"centre", "N 0.00 E 0.00"}}},
        {"200-ft cul-de-sac bulb of 300°",
         Arc{12000, 8000, 200, -60 * kDegToRad, 240 * kDegToRad},
         {{"delta", "300°00'00\""}, {"arc length", "1047.20 ft"}, {"chord bearing", "due W"},
          {"chord length", "200.00 ft"}, {"tangent length", "—"}, {"start", "N 7826.79 E 12100.00"}}},
        {"a curve to the right, stored the other way round",
         Arc{0, 0, 200, 10 * kDegToRad, 40 * kDegToRad},
         {{"delta", "30°00'00\""}, {"arc length", "104.72 ft"}, {"tangent length", "53.59 ft"},
          {"chord length", "103.53 ft"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReportTable t = curveReport(c.arc);
        for (const auto& [label, value] : c.expect) EXPECT_EQ(valueOf(t, label), value) << label;
    }
}

// A curve of radius 1,000 ft and delta 16°38'00", worked by hand: degree of curve (arc
// definition) 5729.578 / R = 5°43'46", tangent R tan(Δ/2) = 146.18, external R (sec(Δ/2) - 1)
// = 10.63, middle ordinate R (1 - cos(Δ/2)) = 10.52, arc 290.31, chord 289.29. Centred at N
// 5000 E 5000 and drawn from 10° to 26°38' (counter-clockwise), it runs to the left with
// radials N 80°00'00" E and N 63°22'00" E and chord N 18°19'00" W; reversed, to the right
// from the other end. Point 7 stands on the centre, point 8 0.004 ft off the start.
TEST(Survey, CurveFiguresBothWaysWithTheirPoints) {
    const double delta = (16 + 38 / 60.0) * kDegToRad;
    const Arc arc{5000, 5000, 1000, 10 * kDegToRad, 10 * kDegToRad + delta};
    const std::vector<SurveyPoint> pts = {{7, {5000, 5000}, 0, ""}, {8, {5984.81, 5173.648}, 0, ""}};
    const std::vector<std::pair<std::string, std::string>> same = {
        {"radius", "1000.00 ft"}, {"delta", "16°38'00\""}, {"degree of curve", "5°43'46\""},
        {"arc length", "290.31 ft"}, {"chord length", "289.29 ft"}, {"tangent length", "146.18 ft"},
        {"external", "10.63 ft"}, {"middle ordinate", "10.52 ft"}, {"centre", "N 5000.00 E 5000.00"},
        {"centre point", "7"}};
    struct Case {
        bool reverse;
        std::vector<std::pair<std::string, std::string>> expect;
    };
    const Case cases[] = {
        {false,
         {{"direction", "left"}, {"chord bearing", "N 18°19'00\" W"}, {"radial bearing centre→start", "N 80°00'00\" E"},
          {"radial bearing centre→end", "N 63°22'00\" E"}, {"start", "N 5173.65 E 5984.81"}, {"start point", "8"},
          {"end", "N 5448.28 E 5893.89"}, {"end point", ""}}},
        {true,
         {{"direction", "right"}, {"chord bearing", "S 18°19'00\" E"}, {"radial bearing centre→start", "N 63°22'00\" E"},
          {"radial bearing centre→end", "N 80°00'00\" E"}, {"start", "N 5448.28 E 5893.89"}, {"start point", ""},
          {"end point", "8"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reverse ? "reversed" : "as drawn");
        const ReportTable t = curveReport(arc, {c.reverse, &pts, 0.01});
        for (const auto& [label, value] : same) EXPECT_EQ(valueOf(t, label), value) << label;
        for (const auto& [label, value] : c.expect) EXPECT_EQ(valueOf(t, label), value) << label;
    }
    // Without points, and within the default reach of none, no point rows.
    EXPECT_EQ(valueOf(curveReport(arc, {false, &pts}), "start point"), "");
    EXPECT_EQ(valueOf(curveReport(arc), "centre point"), "");
    // Half a circle or more has no point where the tangents meet.
    EXPECT_EQ(valueOf(curveReport(Arc{0, 0, 100, 0, 4}), "external"), "—");
}

// Each row: where the click is, the reach, and the radii of the arcs under it, nearest
// first (equally near ones in list order).
TEST(Survey, ArcsUnderAClick) {
    const std::vector<Entity> list = {
        Entity{1, Line{0, 0, 500, 0, 'A', std::nullopt}},
        Entity{1, Arc{0, 0, 100, 0, std::numbers::pi / 2}},
        Entity{2, Arc{0, 0, 103, 0, std::numbers::pi / 2}},
        Entity{2, Arc{0, 0, std::nan(""), 0, 1}},
        Entity{3, Arc{0, 0, 100, -0.5, 1}},   // on the first arc's circle, over part of it
    };
    std::vector<const Entity*> all;
    for (const Entity& e : list) all.push_back(&e);
    struct Case {
        Pt at;
        double reach;
        std::vector<double> radii;
    };
    const Case cases[] = {
        {{17.4, 98.6}, 2, {100}},                 // on the curve, within the first sweep only
        {{72.5, 72.5}, 5, {103, 100, 100}},       // the nearest first
        {{99.8, 5}, 5, {100, 100, 103}},          // two curves on one circle: list order
        {{101, -1}, 3, {100, 100, 103}},          // within the last's sweep; near the others' ends
        {{-100, 0.5}, 3, {}},                     // on the circle but on no arc
        {{0, 0}, 10, {}},                         // the centre is not the curve
    };
    for (const Case& c : cases) {
        std::vector<double> radii;
        for (const Arc& a : arcsNear(all, c.at, c.reach)) radii.push_back(a.r);
        EXPECT_EQ(radii, c.radii) << c.at.x << ", " << c.at.y;
    }
    EXPECT_EQ(arcsNear(all, {99.8, 5}, 5)[1].a1, -0.5);
}

TEST(Survey, TablesAsCsvTsvAndText) {
    ReportTable t;
    t.header = {"from", "to"};
    t.rows = {{"LOT 7, BLOCK C", "say \"hi\""}, {"a\tb", "c"}};
    EXPECT_EQ(tableAsCsv(t), "from,to\n\"LOT 7, BLOCK C\",\"say \"\"hi\"\"\"\na\tb,c\n");
    EXPECT_EQ(tableAsTsv(t), "from\tto\nLOT 7, BLOCK C\tsay \"hi\"\na b\tc\n");
    const ReportTable inv = inverseReport(chainOf({{0, 0}, {0, 100}}), ChainShape::Open);
    EXPECT_EQ(tableAsText(inv),
              "inverse\n"
              "from           to               bearing  distance ft  ΔN      ΔE\n"
              "N 0.00 E 0.00  N 100.00 E 0.00  due N    100.00       100.00  0.00\n"
              "legs: 1\n"
              "length: 100.00 ft\n");
    // CSV keeps a summary line's number and unit apart.
    EXPECT_EQ(tableAsCsv(rowsOf(inv, {2})), "from,to,bearing,distance ft,ΔN,ΔE\nlength,100.00,ft\n");
}

// A click that snapped is named by the surveyed point there (the first of several at the
// same place); the report panel copies the rows the user selected, in table order.
TEST(Survey, PointNamesAndSelectedRows) {
    const std::vector<SurveyPoint> pts = {{7, {100, 200}, 0, "IP"}, {3, {100, 200}, 0, "IP"}, {9, {0, 0.5}, 0, ""}};
    EXPECT_EQ(crdNumberAt(pts, {100, 200}), 7);
    EXPECT_EQ(crdNumberAt(pts, {100, 200 + 1e-7}), 7);
    EXPECT_EQ(crdNumberAt(pts, {0, 0.5}), 9);
    EXPECT_FALSE(crdNumberAt(pts, {100, 200.001}));
    EXPECT_FALSE(crdNumberAt({}, {0, 0}));

    std::vector<ChainPoint> chain = chainOf({{0, 0}, {0, 100}, {100, 100}});
    chain[0].crd = 12;
    const ReportTable inv = inverseReport(chain, ChainShape::Open);
    const ReportTable picked = rowsOf(inv, {3, 0, 0, 99});
    EXPECT_EQ(picked.header, inv.header);
    ASSERT_EQ(picked.rows.size(), 2u);
    EXPECT_EQ(picked.rows[0][0], "12");   // the snapped click is named by its point number
    EXPECT_EQ(picked.rows[1], (std::vector<std::string>{"length", "200.00", "ft"}));
    EXPECT_EQ(tableAsTsv(picked), "from\tto\tbearing\tdistance ft\tΔN\tΔE\n"
                                  "12\tN 100.00 E 0.00\tdue N\t100.00\t100.00\t0.00\n"
                                  "length\t200.00\tft\n");
}

}  // namespace
}  // namespace dl
