// Drawings for the export tests, built with the fixture writer: a small site plan that
// exercises every entity kind, layer definitions and placed symbols; a drawing whose
// PL1 cannot be read; one whose DXF does not verify; one that needs CRD points.
#pragma once

#include <string>
#include <vector>

#include "tools/dev/fixture/fixture.h"

namespace dl::test {

struct DrawingBytes {
    fx::Buf pl1, pl2, crd;   // empty when the drawing has no such file
};

// Lines of four line types, an arrow, characters, arcs, a spline, pooled texts (one with a
// degree sign and a font), point symbols (SYM35 and the unknown SYM0), a figure, lines and
// an arc through PL2 point slots; layers 12 "ROAD EDGE", 5, 1 and the undefined 9 and -5.
DrawingBytes sitePlan();

// A PL1 whose last record has a two-byte body ending on the file's last byte: the one
// whole-file failure of the reader.
DrawingBytes unreadablePlan();

// A line that starts at x = 1e-7: written in exponent form, which the verifier rejects.
DrawingBytes tinyCoordinatePlan();

// Lines between numbered points that only a CRD file supplies (points 1 to 3).
DrawingBytes crdPointPlan();

// Angles as damaged records carry them, beside one sound arc on layer 2: on layer 3 two
// 'c' arcs whose azimuths come to some -8.78e17 degrees, a pooled text turned by an
// azimuth of 1e20 radians, figures rotated by 1e20 radians and by an infinite angle; on
// layer 4 only 'c' arcs whose azimuths are not numbers or infinite.
DrawingBytes damagedAnglePlan();

// Writes a drawing as {dir}/{stem}.PL1, .PL2 and .CRD (only the files it has).
void writeDrawing(const std::string& dir, const std::string& stem, const DrawingBytes& d);

}  // namespace dl::test
