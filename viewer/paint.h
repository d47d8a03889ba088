// Painting the open drawing: the background grid, every visible layer in the ink colour
// (dash patterns, arcs, stroke lettering, library symbols or their fallback marker), the
// measurement overlay, and the zoom label's text.
#pragma once

#include <array>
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
    bool directPixels = true;   // let Qt write one-pixel strokes straight into the image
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

}  // namespace dl
