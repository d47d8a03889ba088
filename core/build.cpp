// The model builder: records -> layer table -> record walk -> later stages.
#include "core/later_stages.h"

namespace dl {

const char* kindName(const Entity& e) {
    static constexpr const char* kNames[] = {"line", "pline", "text", "arc", "insert"};
    return kNames[e.g.index()];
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
