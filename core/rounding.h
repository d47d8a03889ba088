// Rounding of a half towards +infinity: figure rotations are collected at four decimals
// this way, and scale-bar labels are rounded this way to whole feet.
#pragma once

#include <cmath>

namespace dl {

inline double roundHalfUp(double v) {
    const double f = std::floor(v);
    return (v - f >= 0.5) ? f + 1 : f;
}

}  // namespace dl
