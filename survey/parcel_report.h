// The course list of a parcel as a report table, for the report panel and its copies:
// a row per side in the order the parcel is walked (clockwise from its most north-westerly
// corner, so that course N sets out from corner N), then the number of courses, the
// perimeter and the area. The figures are rounded as the legal description rounds them.
#pragma once

#include "survey/parcels.h"
#include "survey/survey.h"

namespace dl {

// A line's row gives its bearing and distance; a curve's gives its chord bearing and chord
// length, then the way it turns walking the boundary ("right" or "left"), its radius,
// central angle and arc length.
ReportTable parcelReport(const Parcel& p);

}  // namespace dl
