// The surveyor's reports as tables: bearings with their carries, a traverse that misses
// closure by a known amount, a chain that comes back exactly, curve data on a quarter
// circle and a cul-de-sac, finding the arc under a click, and the table as CSV and TSV.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "viewer/measure.h"
#include "viewer/survey.h"

namespace dl {
namespace {

constexpr double kDegToRad = std::numbers::pi / 180;

// The value of a summary line ("label", value), or "" when the table has none.
std::string valueOf(const ReportTable& t, const std::string& label) {
    for (const auto& row : t.rows)
        if (row.size() == 2 && row[0] == label) return row[1];
    return "";
}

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

TEST(Survey, TraverseThatMissesClosureByAKnownAmount) {
    // Round a 100-ft square, coming back 0.05 ft north of the start.
    const std::vector<Pt> pts = {{1000, 2000}, {1000, 2100}, {1100, 2100}, {1100, 2000}, {1000, 2000.05}};
    const Closure c = closureOf(pts);
    EXPECT_NEAR(c.traverse, 300 + std::hypot(100, 0.05), 1e-9);
    EXPECT_NEAR(c.misclosure, 0.05, 1e-9);
    ASSERT_TRUE(c.precision);
    EXPECT_NEAR(*c.precision, c.traverse / 0.05, 1e-6);

    const ReportTable t = inverseReport(chainOf(pts), true);
    ASSERT_EQ(t.rows.size(), 4u + 7u);   // four legs, then the summary
    EXPECT_EQ(t.rows[0], (std::vector<std::string>{"N 2000.00 E 1000.00", "N 2100.00 E 1000.00", "due N", "100.00",
                                                   "100.00", "0.00"}));
    EXPECT_EQ(t.rows[3][2], "N 89°58'17\" W");
    EXPECT_EQ(valueOf(t, "legs"), "4");
    EXPECT_EQ(valueOf(t, "misclosure"), "due S 0.05 ft");
    EXPECT_EQ(valueOf(t, "closing leg"), "due S 0.05 ft");
    EXPECT_EQ(valueOf(t, "precision"), "1:8000");
    EXPECT_EQ(valueOf(t, "perimeter"), "400.05 ft");
    // The area is the status line's, to the figure.
    const std::string status = measReport(pts);
    EXPECT_NE(status.find("area " + valueOf(t, "area")), std::string::npos) << status;
}

TEST(Survey, ChainThatComesBackExactlyAndOpenChains) {
    std::vector<ChainPoint> square = chainOf({{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}});
    square[1].crd = 1042;
    const ReportTable closed = inverseReport(square, true);
    EXPECT_EQ(closed.rows[0][1], "1042");   // a snapped CRD point goes by its number
    EXPECT_EQ(closed.rows[1][0], "1042");
    EXPECT_EQ(valueOf(closed, "misclosure"), "none: the chain closes exactly");
    EXPECT_EQ(valueOf(closed, "precision"), "");
    EXPECT_EQ(valueOf(closed, "area"), "10000 sf = 0.230 ac");
    EXPECT_EQ(valueOf(closed, "perimeter"), "400.00 ft");

    square.pop_back();   // closed on request: the closing leg is the way back
    const ReportTable onRequest = inverseReport(square, true);
    EXPECT_EQ(valueOf(onRequest, "closing leg"), "due W 100.00 ft");
    EXPECT_EQ(valueOf(onRequest, "precision"), "1:3");
    EXPECT_EQ(valueOf(onRequest, "area"), "10000 sf = 0.230 ac");

    const ReportTable open = inverseReport(square, false);
    EXPECT_EQ(valueOf(open, "length"), "300.00 ft");
    EXPECT_EQ(valueOf(open, "area"), "");
    EXPECT_EQ(valueOf(inverseReport({}, false), "legs"), "0");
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

TEST(Survey, ArcUnderAClick) {
    const std::vector<Entity> list = {
        Entity{1, Line{0, 0, 500, 0, 'A', std::nullopt}},
        Entity{1, Arc{0, 0, 100, 0, std::numbers::pi / 2}},
        Entity{2, Arc{0, 0, 103, 0, std::numbers::pi / 2}},
        Entity{2, Arc{0, 0, std::nan(""), 0, 1}},
    };
    const auto radiusNear = [&](Pt p, double reach) { return arcNear(list, p, reach).value_or(Arc{}).r; };
    EXPECT_EQ(radiusNear({70.0, 70.2}, 2), 100);     // on the curve, within the sweep
    EXPECT_EQ(radiusNear({72.5, 72.5}, 5), 103);     // the nearer of two
    EXPECT_EQ(radiusNear({101, -1}, 3), 100);        // near its start, outside the sweep
    EXPECT_FALSE(arcNear(list, {-100, 0.5}, 3));     // on the circle but not on the arc
    EXPECT_FALSE(arcNear(list, {0, 0}, 10));         // the centre is not the curve
}

TEST(Survey, TablesAsCsvTsvAndText) {
    ReportTable t;
    t.header = {"from", "to"};
    t.rows = {{"LOT 7, BLOCK C", "say \"hi\""}, {"a\tb", "c"}};
    EXPECT_EQ(tableAsCsv(t), "from,to\n\"LOT 7, BLOCK C\",\"say \"\"hi\"\"\"\na\tb,c\n");
    EXPECT_EQ(tableAsTsv(t), "from\tto\nLOT 7, BLOCK C\tsay \"hi\"\na b\tc\n");
    const ReportTable inv = inverseReport(chainOf({{0, 0}, {0, 100}}), false);
    EXPECT_EQ(tableAsText(inv),
              "inverse\n"
              "from           to               bearing  distance ft  ΔN      ΔE\n"
              "N 0.00 E 0.00  N 100.00 E 0.00  due N    100.00       100.00  0.00\n"
              "legs: 1\n"
              "length: 100.00 ft\n");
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
    const ReportTable inv = inverseReport(chain, false);
    const ReportTable picked = rowsOf(inv, {3, 0, 0, 99});
    EXPECT_EQ(picked.header, inv.header);
    ASSERT_EQ(picked.rows.size(), 2u);
    EXPECT_EQ(picked.rows[0][0], "12");   // the snapped click is named by its point number
    EXPECT_EQ(picked.rows[1], (std::vector<std::string>{"length", "200.00 ft"}));
    EXPECT_EQ(tableAsTsv(picked), "from\tto\tbearing\tdistance ft\tΔN\tΔE\n"
                                  "12\tN 100.00 E 0.00\tdue N\t100.00\t100.00\t0.00\n"
                                  "length\t200.00 ft\n");
}

}  // namespace
}  // namespace dl
