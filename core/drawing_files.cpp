/*
 * Sorts file names into drawings by stem. groupDrawingFiles uses drawingEnding to pick out names
 * ending in ".pl1" or ".pl2" and files them under their stem in a map, recording any index that a
 * later file replaces. It then keeps only stems with a PL1 file and orders them by UTF-16 code
 * units through toUtf16. fileExtension and baseName are separate helpers for file names.
 */
#include "core/drawing_files.h"

#include <algorithm>
#include <map>

namespace dl {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// 1 or 2 when the name ends in ".pl1" / ".pl2" in any letter case, else 0.
int drawingEnding(std::string_view name) {
    // A name of exactly ".pl1" passes and gives an empty stem.
    if (name.size() < 4) return 0;
    const std::string_view e = name.substr(name.size() - 4);
    if (e[0] != '.' || lower(e[1]) != 'p' || lower(e[2]) != 'l') return 0;
    return e[3] == '1' ? 1 : e[3] == '2' ? 2 : 0;
}

// UTF-8 to UTF-16; a byte that starts no valid sequence stands for itself.
std::u16string toUtf16(std::string_view s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            ok = (d & 0xC0) == 0x80;
            cp = (cp << 6) | (d & 0x3F);
        }
        // A byte that starts no valid sequence becomes its own code unit, so 0xFF gives U+00FF.
        if (!ok) {
            out.push_back(c);
            ++i;
            continue;
        }
        // Example: U+1F600 minus 0x10000 is 0xF600, which gives 0xD83D followed by 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

}  // namespace

// This order can differ from byte order: characters above U+FFFF sort before U+E000 to U+FFFF
// here, but after them in UTF-8 bytes.
bool utf16Less(std::string_view a, std::string_view b) { return toUtf16(a) < toUtf16(b); }

std::vector<DrawingFiles> groupDrawingFiles(const std::vector<std::string>& names) {
    std::map<std::string, DrawingFiles> groups;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int ending = drawingEnding(names[i]);
        if (ending == 0) continue;
        const std::string stem = names[i].substr(0, names[i].size() - 4);
        DrawingFiles& g = groups[stem];
        g.stem = stem;
        // Example: {"a.pl1", "a.PL1"} gives pl1 = 1 and replaced = {0}.
        std::optional<std::size_t>& file = ending == 1 ? g.pl1 : g.pl2;
        if (file) g.replaced.push_back(*file);
        file = i;
    }
    std::vector<DrawingFiles> out;
    // A stem that has only a PL2 file is dropped.
    for (auto& [stem, g] : groups)
        if (g.pl1) out.push_back(std::move(g));
    std::stable_sort(out.begin(), out.end(),
                     [](const DrawingFiles& a, const DrawingFiles& b) { return utf16Less(a.stem, b.stem); });
    return out;
}

std::string fileExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // "a.b.dxf" gives "DXF". A name ending in "." gives an empty string.
    std::string ext(dot == std::string_view::npos ? name : name.substr(dot + 1));
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return ext;
}

std::string_view baseName(std::string_view path) {
    // Only '/' is treated as a directory separator.
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace dl
