// How the command line answers a fault in what it was given: one line on stderr, named
// for the program; and the one reading of a number that an option takes.
#pragma once

#include <optional>
#include <string>

namespace dl {

// "draftlens-convert: MSG" on stderr.
void complain(const std::string& msg);

// The whole text as a finite number above zero (or zero too, when `zeroToo`); none for
// anything else, "1e999", "0.5ft" and "" among it.
std::optional<double> positiveNumber(const std::string& text, bool zeroToo = false);

}  // namespace dl
