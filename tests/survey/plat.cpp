/*
 * Builds the plat's three files in memory. Corner coordinates go into a PL2 pool by slot number.
 * Line, arc and text records on four layers go into a PL1 builder that refers to those slots and
 * to strings added to the pool. A CRD file lists four surveyed points.
 */
#include "tests/survey/plat.h"

#include <string>
#include <utility>
#include <vector>

namespace dl::test {

using namespace dl::fx;

PlatFiles platFiles() {
    enum Layer { kBoundary = 1, kLots = 2, kEasement = 3, kText = 4 };
    const std::vector<std::pair<double, double>> corners = {
        {0, 0},                                                          // slot 0 is not a point
        {1000, 1000}, {1100, 1000}, {1200, 1000}, {1300, 1000},          // 1-4 south line
        {980, 1150},  {1100, 1150}, {1200, 1150}, {1300, 1150},          // 5-8 north line
        {1100, 1000.004}, {1275, 1075},                                  // 9 short side, 10 on the curve
        {1000, 1200}, {1100, 1200}, {1100, 1300}, {1000, 1300}, {1099.5, 1300},   // 11-15 lot 4
        {1050, 1100}, {1250, 1100}, {1250, 1110}, {1050, 1110},          // 16-19 easement
    };
    Pl2Builder pool(corners.size());
    // Slot 0 is skipped, so each index used below matches a row of corners.
    for (std::size_t n = 1; n < corners.size(); ++n) pool.slot(n, corners[n].first, corners[n].second);
    Pl1Builder b;
    b.setting(1, 20);
    for (const char* def : {"1,BOUNDARY,3,A,0", "2,LOTS,2,A,0", "3,EASEMENT,1,D,0", "4,TEXT,7,A,0"}) b.layerDef(def);
    for (const auto& [p, q] : std::vector<std::pair<int, int>>{{1, 4}, {5, 6}, {6, 7}, {7, 8}, {1, 5}})
        b.add(kBoundary, refLineRec(std::uint16_t(p), std::uint16_t(q)));
    // The curve runs from corner 4 through 10 to 8, lot 3's east side.
    b.add(kBoundary, refArcRec(4, 10, 8));
    // Corner 9 sits 0.004 ft above the south line, so pair {9, 6} meets it only within that
    // tolerance; 15 stops 0.50 ft short of 13, leaving lot 4 open.
    for (const auto& [p, q] : std::vector<std::pair<int, int>>{{9, 6}, {3, 7}, {11, 12}, {12, 13}, {14, 15}, {14, 11}})
        b.add(kLots, refLineRec(std::uint16_t(p), std::uint16_t(q)));
    for (const auto& [p, q] : std::vector<std::pair<int, int>>{{16, 17}, {17, 18}, {18, 19}, {19, 16}})
        b.add(kEasement, refLineRec(std::uint16_t(p), std::uint16_t(q)));
    const auto label = [&](const std::string& s, double x, double y) {
        b.add(kText, textRec(pool.addString(s), 0.1f, 0, x, y, 1.5707964f));
    };
    label("LOT 1", 1030, 1050);
    label("LOT 2", 1130, 1050);
    label("AREA 15000 SF", 1120, 1030);
    label("LOT 3", 1220, 1050);
    label("LOT 4", 1030, 1250);
    label("10' UTILITY ESMT", 1110, 1103);
    PlatFiles f;
    f.pl1 = b.build();
    f.pl2 = pool.b;
    // Read northing first, these are lot 3's four corners.
    f.crd = crdFile({{"101", 1000, 1200, 10, "IP"}, {"102", 1000, 1300, 10, "IP"}, {"103", 1150, 1300, 10, "IP & CAP"},
                     {"104", 1150, 1200, 10, "IP"}});
    return f;
}

}  // namespace dl::test
