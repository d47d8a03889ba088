// The ENTITIES section: the drawing's entities in list order, each on its layer, with
// the values the drawing holds turned into what DXF readers expect (degrees, the insert
// scale and rotation rules, line type names).
#include "export/dxf_emit.h"
#include "export/dxf_sections.h"

namespace dl {
namespace {

struct EntityWriter {
    DxfOut& o;
    const std::string& layer;

    // A line of type 'A' takes its layer's line type; any other letter is named.
    void operator()(const Line& l) {
        const char* type = l.lt != 'A' ? lineTypeName(std::string_view(&l.lt, 1)) : nullptr;
        emitLine(o, layer, type, l.x1, l.y1, l.x2, l.y2);
    }
    void operator()(const Pline& p) { emitPolyline(o, layer, p.pts); }
    void operator()(const Text& t) {
        const std::optional<double> slant = t.ob ? std::optional<double>(*t.ob) : std::nullopt;
        emitText(o, layer, {t.x, t.y, t.h, t.s, dxfDegrees(t.rot), slant, t.f});
    }
    void operator()(const Arc& a) {
        emitArc(o, layer, a.cx, a.cy, a.r, dxfArcAngles(dxfDegrees(a.a1), dxfDegrees(a.a2)));
    }
    // Group 42 repeats the x scale unless the stored y scale counts as a scale of its own.
    void operator()(const Insert& i) {
        const double sx = i.scaleX();
        const double sy = Insert::countsAsScale(i.sy) ? i.scaleY() : sx;
        emitInsert(o, layer, i.name, i.x, i.y, sx, sy, i.rotation());
    }
};

}  // namespace

void writeEntitiesSection(DxfOut& o, const std::vector<Entity>& ents, const DxfLayers& used) {
    o.raw("0\nSECTION\n");
    o.raw("2\nENTITIES\n");
    const std::string* layer = nullptr;
    int lastLayer = 0;
    for (const Entity& e : ents) {
        if (!layer || e.layer != lastLayer) {
            layer = &used.of(e.layer);
            lastLayer = e.layer;
        }
        std::visit(EntityWriter{o, *layer}, e.g);
    }
    o.raw("0\nENDSEC\n");
}

}  // namespace dl
