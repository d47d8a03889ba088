// Coordinate systems of drawings and of GIS outputs, and the transformations between
// them, on GDAL's spatial references and PROJ's operations.
//
// Axis order is the GIS order throughout: easting before northing, longitude before
// latitude, whatever order the coordinate system's definition states.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/pool.h"

class OGRSpatialReference;

namespace dl::gis {

// A coordinate system as the user named it ("EPSG:2227", WKT, a PROJ string).
struct Crs {
    std::shared_ptr<const OGRSpatialReference> srs;
    std::string given;      // the text it was made from, for messages
    std::string name;       // its own name
    bool geographic = false;
    double unitMetres = 1;  // metres per unit of a projected system
    std::string wkt() const;   // WKT2, for PROJ
    std::string wkt1() const;  // WKT1 as GDAL writes it, for readers that take no other
    int epsg() const;          // its EPSG code, 0 when it has none
    std::string label() const;   // "EPSG:2227 (NAD83 / California zone 3 (ftUS))"
};

// Parses what PROJ accepts; none with `err` set when it is not a coordinate system.
std::optional<Crs> parseCrs(const std::string& text, std::string& err);
// A copy that shares nothing with `c`: GDAL's spatial references are not to be used from
// two threads at once, so work handed to another thread takes one of these.
Crs detachedCopy(const Crs& c);
// WGS 84 longitude and latitude, the system of GeoJSON and KML.
Crs wgs84();
// The longitude and latitude of a system's own datum (a projected system's base), to
// which it converts exactly; none for a system without one (an engineering system).
std::optional<Crs> geographicOf(const Crs& c);

// The drawing's unit is the foot: a drawing may be given a projected system in US
// survey feet or international feet only. The refusal, or empty.
std::string refusalAsDrawingCrs(const Crs& c);

struct LonLatBox {
    double west = 0, south = 0, east = 0, north = 0;
};

// Whether a box of the drawing (in the system's coordinates) lies inside the system's
// area of use (with a margin). Empty when it does; otherwise the refusal, which names the
// likely causes and the way out.
std::string refusalOutsideArea(const Crs& c, double minx, double miny, double maxx, double maxy,
                               LonLatBox* box = nullptr);

// A transformation between two systems, whose accuracy PROJ states and that meets the
// tolerance: never a ballpark one. Owns its PROJ objects.
class Reprojection {
public:
    // None with `err` set when PROJ offers no such operation: a missing grid file is
    // named with the folders PROJ looks in; a stated accuracy beyond the tolerance is
    // given. `area`, when known, picks the operations of that place.
    static std::unique_ptr<Reprojection> make(const Crs& from, const Crs& to, double toleranceMetres,
                                              const std::optional<LonLatBox>& area, std::string& err);
    ~Reprojection();
    Reprojection(const Reprojection&) = delete;
    Reprojection& operator=(const Reprojection&) = delete;
    // In GIS order; none when the point cannot be transformed.
    std::optional<Pt> apply(Pt p) const;
    const std::string& description() const { return description_; }
    double accuracyMetres() const { return accuracy_; }

private:
    Reprojection() = default;
    struct Proj;
    std::unique_ptr<Proj> proj_;
    std::string description_;
    double accuracy_ = 0;
};

}  // namespace dl::gis
