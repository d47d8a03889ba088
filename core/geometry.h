// Geometric routines of the model builder.
#pragma once

#include <cmath>
#include <optional>
#include <vector>

#include "core/pool.h"

namespace dl {

// The distance between two points, in their units.
inline double dist(Pt a, Pt b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Natural cubic spline through the points, parameterised by chord length, sampled with
// k straight pieces per span. Returns the input unchanged when fewer than three distinct
// points remain or the result is not finite.
std::vector<Pt> ncSpline(const std::vector<Pt>& pts, int k);

struct Circle {
    double cx = 0, cy = 0, r = 0;
};

// The circle through three points; none when they are collinear or coincide.
std::optional<Circle> circle3(Pt a, Pt b, Pt c);

}  // namespace dl
