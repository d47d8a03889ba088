/*
 * Writes points as P,N,E,Z,D lines, sorting its own copy by number; northing comes from the
 * point's y and easting from its x.
 */
#include "export/pnezd.h"

#include <algorithm>

#include "core/decimals.h"
#include "core/text.h"

namespace dl {

std::string toPNEZD(std::vector<SurveyPoint> records) {
    // std::sort is not stable, so points sharing a number come out in unspecified order.
    std::sort(records.begin(), records.end(), [](const SurveyPoint& a, const SurveyPoint& b) { return a.number < b.number; });
    std::string out;
    for (const SurveyPoint& r : records)
        out += std::to_string(r.number) + "," + fixedDecimals(r.p.y, 4) + "," + fixedDecimals(r.p.x, 4) + "," +
               fixedDecimals(r.z, 4) + "," + csvField(r.desc) + "\n";
    return out;
}

}  // namespace dl
