// --parcels, --legal and --landxml: the closed faces of the lot and boundary line work as
// parcels, listed in CSV, described as a surveyor writes them, or given as LandXML.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/model.h"
#include "core/pool.h"
#include "survey/parcels.h"
#include "tools/convert/exit_status.h"

namespace dl {

struct ParcelArgs {
    bool parcels = false, landxml = false, counterclockwise = false;
    std::optional<std::string> legal;      // the parcel to describe
    std::optional<std::string> layers, tolerance, begin;
    bool on() const { return parcels || landxml || legal; }
    bool used() const { return layers || tolerance || begin || counterclockwise; }
    // The option that takes a value, or none (--tolerance is shared with --gis and is
    // handed over after the options are read).
    std::optional<std::string>* valueOf(const std::string& option) {
        if (option == "--legal") return &legal;
        if (option == "--layers") return &layers;
        if (option == "--begin") return &begin;
        return nullptr;
    }
};

// The parcels of the drawings named, each drawing's notes printed as it is read. None
// (with a message printed) when the inputs or options cannot be used; `failed` is set
// when a drawing could not be built or holds no closed outline.
struct ParcelInputs {
    std::vector<Parcel> parcels;
    std::vector<SurveyPoint> points;   // of the last CRD file named
    std::vector<std::string> pl1Paths; // of the drawings read, for a NAME.prj beside them
    bool failed = false;
    bool incomplete = false;           // a drawing lost records on the way in
    ExitStatus status() const {
        return failed ? ExitStatus::DrawingFailed : incomplete ? ExitStatus::VerifyIssues : ExitStatus::Ok;
    }
};
std::optional<ParcelInputs> parcelsOfFiles(const std::vector<std::string>& files, Toggles toggles, const ParcelArgs& args);

// The CSV text: one row per parcel and drawing.
std::string parcelsCsv(const std::vector<Parcel>& parcels);

ExitStatus runParcels(const std::string& out, const std::vector<std::string>& files, Toggles toggles, const ParcelArgs& args);
ExitStatus runLegal(const std::optional<std::string>& out, const std::vector<std::string>& files, Toggles toggles,
                    const ParcelArgs& args);

// Runs in draftlens-convert-gis, which reads coordinate systems: `crs` is --crs as given.
ExitStatus runLandXml(const std::string& out, const std::vector<std::string>& files, Toggles toggles, const ParcelArgs& args,
                      const std::optional<std::string>& crs);

}  // namespace dl
