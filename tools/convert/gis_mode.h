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
    std::optional<std::string>* valueOf(const std::string& option) {
        if (option == "--crs") return &crs;
        if (option == "--to") return &to;
        if (option == "--control") return &control;
        if (option == "--accuracy") return &accuracy;
        if (option == "--tolerance") return &tolerance;
        return nullptr;
    }
};

// Runs in draftlens-convert-gis, the build of the command line with the GIS code.

ExitStatus runGis(const std::string& out, const std::vector<std::string>& files, Toggles toggles, const GisArgs& args);

}  // namespace dl
