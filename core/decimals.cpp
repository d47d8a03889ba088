#include "core/decimals.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <vector>

namespace dl {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

std::string printed(const char* format, int precision, double v) {
    const int n = std::snprintf(nullptr, 0, format, precision, v);
    std::vector<char> buf(std::size_t(n > 0 ? n : 0) + 1);
    std::snprintf(buf.data(), buf.size(), format, precision, v);
    return buf.data();
}

// printf rounds the exact binary value correctly but sends an exact half to the even
// neighbour. Such halves are short dyadic fractions (0.125, 2.5, 999.5). At three
// significant digits, moving one of them to the next double away from zero makes printf
// round it away from zero, while every other value already rounds the same either way:
// a double's last bit lies some 13 digits below the third.
double awayFromZeroIfHalf(double v, bool isHalf) { return isHalf ? std::nextafter(v, v > 0 ? kInf : -kInf) : v; }

// The same for a fixed number of places, where the next double may lie a whole step
// away (100000000000000.125 is followed by ...140625): the half printed with one more
// place ends in that 5, which is dropped while one is added to the last digit kept.
std::string halfAwayFromZero(double v, int places) {
    std::string s = printed("%.*f", places + 1, v);
    s.pop_back();
    if (s.back() == '.') s.pop_back();
    int i = int(s.size()) - 1;
    for (; i >= 0 && (s[i] == '9' || s[i] == '.'); --i)
        if (s[i] == '9') s[i] = '0';
    if (i >= 0 && s[i] != '-')
        ++s[i];
    else
        s.insert(std::size_t(i + 1), 1, '1');   // 99.5 -> 100, -9.95 -> -10.0
    return s;
}

// Whether the digits of `s` from index `at` up to the end or an exponent read 5 and
// then only zeros.
bool fiveThenZeros(const std::string& s, std::size_t at) {
    if (at >= s.size() || s[at] != '5') return false;
    for (std::size_t i = at + 1; i < s.size() && s[i] != 'e'; ++i)
        if (s[i] != '0') return false;
    return true;
}

// Digits that print every double in full: its exact expansion has at most 1074 digits
// after the point, and at most 767 significant ones.
constexpr int kAllDecimals = 1080;
constexpr int kAllSignificant = 770;

// Places for which 2 * 10^places, and its product with a fraction, stay below 2^53.
constexpr int kExactScalePlaces = 15;

// Whether v lies exactly halfway between two multiples of 10^-places: its fraction
// (v - trunc(v), always exact) times 2 * 10^places is then an odd integer. The product
// counts only when the multiplication was exact, which fma tells (its remainder is
// zero): a rounded product can land on an odd integer from a value that is not a half
// (2.675 is stored as 2.67499999..., and 2.675 * 200 rounds to 535). The fraction, not v,
// is multiplied so that the product of a half fits a double whatever v's magnitude.
bool isHalfAtPlaces(double v, int places) {
    if (!std::isfinite(v) || places < 0) return false;
    if (places > kExactScalePlaces)
        return fiveThenZeros(printed("%.*f", kAllDecimals, std::fabs(v)),
                             printed("%.*f", 0, std::trunc(std::fabs(v))).size() + 1 + std::size_t(places));
    double scale = 2;
    for (int i = 0; i < places; ++i) scale *= 10;
    const double fraction = v - std::trunc(v);
    const double twice = fraction * scale;
    return std::fma(fraction, scale, -twice) == 0 && twice == std::trunc(twice) && std::fmod(twice, 2.0) != 0;
}

// Whether v is exactly a three-digit decimal plus a half in its fourth significant
// digit (d.dd5 x 10^e): its exact expansion then ends in that 5. Such a half reads
// d.dd5000... at forty digits too, which rules out nearly every other value cheaply;
// one that passes is printed in full to be sure.
bool isHalfAtThreeDigits(double v) {
    if (v == 0 || !std::isfinite(v)) return false;
    return fiveThenZeros(printed("%.*e", 40, std::fabs(v)), 4) &&
           fiveThenZeros(printed("%.*e", kAllSignificant, std::fabs(v)), 4);
}

}  // namespace

std::string fixedDecimals(double v, int places) {
    if (v == 0) v = 0;   // negative zero
    return isHalfAtPlaces(v, places) ? halfAwayFromZero(v, places) : printed("%.*f", places, v);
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

std::string plainDecimal(double v) {
    // The longest are a sign and 309 integer digits, or "-0." and the 324 decimals of
    // the smallest subnormal.
    char buf[400];
    const auto [end, error] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return error == std::errc() ? std::string(buf, end) : std::string();
}

}  // namespace dl
