// The legal description of a parcel, in the words surveyors write it: a point of
// beginning at a named corner, a course after "thence" for each side, curves with their
// radius, central angle, arc length and chord, and the area it contains.
#pragma once

#include <cstddef>
#include <string>

#include "survey/parcels.h"

namespace dl {

struct LegalOptions {
    std::size_t begin = 1;          // the corner to begin at: 1 is the first course's start
    bool counterclockwise = false;  // the courses run clockwise unless this is set
};

// The corner word of a point on a parcel, seen from its centroid: "north-west" and so on.
std::string cornerWord(const Parcel& p, Pt corner);

// The description, one paragraph ending with a line end. The bearings, angles and
// distances are rounded as the inverse and curve reports round them.
std::string legalDescription(const Parcel& p, const LegalOptions& o);

// The parcel's name as the description writes it: a lot label in title case ("LOT 7" is
// "Lot 7"), a bare number as "Parcel N", anything else as it stands.
std::string describedName(const std::string& name);

// Square feet with thousands separators, "43,025".
std::string squareFeet(double area);

}  // namespace dl
