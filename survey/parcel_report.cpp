/*
 * Turns a parcel's courses into a ReportTable. Each course becomes a row through courseRow,
 * followed by summary rows for the course count, perimeter and area, formatted with the same
 * helpers as the legal description.
 */
#include "survey/parcel_report.h"

#include <cmath>
#include <numbers>

#include "core/decimals.h"
#include "survey/legal.h"
#include "survey/measure.h"

namespace dl {
namespace {


std::string twoDecimals(double v) { return fixedDecimals(v, 2); }

std::vector<std::string> courseRow(std::size_t number, const Course& c) {
    const std::string bearing = brg(c.end.x - c.start.x, c.end.y - c.start.y);
    // A line's row leaves the four curve columns empty, so every course row has seven cells. A
    // curve's distance cell is the chord, 2r·sin(delta/2), and its arc length comes last.
    if (c.kind == Course::Kind::Line) return {std::to_string(number), bearing, twoDecimals(c.length()), "", "", "", ""};
    const double delta = c.delta();
    return {std::to_string(number),
            bearing,
            twoDecimals(2 * c.radius * std::sin(delta / 2)),
            c.clockwise ? "right" : "left",
            twoDecimals(c.radius),
            degreesMinutesSeconds(delta * kDegreesPerRadian),
            twoDecimals(c.length())};
}

}  // namespace

ReportTable parcelReport(const Parcel& p) {
    ReportTable t;
    t.title = describedName(p.name);
    t.header = {"course", "bearing", "distance ft", "curve", "radius ft", "delta", "arc ft"};
    for (std::size_t i = 0; i < p.courses.size(); ++i) t.rows.push_back(courseRow(i + 1, p.courses[i]));
    // The summary rows carry only two cells, a label and its value, unlike the seven-cell course
    // rows.
    t.rows.push_back({"courses", std::to_string(p.courses.size())});
    t.rows.push_back({"perimeter", twoDecimals(p.perimeter) + " ft"});
    t.rows.push_back({"area", squareFeet(p.area) + " sf = " + fixedDecimals(p.area / kSquareFeetPerAcre, 4) + " ac"});
    return t;
}

}  // namespace dl
