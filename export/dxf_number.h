// Numbers as the DXF writer puts them into group values.
//
// Every number is written in the shortest decimal form that reads back to the very same
// double. The drawing's coordinates are survey values (state-plane feet with fractions
// read from float32 and float64 fields); a fixed count of digits either loses some of
// them (six decimals cut sub-micro values and round half the float32 ones) or pads
// values with noise (0.1 becomes 0.10000000000000001 at 17 digits). The shortest form
// is exact, as short as exactness allows, and the same on every platform, so an export
// can be read back to the drawing's own values and two exports of one drawing compare
// byte for byte.
//
// Placement: plain decimals while the magnitude lies between 1e-6 and 1e21, exponent form
// outside (1e-7, 1.5e+21): the placement of ECMAScript's number-to-text rule, which
// bounds the zeros that carry no digits (at most five after the point, or up to the
// 21st place before it), so that no number text runs past 25 characters. -0 is
// written as 0; NaN, Infinity and -Infinity are spelt out.
//
// This writes texts that the verifier (export/verify.h) rejects, and it does so on
// purpose. Strict DXF readers take plain decimals only, and no sound record of the
// drafting system gives a value below a millionth of a foot, beyond 1e21 or not a number
// at all: such values come from damaged records. The writer's job is to say what the
// drawing holds; the verifier's is to say whether a strict reader will take it. Were the
// writer to bend such values into something that passes (0.0000001, 0, a clamped
// coordinate), the damage would go out unreported in a file that looks sound. Written
// as they are, the verifier names the value and its line ("bad number 10=1e-7"), the
// batch lists the drawing among its failures, and the file is still written for the
// readers that take exponent forms. Only what no reader can place at all is left out
// before writing (dxfLeavesOut in export/dxf.h).
#pragma once

#include <cstddef>
#include <string>

namespace dl {

// The number as DXF values carry it (see above).
std::string dxfNumber(double v);
void appendDxfNumber(std::string& out, double v);

// The longest text writeDxfNumber writes, e.g. -0.0000038597058184087495.
inline constexpr std::size_t kMaxDxfNumberChars = 26;

// The number's text at `out` (room for kMaxDxfNumberChars); returns the end.
char* writeDxfNumber(char* out, double v);

}  // namespace dl
