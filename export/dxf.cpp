// The DXF document: what is left out, the comment, and the sections in order. The text
// is built in one pass into one growing buffer (export/dxf_out.h); each section has its
// own writer (export/dxf_sections.h).
#include "export/dxf.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "core/version.h"
#include "export/dxf_emit.h"
#include "export/dxf_out.h"
#include "export/dxf_sections.h"

namespace dl {
namespace {

// Enough room for most drawings' text at once: fixed tables, a few lines per entity,
// more for polyline vertices.
std::size_t estimatedSize(const std::vector<Entity>& ents) {
    std::size_t n = 4096;
    for (const Entity& e : ents) {
        n += 160;
        if (const auto* p = std::get_if<Pline>(&e.g)) n += 72 * p->pts.size();
    }
    return n;
}

}  // namespace

bool dxfLeavesOut(const Entity& e) {
    if (const auto* a = std::get_if<Arc>(&e.g))
        return !std::isfinite(a->r) || !std::isfinite(dxfDegrees(a->a1)) || !std::isfinite(dxfDegrees(a->a2));
    if (const auto* t = std::get_if<Text>(&e.g)) return !std::isfinite(t->h);
    return false;
}

std::string toDXF(const std::vector<Entity>& all, const std::map<int, LayerDef>& layers) {
    // What no reader can place is left out before anything is written, so that the layer
    // table lists only layers that keep entities. Sound drawings are written straight
    // from the caller's list; only a damaged one is copied.
    const bool damaged = std::any_of(all.begin(), all.end(), dxfLeavesOut);
    std::vector<Entity> kept;
    if (damaged) {
        kept.reserve(all.size());
        std::copy_if(all.begin(), all.end(), std::back_inserter(kept), [](const Entity& e) { return !dxfLeavesOut(e); });
    }
    const std::vector<Entity>& ents = damaged ? kept : all;

    std::string text;
    DxfOut o(text, estimatedSize(ents));
    o.str("999", std::string("draftlens v") + kVersionShort + " - PL1/PL2 to DXF - draftlens.example");
    const DxfLayers used = collectDxfLayers(ents, layers);
    writeTablesSection(o, used, layers);
    writeBlocksSection(o, ents);
    writeEntitiesSection(o, ents, used);
    o.raw("0\nEOF\n");
    o.finish();
    return text;
}

}  // namespace dl
