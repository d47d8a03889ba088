#include "tools/convert/plot_georef.h"

#include "gis/pdf_georef.h"

namespace dl {
namespace {

constexpr double kPointsPerInch = 72;

// The whole page is the viewport: the world lands on it by one similarity (PlotPage), so
// its four corners, taken to the latitude and longitude of the system's own datum, tie
// every position on it to the ground.
std::optional<gis::PageGeoref> pageGeoref(const PlotPage& page, const gis::Crs& crs, const gis::Reprojection& toLatLon,
                                          const std::string& name, std::string& err) {
    gis::PageGeoref g;
    g.bbox[2] = page.paperW * kPointsPerInch;
    g.bbox[3] = page.paperH * kPointsPerInch;
    for (const Pt paper : {Pt{0, page.paperH}, Pt{page.paperW, page.paperH}, Pt{page.paperW, 0}, Pt{0, 0}}) {
        const auto lonLat = toLatLon.apply(atWorld(page, paper));
        if (!lonLat) {
            err = name + ": a corner of the page lies where " + crs.label() + " has no latitude and longitude";
            return std::nullopt;
        }
        // Paper positions are inches down from the top; PDF points go up from the bottom.
        g.points.push_back({{paper.x * kPointsPerInch, (page.paperH - paper.y) * kPointsPerInch}, {lonLat->y, lonLat->x}});
    }
    g.wkt = crs.wkt1();
    g.projected = !crs.geographic;
    g.epsg = crs.epsg();
    g.name = name + (page.label.empty() ? "" : ", " + page.label);
    return g;
}

}  // namespace

std::optional<std::string> georeferencedPdf(std::string_view pdf, const std::vector<GeorefPages>& drawings,
                                            std::string& err) {
    std::vector<std::optional<gis::PageGeoref>> pages;
    for (const GeorefPages& d : drawings) {
        std::unique_ptr<gis::Reprojection> toLatLon;
        if (d.crs) {
            const std::optional<gis::Crs> geog = gis::geographicOf(*d.crs);
            if (!geog) err = d.crs->label() + " has no latitude and longitude";
            else toLatLon = gis::Reprojection::make(*d.crs, *geog, 0, std::nullopt, err);
            if (!toLatLon) {
                err = d.name + ": " + err;
                return std::nullopt;
            }
        }
        for (const PlotPage& page : *d.pages) {
            if (!toLatLon) {
                pages.emplace_back();
            } else if (!pages.emplace_back(pageGeoref(page, *d.crs, *toLatLon, d.name, err))) {
                return std::nullopt;
            }
        }
    }
    auto out = gis::withGeoreference(pdf, pages, err);
    if (!out) err = "the PDF cannot be georeferenced: " + err;
    return out;
}

}  // namespace dl
