// "Export LandXML…": the parcels of the open drawing and the surveyed points in force as a
// LandXML 1.2 document, stated in the drawing's coordinate system when one is set (its
// unit and EPSG code), written through the same save path as the DXF export.
#pragma once

#include <optional>
#include <vector>

#include "gis/crs.h"
#include "survey/parcels.h"
#include "viewer/host_link.h"
#include "viewer/viewer.h"

namespace dl {

// "{drawing}.xml".
QString landXmlFileName(const ViewerState& s);

// Without parcels, or in a system the drawing cannot be in, nothing is offered and the
// status line says why. After a save the
// status line reads "{path}: {n} parcels and {m} points as LandXML in {system}, {bytes}
// bytes" ({system}: "EPSG:2239 (…)", or local coordinates in feet); a failed write says so and leaves any existing file as it was; a cancelled
// dialog leaves the status line as it was.
void exportLandXml(Viewer& viewer, const DesktopHost& host, const std::vector<Parcel>& parcels,
                   const std::optional<gis::Crs>& crs);

}  // namespace dl
