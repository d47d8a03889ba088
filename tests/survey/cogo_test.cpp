// Typed coordinate geometry: a record traverse adjusted by the compass rule and checked
// against a computation worked independently, a lot with a curve entered both ways round,
// the forms a course may be typed in, the messages for entries that cannot be read, and
// the inverse of points named by number.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "survey/cogo.h"
#include "tests/survey/report_cells.h"

namespace dl {
namespace {

using test::kDegToRad;
using test::valueOf;

// The cell of a row in the column of that header.
std::string cell(const ReportTable& t, std::size_t row, const std::string& column) {
    for (std::size_t c = 0; c < t.header.size(); ++c)
        if (t.header[c] == column) return t.rows.at(row).at(c);
    ADD_FAILURE() << "no column " << column;
    return "";
}

const std::vector<SurveyPoint> kCrd = {
    {1, {5000, 10000}, 101.5, "IP"},
    {40, {5200, 10100}, 0, "MAG"},
    {5, {6000, 9000}, 0, "A"},
    {6, {6000.066, 9000.088}, 0, "A'"},   // 0.11 ft from 5
};

// A five-course traverse from point 1 (N 10000, E 5000), worked by hand with the compass
// rule: the courses' latitudes sum to +0.0370 and their departures to -0.0356 over 2466.95
// ft, so the misclosure from the end back to the start is 0.051 ft S 43°53'59" E
// (latitude -0.037, departure +0.036), 1:47,994. Each course takes its share by length:
// course 1 (285.10 ft) -0.00428 N and +0.00412 E, and so on. The area of the polygon is
// 272,759 sf as computed and 272,770 sf adjusted.
TEST(Cogo, CompassRuleOnARecordTraverse) {
    const std::string entry =
        "1; N 26 10 00 E 285.10; S 75 25 00 E 610.45; S 15 30 00 W 720.48; N 1 42 00 W 203.00; N 53 04 40 W 647.92";
    const CogoResult r = cogoReport(entry, kCrd, true);
    ASSERT_TRUE(r.table) << r.error;
    const ReportTable& t = *r.table;
    EXPECT_EQ(t.title, "record traverse adjusted by the compass rule");
    struct Row {
        const char* dn;
        const char* de;
        const char* corrN;
        const char* corrE;
        const char* point;
        const char* n;
        const char* e;
    };
    const Row want[] = {
        {"255.882", "125.724", "-0.004", "0.004", "41", "10255.877", "5125.729"},
        {"-153.704", "590.783", "-0.009", "0.009", "42", "10102.164", "5716.520"},
        {"-694.276", "-192.540", "-0.011", "0.010", "43", "9407.877", "5523.991"},
        {"202.911", "-6.022", "-0.003", "0.003", "44", "9610.785", "5517.971"},
        {"389.225", "-517.981", "-0.010", "0.009", "1", "10000.000", "5000.000"},
    };
    for (std::size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE("course " + std::to_string(i + 1));
        EXPECT_EQ(cell(t, i + 1, "course"), std::to_string(i + 1));
        EXPECT_EQ(cell(t, i + 1, "\u0394N"), want[i].dn);
        EXPECT_EQ(cell(t, i + 1, "\u0394E"), want[i].de);
        EXPECT_EQ(cell(t, i + 1, "correction \u0394N"), want[i].corrN);
        EXPECT_EQ(cell(t, i + 1, "correction \u0394E"), want[i].corrE);
        EXPECT_EQ(cell(t, i + 1, "point"), want[i].point);
        EXPECT_EQ(cell(t, i + 1, "N"), want[i].n);
        EXPECT_EQ(cell(t, i + 1, "E"), want[i].e);
    }
    EXPECT_EQ(cell(t, 0, "course"), "start");
    EXPECT_EQ(cell(t, 1, "record"), "N 26 10 00 E 285.10");
    EXPECT_EQ(cell(t, 1, "bearing"), "N 26°10'00\" E");
    EXPECT_EQ(cell(t, 1, "adjusted bearing"), "N 26°10'04\" E");
    EXPECT_EQ(cell(t, 1, "adjusted distance ft"), "285.098");
    for (const auto& [label, value] : std::vector<std::pair<std::string, std::string>>{
             {"courses", "5"}, {"length", "2466.95 ft"}, {"misclosure", "0.051 ft"},
             {"misclosure bearing", "S 43°53'59\" E"}, {"misclosure latitude", "-0.037 ft"},
             {"misclosure departure", "0.036 ft"}, {"precision", "1:47,994"}, {"area", "272759 sf"},
             {"acres", "6.2617 ac"}, {"adjusted area", "272770 sf"}, {"adjusted acres", "6.2619 ac"}})
        EXPECT_EQ(valueOf(t, label), value) << label;

    // The adjusted points for PNEZD: the start as in the CRD file, then the new corners
    // numbered after the highest point in use.
    ASSERT_EQ(r.points.size(), 5u);
    EXPECT_EQ(r.points[0].number, 1);
    EXPECT_EQ(r.points[0].desc, "IP");
    EXPECT_EQ(r.points[0].z, 101.5);
    const double hand[][2] = {{10255.87727, 5125.72859}, {10102.16421, 5716.52021}, {9407.87692, 5523.99072}, {9610.78453, 5517.97140}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r.points[i + 1].number, 41 + int(i));
        EXPECT_NEAR(r.points[i + 1].p.y, hand[i][0], 1e-5);
        EXPECT_NEAR(r.points[i + 1].p.x, hand[i][1], 1e-5);
    }

    // Not adjusted: the computed coordinates, no corrections, and no points to save; the
    // last course's end is not the start and goes by no number.
    const CogoResult plain = cogoReport(entry, kCrd, false);
    ASSERT_TRUE(plain.table);
    EXPECT_EQ(plain.table->title, "record traverse and closure");
    EXPECT_EQ(plain.table->header.size(), 9u);
    EXPECT_EQ(cell(*plain.table, 5, "N"), "10000.037");
    EXPECT_EQ(cell(*plain.table, 5, "E"), "4999.964");
    EXPECT_EQ(cell(*plain.table, 5, "point"), "");
    EXPECT_EQ(valueOf(*plain.table, "adjusted area"), "");
    EXPECT_TRUE(plain.points.empty());
}

// Lot of 100 x 200 ft with its north-west corner cut by a curve of radius 100 ft and
// delta 90° (centre N 100 E 100): the polygon (0,0) (0,100) (100,200) (100,0) holds
// 15,000 sf and the curve's segment 100² / 2 (π/2 - 1) = 2,853.98 sf more: 17,854 sf,
// 0.4099 ac. Walked clockwise the curve turns right, tangent to the course before it;
// walked the other way it turns left, set by its chord bearing.
TEST(Cogo, CurvesTangentOrOnTheirChordAddTheirSegment) {
    const char* const entries[] = {
        "0,0; due N 100; C R 100 D 90 R; due S 200; due W 100",
        "0,0; due N 100; CURVE RADIUS 100 DELTA 90 RIGHT CHORD N 45 E; due S 200; due W 100",
        "0,0; due E 100; due N 200; C R 100 Δ 90°00'00\" L CB S 45 W; due S 100",
    };
    for (const char* entry : entries) {
        SCOPED_TRACE(entry);
        const CogoResult r = cogoReport(entry, kCrd, true);
        ASSERT_TRUE(r.table) << r.error;
        EXPECT_EQ(valueOf(*r.table, "area"), "17854 sf");
        EXPECT_EQ(valueOf(*r.table, "acres"), "0.4099 ac");
        EXPECT_EQ(valueOf(*r.table, "adjusted area"), "17854 sf");
        EXPECT_EQ(valueOf(*r.table, "precision"), "exact");
        EXPECT_EQ(valueOf(*r.table, "misclosure"), "0.000 ft");
        EXPECT_EQ(valueOf(*r.table, "length"), "557.08 ft");   // along the arc
        EXPECT_EQ(cell(*r.table, 0, "point"), "41");   // a start by coordinates takes the next free number
    }
    const ReportTable t = *cogoReport(entries[0], kCrd, false).table;
    EXPECT_EQ(cell(t, 2, "bearing"), "N 45°00'00\" E");   // the chord
    EXPECT_EQ(cell(t, 2, "distance ft"), "141.421");
    EXPECT_EQ(cell(t, 2, "N"), "200.000");
    EXPECT_EQ(cell(t, 2, "E"), "100.000");
    EXPECT_EQ(cell(t, 3, "bearing"), "due S");   // leaves the curve heading east; the next course is its own
}

// Each form reads as N 86°58'48" W 512.39 ft (86.98° is 86°58'48").
TEST(Cogo, ForgivingCourseForms) {
    const double azimuth = (360 - (86 + 58 / 60.0 + 48 / 3600.0)) * kDegToRad;
    for (const char* course : {"N 86 58 48 W 512.39", "n86°58'48\"w 512.39 ft", "N 86-58-48 W 512.39'",
                               "N86:58:48W512.39", "N 86.98 W 512.39", "N 86\u00b0 58\u2032 48\u2033 W 512.39 feet"}) {
        std::string err;
        const auto e = parseCogoEntry(std::string("7; ") + course, err);
        ASSERT_TRUE(e) << course << ": " << err;
        ASSERT_EQ(e->courses.size(), 1u);
        EXPECT_NEAR(e->courses[0].azimuth, azimuth, 1e-12) << course;
        EXPECT_EQ(e->courses[0].distance, 512.39) << course;
        EXPECT_EQ(e->startPoint, 7);
    }
    std::string err;
    // The first course may follow the start on its line; a line end separates like ";".
    const auto e = parseCogoEntry("12 S 4°10' E 100.5\ndue W 10;;  C R 1000 D 16 38 00 L ", err);
    ASSERT_TRUE(e) << err;
    ASSERT_EQ(e->courses.size(), 3u);
    EXPECT_NEAR(e->courses[0].azimuth, (180 - (4 + 10 / 60.0)) * kDegToRad, 1e-12);
    EXPECT_NEAR(e->courses[1].azimuth, 270 * kDegToRad, 1e-12);
    EXPECT_TRUE(e->courses[2].curve);
    EXPECT_FALSE(e->courses[2].right);
    EXPECT_EQ(e->courses[2].radius, 1000);
    EXPECT_NEAR(e->courses[2].delta, (16 + 38 / 60.0) * kDegToRad, 1e-12);
    EXPECT_EQ(e->courses[2].text, "C R 1000 D 16 38 00 L");
    const auto at = parseCogoEntry("-120.5,3000.25; N 45 E 10", err);
    ASSERT_TRUE(at && at->startAt) << err;
    EXPECT_EQ(at->startAt->y, -120.5);
    EXPECT_EQ(at->startAt->x, 3000.25);
}

TEST(Cogo, EntriesThatCannotBeReadNameTheCourse) {
    const std::string forms =
        "a course is a bearing and a distance (N 86 58 48 W 512.39) or a curve (C R 1000 D 16 38 00 L)";
    const std::pair<const char*, std::string> cases[] = {
        {"1; N 86 58 W", "course 1 could not be read: \"N 86 58 W\" — no distance"},
        {"1; N 45 E 100; S 4 10 E 20; N 86 58 W", "course 3 could not be read: \"N 86 58 W\" — no distance"},
        {"1 N 45 E 100; S 95 E 10", "course 2 could not be read: \"S 95 E 10\" — a bearing's angle runs from 0 to 90 degrees"},
        {"1; N 45 61 E 10", "course 1 could not be read: \"N 45 61 E 10\" — minutes and seconds run from 0 to 59"},
        {"1; N 45.5 30 E 10", "course 1 could not be read: \"N 45.5 30 E 10\" — only the last part of an angle may have decimals"},
        {"1; N 45 E 0", "course 1 could not be read: \"N 45 E 0\" — the distance must be more than 0 and at most 10,000,000 ft"},
        {"1; N 45 10", "course 1 could not be read: \"N 45 10\" — a bearing ends in E or W"},
        {"1; X 45 E 10", "course 1 could not be read: \"X 45 E 10\" — " + forms},
        {"1; N 45 E 100 W", "course 1 could not be read: \"N 45 E 100 W\" — \"W\" after the course is not understood"},
        {"1; N 45 E 100 §", "course 1 could not be read: \"N 45 E 100 §\" — \"§\" after the course is not understood"},
        {"1; N 45 E 100; C R 100 D 20", "course 2 could not be read: \"C R 100 D 20\" — a curve needs a radius (R), a delta (D) and L or R"},
        {"1; N 45 E 100; C R 100 D 360 L", "course 2 could not be read: \"C R 100 D 360 L\" — a curve's delta runs above 0 and below 360 degrees"},
        {"1; N 45 E 100; C R 100 D 20 L X", "course 2 could not be read: \"C R 100 D 20 L X\" — \"X\" is not part of a curve (R radius, D delta, L or R, CB chord bearing)"},
        {"1; C R 100 D 20 L", "course 1 could not be read: \"C R 100 D 20 L\" — the first course is a curve: give its chord bearing (CB ...)"},
        {"N 45 E 100", "the start could not be read: \"N 45 E 100\" — give a CRD point number or N,E"},
        {"1.5; N 45 E 100", "the start could not be read: \"1.5\" — give a CRD point number or N,E"},
        {"1,; N 45 E 100", "the start could not be read: \"1,\" — give a CRD point number or N,E"},
        {"1 N", "course 1 could not be read: \"N\" — no angle"},
        {"7", "give two point numbers or more (1 3 4 2 1), or a starting point and courses (1; N 86 58 48 W 512.39; ...)"},
        {"  ", "give two point numbers or more (1 3 4 2 1), or a starting point and courses (1; N 86 58 48 W 512.39; ...)"},
        {"1 99999999999", "point number 99999999999 is too large"},
    };
    for (const auto& [text, message] : cases) {
        std::string err;
        EXPECT_FALSE(parseCogoEntry(text, err)) << text;
        EXPECT_EQ(err, message) << text;
        // The report says the same, and gives no table.
        const CogoResult r = cogoReport(text, kCrd, true);
        EXPECT_FALSE(r.table) << text;
        EXPECT_EQ(r.error, message) << text;
    }
}

// Points named by number: a closely spaced pair without zooming, a figure closed on its
// first number, and numbers the CRD points lack.
TEST(Cogo, InverseOfPointsByNumber) {
    const CogoResult pair = cogoReport("5 6", kCrd, false);
    ASSERT_TRUE(pair.table) << pair.error;
    EXPECT_EQ(pair.table->title, "inverse");
    EXPECT_EQ(pair.table->rows[0], (std::vector<std::string>{"5", "6", "N 36°52'12\" E", "0.11", "0.09", "0.07"}));
    EXPECT_TRUE(pair.points.empty());

    const CogoResult figure = cogoReport("1, 40-5 1", kCrd, true);
    ASSERT_TRUE(figure.table) << figure.error;
    EXPECT_EQ(figure.table->title, "inverse and closure");
    EXPECT_EQ(valueOf(*figure.table, "closing leg"), "none: back on the first point");

    EXPECT_EQ(cogoReport("1 77 5", kCrd, false).error, "no point 77 among the CRD points");
    EXPECT_EQ(cogoReport("1 5", {}, false).error, "no point 1: no CRD points are loaded");
    EXPECT_EQ(cogoReport("77; N 45 E 10", kCrd, false).error, "no point 77 among the CRD points");
}

}  // namespace
}  // namespace dl
