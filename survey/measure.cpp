/*
 * Holds the measuring tool's arithmetic. snapCandidates gathers line ends and polyline vertices,
 * and snapTarget picks the nearest within a pixel reach scaled to world feet; measSnap falls back
 * to the click itself. brg and degreesMinutesSeconds format quadrant bearings for measReport's
 * status line and for the legal and report code. labelledSegments and lengthLabel feed the
 * overlay's length labels. Every function works only on its arguments, with no shared state.
 */
#include "survey/measure.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <variant>

#include "core/geometry.h"
#include "core/decimals.h"

namespace dl {

const char* const kMeasPrompt = "measure: click points, double-click to finish, Esc to clear";
const char* const kMeasCleared = "measure: cleared";

namespace {
constexpr double kTiny = 1e-9;

// Pads minutes and seconds to two places: 5 becomes "05".
std::string twoDigits(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}
}  // namespace

std::vector<Pt> snapCandidates(const Model& m) {
    std::vector<Pt> out;
    for (const Entity& e : m.ents) {
        if (const auto* l = std::get_if<Line>(&e.g)) {
            out.push_back({l->x1, l->y1});
            out.push_back({l->x2, l->y2});
        } else if (const auto* p = std::get_if<Pline>(&e.g)) {
            out.insert(out.end(), p->pts.begin(), p->pts.end());
        }
    }
    return out;
}

Pt measSnap(const std::vector<Pt>& candidates, Pt p, double k) { return snapTarget({candidates}, p, k).value_or(p); }

std::optional<Pt> snapTarget(std::initializer_list<std::span<const Pt>> lists, Pt p, double k) {
    // The reach in feet is kSnapPixels divided by the scale: at 2 pixels per foot it is 5 feet.
    // The comparison is strict, so a candidate at exactly the reach is not taken, and of equally
    // near ones the first kept wins.
    double best = kSnapPixels / k;
    const Pt* chosen = nullptr;
    for (const std::span<const Pt> list : lists) {
        for (const Pt& c : list) {
            const double d = dist(c, p);
            if (d < best) {
                best = d;
                chosen = &c;
            }
        }
    }
    if (!chosen) return std::nullopt;
    return *chosen;
}

std::string brg(double dx, double dy) {
    if (!std::isfinite(dx) || !std::isfinite(dy) || std::hypot(dx, dy) < kTiny) return {};
    // Near-axis directions become "due" words, so the atan below never divides by a vanishing dy.
    if (std::fabs(dx) < kTiny) return dy > 0 ? "due N" : "due S";
    if (std::fabs(dy) < kTiny) return dx > 0 ? "due E" : "due W";
    // The angle is measured from north or south toward east or west, 0 to 90 degrees. For dx 3 and
    // dy 4 it is atan(0.75) = 36.8699°, which gives "N 36°52'12\" E".
    const double a = std::atan(std::fabs(dx) / std::fabs(dy)) * 180 / std::numbers::pi;
    return std::string(dy > 0 ? "N" : "S") + " " + degreesMinutesSeconds(a) + " " + (dx > 0 ? "E" : "W");
}

std::string northingEasting(Pt p) { return "N " + fixedDecimals(p.y, 2) + " E " + fixedDecimals(p.x, 2); }

std::string degreesMinutesSeconds(double degrees) {
    int dd = static_cast<int>(std::floor(degrees));
    const double fm = (degrees - dd) * 60;
    int mm = static_cast<int>(std::floor(fm));
    // Seconds are rounded half up, and a full 60 carries into minutes, then into degrees. For
    // example, 10.5 gives 10°30'00".
    int ss = static_cast<int>(std::floor((fm - mm) * 60 + 0.5));
    if (ss == 60) ss = 0, ++mm;
    if (mm == 60) mm = 0, ++dd;
    return std::to_string(dd) + "\u00b0" + twoDigits(mm) + "'" + twoDigits(ss) + "\"";
}

std::string wholeWithSeparators(double v) {
    const std::string digits = fixedDecimals(v, 0);
    // A leading minus is kept outside the grouping: "-1234567" has n = 7 digits, with commas
    // placed before k = 1 and k = 4, giving "-1,234,567".
    const std::size_t first = !digits.empty() && digits[0] == '-' ? 1 : 0;
    std::string out = digits.substr(0, first);
    const std::size_t n = digits.size() - first;
    for (std::size_t k = 0; k < n; ++k) {
        if (k > 0 && (n - k) % 3 == 0) out += ',';   // a comma before each group of three from the right
        out += digits[first + k];
    }
    return out;
}

std::string measReport(const std::vector<Pt>& pts) {
    // With fewer than two points there is no segment yet, so the prompt is shown.
    if (pts.size() < 2) return kMeasPrompt;
    double total = 0;
    for (std::size_t i = 1; i < pts.size(); ++i) total += dist(pts[i - 1], pts[i]);
    // The segment reported is the last two points; the total is the open chain, without a closing
    // side.
    const Pt a = pts[pts.size() - 2], b = pts.back();
    std::string msg = "seg " + fixedDecimals(dist(a, b), 2) + " ft  " + brg(b.x - a.x, b.y - a.y) + "  |  total " +
                      fixedDecimals(total, 2) + " ft";
    if (pts.size() > 2) {
        // Shoelace formula over the closed polygon, on the world coordinates as they are.
        double s = 0;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            // The modulo joins the last point back to the first, so the caller need not repeat it.
            // A repeated first point only adds a zero-length side.
            const Pt p = pts[i], q = pts[(i + 1) % pts.size()];
            s += p.x * q.y - q.x * p.y;
        }
        const double area = std::fabs(s) / 2;
        msg += "  |  area " + fixedDecimals(area, 0) + " sf = " + fixedDecimals(area / kSquareFeetPerAcre, 3) + " ac";
    }
    return msg;
}

std::vector<MeasSegment> labelledSegments(const std::vector<Pt>& pts, bool done) {
    std::vector<MeasSegment> out;
    for (std::size_t i = 1; i < pts.size(); ++i) out.push_back({pts[i - 1], pts[i]});
    // The closing side is added only once the chain is finished with three or more points, and
    // only when its ends are at least kSamePointFeet apart.
    if (done && pts.size() > 2 && dist(pts.back(), pts.front()) >= kSamePointFeet) out.push_back({pts.back(), pts.front()});
    return out;
}

std::string lengthLabel(double feet) { return fixedDecimals(feet, 2) + "'"; }

}  // namespace dl
