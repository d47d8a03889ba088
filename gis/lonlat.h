// Latitude and longitude of a drawing's positions, for the window's coordinate readout:
// the inverse of the system's projection onto its own datum (NAD83 for a NAD83 state
// plane zone), a conversion without datum shift, made once per system.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "gis/crs.h"

namespace dl::gis {

class LonLatReadout {
public:
    // None with `err` set when PROJ cannot invert the system.
    static std::unique_ptr<LonLatReadout> make(const Crs& crs, std::string& err);
    // Longitude (x) and latitude (y) in degrees of an easting (x) and northing (y).
    std::optional<Pt> lonLat(Pt eastNorth) const { return toLonLat_->apply(eastNorth); }
    const std::string& datum() const { return datum_; }   // "NAD83"

private:
    std::unique_ptr<Reprojection> toLonLat_;
    std::string datum_;
};

// 31°30'05.15"N 81°59'59.52"W: degrees, minutes and seconds to the hundredth (a third
// of a metre on the ground), the hemisphere after each.
std::string dmsLatLon(double latitude, double longitude);

}  // namespace dl::gis
