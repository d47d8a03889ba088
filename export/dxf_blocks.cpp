// The BLOCKS section: the symbol library's entries that the drawing places, written in
// symbol units and degrees exactly as the library holds them.
#include <string>
#include <unordered_set>

#include "export/dxf_emit.h"
#include "export/dxf_sections.h"
#include "lettering/symbols.h"

namespace dl {
namespace {

// Block contents lie on layer "0", so that each INSERT draws them on its own layer.
constexpr std::string_view kBlockLayer = "0";

struct PrimWriter {
    DxfOut& o;

    void operator()(const SymCircle& c) { emitCircle(o, kBlockLayer, c.x, c.y, c.r); }
    void operator()(const SymLine& l) { emitLine(o, kBlockLayer, nullptr, l.x1, l.y1, l.x2, l.y2); }
    void operator()(const SymPolyline& p) { emitPolyline(o, kBlockLayer, p.pts); }
    void operator()(const SymArc& a) { emitArc(o, kBlockLayer, a.x, a.y, a.r, dxfArcAngles(a.a1, a.a2)); }
    void operator()(const SymRef& r) { emitInsert(o, kBlockLayer, r.n, r.x, r.y, r.s, r.s, r.rot); }
    void operator()(const SymText& t) { emitText(o, kBlockLayer, {t.x, t.y, t.h, t.s, t.rot, t.ob, t.f}); }
};

}  // namespace

// One block per placed name, in order of first placement, then the names reached only
// through nested references, in the order first met; so every block that an INSERT of
// the file names is defined exactly once. A name the library does not hold gets an
// empty block, so that its INSERTs still name a defined block.
void writeBlocksSection(DxfOut& o, const std::vector<Entity>& ents) {
    std::vector<std::string> list;
    std::unordered_set<std::string> seen;
    for (const Entity& e : ents)
        if (const auto* ins = std::get_if<Insert>(&e.g))
            if (seen.insert(ins->name).second) list.push_back(ins->name);
    if (list.empty()) return;

    o.raw("0\nSECTION\n");
    o.raw("2\nBLOCKS\n");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string name = list[i];  // a copy: the list grows below
        o.raw("0\nBLOCK\n");
        o.raw("8", kBlockLayer);
        o.str("2", name);
        o.raw("70\n64\n");
        o.raw("10\n0\n");
        o.raw("20\n0\n");
        o.raw("30\n0\n");
        o.str("3", name);
        if (const SymbolEntry* entry = findSymbol(name)) {
            for (const SymPrim& p : entry->prims) {
                if (const auto* ref = std::get_if<SymRef>(&p))
                    if (seen.insert(ref->n).second) list.push_back(ref->n);
                std::visit(PrimWriter{o}, p);
            }
        }
        o.raw("0\nENDBLK\n");
        o.raw("8", kBlockLayer);
    }
    o.raw("0\nENDSEC\n");
}

}  // namespace dl
