// The manifest of a folder conversion, OUTDIR/manifest.csv: a row per drawing in path
// order, with what became of it, the sizes and SHA-256 digests of its input files and
// the options its DXF was made with, so that a later run can pass over drawings whose
// inputs and options have not changed.
//
//   path,status,entities,issue,pl1_size,pl1_sha256,pl2_size,pl2_sha256,crd_size,crd_sha256,skipped,cut,options,crs,operation,accuracy
//
// An input file a drawing does not have leaves its size and digest empty. The last three
// columns are a GIS output's: its drawing's coordinate system, the transformation used to
// reproject it and the accuracy PROJ states for that in metres (empty for a DXF, and for a
// GIS output in the drawing's own system). Manifests written before the last six or the
// last three columns existed are read as well: their rows count as made without options,
// without damage and without a coordinate system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model.h"

namespace dl {

inline constexpr const char* kManifestName = "manifest.csv";

// A status as the manifest writes it.
inline constexpr const char* kStatusOk = "ok";
inline constexpr const char* kStatusNotVerified = "not verified";   // written; the verifier found an issue
inline constexpr const char* kStatusDamaged = "damaged";            // written; records were lost
inline constexpr const char* kStatusEmpty = "empty";                // written; nothing to draw
inline constexpr const char* kStatusFailed = "failed";              // nothing written
// Written by older versions for drawings a run passed over (what became of them is not
// known); still read, and such rows are still passed over while nothing changes.
inline constexpr const char* kStatusSkipped = "skipped";

struct InputFacts {
    std::optional<std::uint64_t> size;   // none: the drawing has no such file
    std::string sha256;
    bool operator==(const InputFacts&) const = default;
};

struct ManifestRow {
    std::string path;      // the PL1 below its root folder, exactly as named (any byte but NUL)
    std::string status;
    std::size_t entities = 0;
    std::string issue;     // the first verifier issue, what was lost, or why the drawing failed
    InputFacts pl1, pl2, crd;
    long long skipped = 0;   // records that could not be decoded
    bool cut = false;        // the PL1 file stops short of records it announces
    std::string options;     // the options the output was made with (manifestOptions)
    std::string crs;         // GIS: the drawing's coordinate system, "EPSG:2239 (NAD83 / Georgia East (ftUS))"
    std::string operation;   // GIS: the transformation used, or empty
    std::string accuracy;    // GIS: its stated accuracy in metres, or empty
};

// The options column of a DXF made under the toggles: the words "stitch" and "sheet" of
// the toggles that are on, in that order, joined by a space ("" for neither).
std::string manifestOptions(Toggles toggles);

std::string manifestCsv(const std::vector<ManifestRow>& rows);

// Whether the text begins with the header line of a manifest this program writes, or
// wrote before the last columns existed: the one sign that a file is a manifest.
bool isManifest(std::string_view csv);

// The rows of a manifest this program wrote; records that do not read as rows are passed
// over (a manifest edited by hand or cut short loses only those drawings' skipping).
// A quoted field may span lines.
std::vector<ManifestRow> parseManifest(std::string_view csv);

}  // namespace dl
