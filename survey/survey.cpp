/*
 * Builds survey report tables and writes them out as text. It covers the legs, closure, misclosure
 * and area of a chain of points, the elements of a circular curve, the arcs near a point and the
 * CRD point numbers near a point. Each table has a title, a header and rows of cells. summaryLine
 * makes a three-cell row of label, value and unit. The writers handle rows with as many cells as
 * the header as columns, and in tableAsText any other row becomes a "label: value unit" line, so a
 * summary row is a column row only in a three-column table such as the curve report.
 */
#include "survey/survey.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

#include "core/angles.h"
#include "core/geometry.h"
#include "core/text.h"
#include "core/decimals.h"
#include "survey/measure.h"

namespace dl {
namespace {

// The misclosure is shown to the thousandth of a foot; less than half of that is none.
constexpr double kExactFeet = 0.0005;


// A point with a CRD number is named by that number, otherwise by its northing and easting.
std::string pointName(const ChainPoint& c) { return c.crd ? std::to_string(*c.crd) : northingEasting(c.p); }

std::vector<std::string> feetLine(const std::string& label, double v, int places = 2) {
    return summaryLine(label, fixedDecimals(v, places), "ft");
}

// One row per leg in the six inverseReport columns; ΔN is the change in y and ΔE the change in x.
// From (0,0) to (3,4) the distance is 5.00, ΔN 4.00 and ΔE 3.00.
std::vector<std::string> legRow(const ChainPoint& a, const ChainPoint& b) {
    return {pointName(a),
            pointName(b),
            brg(b.p.x - a.p.x, b.p.y - a.p.y),
            fixedDecimals(dist(a.p, b.p), 2),
            fixedDecimals(b.p.y - a.p.y, 2),
            fixedDecimals(b.p.x - a.p.x, 2)};
}

// The number of characters of UTF-8 text, for lining up columns.
std::size_t shownWidth(const std::string& s) {
    // Counts every byte except UTF-8 continuation bytes (10xxxxxx), so "ΔN" is three bytes but two
    // characters wide.
    return std::size_t(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string joined(const std::vector<std::string>& cells, const std::string& sep,
                   std::string (*field)(const std::string&)) {
    std::string line;
    // A separator goes before every cell but the first, and every cell is passed through `field`.
    for (std::size_t i = 0; i < cells.size(); ++i) line += (i ? sep : "") + field(cells[i]);
    return line + "\n";
}

std::string asIs(const std::string& s) {
    // A tab or line end inside a cell would break the clipboard's rows and columns.
    std::string out = s;
    std::replace_if(out.begin(), out.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return out;
}

// A summary line for reading: "label: value unit", empty cells left out.
std::string summaryText(const std::vector<std::string>& row) {
    std::string s;
    for (std::size_t i = 0; i < row.size(); ++i) {
        // The label is always kept; an empty value or unit is skipped so no stray spaces appear,
        // and {"length","12.50","ft"} reads "length: 12.50 ft".
        if (i > 0 && row[i].empty()) continue;
        s += (i == 0 ? "" : i == 1 ? ": " : " ") + row[i];
    }
    return s + "\n";
}

// The CRD point within reach of `p`, as a summary line "{label} point".
void addPointNumber(ReportRows& rows, const std::string& label, Pt p, const CurveReading& r) {
    if (!r.points) return;
    // Nothing is added when no CRD point is strictly within the reach.
    if (const auto n = crdNumberAt(*r.points, p, r.reach)) rows.push_back(summaryLine(label + " point", std::to_string(*n)));
}

}  // namespace

std::vector<std::string> summaryLine(const std::string& label, const std::string& value, const std::string& unit) {
    return {label, value, unit};
}

double Misclosure::length() const { return std::hypot(north, east); }

bool Misclosure::exact() const { return length() < kExactFeet; }

ReportRows misclosureRows(const Misclosure& m, double length) {
    // A closure counted as exact shows zeros and no bearing or precision, which would otherwise
    // divide by a length near zero.
    if (m.exact())
        return {summaryLine("misclosure", "0.000", "ft"), summaryLine("misclosure latitude", "0.000", "ft"),
                summaryLine("misclosure departure", "0.000", "ft"), summaryLine("precision", "exact")};
    // The bearing runs from the last point back to the first, since the misclosure is first minus
    // last. Precision is the given length over the misclosure: 1000 ft with a 0.05 ft misclosure
    // gives 1 in 20000.
    return {feetLine("misclosure", m.length(), 3), summaryLine("misclosure bearing", brg(m.east, m.north)),
            feetLine("misclosure latitude", m.north, 3), feetLine("misclosure departure", m.east, 3),
            summaryLine("precision", "1:" + wholeWithSeparators(length / m.length()))};
}

ReportRows areaRows(const std::string& prefix, double squareFeet) {
    return {summaryLine(prefix + "area", fixedDecimals(squareFeet, 0), "sf"),
            summaryLine(prefix + "acres", fixedDecimals(squareFeet / kSquareFeetPerAcre, 4), "ac")};
}

Closure closureOf(const std::vector<Pt>& pts, ChainShape shape) {
    Closure c;
    if (pts.empty()) return c;
    // The traverse sums the legs in order; one point gives 0.
    for (std::size_t i = 1; i < pts.size(); ++i) c.traverse += dist(pts[i - 1], pts[i]);
    const double back = dist(pts.back(), pts.front());
    c.perimeter = c.traverse;
    // A closing leg is counted only for a Figure whose last point is more than kSamePointFeet from
    // its first.
    if (shape == ChainShape::Figure && back > kSamePointFeet) {
        c.closing = back;
        c.perimeter += back;
    }
    // A Check chain reports the gap as a misclosure, north then east, and its perimeter does not
    // include the gap.
    if (shape == ChainShape::Check) c.misclosure = Misclosure{pts.front().y - pts.back().y, pts.front().x - pts.back().x};
    // The shoelace formula over the closed polygon, as the status line computes it.
    double s = 0;
    // The modulo adds the edge from the last point to the first, and the absolute value makes the
    // area the same for either winding. For (0,0),(10,0),(10,10),(0,10) the sum is 200, giving 100
    // sf.
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Pt p = pts[i], q = pts[(i + 1) % pts.size()];
        s += p.x * q.y - q.x * p.y;
    }
    c.area = std::fabs(s) / 2;
    return c;
}

ReportTable inverseReport(const std::vector<ChainPoint>& chain, ChainShape shape) {
    // Closure needs at least three points; open or shorter chains report only their legs and
    // length.
    const bool summed = shape != ChainShape::Open && chain.size() >= 3;
    ReportTable t;
    t.title = !summed ? "inverse" : shape == ChainShape::Figure ? "inverse and closure" : "inverse and closure check";
    t.header = {"from", "to", "bearing", "distance ft", "\u0394N", "\u0394E"};
    std::vector<Pt> pts;
    for (const ChainPoint& c : chain) pts.push_back(c.p);
    for (std::size_t i = 1; i < chain.size(); ++i) t.rows.push_back(legRow(chain[i - 1], chain[i]));
    // Passing Open when not summed keeps closureOf from adding a closing leg or a misclosure.
    const Closure c = closureOf(pts, summed ? shape : ChainShape::Open);
    if (c.closing > 0) t.rows.push_back(legRow(chain.back(), chain.front()));
    // The leg count leaves out the closing leg; an empty chain gives 0, which avoids the unsigned
    // wrap of size() - 1.
    t.rows.push_back(summaryLine("legs", std::to_string(chain.empty() ? 0 : chain.size() - 1)));
    t.rows.push_back(feetLine("length", c.traverse));
    if (!summed) return t;
    if (shape == ChainShape::Figure) {
        if (c.closing > 0) {
            t.rows.push_back(feetLine("closing leg", c.closing));
            t.rows.push_back(summaryLine("closing leg bearing", brg(pts.front().x - pts.back().x, pts.front().y - pts.back().y)));
        } else {
            t.rows.push_back(summaryLine("closing leg", "none: back on the first point"));
        }
    }
    t.rows.push_back(feetLine("perimeter", c.perimeter));
    if (c.misclosure)
        for (auto& row : misclosureRows(*c.misclosure, c.perimeter)) t.rows.push_back(std::move(row));
    for (auto& row : areaRows("", c.area)) t.rows.push_back(std::move(row));
    return t;
}

ReportTable curveReport(const Arc& a, const CurveReading& reading) {
    // Arc angles are measured counterclockwise from +x, and delta is the counterclockwise sweep
    // from a1 to a2, with a1 as the start.
    const double delta = ccwSweep(a.a1, a.a2, kTwoPi);
    const Pt centre{a.cx, a.cy};
    Pt start{a.cx + a.r * std::cos(a.a1), a.cy + a.r * std::sin(a.a1)};
    Pt end{a.cx + a.r * std::cos(a.a2), a.cy + a.r * std::sin(a.a2)};
    // Reversing swaps the ends, so the chord and radial bearings read from the other end and the
    // direction is reported as right.
    if (reading.reverse) std::swap(start, end);
    const double half = delta / 2;
    // Tangent and external run to the point where the tangents meet, which a curve of half
    // a circle or more does not have.
    const bool tangentsMeet = delta < std::numbers::pi;
    const auto feetOrNone = [&](const std::string& label, double v) {
        return tangentsMeet ? feetLine(label, v) : summaryLine(label, "\u2014");
    };
    ReportTable t;
    t.title = "curve";
    t.header = {"curve", "value", "unit"};
    t.rows = {
        feetLine("radius", a.r),
        summaryLine("delta", degreesMinutesSeconds(delta * kDegreesPerRadian)),
        // Arc definition: the central angle of 100 ft of arc.
        summaryLine("degree of curve", degreesMinutesSeconds(100 / a.r * kDegreesPerRadian)),
        feetLine("arc length", a.r * delta),
        summaryLine("chord bearing", brg(end.x - start.x, end.y - start.y)),
        feetLine("chord length", 2 * a.r * std::sin(half)),
        feetOrNone("tangent length", a.r * std::tan(half)),
        feetOrNone("external", a.r * (1 / std::cos(half) - 1)),
        feetLine("middle ordinate", a.r * (1 - std::cos(half))),
        summaryLine("direction", reading.reverse ? "right" : "left"),
        summaryLine("radial bearing centre\u2192start", brg(start.x - centre.x, start.y - centre.y)),
        summaryLine("radial bearing centre\u2192end", brg(end.x - centre.x, end.y - centre.y)),
    };
    // Each coordinate row is followed by its CRD number when a point lies within reach.
    t.rows.push_back(summaryLine("start", northingEasting(start)));
    addPointNumber(t.rows, "start", start, reading);
    t.rows.push_back(summaryLine("end", northingEasting(end)));
    addPointNumber(t.rows, "end", end, reading);
    t.rows.push_back(summaryLine("centre", northingEasting(centre)));
    addPointNumber(t.rows, "centre", centre, reading);
    return t;
}

std::vector<Arc> arcsNear(const std::vector<const Entity*>& list, Pt p, double reach) {
    std::vector<std::pair<double, Arc>> near;
    for (const Entity* e : list) {
        const Arc* a = std::get_if<Arc>(&e->g);
        // Entities that are not arcs, or whose arcs have non-finite values, are skipped; `!(sweep
        // > 0)` also drops zero and NaN sweeps.
        if (!a || !std::isfinite(a->r) || !std::isfinite(a->a1) || !std::isfinite(a->a2)) continue;
        const double sweep = ccwSweep(a->a1, a->a2, kTwoPi);
        if (!(sweep > 0)) continue;
        // Within the sweep the nearest point of the curve lies on the ray from the centre;
        // outside it, the nearer end.
        const double along = ccwSweep(a->a1, std::atan2(p.y - a->cy, p.x - a->cx), kTwoPi);
        double gap = std::fabs(dist({a->cx, a->cy}, p) - a->r);
        if (along > sweep) {
            const Pt s{a->cx + a->r * std::cos(a->a1), a->cy + a->r * std::sin(a->a1)};
            const Pt f{a->cx + a->r * std::cos(a->a2), a->cy + a->r * std::sin(a->a2)};
            gap = std::min(dist(s, p), dist(f, p));
        }
        if (gap < reach) near.emplace_back(gap, *a);
    }
    // The stable sort keeps the list order among arcs at equal gaps.
    std::stable_sort(near.begin(), near.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<Arc> arcs;
    for (const auto& [gap, a] : near) arcs.push_back(a);
    return arcs;
}

std::optional<int> crdNumberAt(const std::vector<SurveyPoint>& points, Pt p, double reach) {
    std::optional<int> nearest;
    // Starting at `reach` means only points strictly closer count, and the strict < keeps the
    // earlier of two points at equal distance.
    double best = reach;
    for (const SurveyPoint& sp : points) {
        const double d = dist(sp.p, p);
        if (d < best) best = d, nearest = sp.number;
    }
    return nearest;
}

ReportTable rowsOf(const ReportTable& t, const std::vector<std::size_t>& rows) {
    ReportTable out{t.title, t.header, {}};
    // Sorting and removing duplicates returns each row once and in table order; indices past the
    // end are ignored.
    std::vector<std::size_t> order = rows;
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    for (const std::size_t i : order)
        if (i < t.rows.size()) out.rows.push_back(t.rows[i]);
    return out;
}

std::string tableAsTsv(const ReportTable& t) {
    // Tab-separated: the header first, then each row, with tabs and line ends inside cells turned
    // into spaces.
    std::string out = joined(t.header, "\t", asIs);
    for (const auto& row : t.rows) out += joined(row, "\t", asIs);
    return out;
}

std::string tableAsCsv(const ReportTable& t) {
    const auto field = [](const std::string& cell) { return csvField(cell); };
    std::string out = joined(t.header, ",", field);
    for (const auto& row : t.rows) out += joined(row, ",", field);
    return out;
}

std::string tableAsText(const ReportTable& t) {
    // Widths come from the header and from rows with the header's cell count only.
    std::vector<std::size_t> width(t.header.size(), 0);
    const auto widen = [&](const std::vector<std::string>& row) {
        if (row.size() != t.header.size()) return;   // summary lines are not columns
        for (std::size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], shownWidth(row[i]));
    };
    widen(t.header);
    for (const auto& row : t.rows) widen(row);
    const auto line = [&](const std::vector<std::string>& row) {
        if (row.size() != t.header.size()) return summaryText(row);
        std::string s;
        for (std::size_t i = 0; i < row.size(); ++i) {
            s += row[i];
            // Every column but the last is padded to its width plus two spaces.
            if (i + 1 < row.size()) s += std::string(width[i] - shownWidth(row[i]) + 2, ' ');
        }
        return s + "\n";
    };
    // A title line is written only when the title is not empty.
    std::string out = t.title.empty() ? "" : t.title + "\n";
    out += line(t.header);
    for (const auto& row : t.rows) out += line(row);
    return out;
}

}  // namespace dl
