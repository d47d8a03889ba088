#include "gis/landxml_input.h"

#include <ogr_spatialref.h>

#include <chrono>
#include <cmath>
#include <ctime>

namespace dl::gis {
namespace {

void stampNow(LandXmlInput& x) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char date[16], time[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &utc);
    std::strftime(time, sizeof time, "%H:%M:%S", &utc);
    x.date = date;
    x.time = time;
}

// The EPSG code of a system, looked up in PROJ's database when the definition names none.
std::optional<std::string> epsgCodeOf(const Crs& c) {
    OGRSpatialReference srs(*c.srs);
    const char* authority = srs.GetAuthorityName(nullptr);
    if (!authority) {
        srs.AutoIdentifyEPSG();
        authority = srs.GetAuthorityName(nullptr);
    }
    const char* code = srs.GetAuthorityCode(nullptr);
    if (authority && code && std::string(authority) == "EPSG") return std::string(code);
    return std::nullopt;
}

}  // namespace

LandXmlInput landXmlInput(std::vector<SurveyPoint> points, std::vector<Parcel> parcels, const std::optional<Crs>& crs) {
    LandXmlInput x;
    x.points = std::move(points);
    x.parcels = std::move(parcels);
    if (crs) {
        // A US survey foot is 1200/3937 m; the international foot 0.3048 m.
        x.usSurveyFoot = std::fabs(crs->unitMetres - 1200.0 / 3937) < 1e-9;
        x.epsg = epsgCodeOf(*crs);
        x.crsName = crs->name;
    }
    stampNow(x);
    return x;
}

}  // namespace dl::gis
