// Numbers as text, as the window, the reports and the point exports show them: fixed
// decimals with exact halves away from zero, three significant digits, and the shortest
// decimal that reads back.
#pragma once

#include <string>

namespace dl {

// `v` with exactly `places` decimals, rounded to the nearest on its exact binary value,
// an exact half away from zero. A negative value that rounds to zero keeps its sign
// ("-0.00"); negative zero itself is shown as "0.00".
std::string fixedDecimals(double v, int places);

// `v` to three significant digits, an exact half rounded up: fixed notation while the
// decimal exponent of the rounded value lies from -6 to 2 ("0.000123", "0.847", "9.20",
// "12.3", "123"), otherwise "d.dde+X" / "d.dde-X" with the exponent unpadded ("1.23e+3").
std::string threeSignificant(double v);

// `v` as a definition would write it: the shortest decimal that reads back as the same
// double, in plain notation without an exponent ("7", "2.5", "1234567", "0.0001").
std::string plainDecimal(double v);

}  // namespace dl
