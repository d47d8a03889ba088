// Contour stitching, a stage of the model builder after the record walk.
#pragma once

#include <vector>

#include "core/model.h"

namespace dl {

// Lines that bridge small gaps in chains of 'l' pieces, layer by layer.
std::vector<Entity> stitchContours(const std::vector<Entity>& ents, const BuildWork& work = {});

}  // namespace dl
