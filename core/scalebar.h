// Graphic scale bars, a stage of the model builder after the record walk: a bar at every
// anchor the 'G' records left.
#pragma once

#include <optional>
#include <vector>

#include "core/record_walk.h"

namespace dl {

// Appends a complete graphic scale bar at every anchor.
void addScaleBars(Model& m, const std::vector<ScaleAnchor>& gbars, const std::vector<double>& irots, double scale);

// Rotation shared by all scale bars: the sheet's, else the prevailing figure rotation.
double scaleBarRotation(const std::optional<SheetTf>& sheetTf, const std::vector<double>& irots);

}  // namespace dl
