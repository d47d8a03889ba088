// The sections of the DXF text, each written by its own file: TABLES (dxf_tables.cpp),
// BLOCKS (dxf_blocks.cpp) and ENTITIES (dxf_entities.cpp); toDXF (dxf.cpp) puts them in
// order.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/model.h"
#include "export/dxf_out.h"

namespace dl {

// The DXF names of the entities' layers, and the order in which the layers (other than
// the sheet layer, which the table lists last) first appear.
struct DxfLayers {
    std::unordered_map<int, std::string> name;
    std::vector<int> order;
    bool sheet = false;

    const std::string& of(int layer) const { return name.at(layer); }
};
DxfLayers collectDxfLayers(const std::vector<Entity>& ents, const std::map<int, LayerDef>& layers);

// TABLES: the line types, the text styles and the layers in use.
void writeTablesSection(DxfOut& o, const DxfLayers& used, const std::map<int, LayerDef>& layers);

// BLOCKS: a block for every symbol an INSERT names, directly or through nested
// references; nothing at all when no entity is an INSERT.
void writeBlocksSection(DxfOut& o, const std::vector<Entity>& ents);

// ENTITIES: every entity in list order on its layer.
void writeEntitiesSection(DxfOut& o, const std::vector<Entity>& ents, const DxfLayers& used);

}  // namespace dl
