// LandXML 1.2 of the parcels and surveyed points of some drawings: the units, the
// coordinate system when known, the points as CgPoints and each parcel's boundary as
// lines and curves, whose ends refer to the surveyed points they fall on.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/pool.h"
#include "survey/parcels.h"

namespace dl {

struct LandXmlInput {
    bool usSurveyFoot = false;        // the linear unit: US survey foot, else the foot
    std::optional<std::string> epsg;  // the coordinate system's EPSG code, when known
    std::string crsName;              // its name, when one is given
    std::vector<SurveyPoint> points;
    std::vector<Parcel> parcels;      // each with its drawing
    std::string date = "2000-01-01", time = "00:00:00";
};

// Ends within this distance of a surveyed point refer to it.
constexpr double kPointRefFeet = 0.01;

// The document, UTF-8 with LF line ends.
std::string landXml(const LandXmlInput& in);

// Text made safe for XML content and attribute values.
std::string xmlEscaped(const std::string& s);

}  // namespace dl
