// Painting the open drawing: the background grid, every visible layer in the ink colour
// (dash patterns, arcs, stroke lettering, library symbols or their fallback marker), the
// overlays of the window (the find bar's box, the surveyed points, the measuring chain),
// and the zoom label's text.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>

#include <QList>
#include <QPainter>

#include "viewer/style.h"
#include "viewer/viewer_state.h"

namespace dl {

// Ways of reaching the same picture faster; every combination paints the same thing.
// All are on in the window; the benchmark and the tests switch them off to compare
// against the straightforward painting.
struct PaintOptions {
    bool cull = true;           // pass over entities that lie wholly outside the view
    bool batch = true;          // one draw call for each run of lines with the same dashes
                                // (fallback markers and the grid too); marker names laid
                                // out once per paint
    bool reusePens = true;      // change the painter's pen only when the pen changes
    bool bands = true;          // on an image: cut it into bands of rows and paint them at
                                // once on worker threads
};

// How the drawing's strokes meet a surface. The window paints in logical pixels with
// these defaults; paper and images state their own device units.
struct StrokeStyle {
    double unit = 1;              // device units per screen pixel: dashes, marker crosses and names
    double lineWidth = 1;         // ordinary strokes, in device units
    double letterMinWidth = 0.8;  // the thinnest lettering stroke, in device units
    double textMinPx = 3;         // texts shorter than this many screen pixels are not drawn
    double figureTextMinPx = 0.5; // nor is a library figure's lettering shorter than this
    double symbolMinPx = 1;       // a symbol this small or smaller draws as its marker
    bool markerNames = true;      // a marker carries the insert's name (the screen's stand-in)
    std::map<int, QColor> layerInk;   // a layer without an entry takes the palette's ink
    bool searchableText = false;  // also set every piece of lettering as invisible real text, to be found
    bool penFloor = false;        // no stroke thinner than `lineWidth`, symbol lettering included
    std::map<int, double> layerWidth;   // lines, polylines and arcs of a layer; else `lineWidth`
    bool gatherStrokes = false;   // a vector surface: strokes of one pen drawn as one path per layer
};

// Screen dash patterns by line type letter: dash and gap lengths in pixels, dash
// first; an empty pattern draws solid.
struct LineDash {
    char letter;
    QList<qreal> pattern;
};
extern const std::array<LineDash, 5> LT_DASH;

// The pattern of a line type letter; solid (empty) for letters without one.
const QList<qreal>& dashPattern(char lineType);

// Clears the surface (W x H logical pixels, the painter already scaled to them) to
// transparent and, when a drawing is open, paints it in the viewport's view and turn.
// Returns the zoom label's new text, or none when no drawing is open (the label keeps
// its text). The painter's state is as it was when this returns.
std::optional<std::string> paint(QPainter& p, const ViewerState& s, const Palette& colors, double W, double H,
                                 const PaintOptions& options = {});

// The two halves of `paint`, for a surface that keeps the drawing of a view and lays
// the overlays over it anew: `paintDrawing` clears the surface and paints the grid and
// the visible layers; `paintOverlays` adds the find bar's box, the surveyed points and
// the measuring chain with its labels, and returns the zoom label's text as `paint`
// does. One after the other on the same surface, they paint what `paint` paints.
void paintDrawing(QPainter& p, const ViewerState& s, const Palette& colors, double W, double H,
                  const PaintOptions& options = {});
std::optional<std::string> paintOverlays(QPainter& p, const ViewerState& s, const Palette& colors, double W, double H);
// Whether `paintOverlays` has anything to lay over the drawing.
bool hasOverlays(const ViewerState& s);

// Where the world lands on a surface other than the stage (a page, an image): the world
// point `centre` at the device point `at`, `k` device units per foot, the world turned
// `turnDeg` degrees counter-clockwise; `seen` is the world box the surface can show.
struct SurfaceView {
    Pt centre;
    QPointF at;
    double k = 1;
    double turnDeg = 0;
    WorldBox seen;
};

// Paints the visible layers of the open drawing (no grid, no measuring overlay, nothing
// cleared) onto the painter's device. The painter's state is as it was when this returns.
void paintLayers(QPainter& p, const ViewerState& s, const QColor& ink, const SurfaceView& v, const StrokeStyle& style);

}  // namespace dl
