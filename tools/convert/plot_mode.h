// The plotting mode of the command line: drawings to one PDF (a page, or a set of
// tiles, per drawing), to one PNG or SVG image, or to one file per drawing in a folder.
// The layout and the painting are the window's (plot/).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/model.h"
#include "tools/convert/exit_status.h"

namespace dl {

// The plotting options as given on the command line, checked by runPlot.
struct PlotArgs {
    std::optional<std::string> paper, scale, dpi, format, margin, penWidths;
    std::optional<std::string> crs;   // the drawings' coordinate system: the PDF is georeferenced
    bool landscape = false, portrait = false;
    bool color = false, tile = false;
};

ExitStatus runPlot(const std::string& out, const std::vector<std::string>& files, Toggles toggles,
                   const PlotArgs& args);

}  // namespace dl
