// PNEZD point files, which survey and CAD programs import: one line a point,
// "P,N,E,Z,D" (number, northing, easting, elevation, description), without a header.
#pragma once

#include <string>
#include <vector>

#include "core/pool.h"

namespace dl {

// The records in ascending point number; N, E and Z with four decimals (an exact half
// away from zero), D quoted as CSV needs it; LF line ends. No records, no text.
std::string toPNEZD(std::vector<SurveyPoint> records);

}  // namespace dl
