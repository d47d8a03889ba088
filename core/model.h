// The drawing model: what every consumer after the file readers works on.
//
// Units: world feet; x is the easting, y the northing. Texts, arcs and the sheet
// transform use math angles (radians counter-clockwise from east); an 'l' line keeps
// its stored azimuth (radians clockwise from north) in `az`. Insert rotations are
// degrees counter-clockwise. Strings hold one byte per character (Latin-1).
#pragma once

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/bytes.h"
#include "core/parallel.h"
#include "core/pool.h"

namespace dl {

struct Line {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    char lt = 'A';              // line type letter; letters without a pattern draw continuous
    std::optional<double> az;   // only on lines decoded from 'l' records (not their arrowheads)
};

struct Pline {
    std::vector<Pt> pts;        // at least 2 vertices
    char lt = 'A';
};

struct Text {
    std::string s;              // characters 32..126; '^' stands for the degree sign
    double h = 0;               // lettering height, world feet
    double x = 0, y = 0;        // left end of the baseline
    double rot = 0;             // baseline direction, math angle (NaN counts as 0)
    std::optional<int> ob;      // slant in degrees, 1..45; absent = upright
    std::optional<char> f;      // stroke font 't' or 'c'; absent = simplex
};

struct Arc {
    double cx = 0, cy = 0, r = 0;
    double a1 = 0, a2 = 0;      // counter-clockwise from a1 to a2
};

struct Insert {
    std::string name;           // symbol library entry name; the library need not hold it
    double x = 0, y = 0;
    std::optional<double> sx, sy;  // absent, 0 or NaN count as 1: read them through scaleX/scaleY
    double rotDeg = 0;          // 0 or NaN counts as 0: read it through rotation()

    // A stored scale counts only when it is a number other than 0; a damaged or missing
    // one draws the symbol at its library size.
    static bool countsAsScale(const std::optional<double>& v) { return v && *v != 0 && !std::isnan(*v); }
    double scaleX() const { return countsAsScale(sx) ? *sx : 1; }
    double scaleY() const { return countsAsScale(sy) ? *sy : 1; }
    // Degrees counter-clockwise; a rotation that is not a finite number (damage) counts
    // as none, on the screen and in the DXF alike.
    double rotation() const { return std::isfinite(rotDeg) ? rotDeg : 0; }
};

using Geometry = std::variant<Line, Pline, Text, Arc, Insert>;

struct Entity {
    int layer = 0;
    Geometry g;
};

// Kind names as users and exports see them.
const char* kindName(const Entity& e);

// Entity kinds in the order each first occurs in the list, with their counts: the
// statistics of the window and of the command line's summary.
std::vector<std::pair<const char*, int>> kindCounts(const std::vector<Entity>& ents);

constexpr int kSheetLayer = -1;

struct LayerDef {
    std::string name;
    double pen = 7;
    std::string lt = "A";
};

// Placement of the title sheet: a sheet point (px, py) lies in the world at
// tx + (px cos th - py sin th) s, ty + (px sin th + py cos th) s.
struct SheetTf {
    double th = 0, s = 100, w = 36, h = 24, tx = 0, ty = 0;
};

using Counters = std::map<std::string, int>;

struct Model {
    std::vector<Entity> ents;
    std::map<int, LayerDef> layers;
    Counters skip;   // records that failed to decode
    Counters meta;   // records recognised without graphics, and figures the library lacks
    int nrec = 0;
    bool pl1Cut = false;   // the PL1 file stops short of records it announces (Pl1Store::cut)
    std::size_t poolBytes = 0;   // the PL2 pool's size: what the drawing's lettering may spend grows with it
    std::vector<Entity> stitches;
    std::optional<SheetTf> sheetTf;
    // The drawing's own sheet in sheet units (settings 4 and 5, 36 x 24 when it sets
    // none), known whether or not a sheet was placed: the paper of a plot on "sheet".
    double sheetW = 36, sheetH = 24;
};

// True when every value lies strictly between -1e6 and 1e6 (NaN and infinities fail).
inline bool sane(double v) { return v > -1e6 && v < 1e6; }
template <typename... V>
bool sane(double v, V... rest) {
    return sane(v) && sane(rest...);
}

// Builds the model from the PL1 bytes, the PL2 pool (may be empty) and the CRD points
// in force (may be null), sharing the work over the machine's cores. Throws Pl1Error in
// the one whole-file failure of the PL1 reader.
Model buildModel(Bytes pl1, Bytes pl2, const CrdPoints* crd);
// The same with a stated share of the work (BuildWork{1} builds on this thread alone);
// the model never depends on it.
Model buildModel(Bytes pl1, Bytes pl2, const CrdPoints* crd, const BuildWork& work);

struct Toggles {
    bool stitchOn = false;
    bool sheetOn = false;
};

// Whether the title sheet stands in the world under these toggles: turned on and placed.
// Otherwise its content (kSheetLayer) keeps its sheet units, near the origin.
inline bool sheetPlaced(const Model& m, Toggles t) { return t.sheetOn && m.sheetTf.has_value(); }

// The entity list shown and exported under the two toggles. The model is not changed.
std::vector<Entity> assembleModel(const Model& m, Toggles t);
Entity sheetToWorld(const Entity& e, const SheetTf& tf);
std::vector<Entity> sheetFrame(const SheetTf& tf);

// Visits the entities of the list `assembleModel` returns, in its order, without copying
// those the model holds (what only counts or measures the list has no need of a copy):
// visit(const Entity&). The one place that says what joins the list.
template <typename Visit>
void forEachAssembled(const Model& m, Toggles t, Visit visit) {
    const bool placeSheet = sheetPlaced(m, t);
    for (const Entity& e : m.ents)
        if (!placeSheet || e.layer != kSheetLayer) visit(e);
    if (t.stitchOn)
        for (const Entity& e : m.stitches) visit(e);
    if (placeSheet) {
        for (const Entity& e : m.ents)
            if (e.layer == kSheetLayer) visit(sheetToWorld(e, *m.sheetTf));
        for (const Entity& e : sheetFrame(*m.sheetTf)) visit(e);
    }
}

// Layer groups in visiting order: layers >= 0 ascending, then negative layers in the
// order each first occurs in the list.
struct LayerGroup {
    int layer = 0;
    std::vector<const Entity*> ents;
};
std::vector<LayerGroup> groupByLayer(const std::vector<Entity>& list);

struct Extents {
    double minx = 1e18, miny = 1e18, maxx = -1e18, maxy = -1e18;
    bool empty() const { return minx > maxx || miny > maxy; }
};
// The box of an entity list: line ends, polyline vertices, the whole circle of an arc,
// the anchors of texts and inserts; a coordinate that is not a number is passed over.
Extents extents(const std::vector<Entity>& list);
// Widens a box by one entity's points, as `extents` counts them.
void widenBy(Extents& b, const Entity& e);
// Widens a box to hold a point (a coordinate that is not a number is passed over), or
// another box.
void widen(Extents& b, Pt p);
void widen(Extents& b, const Extents& by);
// The same box over some entities of a list (the shown layers' groups, say).
Extents extents(const std::vector<const Entity*>& list);
// The box of the model's own entities (sheet content at its sheet coordinates).
inline Extents extents(const Model& m) { return extents(m.ents); }

// The box of the drawing: what a fit frames, a plot lays out and tiles cover, and what an
// archive records as the ground a drawing covers. `shown` is the assembled list, or the
// part of it on the shown layers. A sheet that is not placed lies in sheet units near the
// origin, often thousands of feet from the survey at its world coordinates; the box of
// both would frame mostly empty ground, so its content is left out, unless it is all
// there is. It is still drawn, counted and exported where it lies.
Extents drawingBox(const std::vector<const Entity*>& shown, bool sheetPlaced);
Extents drawingBox(const std::vector<Entity>& shown, bool sheetPlaced);

}  // namespace dl
