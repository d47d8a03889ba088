/*
 * Builds a parcel's legal description from its courses. legalDescription copies the courses,
 * rotates them to the chosen starting corner and may reverse them. It then writes the point of
 * beginning, one "thence" clause per course through courseText, and the area. Bearings and angles
 * come from brg and degreesMinutesSeconds in the measuring code; describedName and cornerWord
 * supply the words of the opening.
 */
#include "survey/legal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "core/decimals.h"
#include "survey/measure.h"

namespace dl {
namespace {


std::string feet(double v) { return fixedDecimals(v, 2) + " feet"; }

std::string bearing(Pt from, Pt to) { return brg(to.x - from.x, to.y - from.y); }

// A line gives its bearing and length. A curve gives its turn side, radius, central angle (delta
// converted to degrees), arc length, and its chord from start to end. The chord length is
// 2r·sin(delta/2): radius 100 and delta 90° give 141.42 feet.
std::string courseText(const Course& c) {
    if (c.kind == Course::Kind::Line) return bearing(c.start, c.end) + ", " + feet(c.length());
    const double delta = c.delta();
    return std::string("along a curve to the ") + (c.clockwise ? "right" : "left") + " having a radius of " +
           feet(c.radius) + ", a central angle of " + degreesMinutesSeconds(delta * kDegreesPerRadian) + ", an arc length of " +
           feet(c.length()) + ", and a chord bearing and distance of " + bearing(c.start, c.end) + ", " +
           feet(2 * c.radius * std::sin(delta / 2));
}

// True only for a non-empty run of ASCII digits: "07" passes, "-7" and "7A" do not.
bool isNumber(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

std::string squareFeet(double area) { return wholeWithSeparators(area); }

std::string describedName(const std::string& name) {
    if (isNumber(name)) return "Parcel " + name;
    const std::size_t space = name.find(' ');
    std::string first = name.substr(0, space);
    std::string up = first;
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The first word is matched case-insensitively. "lot 7" becomes "Lot 7", "Lots 7" is kept as
    // it is, and a name with no space such as "TRACT" becomes "Tract". An empty name returns here,
    // before first[0] is touched.
    if (up != "LOT" && up != "PARCEL" && up != "TRACT" && up != "BLOCK") return name;
    for (std::size_t i = 1; i < first.size(); ++i) first[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(first[i])));
    first[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(first[0])));
    return first + (space == std::string::npos ? "" : name.substr(space));
}

std::string cornerWord(const Parcel& p, Pt corner) {
    // Ties go north and east: a corner level with the centroid counts as north.
    const bool north = corner.y >= p.centroid.y, east = corner.x >= p.centroid.x;
    return std::string(north ? "north" : "south") + "-" + (east ? "east" : "west");
}

std::string legalDescription(const Parcel& p, const LegalOptions& o) {
    std::vector<Course> courses = p.courses;
    if (courses.empty()) return "";
    // Out-of-range values are clamped, so begin 0 acts as 1, and begin 9 on four courses starts at
    // course 4.
    const std::size_t begin = (std::clamp<std::size_t>(o.begin, 1, courses.size()) - 1);
    std::rotate(courses.begin(), courses.begin() + std::ptrdiff_t(begin), courses.end());
    // Walked the other way, the last course reversed sets out from the same corner.
    if (o.counterclockwise) courses = reversedCourses(courses);
    const Pt pob = courses.front().start;
    std::string s = "Beginning at the " + cornerWord(p, pob) + " corner of " + describedName(p.name) + ", at " +
                    "N " + fixedDecimals(pob.y, 2) + " E " + fixedDecimals(pob.x, 2);
    for (std::size_t i = 0; i < courses.size(); ++i)
        s += "; thence " + courseText(courses[i]) + (i + 1 == courses.size() ? " to the point of beginning" : "");
    // Acres are the square feet divided by 43,560 to four places: 43,560 square feet gives
    // "(1.0000 acres)".
    s += "; containing " + squareFeet(p.area) + " square feet (" + fixedDecimals(p.area / kSquareFeetPerAcre, 4) +
         " acres), more or less.\n";
    return s;
}

}  // namespace dl
