// A plotted PDF at its place on the earth: every page of a drawing whose coordinate
// system is known (--crs, or NAME.prj beside it) is registered, so that GIS programs and
// PDF readers show ground coordinates on it. The registration is added after painting
// (gis/pdf_georef.h); a PDF with no drawing in a known system is left as it was painted.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gis/crs.h"
#include "plot/layout.h"

namespace dl {

// The pages of one drawing in a PDF, in the order they were painted, and its system
// (none: its pages are not registered).
struct GeorefPages {
    const std::vector<PlotPage>* pages = nullptr;
    const gis::Crs* crs = nullptr;
    std::string name;
};

// The PDF with the registration of every page of the drawings that have a system. None,
// with `err` set, when a page's corners cannot be taken to latitude and longitude or the
// PDF cannot be added to.
std::optional<std::string> georeferencedPdf(std::string_view pdf, const std::vector<GeorefPages>& drawings,
                                            std::string& err);

}  // namespace dl
