// The surveyor's reports on what the measuring tool picked: the inverse of a chain of
// points leg by leg with its closure, and the data of a curve. Plain functions over world
// points (feet) that give tables of text, so that the report panel, the clipboard, CSV
// and text files and the printer all show the same figures.
//
// Bearings are quadrant bearings ("N 36°52'12\" E"), as the measuring status line gives
// them; the status line's own arithmetic is in survey/measure.h and is not changed here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/model.h"
#include "core/pool.h"
#include "survey/measure.h"

namespace dl {

// A point of a chain: where the click landed after snapping, and the number of the CRD
// point it snapped to, when it did.
struct ChainPoint {
    Pt p;
    std::optional<int> crd;
};

// A table of text: a header and rows of cells, each row as long as the header. A row
// with one cell is a heading within the table (a section title or a total). A summary
// line is three cells, label, value and unit ("length", "700.00", "ft"; the unit empty
// for a count, a bearing or a word), so that CSV keeps numbers and units apart.
struct ReportTable {
    std::string title;
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};

// How a chain was finished. A figure is closed by its closing side: the chain finished on
// its first point (the last leg is that side), or closed with Close figure (the side from
// the last point back to the first is added). A closure check ends on a point that stands
// for the first (a traverse run back to its start): the gap from it to the first point is
// the misclosure, and no side is added.
enum class ChainShape { Open, Figure, Check };

// The inverse of a chain: a row per leg (from, to, bearing, distance, ΔN, ΔE), then the
// number of legs and their length. A figure of three points or more adds the closing
// side as a leg row and as a course ("closing leg" and "closing leg bearing"; "none" when
// the chain ended on its first point), the perimeter and the area in square feet and
// acres. A closure check of three points or more adds the perimeter, the misclosure from
// its last point back to the first (misclosureRows) and the area.
ReportTable inverseReport(const std::vector<ChainPoint>& chain, ChainShape shape);

// The gap of a traverse that should have come back to its start: the latitude (north)
// and departure (east) of the course from where it ended back to where it began. The
// compass rule spreads exactly this course over the traverse.
struct Misclosure {
    double north = 0, east = 0;
    double length() const;
    // It shows as 0.000 ft: the traverse comes back exactly.
    bool exact() const;
};

// The figures behind the summary, for the report and its checks. The perimeter is the
// sum of the figure's sides in both closed shapes: the legs and the closing side of a
// figure; the legs of a closure check, whose last point stands for the first.
struct Closure {
    double traverse = 0;    // the legs of the chain
    double closing = 0;     // the closing side of a figure (0 when the chain ended on its first point)
    double perimeter = 0;
    double area = 0;        // square feet, of the polygon through the points
    std::optional<Misclosure> misclosure;   // of a closure check
};
Closure closureOf(const std::vector<Pt>& pts, ChainShape shape);

using ReportRows = std::vector<std::vector<std::string>>;

// A summary line: label, value and unit ("" for none).
std::vector<std::string> summaryLine(const std::string& label, const std::string& value, const std::string& unit = "");

// The summary lines of a misclosure over a traverse of `length` feet: "misclosure" to
// 0.001 ft, its "misclosure bearing" (none when exact), "misclosure latitude" and
// "misclosure departure", and the "precision" 1:N with thousands separators ("1:12,046"),
// or "exact".
ReportRows misclosureRows(const Misclosure& m, double length);

// The summary lines of an area: "{prefix}area" in square feet (whole) and "{prefix}acres"
// to four decimals.
ReportRows areaRows(const std::string& prefix, double squareFeet);

// How a curve is read: in the direction it was drawn (counter-clockwise, a curve to the
// left) or, reversed, from its end back to its start (a curve to the right). Its ends and
// centre are named by the CRD point within `reach` feet of them, when there is one.
struct CurveReading {
    bool reverse = false;
    const std::vector<SurveyPoint>* points = nullptr;
    double reach = kSamePointFeet;
};

// The data of a circular arc in the direction of travel: radius, delta (the central
// angle), degree of curve (arc definition, 100 ft of arc), arc length, chord bearing and
// length, tangent length, external and middle ordinate, left or right, the radial
// bearings from the centre to the start and to the end, and the coordinates of the
// start, end and centre with their CRD point numbers.
ReportTable curveReport(const Arc& a, const CurveReading& reading = {});

// The arcs whose curves lie within `reach` feet of the point, nearest first (of equally
// near ones, the first in the list first); none when no arc is that close. Only arcs
// with a finite radius and angles count.
std::vector<Arc> arcsNear(const std::vector<const Entity*>& list, Pt p, double reach);

// The number of the surveyed point nearest to `p` within `reach` feet (of equally near
// ones the first in file order); by default the one within kSamePointFeet: a click
// snapped to a line end on a surveyed corner is at that point.
std::optional<int> crdNumberAt(const std::vector<SurveyPoint>& points, Pt p, double reach = kSamePointFeet);

// The table with only the rows at the given positions (in table order, positions past the
// end left out): what the report panel copies when rows are selected.
ReportTable rowsOf(const ReportTable& t, const std::vector<std::size_t>& rows);

// The table as text: tab-separated lines (the clipboard), comma-separated values quoted
// where CSV needs it, or columns aligned for reading and printing, a summary line there
// as "label: value unit"; LF line ends.
std::string tableAsTsv(const ReportTable& t);
std::string tableAsCsv(const ReportTable& t);
std::string tableAsText(const ReportTable& t);

}  // namespace dl
