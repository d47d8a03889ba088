// Painting a scene: the background grid and every visible layer in the ink colour (dash
// patterns, arcs, stroke lettering, library symbols or their fallback marker), on the
// stage in a view or on a page or image placed by its own numbers. What a window lays
// over the drawing (a measuring chain, a found text) is the window's.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QList>
#include <QPainter>

#include "render/style.h"
#include "render/scene.h"
#include "render/view.h"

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

// A surface that takes the searchable text itself, without Qt laying it out in a font:
// each piece with `frame` taking its own units (x along the baseline from its anchor, y
// downwards) to the device's, its capitals `capHeight` tall and the lettering's `width`.
class SearchableTextSink {
public:
    virtual ~SearchableTextSink() = default;
    virtual void searchableText(std::string_view latin1, const QTransform& frame, double capHeight, double width) = 0;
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
    SearchableTextSink* textSink = nullptr;   // where that text goes; none: painted as text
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

// Clears the stage (vp.W x vp.H logical pixels, the painter already scaled to them) to
// transparent and, when the scene has a drawing, paints the grid and the visible layers
// in the viewport's view and turn. On an image of its own the stage may be painted in
// bands of rows on several threads; the pixels are the same. The painter's state is as
// it was when this returns.
void paintDrawing(QPainter& p, const Scene& s, const Viewport& vp, const Palette& colors,
                  const PaintOptions& options = {});

// The stage's frame turned about its centre by the viewport's quarter turns.
QTransform stageTurn(const Viewport& vp);

// The window's font at the marker labels' size (looked up once: finding a font among the
// families is slow), and the scale above which markers carry their names.
const QFont& markerFont();
inline constexpr double kMarkerLabelMinK = 0.15;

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

// Paints the visible layers of the scene (no grid, nothing cleared) onto the painter's
// device. The painter's state is as it was when this returns.
void paintLayers(QPainter& p, const Scene& s, const QColor& ink, const SurfaceView& v, const StrokeStyle& style);

// A place in the order the layers are painted in: before entity `index` of the scene's
// layer group `group` (the end of the painting: group == the number of groups).
struct LayerPlace {
    std::size_t group = 0, index = 0;
    bool operator==(const LayerPlace&) const = default;
};

// What one picture's lettering may spend (letteringStrokeBudget): glyph strokes drawn, and
// characters set as searchable text. Once either runs out, no more of that kind is added.
struct LetteringBudget {
    std::size_t strokes = 0, chars = 0;
};
LetteringBudget letteringBudget(const Scene& s);

// Places where the painting of paintLayers may be cut into consecutive spans painted
// apart (at once, on painters of their own), in order, about `spans` spans of equal work,
// fewer for a small picture (none: paint it in one piece). A span begins where the
// painting has nothing waiting to be drawn (a layer's first entity, or lettering, which
// draws the lines gathered before it), so that spans painted one after another with
// their lettering's budget passed on draw exactly what one painting does. None where
// strokes are gathered by layer.
std::vector<LayerPlace> layerCuts(const Scene& s, const SurfaceView& v, const StrokeStyle& style, std::size_t spans);

// Paints the span [from, to) of paintLayers' painting, its lettering spending from `budget`
// (what is left is left there). False when some lettering was left out for want of it.
bool paintLayerSpan(QPainter& p, const Scene& s, const QColor& ink, const SurfaceView& v, const StrokeStyle& style,
                    LayerPlace from, LayerPlace to, LetteringBudget& budget);

}  // namespace dl
