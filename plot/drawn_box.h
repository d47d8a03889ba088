// The box an entity's strokes cover, for what a plot must show whole: lettering as the
// rectangle of its line of text, symbols as the boxes of their parts. Tighter than the
// reach that painting culls by (which holds a symbol's whole turning circle), so that a
// title block standing on a sheet's frame does not seem to hang over it.
#pragma once

#include "core/model.h"

namespace dl {

// Widens `box` by what the entity draws: exactly the geometry of lines, polylines and
// arcs; the lettering of a text; the parts of a library symbol (a symbol the library
// lacks, and a text without a finite height, by their anchors).
void widenByDrawn(Extents& box, const Entity& e);

}  // namespace dl
