// The manifest of a folder conversion, OUTDIR/manifest.csv: a row per drawing in path
// order, with what became of it and the sizes and SHA-256 digests of its input files, so
// that a later run can pass over drawings whose inputs have not changed.
//
//   path,status,entities,issue,pl1_size,pl1_sha256,pl2_size,pl2_sha256,crd_size,crd_sha256
//
// An input file a drawing does not have leaves its size and digest empty.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dl {

inline constexpr const char* kManifestName = "manifest.csv";

// A status as the manifest writes it.
inline constexpr const char* kStatusOk = "ok";
inline constexpr const char* kStatusNotVerified = "not verified";
inline constexpr const char* kStatusFailed = "failed";
inline constexpr const char* kStatusSkipped = "skipped";

struct InputFacts {
    std::optional<std::uint64_t> size;   // none: the drawing has no such file
    std::string sha256;
    bool operator==(const InputFacts&) const = default;
};

struct ManifestRow {
    std::string path;      // the PL1 below its root folder
    std::string status;
    std::size_t entities = 0;
    std::string issue;     // the first verifier issue, or why the drawing failed
    InputFacts pl1, pl2, crd;
};

std::string manifestCsv(const std::vector<ManifestRow>& rows);

// The rows of a manifest this program wrote; lines that do not read as rows are passed
// over (a manifest edited by hand or cut short loses only those drawings' skipping).
std::vector<ManifestRow> parseManifest(std::string_view csv);

}  // namespace dl
