// Geospatial registration of a finished PDF: each page that shows a drawing at its place
// on the earth gets a viewport (the page's /VP array) whose measure dictionary
// (/Subtype /GEO) ties positions in the viewport to latitudes and longitudes, and names
// the coordinate system. GIS programs and PDF readers then show ground coordinates.
//
// The registration is appended to the PDF as an incremental update: new versions of the
// page objects, the measure and coordinate system objects, a cross-reference section of
// its own and a trailer that points back (/Prev) to the one before. The bytes of the PDF
// as it was written are left untouched. Plain C++: the PDF is read only as far as its
// cross-reference tables, its catalog and its page tree.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pool.h"

namespace dl::gis {

struct LatLon {
    double lat = 0, lon = 0;   // degrees
};

// A page position (PDF points, y upwards from the bottom edge) and where it is on the earth.
struct GroundPoint {
    Pt page;
    LatLon at;
};

struct PageGeoref {
    double bbox[4] = {0, 0, 0, 0};   // the viewport, PDF points: left, bottom, right, top
    std::vector<GroundPoint> points; // three or more, not on one line, inside the viewport
    std::string wkt;                 // the coordinate system (OGC WKT)
    bool projected = true;           // a projected system (/PROJCS), else geographic (/GEOGCS)
    int epsg = 0;                    // its EPSG code, 0 when it has none
    std::string name;                // the viewport's name
};

// The PDF with the registration of its pages appended; `pages` holds one entry per page in
// page order, none for a page left as it is. None, with `err` set, when the PDF is not laid
// out as expected (no cross-reference table, no page tree, fewer pages than given).
std::optional<std::string> withGeoreference(std::string_view pdf, const std::vector<std::optional<PageGeoref>>& pages,
                                            std::string& err);

}  // namespace dl::gis
