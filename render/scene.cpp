/*
 * Turns a model into a Scene and reads it. regroup rebuilds the assembled list, its layer groups
 * and one reach per entity, all in matching order. shownEntities and shownBox then filter the
 * groups by layer visibility.
 */
#include "render/scene.h"

#include "core/geometry.h"

namespace dl {

Scene sceneOf(Model m, Toggles t) {
    Scene s;
    s.model = std::move(m);
    s.toggles = t;
    regroup(s);
    // Layers can only be ticked after regroup, because the set of layers is known only from the
    // groups it made.
    for (const LayerGroup& g : s.byLayer) s.layerVis[g.layer] = true;
    return s;
}

void regroup(Scene& s) {
    s.byLayer.clear();
    s.reach.clear();
    s.assembled.clear();
    if (!s.model) return;
    s.assembled = assembleModel(*s.model, s.toggles);
    s.byLayer = groupByLayer(s.assembled);
    s.reach.reserve(s.byLayer.size());
    for (const LayerGroup& g : s.byLayer) {
        // reach mirrors byLayer: group i's reach holds one entry per entity of group i, in the
        // same order, so painting can index both alike.
        std::vector<EntityReach>& r = s.reach.emplace_back();
        r.reserve(g.ents.size());
        for (const Entity* e : g.ents) r.push_back(entityReach(*e));
    }
}

std::vector<const Entity*> shownEntities(const Scene& s) {
    std::vector<const Entity*> shown;
    for (const LayerGroup& g : s.byLayer)
        if (layerShown(s, g.layer)) shown.insert(shown.end(), g.ents.begin(), g.ents.end());
    return shown;
}

Extents shownBox(const Scene& s) {
    if (!s.model) return {};
    return drawingBox(shownEntities(s), sheetPlaced(*s.model, s.toggles));
}

}  // namespace dl
