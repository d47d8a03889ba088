// A small plat for the parcel tests, made with the fixture writer: three lots in a row
// that share their sides, the third fronting a curve of 125 ft radius that cuts into it;
// a 10-ft easement strip over the first three; a fourth lot whose outline stops 0.50 ft
// short of closing. The side between lots 1 and 2 stops 0.004 ft above the line it meets.
//
//   lot 1: (1000,1000) (1100,1000) (1100,1150) (980,1150), a trapezoid of 16,500 sf
//   lot 2: 100 x 150 ft between E 1100 and E 1200, 15,000 sf
//   lot 3: E 1200 to the curve through (1300,1000), (1275,1075), (1300,1150), centre
//          (1400,1075): 15,000 sf less the circular segment 7812.5 (2 asin 0.6 - 0.96)
//   easement: E 1050 to 1250, N 1100 to 1110, 2,000 sf, "10' UTILITY ESMT"
// Layers 1 BOUNDARY, 2 LOTS, 3 EASEMENT, 4 TEXT; CRD points 101 to 104 at lot 3's corners.
#pragma once

#include "tools/dev/fixture/fixture.h"

namespace dl::test {

struct PlatFiles {
    fx::Buf pl1, pl2, crd;
};
PlatFiles platFiles();

}  // namespace dl::test
