// Angle arithmetic shared by the decoders, contour stitching and painting. Angles are
// radians unless a turn is given (painting also works in degrees, a turn of 360).
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dl {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2 * kPi;

// ((a rem 2pi) + 2pi) rem 2pi: an angle brought into [0, 2pi) the way the three-point arcs
// and the stitched gaps have always been measured. The added turn rounds the sum to the
// precision of a whole turn, so a small angle may come back a little off, or as 0;
// reduceAngle is the exact reduction.
inline double wrapTurn(double a) {
    if (std::fabs(a) < kTwoPi) {
        // The inner remainder is a itself; the outer one takes off at most one turn, and
        // x - 2pi is exact for x in [2pi, 4pi).
        const double x = a + kTwoPi;
        if (x < kTwoPi) return x;
        return x < 2 * kTwoPi ? x - kTwoPi : 0.0;
    }
    return std::fmod(std::fmod(a, kTwoPi) + kTwoPi, kTwoPi);
}

// Smallest angle between two azimuths, comparing them modulo whole turns; in [0, pi].
inline double angdiff(double a, double b) {
    const double diff = a - b;
    // The remainder of a difference already within one turn is the difference itself.
    const double e = std::fabs(std::fabs(diff) < kTwoPi ? diff : std::fmod(diff, kTwoPi));
    return std::min(e, kTwoPi - e);
}

// An angle brought into [0, turn) by whole turns. fmod is exact, so the result names the
// very direction of `a`; only a tiny negative remainder plus a turn may round up to the
// turn itself.
inline double reduceAngle(double a, double turn) {
    double s = std::fmod(a, turn);
    if (s < 0) s += turn;
    return s;
}

// The sweep of a counter-clockwise arc from a1 to a2: a whole turn when a2 - a1 is at
// least one, otherwise the difference brought into [0, turn) by whole turns.
inline double ccwSweep(double a1, double a2, double turn) {
    const double d = a2 - a1;
    if (d >= turn) return turn;
    return reduceAngle(d, turn);
}

}  // namespace dl
