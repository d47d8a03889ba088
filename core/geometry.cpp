/*
 * Finds the circle through three points with the closed-form circumcentre, and samples natural
 * cubic splines. ncSpline drops repeated points, gives each kept point its accumulated chord
 * length as parameter, solves the second derivatives of x and y separately with splineMoments, and
 * then evaluates each span at k evenly spaced parameters.
 */
#include "core/geometry.h"

#include <cmath>

namespace dl {

std::optional<Circle> circle3(Pt a, Pt b, Pt c) {
    // d is zero for collinear points. For a(0,0), b(2,0), c(0,2): d = 8, the centre is (1,1) and r
    // is the square root of 2. Writing the test as !(fabs >= 1e-9) also rejects NaN.
    const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    if (!(std::fabs(d) >= 1e-9)) return std::nullopt;
    const double a2 = a.x * a.x + a.y * a.y;
    const double b2 = b.x * b.x + b.y * b.y;
    const double c2 = c.x * c.x + c.y * c.y;
    Circle r;
    r.cx = (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d;
    r.cy = (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d;
    r.r = std::hypot(a.x - r.cx, a.y - r.cy);
    return r;
}

namespace {

// Second derivatives of a natural spline through values v at parameters t: the
// tridiagonal system solved by forward elimination and back substitution.
std::vector<double> splineMoments(const std::vector<double>& t, const std::vector<double>& v) {
    const std::size_t n = v.size();
    // Rows 0 and n-1 keep b = 1 and d = 0, which makes the second derivative zero at both ends,
    // the natural end condition.
    std::vector<double> a(n, 0), b(n, 1), c(n, 0), d(n, 0);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double h0 = t[i] - t[i - 1], h1 = t[i + 1] - t[i];
        a[i] = h0;
        b[i] = 2 * (h0 + h1);
        c[i] = h1;
        d[i] = 6 * ((v[i + 1] - v[i]) / h1 - (v[i] - v[i - 1]) / h0);
    }
    // Elimination without pivoting; each interior diagonal 2(h0 + h1) outweighs its neighbours h0
    // + h1 only because ncSpline removed zero-length spans.
    for (std::size_t i = 1; i < n; ++i) {
        const double w = a[i] / b[i - 1];
        b[i] -= w * c[i - 1];
        d[i] -= w * d[i - 1];
    }
    std::vector<double> m(n);
    m[n - 1] = d[n - 1] / b[n - 1];
    // `i-- > 0` runs i from n-2 down to 0.
    for (std::size_t i = n - 1; i-- > 0;) m[i] = (d[i] - c[i] * m[i + 1]) / b[i];
    return m;
}

}  // namespace

std::vector<Pt> ncSpline(const std::vector<Pt>& pts, int k) {
    if (pts.empty()) return pts;
    std::vector<Pt> p{pts.front()};
    for (std::size_t i = 1; i < pts.size(); ++i)
        if (std::hypot(pts[i].x - p.back().x, pts[i].y - p.back().y) > 1e-9) p.push_back(pts[i]);
    // The original points are returned, not the de-duplicated ones.
    if (p.size() < 3 || k < 1) return pts;

    const std::size_t n = p.size();
    std::vector<double> t(n, 0), xs(n), ys(n);
    for (std::size_t i = 0; i < n; ++i) {
        xs[i] = p[i].x;
        ys[i] = p[i].y;
        if (i > 0) t[i] = t[i - 1] + std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
    }
    const auto mx = splineMoments(t, xs), my = splineMoments(t, ys);

    std::vector<Pt> out;
    // Each span gives k samples and the last point is added once, so 3 points with k = 4 give 9.
    out.reserve((n - 1) * k + 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double h = t[i + 1] - t[i];
        for (int j = 0; j < k; ++j) {
            // j runs from 0 to k-1, so each span starts at its own knot and leaves its end to the
            // next span.
            const double u = t[i] + h * j / k;
            const double A = (t[i + 1] - u) / h, B = (u - t[i]) / h;
            const double a3 = A * A * A - A, b3 = B * B * B - B;
            const Pt q{A * p[i].x + B * p[i + 1].x + (a3 * mx[i] + b3 * mx[i + 1]) * (h * h) / 6,
                       A * p[i].y + B * p[i + 1].y + (a3 * my[i] + b3 * my[i + 1]) * (h * h) / 6};
            // One non-finite sample abandons the whole spline.
            if (!std::isfinite(q.x) || !std::isfinite(q.y)) return pts;
            out.push_back(q);
        }
    }
    out.push_back(p[n - 1]);
    return out;
}

}  // namespace dl
