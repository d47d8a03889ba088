#include "viewer/format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace dl {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

std::string printed(const char* format, int precision, double v) {
    char buf[400];
    std::snprintf(buf, sizeof buf, format, precision, v);
    return buf;
}

// printf rounds the exact binary value correctly but sends an exact half to the even
// neighbour. Such halves are short dyadic fractions (0.125, 2.5, 999.5); moving one of
// them to the next double away from zero makes printf round it away from zero, while
// every other value already rounds the same either way.
double awayFromZeroIfHalf(double v, bool isHalf) { return isHalf ? std::nextafter(v, v > 0 ? kInf : -kInf) : v; }

// Whether v lies exactly halfway between two multiples of 10^-places. v * 10^places * 2
// is then an odd integer, and the product is exact; for any other double it is not an
// odd integer (the neighbours of a half differ from it by far more than the rounding
// error of one multiplication by at most 2000).
bool isHalfAtPlaces(double v, int places) {
    const double twice = v * std::pow(10.0, places) * 2;
    return std::isfinite(twice) && std::fabs(twice) < 9e15 && twice == std::trunc(twice) && std::fmod(twice, 2.0) != 0;
}

// Whether v is exactly a three-digit decimal plus a half in its fourth significant
// digit (d.dd5 x 10^e): its exact expansion then ends in that 5. Forty digits show the
// whole expansion of such a value, and any other double differs from it well before.
bool isHalfAtThreeDigits(double v) {
    if (v == 0 || !std::isfinite(v)) return false;
    const std::string s = printed("%.*e", 40, std::fabs(v));   // d.ddd...e+XX
    const std::size_t e = s.find('e');
    if (s.size() < 6 || e == std::string::npos || s[4] != '5') return false;
    for (std::size_t i = 5; i < e; ++i)
        if (s[i] != '0') return false;
    return true;
}

}  // namespace

std::string fixedDecimals(double v, int places) {
    if (v == 0) v = 0;   // negative zero
    return printed("%.*f", places, awayFromZeroIfHalf(v, isHalfAtPlaces(v, places)));
}

std::string threeSignificant(double v) {
    const double r = awayFromZeroIfHalf(v, isHalfAtThreeDigits(v));
    const std::string sci = printed("%.*e", 2, r);   // d.dde+XX, already rounded
    const std::size_t epos = sci.find('e');
    if (epos == std::string::npos) return sci;       // inf, nan
    const int exponent = std::atoi(sci.c_str() + epos + 1);
    if (exponent >= -6 && exponent <= 2) return printed("%.*f", 2 - exponent, r);
    const std::string digits = std::to_string(std::abs(exponent));
    return sci.substr(0, epos) + (exponent < 0 ? "e-" : "e+") + digits;
}

}  // namespace dl
