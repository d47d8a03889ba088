// Title sheet detection. A drawing holds the survey at its world coordinates and the
// title sheet's lettering and figures in sheet units near the origin; the files do not
// say where the sheet lay over the world. When the survey lies far from the origin,
// texts and inserts near the origin are taken as sheet content and moved to the sheet
// layer, and the sheet is centred over the box of the drawing's lines.
#include "core/sheet.h"

#include <cmath>

namespace dl {
namespace {

constexpr double kDefaultSheetW = 36, kDefaultSheetH = 24;
constexpr double kEnlarge = 1.5;     // the tests use a sheet half as large again
constexpr double kFarFactor = 4;
constexpr double kNearEdge = -2;     // content may start a little left of and below the origin

double positiveSetting(const Pl1Store& store, int index, double fallback) {
    auto it = store.settings.find(index);
    return (it != store.settings.end() && it->second > 0) ? it->second : fallback;
}

// Far when the smallest start x or the smallest start y of the lines lies beyond four
// enlarged sheets (a drawing without lines counts as far).
bool liesFar(const std::vector<Entity>& ents, double shW, double shH) {
    double minx = 1e18, miny = 1e18;
    for (const Entity& e : ents)
        if (const Line* l = std::get_if<Line>(&e.g)) {
            if (l->x1 < minx) minx = l->x1;
            if (l->y1 < miny) miny = l->y1;
        }
    return minx > kFarFactor * shW || miny > kFarFactor * shH;
}

void moveSheetContent(std::vector<Entity>& ents, double shW, double shH, double scale) {
    auto within = [&](double x, double y, double f) {
        return x > kNearEdge && x < shW * f && y > kNearEdge && y < shH * f;
    };
    for (Entity& e : ents) {
        if (Text* t = std::get_if<Text>(&e.g)) {
            if (!within(t->x, t->y, 1)) continue;
            t->h /= scale;  // the decoders scaled it to world feet
            e.layer = kSheetLayer;
        } else if (Insert* i = std::get_if<Insert>(&e.g)) {
            if (!within(i->x, i->y, scale)) continue;
            if (i->x > shW || i->y > shH) {
                // Stored at world scale: bring it back to sheet units.
                i->x /= scale;
                i->y /= scale;
                i->sx = i->scaleX() / scale;
                i->sy = i->scaleY() / scale;
            }
            e.layer = kSheetLayer;
        }
    }
}

// Centres the plain sheet on the box of the lines' end points, seen in the sheet's
// turned frame and in sheet units. Points that are not numbers are left out.
SheetTf fitSheet(const std::vector<Entity>& ents, double th, double scale, double w, double h) {
    const double c = std::cos(th), s = std::sin(th);
    double minx = 1e18, miny = 1e18, maxx = -1e18, maxy = -1e18;
    auto widen = [&](double x, double y) {
        const double qx = (x * c + y * s) / scale, qy = (-x * s + y * c) / scale;
        if (qx < minx) minx = qx;
        if (qx > maxx) maxx = qx;
        if (qy < miny) miny = qy;
        if (qy > maxy) maxy = qy;
    };
    for (const Entity& e : ents)
        if (const Line* l = std::get_if<Line>(&e.g); l && e.layer != kSheetLayer) {
            widen(l->x1, l->y1);
            widen(l->x2, l->y2);
        }
    const double ox = (minx + maxx) / 2 - w / 2, oy = (miny + maxy) / 2 - h / 2;
    return SheetTf{th, scale, w, h, (ox * c - oy * s) * scale, (ox * s + oy * c) * scale};
}

bool finite(const SheetTf& t) {
    return std::isfinite(t.th) && std::isfinite(t.s) && std::isfinite(t.w) && std::isfinite(t.h) &&
           std::isfinite(t.tx) && std::isfinite(t.ty);
}

}  // namespace

void detectSheet(Model& m, const Pl1Store& store, double scale) {
    const double w = positiveSetting(store, 4, kDefaultSheetW), h = positiveSetting(store, 5, kDefaultSheetH);
    m.sheetW = w;
    m.sheetH = h;
    const double shW = kEnlarge * w, shH = kEnlarge * h;
    if (!liesFar(m.ents, shW, shH)) return;
    moveSheetContent(m.ents, shW, shH, scale);
    m.layers[kSheetLayer] = LayerDef{"SHEET", 7, "A"};
    auto rot = store.settings.find(6);
    const double th = rot == store.settings.end() ? 0.0 : rot->second;
    // A stored rotation that is infinite or not a number gives the sheet no position:
    // the content is still recognised, but the sheet is not placed.
    const SheetTf tf = fitSheet(m.ents, th, scale, w, h);
    if (finite(tf)) m.sheetTf = tf;
}

}  // namespace dl
