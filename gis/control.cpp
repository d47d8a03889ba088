/*
 * Reads a control file into control points, fits a four-parameter similarity to them and formats
 * the fit for the user. parseControlFile turns each content line into a ControlPoint, looking
 * point numbers up through the caller's PointLookup. fitSimilarity returns the transformation
 * together with one residual per point, in the points' order. fitReport walks points and residuals
 * side by side, so it must be given the same vector the fit was made from.
 */
#include "gis/control.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>
#include <algorithm>

namespace dl::gis {
namespace {

// Strips spaces, tabs and carriage returns, so a file with CRLF endings parses like one with LF; a
// field of only blanks becomes empty.
std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Splits at every comma with no quoting, so there is always at least one field and empty fields
// are kept: "5,,7" gives three fields, and numberOf rejects the empty middle one.
std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> out;
    for (std::size_t at = 0;;) {
        const auto comma = line.find(',', at);
        out.push_back(trimmed(line.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at)));
        if (comma == std::string_view::npos) return out;
        at = comma + 1;
    }
}

// from_chars takes no leading plus, so one is dropped first. The whole field must parse: "12ft"
// fails on its leftover text, and inf or nan, which from_chars accepts, fail the finiteness test.
std::optional<double> numberOf(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A point number must be a whole int: "12.5" passes numberOf but fails here, and a value too large
// for int fails with a range error.
std::optional<int> pointNumberOf(std::string_view s) {
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

std::string format(const char* fmt, double a, double b = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

}  // namespace

std::optional<std::vector<ControlPoint>> parseControlFile(std::string_view text, const PointLookup& pointOf,
                                                          std::string& err) {
    std::vector<ControlPoint> points;
    bool first = true;
    int lineNo = 0;
    for (std::size_t at = 0; at < text.size();) {
        // A last line with no newline ends at the text's end, because npos is clamped to the size;
        // a final newline adds no empty line, since `at` then equals the size.
        const auto end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNo;
        if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        if (trimmed(line).empty()) continue;
        const std::vector<std::string_view> f = fieldsOf(line);
        std::vector<double> v;
        for (const auto s : f)
            if (const auto n = numberOf(s)) v.push_back(*n);
        // The first content line is used up here whatever happens to it, so only that line can be
        // skipped as a header.
        const bool wasFirst = std::exchange(first, false);
        // v.size() equals f.size() only when every field is a number. On the first line a
        // non-numeric field marks a header, but a first line of numbers in the wrong count is
        // still an error.
        if (v.size() != f.size() || (f.size() != 3 && f.size() != 4)) {
            if (wasFirst && v.size() != f.size()) continue;   // a header
            err = "line " + std::to_string(lineNo) + ": expected LOCAL,GRID_N,GRID_E or LOCAL_N,LOCAL_E,GRID_N,GRID_E";
            return std::nullopt;
        }
        ControlPoint c;
        // The file gives northing before easting, while x is the easting: a local "100,200"
        // becomes local {200, 100}.
        if (f.size() == 4) {
            c.label = std::string(f[0]) + "," + std::string(f[1]);
            c.local = {v[1], v[0]};
            c.grid = {v[3], v[2]};
        } else {
            // The lookup is consulted only for an integer, so a missing point and a non-integer
            // get different messages.
            const auto number = pointNumberOf(f[0]);
            const auto p = number ? pointOf(*number) : std::nullopt;
            if (!p) {
                err = "line " + std::to_string(lineNo) + ": " +
                      (number ? "point " + std::string(f[0]) + " is not among the CRD points"
                              : "\"" + std::string(f[0]) + "\" is not a point number");
                return std::nullopt;
            }
            c.label = std::string(f[0]);
            c.local = *p;
            c.grid = {v[2], v[1]};
        }
        points.push_back(std::move(c));
    }
    return points;
}

double Similarity::scale() const { return std::hypot(a, b); }
double Similarity::rotation() const { return std::atan2(b, a); }

std::optional<ControlFit> fitSimilarity(const std::vector<ControlPoint>& points, std::string& err) {
    const std::size_t n = points.size();
    if (n < 2) {
        err = "a fit needs at least two control points; the file gives " + std::to_string(n);
        return std::nullopt;
    }
    // About the centroids the shifts drop out and a, b have a closed form.
    Pt lc, gc;
    for (const ControlPoint& c : points) lc.x += c.local.x, lc.y += c.local.y, gc.x += c.grid.x, gc.y += c.grid.y;
    lc = {lc.x / n, lc.y / n};
    gc = {gc.x / n, gc.y / n};
    // suu sums the squared lengths of the centred local positions; sa and sb sum the dot and cross
    // products of centred local with centred grid vectors.
    double suu = 0, sa = 0, sb = 0;
    for (const ControlPoint& c : points) {
        const double u = c.local.x - lc.x, v = c.local.y - lc.y, U = c.grid.x - gc.x, V = c.grid.y - gc.y;
        suu += u * u + v * v;
        sa += u * U + v * V;
        sb += u * V - v * U;
    }
    // Written as a negation so that a NaN sum is refused as well.
    if (!(suu > 0)) {
        err = "the control points all lie at one local position";
        return std::nullopt;
    }
    ControlFit fit;
    // Local (0,0),(1,0) to grid (10,10),(10,12): centroids (0.5,0) and (10,11), suu 0.5, sa 0, sb
    // 1, so a 0 and b 2, a scale of 2 and a rotation of 90 degrees; tx 10 and ty 10 then carry the
    // local centroid onto the grid centroid.
    fit.tf.a = sa / suu;
    fit.tf.b = sb / suu;
    fit.tf.tx = gc.x - fit.tf.a * lc.x + fit.tf.b * lc.y;
    fit.tf.ty = gc.y - fit.tf.b * lc.x - fit.tf.a * lc.y;
    double sum = 0;
    for (const ControlPoint& c : points) {
        const Pt t = fit.tf.apply(c.local);
        const Pt r{c.grid.x - t.x, c.grid.y - t.y};
        fit.residuals.push_back(r);
        const double len = std::hypot(r.x, r.y);
        sum += len * len;
        fit.largest = std::max(fit.largest, len);
    }
    fit.rms = std::sqrt(sum / n);
    return fit;
}

std::string degreesMinutesSeconds(double radians) {
    const double deg = std::fabs(radians) * 180 / std::numbers::pi;
    // Rounded to tenths of a second before splitting, so a carry lands in the right field: 0.5
    // degrees is 18000 tenths, giving 0°30'00.0", and 59.96" becomes the next minute rather than
    // 60.0". The minus sign appears only when something nonzero is left after rounding.
    long tenths = std::lround(deg * 36000);   // tenths of a second
    const long d = tenths / 36000;
    tenths -= d * 36000;
    const long m = tenths / 600;
    tenths -= m * 600;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s%ld\xC2\xB0%02ld'%02ld.%ld\"", radians < 0 && (d || m || tenths) ? "-" : "", d, m,
                  tenths / 10, tenths % 10);
    return buf;
}

std::string fitReport(const std::vector<ControlPoint>& points, const ControlFit& fit) {
    std::string s = "control: " + std::to_string(points.size()) + " points; scale factor " +
                    format("%.8f", fit.tf.scale()) + ", rotation " + degreesMinutesSeconds(fit.tf.rotation()) +
                    " counter-clockwise, shift E " + format("%.3f", fit.tf.tx) + " N " + format("%.3f", fit.tf.ty) + "\n";
    for (std::size_t i = 0; i < points.size(); ++i)
        s += "  " + points[i].label + ": residual E " + format("%+.3f", fit.residuals[i].x) + " N " +
             format("%+.3f", fit.residuals[i].y) + "\n";
    // Four parameters fit two points exactly, so their residuals are zero up to rounding and say
    // nothing about the fit's quality.
    if (points.size() == 2) s += "  two points fit exactly: no check\n";
    else s += "  RMS " + format("%.3f", fit.rms) + ", largest residual " + format("%.3f", fit.largest) + "\n";
    return s;
}

}  // namespace dl::gis
