// --gis: drawings to GIS layers (GeoPackage, GeoJSON, KML, a folder of Shapefiles) at
// their place on the earth, read back before they are called good.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/model.h"
#include "tools/convert/exit_status.h"

namespace dl {

struct GisArgs {
    bool on = false;
    std::optional<std::string> crs, to, control, accuracy, tolerance;
    bool used() const { return crs || to || control || accuracy || tolerance; }
    // The option that takes a value, or none.
    std::optional<std::string>* valueOf(const std::string& option);
};

ExitStatus runGis(const std::string& out, const std::vector<std::string>& files, Toggles toggles, const GisArgs& args);

}  // namespace dl
