#include "archive/tree.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "core/drawing_files.h"

namespace dl {
namespace {

namespace fs = std::filesystem;

// The file names of each folder below the root, by the folder's path below it.
std::map<std::string, std::vector<std::string>> filesByFolder(const fs::path& root, std::vector<std::string>& problems) {
    std::map<std::string, std::vector<std::string>> folders;
    folders[""];   // the root itself, even when it holds no file
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
    if (ec) {
        problems.push_back(root.string() + ": cannot be read — " + ec.message());
        return folders;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            problems.push_back(it->path().string() + ": cannot be read — " + ec.message());
            ec.clear();
            continue;
        }
        std::error_code kind;
        if (!it->is_regular_file(kind)) continue;
        const fs::path rel = it->path().lexically_relative(root);
        const std::string folder = rel.parent_path().generic_string();
        folders[folder].push_back(rel.filename().string());
    }
    return folders;
}

std::string joined(const std::string& folder, const std::string& name) { return folder.empty() ? name : folder + "/" + name; }

// The drawings of one folder: its files paired by stem, each with the folder's CRD file
// (the last by name, as on the command line). `folder` is the folder below its root.
std::vector<TreeDrawing> drawingsInFolder(const fs::path& dir, const std::string& folder, std::vector<std::string> names) {
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return utf16Less(a, b); });
    std::string crd;
    for (const std::string& n : names)
        if (fileExtension(n) == "CRD") crd = n;
    std::vector<TreeDrawing> out;
    for (const DrawingFiles& d : groupDrawingFiles(names)) {
        TreeDrawing t;
        t.rel = joined(folder, names[*d.pl1]);
        t.stem = d.stem;
        t.pl1 = (dir / names[*d.pl1]).string();
        if (d.pl2) t.pl2 = (dir / names[*d.pl2]).string();
        if (!crd.empty()) t.crd = (dir / crd).string();
        out.push_back(std::move(t));
    }
    return out;
}

}  // namespace

std::vector<TreeDrawing> findDrawings(const std::vector<std::string>& roots, std::vector<std::string>& problems) {
    std::vector<TreeDrawing> out;
    std::set<std::string> taken;
    for (const std::string& rootText : roots) {
        const fs::path root(rootText);
        std::error_code ec;
        if (!fs::is_directory(root, ec)) {
            problems.push_back(rootText + ": not a folder");
            continue;
        }
        std::vector<TreeDrawing> found;
        for (auto& [folder, names] : filesByFolder(root, problems))
            for (TreeDrawing& t : drawingsInFolder(root / folder, folder, std::move(names))) found.push_back(std::move(t));
        for (TreeDrawing& t : found) {
            if (!taken.insert(t.rel).second) {
                problems.push_back(t.pl1 + ": passed over — an earlier folder has " + t.rel);
                continue;
            }
            out.push_back(std::move(t));
        }
    }
    std::sort(out.begin(), out.end(), [](const TreeDrawing& a, const TreeDrawing& b) { return utf16Less(a.rel, b.rel); });
    return out;
}

std::optional<TreeDrawing> drawingOf(const std::string& pl1Path) {
    const fs::path pl1(pl1Path);
    const fs::path dir = pl1.has_parent_path() ? pl1.parent_path() : fs::path(".");
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_regular_file(kind)) names.push_back(it->path().filename().string());
    }
    for (TreeDrawing& t : drawingsInFolder(dir, "", names))
        if (fs::path(t.pl1).filename() == pl1.filename()) return t;
    return std::nullopt;
}

}  // namespace dl
