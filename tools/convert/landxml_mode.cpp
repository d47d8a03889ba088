// --landxml, in the build of the command line that reads coordinate systems: the units
// and the EPSG code come from the drawing's system (--crs, else NAME.prj beside it).
#include <iostream>

#include "core/bytes.h"
#include "gis/crs.h"
#include "gis/landxml_input.h"
#include "gis/prj.h"
#include "survey/landxml.h"
#include "core/files.h"
#include "tools/convert/complain.h"
#include "tools/convert/parcels_mode.h"

namespace dl {
namespace {

// The system named by --crs, else by the first drawing's NAME.prj; none when neither is
// given. False with a message printed when one is given and cannot be read.
bool drawingCrs(const std::optional<std::string>& given, const std::vector<std::string>& pl1Paths,
                std::optional<gis::Crs>& crs) {
    std::string err, from = "--crs";
    if (given) {
        crs = gis::parseCrs(*given, err);
    } else if (const auto prj = pl1Paths.empty() ? std::nullopt : gis::prjBeside(pl1Paths.front())) {
        crs = gis::readPrj(*prj, err);   // its message names the file
        from = *prj;
    } else {
        return true;
    }
    if (!crs) {
        complain(given ? from + ": " + err : err);
        return false;
    }
    if (const std::string refusal = gis::refusalAsDrawingCrs(*crs); !refusal.empty()) {
        complain(from + ": " + refusal);
        return false;
    }
    return true;
}

}  // namespace

ExitStatus runLandXml(const std::string& out, const std::vector<std::string>& files, Toggles toggles, const ParcelArgs& args,
                      const std::optional<std::string>& crsText) {
    auto found = parcelsOfFiles(files, toggles, args);
    if (!found) return ExitStatus::UsageOrIo;
    std::optional<gis::Crs> crs;
    if (!drawingCrs(crsText, found->pl1Paths, crs)) return ExitStatus::UsageOrIo;
    if (found->parcels.empty()) {
        complain(out + " not written: no closed outline in any drawing");
        return ExitStatus::DrawingFailed;
    }
    const LandXmlInput x = gis::landXmlInput(std::move(found->points), std::move(found->parcels), crs);
    if (!crs)
        std::cerr << "draftlens-convert: no coordinate system given (--crs or NAME.prj): the unit is stated as the foot\n";
    std::string err;
    const std::string text = landXml(x);
    if (!writeFileAtomically(out, asBytes(text), err)) {
        complain(err);
        return ExitStatus::UsageOrIo;
    }
    std::cout << out << ": " << x.parcels.size() << (x.parcels.size() == 1 ? " parcel, " : " parcels, ") << x.points.size()
              << (x.points.size() == 1 ? " point\n" : " points\n");
    return found->status();
}

}  // namespace dl
