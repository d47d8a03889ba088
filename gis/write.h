// GIS files through GDAL's vector drivers (a GeoPackage through our own writer on
// SQLite, geopackage.h): the layers of features written, and read back through GDAL to
// check every vertex and the number of features of every layer.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gis/crs.h"
#include "gis/features.h"

namespace dl::gis {

struct GisFormat {
    const char* driver;        // the GDAL driver
    const char* reader;        // the GDAL driver that reads it back (KML: LIBKML, which reads the fields)
    const char* what;          // for messages
    bool circularArcs;         // arcs as CircularString (GeoPackage)
    bool oneLayer;             // every feature in one layer, told apart by its "kind" field (GeoJSON)
    bool wgs84;                // always WGS 84 longitude and latitude (GeoJSON, KML)
    bool folder;               // a folder of files, one a layer (Shapefile)
    bool database = false;     // a database (PostGIS), written in place drawing by drawing
    bool direct = false;       // written by our own writer on SQLite (GeoPackage, geopackage.h), not GDAL's
};

// By the output's ending: .gpkg, .geojson or .json, .kml, and a folder ("DIR/" or an
// existing one) for Shapefiles; a PostGIS database by its connection, "PG:dbname=…".
// None with `err` set for anything else.
std::optional<GisFormat> gisFormatOf(const std::string& out, std::string& err);

// Writes the features (in output coordinates) to a new file or folder at `path`, in
// the coordinate system `crs` (none: no system stated). False with `err` set on failure.
bool writeFeatures(const std::string& path, const GisFormat& f, const Crs* crs, const FeatureList& features,
                   std::string& err);

// Reads `path` back and compares it with the features meant: the number of features of
// each layer and each vertex, within `toleranceFeet` as `feetBetween` measures. The
// issues found, none when it matches.
std::vector<std::string> verifyFeatures(const std::string& path, const GisFormat& f,
                                        const FeatureList& features,
                                        const std::function<double(Pt meant, Pt got)>& feetBetween,
                                        double toleranceFeet);

}  // namespace dl::gis
