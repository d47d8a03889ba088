// Why a record gave no entity: the reasons behind the model's `skip` and `meta` counters,
// with the one table of the keys users see (the window's statistics, the command line's
// summary). A skip key is the record's type letter followed by the reason's suffix
// ("L:ptref", "V:ref", "Z:?", a bare "l"); a meta key is a fixed text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/model.h"

namespace dl {

// Records that could not be decoded (the `skip` counters).
enum class SkipReason {
    BadValues,      // "{type}"         coordinates, sizes or lengths out of range or not numbers
    PointRef,       // "{type}:ptref"   a named point is missing, or the points lie too far apart
    NoCircle,       // "{type}:geom"    the three points give no circle, or one too large
    VertexRef,      // "{type}:ref"     the vertex count is out of range or the array runs past the pool
    VertexValues,   // "{type}:verts"   a vertex is out of range or not a number
    SplineBudget,   // "{type}:budget"  the drawing has used up its spline points
    BadAzimuth,     // "{type}:az"      the direction is not a finite number: the line has no end
    UnknownType,    // "{type}:?"       no decoder takes the type letter, or not at this length
    Fault,          // "{type}:ex"      the decoder failed (only an internal fault does this)
};

// Records recognised without graphics, and figures the library lacks (the `meta` counters).
enum class MetaReason {
    Bookkeeping,        // "t-bookkeeping"
    PointDefinition,    // "P-pointdef"
    TitleParameters,    // "B-titleparams"
    Annotation,         // "a-annotation"
    NoCharacter,        // "C-term"     a pooled character record whose byte ends a string
    FigureNotInLibrary, // "fig-nodef"  a named figure the symbol library does not hold
};

// What follows the type letter in a skip key.
std::string_view skipSuffix(SkipReason r);
// The skip key of a record of type `type` (any byte).
std::string skipKey(SkipReason r, std::uint8_t type);
// The meta key.
const char* metaKey(MetaReason r);

// How many records the model counts under the reason, over every type letter.
long long countSkipped(const Model& m, SkipReason r);
int countMeta(const Model& m, MetaReason r);

}  // namespace dl
