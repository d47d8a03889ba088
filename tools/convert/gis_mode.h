// --gis: drawings to GIS layers (GeoPackage, GeoJSON, KML, a folder of Shapefiles) at
// their place on the earth, read back before they are called good.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/model.h"
#include "tools/convert/exit_status.h"
#include "tools/convert/tree_mode.h"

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

// --gis -r: every drawing below the folders to OUTDIR/<same path>/NAME.gpkg (or the
// ending of --format: gpkg, geojson, kml, or shp for a folder NAME/ of Shapefiles) by the
// folder-tree run of the DXF, its manifest with the system, the transformation and its
// stated accuracy. Each drawing's system is --crs, else its NAME.prj.
ExitStatus runGisTree(const std::string& outDir, const std::vector<std::string>& roots, Toggles toggles,
                      const GisArgs& args, TreeArgs tree, const std::optional<std::string>& format);

}  // namespace dl
