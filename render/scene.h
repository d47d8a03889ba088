// What is painted: a built drawing as a scene. The model, the toggles it is assembled
// under, the assembled list grouped by layer, which layers are shown, and where each
// entity can draw. Nothing of a window: the stage, the plotter, the thumbnailer and the
// benchmarks all paint a scene, each from its own view.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "core/model.h"
#include "render/culling.h"

namespace dl {

struct Scene {
    std::optional<Model> model;
    Toggles toggles;                             // what the assembled list was made under
    std::map<int, bool> layerVis;                // a group without an entry counts as hidden
    std::vector<Entity> assembled;               // the list that byLayer points into
    std::vector<LayerGroup> byLayer;             // groups in painting order
    std::vector<std::vector<EntityReach>> reach; // per group and entity: where it can draw
};

// A scene of a built model: assembled under the toggles, every layer shown.
Scene sceneOf(Model m, Toggles t);

// Assembles the scene's model under its toggles, regroups it by layer and notes where
// each entity can draw (for painting only what reaches into the view). Layer visibility
// is kept as it is.
void regroup(Scene& s);

// Whether a layer is shown: ticked (a layer without an entry is not).
inline bool layerShown(const Scene& s, int layer) {
    const auto vis = s.layerVis.find(layer);
    return vis != s.layerVis.end() && vis->second;
}

// The entities of the layers shown, in painting order.
std::vector<const Entity*> shownEntities(const Scene& s);

// The box of the drawing as the scene shows it: the assembled list on the shown layers,
// by the core's rule for a sheet that is not placed. Empty when every layer is hidden.
Extents shownBox(const Scene& s);

}  // namespace dl
