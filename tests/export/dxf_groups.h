// Reading DXF text back as groups, for the export tests.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dl::test {

using Group = std::pair<std::string, std::string>;   // code line, value line
using Groups = std::vector<Group>;

inline Groups groupsOf(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t nl = text.find('\n', pos);
        const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        lines.emplace_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    Groups g;
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) g.emplace_back(lines[i], lines[i + 1]);
    return g;
}

// The groups strictly inside the section of this name (after its 2=NAME, before ENDSEC).
inline Groups sectionOf(const Groups& all, std::string_view name) {
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
        if (all[i] != Group{"0", "SECTION"} || all[i + 1] != Group{"2", std::string(name)}) continue;
        Groups out;
        for (std::size_t j = i + 2; j < all.size() && all[j] != Group{"0", "ENDSEC"}; ++j) out.push_back(all[j]);
        return out;
    }
    return {};
}

// Groups written compactly, one "code<TAB>value" per line.
inline Groups groupsFromTable(std::string_view table) {
    Groups g;
    std::size_t pos = 0;
    while (pos < table.size()) {
        std::size_t nl = table.find('\n', pos);
        if (nl == std::string_view::npos) nl = table.size();
        const std::string_view line = table.substr(pos, nl - pos);
        pos = nl + 1;
        if (line.empty()) continue;
        const std::size_t tab = line.find('\t');
        g.emplace_back(std::string(line.substr(0, tab)),
                       tab == std::string_view::npos ? std::string() : std::string(line.substr(tab + 1)));
    }
    return g;
}

// Runs the independent readers (ezdxf; zipfile and unzip -t) on a written file. Returns
// their complaints; empty when the file passes.
std::string readBack(const std::string& mode, const std::string& path);

// A fresh file path in the test output folder.
std::string outputPath(const std::string& name);

}  // namespace dl::test
