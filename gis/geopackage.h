// GeoPackage written directly on SQLite: the OGC encoding (application id "GPKG",
// version 1.2), its metadata tables, one feature table per layer with its geometries in
// GeoPackage binary, and a spatial index per layer written already packed.
//
// The tables and columns are those GDAL's GeoPackage driver makes for the same layers, so
// that readers see one GeoPackage whichever wrote it. GDAL is used only to give the
// coordinate system's WKT.
#pragma once

#include <string>
#include <vector>

#include "gis/crs.h"
#include "gis/features.h"

namespace dl::gis {

// Writes the features (in the output's coordinates) into a new GeoPackage at `path`, which
// must not exist yet, in the coordinate system `crs` (none: undefined Cartesian). Arcs that
// are circular are CircularStrings in a curves layer of that type when `circularArcs`.
// False with `err` set on failure; what was written then is removed.
bool writeGeoPackage(const std::string& path, const Crs* crs, bool circularArcs, const FeatureList& features,
                     std::string& err);

// The box of a feature as its geometry covers it: the points of a point or line, the whole
// arc of a circular one.
Extents envelopeOf(const FeatureList& list, const Feature& f);

}  // namespace dl::gis
