#include "core/drawn_texts.h"

#include <algorithm>
#include <variant>

#include "lettering/stroke_font.h"
#include "lettering/symbols.h"

namespace dl {
namespace {

// Where a library entry's units land in the world: (u, v) goes to
// (a u + c v + tx, b u + d v + ty).
struct Placement {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Pt at(double u, double v) const { return {a * u + c * v + tx, b * u + d * v + ty}; }
    // This placement after moving by (x, y), turning `deg` counter-clockwise and scaling by s.
    Placement then(double x, double y, double deg, double s) const {
        const double th = deg * std::numbers::pi / 180, cs = std::cos(th) * s, sn = std::sin(th) * s;
        const Pt o = at(x, y);
        return {a * cs + c * sn, b * cs + d * sn, -a * sn + c * cs, -b * sn + d * cs, o.x, o.y};
    }
};

bool drawable(const Text& t) {
    return !t.s.empty() && std::isfinite(t.h) && t.h > 0 && std::isfinite(t.x) && std::isfinite(t.y);
}

void figureLettering(const SymbolEntry& e, const Placement& where, int depth,
                     const std::function<void(const Text&)>& visit) {
    for (const SymPrim& prim : e.prims) {
        if (const SymText* g = std::get_if<SymText>(&prim)) {
            const Placement own = where.then(g->x, g->y, g->rot, 1);
            Text t;
            t.s = g->s;
            t.h = libraryTextHeight(g->h) * std::sqrt(std::fabs(own.a * own.d - own.b * own.c));
            t.x = own.tx;
            t.y = own.ty;
            t.rot = std::atan2(own.b, own.a);
            if (g->ob) t.ob = int(std::lround(*g->ob));
            t.f = g->f;
            if (drawable(t)) visit(t);
        } else if (const SymRef* r = std::get_if<SymRef>(&prim)) {
            const SymbolEntry* sub = depth < kMaxSymbolNesting ? findSymbol(r->n) : nullptr;
            if (sub) figureLettering(*sub, where.then(r->x, r->y, r->rot, r->s == 0 ? 1 : r->s), depth + 1, visit);
        }
    }
}

// Strokes an honest drawing may spend on what is not one of its own pooled or recorded
// characters: the library's longest note (NOTE_DET, in Triplex) draws some 4,000 strokes,
// and a plan carries a few notes and title blocks and repeats some labels (a tree's size
// at every tree). Two hundred thousand strokes are fifty such notes. Each character of
// its own may draw as many strokes as the busiest glyph of the fonts (27).
constexpr std::size_t kSharedLetteringStrokes = 200'000;

}  // namespace

std::string withDegreeSigns(std::string s) {
    std::replace(s.begin(), s.end(), '^', static_cast<char>(kDegreeSign));
    return s;
}

void forEachLettering(const Entity& e, const std::function<void(const Text&)>& visit) {
    if (const Text* t = std::get_if<Text>(&e.g)) {
        if (drawable(*t)) visit(*t);
    } else if (const Insert* i = std::get_if<Insert>(&e.g)) {
        const SymbolEntry* entry = findSymbol(i->name);
        if (!entry || !std::isfinite(i->x) || !std::isfinite(i->y)) return;
        const double q = i->scaleX();
        figureLettering(*entry, Placement{}.then(i->x, i->y, i->rotation(), q), 0, visit);
    }
}

std::vector<PlacedText> letteringOf(const std::vector<Entity>& list) {
    std::vector<PlacedText> out;
    for (std::size_t i = 0; i < list.size(); ++i)
        forEachLettering(list[i], [&](const Text& t) { out.push_back({t, i}); });
    return out;
}

std::size_t letteringStrokeBudget(const Model& m) {
    const std::size_t ownCharacters = m.poolBytes + std::size_t(std::max(m.nrec, 0));
    return kSharedLetteringStrokes + std::size_t(mostGlyphStrokes()) * ownCharacters;
}

}  // namespace dl
