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

namespace dl {

// A point of a chain: where the click landed after snapping, and the number of the CRD
// point it snapped to, when it did.
struct ChainPoint {
    Pt p;
    std::optional<int> crd;
};

// A table of text: a header and rows of cells, each row as long as the header. A row
// with one cell is a heading within the table (a section title or a total).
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
// side as a leg row and as a course ("closing leg"; none when the chain ended on its
// first point), the perimeter and the area in square feet and acres. A closure check of
// three points or more adds the perimeter, the misclosure from its last point back to
// the first with the precision 1:N (none when it came back exactly) and the area.
ReportTable inverseReport(const std::vector<ChainPoint>& chain, ChainShape shape);

// The figures behind the summary, for the report and its checks. The perimeter is the
// sum of the figure's sides in both closed shapes: the legs and the closing side of a
// figure; the legs of a closure check, whose last point stands for the first.
struct Closure {
    double traverse = 0;    // the legs of the chain
    double closing = 0;     // the closing side of a figure (0 when the chain ended on its first point)
    double perimeter = 0;
    double area = 0;        // square feet, of the polygon through the points
    std::optional<double> misclosure;   // of a closure check that did not come back exactly
    std::optional<double> precision;    // N of 1:N, with the misclosure
};
Closure closureOf(const std::vector<Pt>& pts, ChainShape shape);

// The data of a circular arc: radius, delta (the central angle), arc length, chord
// bearing and length (from the start to the end, counter-clockwise), tangent length, and
// the coordinates of the start, end and centre.
ReportTable curveReport(const Arc& a);

// The arcs whose curves lie within `reach` feet of the point, nearest first (of equally
// near ones, the first in the list first); none when no arc is that close. Only arcs
// with a finite radius and angles count.
std::vector<Arc> arcsNear(const std::vector<const Entity*>& list, Pt p, double reach);

// The number of the first surveyed point (in file order) that lies at `p`, within
// kSamePointFeet: a click snapped to a line end on a surveyed corner is at that point.
std::optional<int> crdNumberAt(const std::vector<SurveyPoint>& points, Pt p);

// The table with only the rows at the given positions (in table order, positions past the
// end left out): what the report panel copies when rows are selected.
ReportTable rowsOf(const ReportTable& t, const std::vector<std::size_t>& rows);

// The table as text: tab-separated lines (the clipboard), comma-separated values quoted
// where CSV needs it, or columns aligned for reading and printing; LF line ends.
std::string tableAsTsv(const ReportTable& t);
std::string tableAsCsv(const ReportTable& t);
std::string tableAsText(const ReportTable& t);

}  // namespace dl
