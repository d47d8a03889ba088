// The model builder's stages after the record walk: contour stitching, title sheet
// detection and placement, and graphic scale bars. Internal to the model builder.
#pragma once

#include <vector>

#include "core/decode.h"

namespace dl {

// Lines that bridge small gaps in chains of 'l' pieces, layer by layer.
std::vector<Entity> stitchContours(const std::vector<Entity>& ents);

// Smallest angle between two azimuths, comparing them modulo whole turns; in [0, pi].
double angdiff(double a, double b);

// Recognises title-sheet content, moves it to the sheet layer in sheet units, defines
// the sheet layer and fits the sheet over the drawing.
void detectSheet(Model& m, const Pl1Store& store, double scale);

// Appends a complete graphic scale bar at every anchor.
void addScaleBars(Model& m, const std::vector<ScaleAnchor>& gbars, const std::vector<double>& irots, double scale);

// Rotation shared by all scale bars: the sheet's, else the prevailing figure rotation.
double scaleBarRotation(const std::optional<SheetTf>& sheetTf, const std::vector<double>& irots);

}  // namespace dl
