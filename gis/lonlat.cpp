#include "gis/lonlat.h"

#include <cmath>
#include <cstdio>

#include <ogr_spatialref.h>

namespace dl::gis {
namespace {

// The system's own geographic system: the datum its projection is defined on.
std::string dms(double degrees, char positive, char negative) {
    const char hemisphere = degrees < 0 ? negative : positive;
    // In hundredths of a second, so that 59.995" carries into the next minute.
    const long long hundredths = std::llround(std::fabs(degrees) * 360000);
    const long long d = hundredths / 360000, m = hundredths / 6000 % 60, s = hundredths % 6000;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%lld\xC2\xB0%02lld'%02lld.%02lld\"%c", d, m, s / 100, s % 100, hemisphere);
    return buf;
}

}  // namespace

std::unique_ptr<LonLatReadout> LonLatReadout::make(const Crs& crs, std::string& err) {
    const auto geog = geographicOf(crs);
    if (!geog) {
        err = crs.label() + " has no latitude and longitude";
        return nullptr;
    }
    // Within one datum the inverse projection is exact: no tolerance to give up.
    auto op = Reprojection::make(crs, *geog, 0, std::nullopt, err);
    if (!op) return nullptr;
    std::unique_ptr<LonLatReadout> r(new LonLatReadout());
    r->toLonLat_ = std::move(op);
    r->datum_ = geog->name;
    return r;
}

std::string dmsLatLon(double latitude, double longitude) {
    return dms(latitude, 'N', 'S') + " " + dms(longitude, 'E', 'W');
}

}  // namespace dl::gis
