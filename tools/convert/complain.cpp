/*
 * Gives the command line one way to report a fault, as a line on stderr, and one strict reading of
 * a numeric option.
 */
#include "tools/convert/complain.h"

#include <charconv>
#include <cmath>
#include <iostream>

namespace dl {

void complain(const std::string& msg) { std::cerr << "draftlens-convert: " << msg << "\n"; }

std::optional<double> positiveNumber(const std::string& text, bool zeroToo) {
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must parse: "2.5x" stops at x, so end falls short, "1e999" fails in
    // from_chars as out of range, and isfinite turns away "inf".
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    if (v < 0 || (!zeroToo && v == 0)) return std::nullopt;
    return v;
}

}  // namespace dl
