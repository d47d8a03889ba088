/*
 * Finds, reads and writes the .prj file beside a PL1 drawing. prjBeside looks for NAME.prj, then
 * NAME.PRJ. readPrj parses the whole file with parseCrs. writePrjBeside writes ESRI-style WKT to a
 * temporary file in the same directory, syncs it and renames it over the target.
 */
#include "gis/prj.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include <ogr_spatialref.h>

#include "core/files.h"

namespace dl::gis {
namespace {

namespace fs = std::filesystem;

fs::path stemBeside(const std::string& pl1Path, const char* ending) {
    fs::path p(pl1Path);
    // Only the last extension goes: "site.v2.PL1" gives "site.v2.prj".
    return p.parent_path() / (p.stem().string() + ending);
}

// The WKT GIS programs write in .prj files; the system's own WKT when it has none.
std::string prjText(const Crs& crs) {
    char* text = nullptr;
    const char* options[] = {"FORMAT=WKT1_ESRI", nullptr};
    std::string s;
    if (crs.srs->exportToWkt(&text, options) == OGRERR_NONE && text) s = text;
    CPLFree(text);
    // Falls back when the export fails or gives nothing.
    return s.empty() ? crs.wkt() : s;
}

}  // namespace

std::optional<std::string> prjBeside(const std::string& pl1Path) {
    for (const char* ending : {".prj", ".PRJ"}) {
        const fs::path p = stemBeside(pl1Path, ending);
        std::error_code ec;
        // An error while checking counts as no file.
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    return std::nullopt;
}

std::optional<Crs> readPrj(const std::string& path, std::string& err) {
    const auto bytes = readWholeFile(path, err);
    if (!bytes) return std::nullopt;
    auto crs = parseCrs(std::string(bytes->begin(), bytes->end()), err);
    if (!crs) err = path + ": " + err;
    return crs;
}

std::optional<std::string> writePrjBeside(const std::string& pl1Path, const Crs& crs, std::string& err) {
    // An existing file keeps its name and case, so NAME.PRJ is replaced rather than joined by a
    // second file.
    const fs::path target = prjBeside(pl1Path).value_or(stemBeside(pl1Path, ".prj").string());
    // The temporary file sits in the target's directory, so the rename stays within one
    // filesystem.
    std::string temp = (target.parent_path() / ("." + target.filename().string() + ".draftlens-XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        err = "cannot write " + target.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    const std::string text = prjText(crs);
    bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    // Each step runs even after an earlier one failed, so the descriptor is always closed.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    std::error_code ec;
    if (ok) fs::rename(temp, target, ec);
    if (!ok || ec) {
        err = "cannot write " + target.string() + ": " + (ec ? ec.message() : std::strerror(errno));
        fs::remove(temp, ec);
        return std::nullopt;
    }
    ::chmod(target.c_str(), 0644);
    return target.string();
}

}  // namespace dl::gis
