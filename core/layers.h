// The layer table, read from the layer-definition records (raw layer byte 0x1e) before
// the record walk.
#pragma once

#include <map>

#include "core/model.h"
#include "core/pl1.h"

namespace dl {

void readLayerTable(const Pl1Store& store, Bytes pl1, std::map<int, LayerDef>& layers);

}  // namespace dl
