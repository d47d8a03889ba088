// Parcels from the line work: the lines, polylines and arcs of the lot and boundary
// layers joined where their ends meet (within a snap tolerance), cut where they cross,
// and the closed faces they enclose taken as parcels. Every side of a parcel remembers
// the line or arc it lies on, so a side on a curve is reported as that curve (radius,
// centre, direction) and not as the short chords the faces are found with.
//
// Lots and easements are faces of their own: an easement strip lies over the lots it
// crosses and does not cut them, so the layers named for easements are joined among
// themselves, apart from the others.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/model.h"
#include "survey/measure.h"

namespace dl {

// One side of a parcel, in the order the boundary is walked.
struct Course {
    enum class Kind { Line, Curve };
    Kind kind = Kind::Line;
    Pt start, end;
    // Of a curve: the circle and the way it turns walking from start to end.
    Pt centre;
    double radius = 0;
    bool clockwise = false;

    double length() const;   // the chord of a line, the arc of a curve
    double delta() const;    // a curve's central angle, radians (0 for a line)
};

struct Parcel {
    std::string name;              // the lot label inside it, or its number
    std::string drawing;           // filled in by callers that work on several
    std::vector<Course> courses;   // clockwise, from the most north-westerly corner
    double area = 0;               // square feet, exact for curved sides, less any island inside
    double perimeter = 0;
    Pt centroid;
};

struct ParcelOptions {
    std::vector<int> layers;       // the layers whose line work bounds parcels
    double tolerance = 0.01;       // feet: ends this close are one corner
};

struct ParcelResult {
    std::vector<Parcel> parcels;   // in order of their most north-westerly corner, north first
    std::vector<std::string> notes;   // outlines left open, work refused
};

// The snap tolerances the work takes (feet); others are brought within them.
constexpr double kMinTolerance = 0.0001, kMaxTolerance = 100;

// Whether a layer's name says it holds boundaries, lots, parcels, rights of way (ROW) or
// easements; letter case plays no part.
bool isParcelLayerName(const std::string& name);
bool isEasementLayerName(const std::string& name);

// The layers of the model whose names say so, ascending.
std::vector<int> defaultParcelLayers(const Model& m);

// The layers named in a list "L,L,..." of names (any letter case) or numbers; none with
// `err` set when one is not a layer of the model.
std::optional<std::vector<int>> parcelLayersByName(const Model& m, const std::string& list, std::string& err);

// The parcels of the entities of the assembled list on the chosen layers; texts on any
// layer name them. The work is bounded in proportion to the line work: a drawing whose
// lines cross too often for that is refused with a note, never worked on unbounded.
ParcelResult findParcels(const Model& m, const std::vector<Entity>& list, const ParcelOptions& o);

// The courses walked the other way round.
std::vector<Course> reversedCourses(const std::vector<Course>& courses);

}  // namespace dl
