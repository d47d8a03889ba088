// PostGIS as an output: the same layers as a file, written into a PostgreSQL database
// through GDAL's PostgreSQL driver. A database holds many drawings at once, so it is
// written in place, one transaction per drawing: that drawing's rows are deleted from
// every layer and its features inserted, so that writing a drawing again replaces it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gis/crs.h"
#include "gis/features.h"
#include "gis/write.h"

namespace dl::gis {

// Whether the output names a database: "PG:" and a connection ("dbname=… host=…" or a
// postgresql:// address), in any letter case.
bool isDatabaseOutput(const std::string& out);

// The text with every password of a connection hidden: "password=…" (quoted or not) and
// the password of a postgresql://user:password@host address. Connections are named in
// messages only through this.
std::string maskedPasswords(const std::string& text);

// Writes the features of each drawing in `drawings`, in that order, one transaction
// each, making the layers the database lacks. False with `err` set on the first drawing
// that cannot be written; the drawings before it stay written.
bool writeToDatabase(const std::string& connection, const GisFormat& f, const Crs* crs,
                     const std::vector<std::string>& drawings, const FeatureList& features,
                     std::string& err);

// Reads back the rows of these drawings, layer by layer in the order they were inserted,
// and compares them with the features meant, as verifyFeatures does for a file.
std::vector<std::string> verifyInDatabase(const std::string& connection, const GisFormat& f,
                                          const std::vector<std::string>& drawings,
                                          const FeatureList& features,
                                          const std::function<double(Pt meant, Pt got)>& feetBetween,
                                          double toleranceFeet);

}  // namespace dl::gis
