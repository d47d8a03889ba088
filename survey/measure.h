// The measuring tool's arithmetic: snapping a clicked point to the drawing, quadrant
// bearings, and the status message that reports a chain of points. Plain functions over
// world points (feet); the clicks and the overlay live with the drawing surface.
#pragma once

#include <initializer_list>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/model.h"
#include "core/pool.h"

namespace dl {

constexpr double kSquareFeetPerAcre = 43560;
constexpr double kDegreesPerRadian = 180 / std::numbers::pi;

constexpr double kSnapPixels = 10;        // snap reach in logical pixels
constexpr double kClickSlopPixels = 4;    // a press and release this far apart or more is a drag
constexpr double kSamePointFeet = 1e-6;   // a double-click's second point this close is dropped

// Where a click may snap to: each line's start and end point and every polyline vertex,
// in the model's own entity order. Other kinds add nothing; layer visibility plays no
// part. Built once per model by the caller.
std::vector<Pt> snapCandidates(const Model& m);

// The nearest candidate closer than kSnapPixels at scale k (strictly closer; of equally
// near ones the first), or the point itself.
Pt measSnap(const std::vector<Pt>& candidates, Pt p, double k);

// The same rule over several lists of candidates taken as one, in the order given (the
// drawing's, then the surveyed points, say): the candidate a click snaps to, or none
// when none is closer than kSnapPixels.
std::optional<Pt> snapTarget(std::initializer_list<std::span<const Pt>> lists, Pt p, double k);

// A point as surveyors name it, northing first: "N 1250.00 E 980.25".
std::string northingEasting(Pt p);

// Degrees as whole degrees, minutes and seconds, the seconds rounded (a half up) and
// carried: 36.99998611 is 37°00'00". UTF-8, e.g. "89°59'59\"".
std::string degreesMinutesSeconds(double degrees);

// A whole number with thousands separators, "43,025", "12,046"; rounded as fixedDecimals
// rounds to no decimals.
std::string wholeWithSeparators(double v);

// The quadrant bearing of a direction, e.g. "N 36°52'12\" E", "due W"; empty for a
// vector without length. UTF-8.
std::string brg(double dx, double dy);

// The status message for a chain: the last segment's length and bearing, the total of
// the open chain and, from three points on, the area of the closed polygon. UTF-8.
std::string measReport(const std::vector<Pt>& pts);

extern const char* const kMeasPrompt;     // "measure: click points, double-click to finish, Esc to clear"
extern const char* const kMeasCleared;    // "measure: cleared"

// The segments that carry a length label: consecutive pairs, and the closing side when
// the chain is finished, has more than two points and does not already end on its first.
struct MeasSegment {
    Pt a, b;
};
std::vector<MeasSegment> labelledSegments(const std::vector<Pt>& pts, bool done);

// A length label: feet with two decimals and the foot mark, "100.00'".
std::string lengthLabel(double feet);

}  // namespace dl
