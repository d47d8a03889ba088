// Reading arbitrary bytes as the manifest of a folder conversion, as a later run reads
// whatever it finds in OUTDIR/manifest.csv. Properties: reading returns; what it read,
// written again, is a manifest that reads back to the same rows (paths byte for byte,
// since a later run finds its drawings by them), and writing those rows gives the same
// text again.
#include <cstdlib>
#include <string>
#include <string_view>

#include "archive/manifest.h"

namespace {

bool sameRow(const dl::ManifestRow& a, const dl::ManifestRow& b) {
    return a.path == b.path && a.status == b.status && a.entities == b.entities && a.issue == b.issue &&
           a.pl1 == b.pl1 && a.pl2 == b.pl2 && a.crd == b.crd && a.skipped == b.skipped && a.cut == b.cut &&
           a.options == b.options && a.crs == b.crs && a.operation == b.operation && a.accuracy == b.accuracy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto rows = dl::parseManifest(text);
    const std::string written = dl::manifestCsv(rows);
    if (!dl::isManifest(written)) std::abort();
    const auto again = dl::parseManifest(written);
    if (again.size() != rows.size()) std::abort();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (again[i].path != rows[i].path) std::abort();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!sameRow(again[i], dl::parseManifest(dl::manifestCsv({again[i]})).at(0))) std::abort();
    if (dl::manifestCsv(again) != written) std::abort();
    return 0;
}
