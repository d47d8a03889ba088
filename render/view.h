// The view: how world feet map to the drawing stage and back, and the arithmetic of
// fitting, panning, wheel zooming and quarter turns. Plain functions over plain values,
// so that all of it can be checked without a window or pixels.
//
// Stage coordinates are logical pixels from the stage's top-left corner, y downwards.
// The unturned stage shows world x to the right and world y upwards; the picture on the
// screen is that stage turned by `rotQ` quarter turns counter-clockwise about its
// centre (at one turn north points to the left).
#pragma once

#include <optional>
#include <string>

#include "core/model.h"
#include "core/pool.h"

namespace dl {

// The view transform: the world point shown at the lower-left corner of the unturned
// stage, and the scale in logical pixels per foot.
struct ViewTf {
    double x = 0, y = 0, k = 1;
    bool operator==(const ViewTf&) const = default;
};

// Everything a mapping needs: the transform, the turn and the stage size W x H.
struct Viewport {
    ViewTf view;
    int rotQ = 0;
    double W = 0, H = 0;
};

constexpr double kFitMargin = 0.92;    // share of the stage that a fitted drawing fills
constexpr double kWheelStep = 1.18;    // zoom factor of one wheel step
constexpr double kGridMinGap = 24;     // grid lines closer than this many pixels are not drawn

// World to unturned stage.
inline double sx(const Viewport& v, double wx) { return (wx - v.view.x) * v.view.k; }
inline double sy(const Viewport& v, double wy) { return v.H - (wy - v.view.y) * v.view.k; }

// An unturned stage point to where the turned picture shows it on the screen, and back.
Pt rotpt(const Viewport& v, Pt p);
Pt unrot(const Viewport& v, Pt p);

// The world point under a screen position (relative to the stage's top-left corner).
Pt worldAt(const Viewport& v, Pt screen);

// The view that shows the box centred with a margin, in the current turn. None when
// there is nothing to fit (an empty box) or no stage to fit it in.
std::optional<ViewTf> fitView(const Extents& box, double W, double H, int rotQ);

// One wheel step about the pointer (a screen position): in by kWheelStep, or out by its
// inverse; the world point under the pointer stays there. A step that would leave the
// view without finite numbers (thousands of steps out or in) keeps the view unchanged.
ViewTf wheelZoom(const Viewport& v, Pt pointer, bool zoomIn);

// The view after the pointer moved (dx, dy) screen pixels while dragging: the drawing
// follows the pointer in every turn; a drag that would leave the view without finite
// numbers keeps it unchanged.
ViewTf panBy(const Viewport& v, double dx, double dy);

// The view at scale k that shows the world point at the stage centre (which every turn
// leaves in place); the view as it is when that would not be finite.
ViewTf centredOn(const Viewport& v, Pt world, double k);

// The grid spacing in feet at scale k: 100, 500, or 0 for no grid.
int gridStep(double k);

// The world box that the turned stage shows (a turn of an odd count swaps the sides).
struct WorldBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
WorldBox visibleWorld(const Viewport& v);

// Texts of the footer and the rotate button.
std::string coordReadout(Pt world);   // "N 8123.46  E 12000.00"
std::string zoomLabel(double k);      // "zoom 9.20 px/ft"
std::string rotLabel(int rotQ);       // "⟳ 90°" (UTF-8)

}  // namespace dl
