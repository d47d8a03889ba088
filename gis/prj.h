// A drawing's coordinate system kept beside it: NAME.prj next to NAME.PL1, holding the
// system as WKT (the file GIS programs keep beside a Shapefile, read here as any text
// PROJ reads).
#pragma once

#include <optional>
#include <string>

#include "gis/crs.h"

namespace dl::gis {

// NAME.prj (or NAME.PRJ) beside the PL1 file, when there is one.
std::optional<std::string> prjBeside(const std::string& pl1Path);

// The system a .prj file holds; none with `err` set ("PATH: why") when it cannot be read
// or is no system.
std::optional<Crs> readPrj(const std::string& path, std::string& err);

// Writes the system as NAME.prj beside the PL1 file: whole, through a hidden file beside
// it renamed into place, so that a failed write leaves the old file as it was. The path
// written, or none with `err` set.
std::optional<std::string> writePrjBeside(const std::string& pl1Path, const Crs& crs, std::string& err);

}  // namespace dl::gis
