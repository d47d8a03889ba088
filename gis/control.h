// Georeferencing a drawing in local ("assumed") coordinates by control points: points
// whose local position on the drawing and whose grid position in the coordinate system
// are both known. A four-parameter similarity transformation (one scale, one rotation,
// two shifts) is fitted to them by least squares and applied to what is written; the
// drawing itself is never changed.
//
// Plain arithmetic, no GDAL: x is the easting, y the northing, as in the model.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pool.h"

namespace dl::gis {

struct ControlPoint {
    std::string label;   // the CRD point number, or "N,E" of a local position
    Pt local;            // on the drawing, feet
    Pt grid;             // in the coordinate system, its unit
};

// The control file: one point a line, fields separated by commas,
//   LOCAL,GRID_N,GRID_E                  LOCAL a point number of the CRD file
//   LOCAL_N,LOCAL_E,GRID_N,GRID_E
// "#" starts a comment to the end of the line; blank lines are passed over; a first line
// that is not numbers is a header. `pointOf` gives the local position of a point number.
// On a line that is none of these, returns none with `err` naming the line.
using PointLookup = std::function<std::optional<Pt>(int number)>;
std::optional<std::vector<ControlPoint>> parseControlFile(std::string_view text, const PointLookup& pointOf,
                                                          std::string& err);

// grid.x = a local.x - b local.y + tx,  grid.y = b local.x + a local.y + ty.
struct Similarity {
    double a = 1, b = 0, tx = 0, ty = 0;
    Pt apply(Pt p) const { return {a * p.x - b * p.y + tx, b * p.x + a * p.y + ty}; }
    double scale() const;
    double rotation() const;   // radians, counter-clockwise
};

struct ControlFit {
    Similarity tf;
    std::vector<Pt> residuals;   // grid minus transformed local, one per control point
    double rms = 0;              // root mean square of the residuals' lengths
    double largest = 0;          // the longest residual
};

// The least-squares fit; none when fewer than two points are given or the local
// positions all coincide (`err` says which).
std::optional<ControlFit> fitSimilarity(const std::vector<ControlPoint>& points, std::string& err);

// The report of a fit for the user: scale factor, rotation in degrees, minutes and
// seconds, shifts, each point's residual and the RMS, or "no check" for two points.
std::string fitReport(const std::vector<ControlPoint>& points, const ControlFit& fit);

// Angles as surveyors read them: 1°23'45.6" (the sign ahead, seconds to a tenth).
std::string degreesMinutesSeconds(double radians);

}  // namespace dl::gis
