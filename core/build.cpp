// The model builder: records -> layer table -> record walk -> stitching, title sheet,
// scale bars.
#include "core/layers.h"
#include "core/record_walk.h"
#include "core/scalebar.h"
#include "core/sheet.h"
#include "core/stitch.h"

namespace dl {

const char* kindName(const Entity& e) {
    static constexpr const char* kNames[] = {"line", "pline", "text", "arc", "insert"};
    return kNames[e.g.index()];
}

std::vector<std::pair<const char*, int>> kindCounts(const std::vector<Entity>& ents) {
    std::vector<std::pair<const char*, int>> out;
    for (const Entity& e : ents) {
        const char* kind = kindName(e);
        auto it = out.begin();
        while (it != out.end() && it->first != kind) ++it;
        if (it == out.end()) out.emplace_back(kind, 1);
        else ++it->second;
    }
    return out;
}

Model buildModel(Bytes pl1, Bytes pl2, const CrdPoints* crd) {
    const Pl1Store store = parsePL1(pl1);
    Model m;
    m.nrec = static_cast<int>(store.recs.size());
    Walk w{pl1, PointSource{pl2, crd}, drawingScale(store), m, {}, {}};
    readLayerTable(store, pl1, m.layers);
    m.ents.reserve(store.recs.size());
    walkRecords(store, w);
    m.stitches = stitchContours(m.ents);
    detectSheet(m, store, w.scale);
    addScaleBars(m, w.gbars, w.irots, w.scale);
    return m;
}

}  // namespace dl
