#include "archive/tree.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include <dirent.h>
#include <sys/stat.h>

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

// The drawing's files of one ending, `file` (its PL1 or PL2) and those it replaced, in
// name order (the order of `names`).
std::vector<std::size_t> filesOfEnding(const DrawingFiles& d, const std::optional<std::size_t>& file,
                                       const std::vector<std::string>& names) {
    if (!file) return {};
    std::vector<std::size_t> out{*file};
    for (std::size_t i : d.replaced)
        if (fileExtension(names[i]) == fileExtension(names[*file])) out.push_back(i);
    std::sort(out.begin(), out.end());
    return out;
}

// "A.PL1 and A.pl1 name one drawing — not read; rename or remove one"
std::string clashText(const std::vector<std::string>& names, const std::vector<std::size_t>& files) {
    std::string list;
    for (std::size_t k = 0; k < files.size(); ++k)
        list += (k == 0 ? "" : k + 1 == files.size() ? " and " : ", ") + names[files[k]];
    return list + " name one drawing \u2014 not read; rename or remove " + (files.size() == 2 ? "one" : "all but one");
}

// The drawings of one folder: its files paired by stem, each with the folder's CRD file
// (the last by name, as on the command line). `folder` is the folder below its root.
// A drawing with a clash gives one entry per PL1 file, each with the clash.
std::vector<TreeDrawing> drawingsInFolder(const fs::path& dir, const std::string& folder, std::vector<std::string> names) {
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return utf16Less(a, b); });
    std::string crd;
    for (const std::string& n : names)
        if (fileExtension(n) == "CRD") crd = n;
    std::vector<TreeDrawing> out;
    for (const DrawingFiles& d : groupDrawingFiles(names)) {
        TreeDrawing t;
        t.stem = d.stem;
        if (d.pl2) t.pl2 = (dir / names[*d.pl2]).string();
        if (!crd.empty()) t.crd = (dir / crd).string();
        const std::vector<std::size_t> pl1s = filesOfEnding(d, d.pl1, names), pl2s = filesOfEnding(d, d.pl2, names);
        for (const auto* files : {&pl1s, &pl2s})
            if (files->size() > 1) t.clash += (t.clash.empty() ? "" : "; ") + clashText(names, *files);
        for (std::size_t i : pl1s) {
            t.rel = joined(folder, names[i]);
            t.pl1 = (dir / names[i]).string();
            out.push_back(t);
        }
    }
    return out;
}

}  // namespace

std::vector<TreeDrawing> findDrawings(const std::vector<std::string>& roots, std::vector<std::string>& problems,
                                      std::vector<TreeDrawing>* clashing) {
    std::vector<TreeDrawing> out, clashes;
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
        std::set<std::string> told;   // each clash once: it has an entry per PL1 file
        for (TreeDrawing& t : found) {
            if (!taken.insert(t.rel).second) {
                problems.push_back(t.pl1 + ": passed over \u2014 an earlier folder has " + t.rel);
                continue;
            }
            if (t.clash.empty()) {
                out.push_back(std::move(t));
                continue;
            }
            const std::string where = fs::path(t.pl1).parent_path().string() + ": " + t.clash;
            if (told.insert(where).second) problems.push_back(where);
            clashes.push_back(std::move(t));
        }
    }
    const auto byPath = [](const TreeDrawing& a, const TreeDrawing& b) { return utf16Less(a.rel, b.rel); };
    std::sort(out.begin(), out.end(), byPath);
    std::sort(clashes.begin(), clashes.end(), byPath);
    if (clashing) *clashing = std::move(clashes);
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

namespace {

// The four letter cases of a drawing file's ending: ".pl1", ".pL1", ".Pl1", ".PL1".
std::vector<std::string> endingCases(char digit) {
    std::vector<std::string> out;
    for (const char* pl : {"pl", "pL", "Pl", "PL"}) out.push_back(std::string(".") + pl + digit);
    return out;
}

// The file's identity when it is a regular file that stat can reach.
std::optional<std::pair<dev_t, ino_t>> regularFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return std::pair(st.st_dev, st.st_ino);
}

bool endsInCrd(const char* name) {
    const std::size_t n = std::strlen(name);
    if (n < 4 || name[n - 4] != '.') return false;
    const auto up = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    return up(name[n - 3]) == 'C' && up(name[n - 2]) == 'R' && up(name[n - 1]) == 'D';
}

// The folder's CRD file by the folder's rule, the last by name; one pass over the names,
// nothing sorted and nothing else looked at.
std::string lastCrdIn(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return {};
    std::string best;
    while (const dirent* e = ::readdir(d)) {
        if (!endsInCrd(e->d_name) || (!best.empty() && !utf16Less(best, e->d_name))) continue;
        if (e->d_type != DT_REG && (e->d_type != DT_UNKNOWN || !regularFile(dir + "/" + e->d_name))) continue;
        best = e->d_name;
    }
    ::closedir(d);
    return best;
}

}  // namespace

std::optional<TreeDrawing> drawingBeside(const std::string& pl1Path, std::string& problem) {
    const fs::path pl1(pl1Path);
    const std::string name = pl1.filename().string();
    const std::string dir = pl1.has_parent_path() ? pl1.parent_path().string() : std::string(".");
    if (fileExtension(name) != "PL1" || name.size() < 4) {
        problem = pl1Path + ": not a PL1 file";
        return std::nullopt;
    }
    const auto self = regularFile(pl1Path);
    if (!self) {
        problem = pl1Path + ": not a PL1 file that can be read";
        return std::nullopt;
    }
    const std::string stem = name.substr(0, name.size() - 4);
    const auto beside = [&](const std::string& n) { return dir + "/" + n; };
    for (const std::string& ending : endingCases('1')) {
        const std::string twin = stem + ending;
        if (twin == name) continue;
        if (const auto other = regularFile(beside(twin)); other && *other != *self) {
            problem = pl1Path + ": " + twin + " beside it has the same name in other letter case; rename one of the two";
            return std::nullopt;
        }
    }
    TreeDrawing t;
    t.rel = name;
    t.stem = stem;
    t.pl1 = pl1Path;
    // Of several PL2 files that differ only in letter case, the last by name, as in a folder.
    std::string pl2;
    for (const std::string& ending : endingCases('2'))
        if (regularFile(beside(stem + ending)) && (pl2.empty() || utf16Less(pl2, stem + ending))) pl2 = stem + ending;
    if (!pl2.empty()) t.pl2 = (fs::path(dir) / pl2).string();
    if (const std::string crd = lastCrdIn(dir); !crd.empty()) t.crd = (fs::path(dir) / crd).string();
    return t;
}

}  // namespace dl
