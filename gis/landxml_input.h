// What a LandXML document of parcels says of the drawing's place and of its making: the
// linear unit and EPSG code of the drawing's coordinate system, and the date and time it
// was written. The command line's --landxml and the window's export take it from here.
#pragma once

#include <optional>
#include <vector>

#include "gis/crs.h"
#include "survey/landxml.h"

namespace dl::gis {

// The document's input: the points and parcels, the unit, EPSG code and name of `crs`
// (without a system, the foot and no code), stamped with the present time in UTC.
LandXmlInput landXmlInput(std::vector<SurveyPoint> points, std::vector<Parcel> parcels, const std::optional<Crs>& crs);

}  // namespace dl::gis
