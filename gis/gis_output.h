// A GIS output of one or more drawings: the drawing's coordinate system checked, the
// control-point fit, the reprojection, the layers written to a temporary name, read back
// and renamed into place. The command line's --gis, and the window's later, call this.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/model.h"
#include "gis/control.h"
#include "gis/crs.h"

namespace dl::gis {

struct GisDrawing {
    std::string name;
    const Model* model = nullptr;
    std::optional<Crs> crs;               // the drawing's system: --crs, or its NAME.prj
    std::vector<SurveyPoint> points;      // the CRD points written with it
};

struct GisOptions {
    std::optional<Crs> target;            // --to; GeoJSON and KML are always WGS 84
    double accuracyMetres = 0.1;          // --accuracy: the stated accuracy a reprojection must meet
    std::optional<std::vector<ControlPoint>> control;   // --control, for one drawing
    double toleranceFeet = 0.10;          // --tolerance: the largest control residual accepted
    Toggles toggles;
};

struct GisResult {
    enum class Status { Written, NotVerified, Refused };
    Status status = Status::Refused;
    std::string message;                  // the refusal, or the line that tells what was written
    std::string notes;                    // the control report and the transformation used
    std::vector<std::string> issues;      // what the read-back found
    std::string operation;                // the transformation used; empty when none was
    std::optional<double> accuracyMetres; // the accuracy PROJ states for it
};

// Writes `out` (its ending chooses the format, see gisFormatOf). Nothing is left at `out`
// or beside it unless the whole output was written; a written output that does not read
// back as meant is "not verified".
GisResult writeGisOutput(const std::string& out, const std::vector<GisDrawing>& drawings, const GisOptions& o);

// Why a drawing cannot be in this system as it stands (without control points): the
// system is not one in feet, or the drawing's shown box, taken to latitude and longitude,
// lies outside the system's area of use; "" when it can. The window's choice and the
// georeferenced plot ask this; the GIS output asks the same of each drawing it writes.
std::string refusalAsDrawingPlace(const Crs& c, const Model& m, Toggles t);

// Whether a vertex read back lies within the tolerance: distances in feet between
// positions of a system (degrees of latitude and longitude measured on the ground).
double feetBetween(const Crs* crs, Pt a, Pt b);

}  // namespace dl::gis
