/*
 * Adds a geospatial registration to a PDF as an incremental update. PdfFile reads the newest
 * cross-reference section, then each older one it points back to through /Prev, and maps object
 * numbers to offsets, with the newest section winning. It then follows the trailer's /Root to the
 * catalog and its /Pages tree to list the page objects in order. For each page given,
 * withGeoreference appends a coordinate system object, a measure object and a new version of the
 * page dictionary carrying /VP, all numbered from the old /Size. It ends with one cross-reference
 * section for the written objects and a trailer chained by /Prev. readCrossReferences must succeed
 * before dictionary or pages can find anything.
 */
#include "gis/pdf_georef.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>

namespace dl::gis {
namespace {

// PDF white space, NUL and form feed among it.
bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
// Any of these ends a name or a bare token.
bool isDelimiter(char c) { return isSpace(c) || std::string_view("()<>[]{}/%").find(c) != std::string_view::npos; }

// Whether `word` stands at `i` (which may lie past the end).
bool startsAt(std::string_view s, std::size_t i, std::string_view word) {
    // At the end itself only an empty word matches, and past the end the answer is false rather
    // than the out_of_range that substr would throw.
    return i <= s.size() && s.substr(i).starts_with(word);
}

std::size_t skipSpace(std::string_view s, std::size_t i) {
    while (i < s.size() && isSpace(s[i])) ++i;
    return i;
}

// An unsigned number at `i` (after blanks); `i` moves past it.
std::optional<long long> numberAt(std::string_view s, std::size_t& i) {
    // from_chars skips no blanks of its own, hence the skip first.
    i = skipSpace(s, i);
    if (i >= s.size()) return std::nullopt;
    long long v = 0;
    const auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), v);
    // A leading minus parses, but a negative value is refused, so no offset, count or object
    // number can be negative.
    if (ec != std::errc() || v < 0) return std::nullopt;
    i = std::size_t(end - s.data());
    return v;
}

struct Ref {
    long long num = 0, gen = 0;
};

// "N G R" at `i`.
std::optional<Ref> refAt(std::string_view s, std::size_t& i) {
    // The generation is read only after a number; on failure `i` may already have moved past the
    // numbers it read.
    const auto num = numberAt(s, i);
    const auto gen = num ? numberAt(s, i) : std::nullopt;
    i = skipSpace(s, i);
    if (!gen || i >= s.size() || s[i] != 'R') return std::nullopt;
    ++i;
    return Ref{*num, *gen};
}

// The end of the string, dictionary or array that starts at `i` (its first character).
std::size_t endOfObject(std::string_view s, std::size_t i) {
    // `depth` counts the open "<<" and "[". A string or single character at depth 0 ends at once.
    // For "<< /A [1 2] >>" the depth goes 1, 2, 1, 0, and the result is the index just past ">>".
    int depth = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '(') {   // a literal string: balanced parentheses, backslash escapes
            int parens = 0;
            for (; i < s.size(); ++i) {
                if (s[i] == '\\') ++i;
                else if (s[i] == '(') ++parens;
                else if (s[i] == ')' && --parens == 0) break;
            }
            // Steps past the closing parenthesis.
            ++i;
        } else if (c == '<' && i + 1 < s.size() && s[i + 1] == '<') {
            ++depth, i += 2;
        } else if (c == '>' && i + 1 < s.size() && s[i + 1] == '>') {
            --depth, i += 2;
        } else if (c == '<') {   // a hexadecimal string
            // A hexadecimal string runs to the next '>'; an unclosed one runs to the end.
            i = s.find('>', i);
            i = i == std::string_view::npos ? s.size() : i + 1;
        } else if (c == '[') {
            ++depth, ++i;
        } else if (c == ']') {
            --depth, ++i;
        } else if (c == '%') {
            while (i < s.size() && s[i] != '\n' && s[i] != '\r') ++i;
        } else {
            ++i;
        }
        if (depth == 0) return i;
    }
    // The text ended before the object closed.
    return std::string_view::npos;
}

// The value of a key among the direct entries of a dictionary (the text from "<<" to
// ">>"): where it starts, or npos.
std::size_t valueOf(std::string_view dict, std::string_view key) {
    // Starts after "<<". Nested dictionaries and arrays are skipped whole, so only the top level's
    // keys can match.
    std::size_t i = 2;
    while (true) {
        i = skipSpace(dict, i);
        // A ">>" or anything else that is not a key ends the search.
        if (i >= dict.size() || dict[i] != '/') return std::string_view::npos;
        std::size_t end = i + 1;
        while (end < dict.size() && !isDelimiter(dict[end])) ++end;
        const std::string_view name = dict.substr(i + 1, end - i - 1);
        i = skipSpace(dict, end);
        if (name == key) return i;
        // Skip the value: an object with brackets, a name, or plain tokens up to the next key
        // (a reference "N G R" is three tokens).
        if (i < dict.size() && (dict[i] == '(' || dict[i] == '<' || dict[i] == '[')) {
            i = endOfObject(dict, i);
        } else if (i < dict.size() && dict[i] == '/') {
            ++i;
            while (i < dict.size() && !isDelimiter(dict[i])) ++i;
        } else {
            while (i < dict.size() && dict[i] != '/' && dict[i] != '>') ++i;
        }
        // endOfObject gave npos: a bracketed value never closed.
        if (i == std::string_view::npos) return i;
    }
}

std::string_view nameValue(std::string_view dict, std::string_view key) {
    std::size_t i = valueOf(dict, key);
    // Empty when the key is absent or its value is not a name. collectPages then sees neither
    // "Page" nor "Pages".
    if (i == std::string_view::npos || dict[i] != '/') return {};
    std::size_t end = i + 1;
    while (end < dict.size() && !isDelimiter(dict[end])) ++end;
    return dict.substr(i + 1, end - i - 1);
}

std::optional<Ref> refValue(std::string_view dict, std::string_view key) {
    std::size_t i = valueOf(dict, key);
    return i == std::string_view::npos ? std::nullopt : refAt(dict, i);
}

// Generation -1 marks an entry its section lists as free.
struct Entry {
    std::size_t offset = 0;
    long long gen = 0;
};

class PdfFile {
public:
    explicit PdfFile(std::string_view pdf) : pdf_(pdf) {}

    // The cross-reference tables from the last one back, and the last trailer.
    bool readCrossReferences(std::string& err) {
        // The last startxref in the file belongs to the newest update; 9 is the keyword's length.
        const std::size_t at = pdf_.rfind("startxref");
        std::size_t i = at == std::string_view::npos ? at : at + 9;
        const auto first = i == std::string_view::npos ? std::nullopt : numberAt(pdf_, i);
        if (!first) return err = "the PDF has no cross-reference table", false;
        lastXref_ = std::size_t(*first);
        std::optional<long long> next = *first;
        // At most 64 sections are followed, so a /Prev chain that loops still ends.
        for (int sections = 0; next && sections < 64; ++sections) {
            std::string_view trailer;
            if (!readSection(std::size_t(*next), trailer)) return err = "the PDF's cross-reference table is damaged", false;
            // The first trailer read is the newest one, and it is the one kept.
            if (trailer_.empty()) trailer_ = trailer;
            std::size_t p = valueOf(trailer, "Prev");
            next = p == std::string_view::npos ? std::nullopt : numberAt(trailer, p);
        }
        return true;
    }

    // The dictionary of an object, and its generation.
    std::optional<std::string_view> dictionary(long long num, long long* gen = nullptr) const {
        const auto it = entries_.find(num);
        if (it == entries_.end()) return std::nullopt;
        std::size_t i = it->second.offset;
        const auto n = numberAt(pdf_, i), g = n ? numberAt(pdf_, i) : std::nullopt;
        i = skipSpace(pdf_, i);
        if (!g || *n != num || !startsAt(pdf_, i, "obj")) return std::nullopt;
        i = skipSpace(pdf_, i + 3);
        if (!startsAt(pdf_, i, "<<")) return std::nullopt;
        const std::size_t end = endOfObject(pdf_, i);
        if (end == std::string_view::npos) return std::nullopt;
        if (gen) *gen = *g;
        return pdf_.substr(i, end - i);
    }

    // The page objects in page order.
    bool pages(std::vector<Ref>& out, std::string& err) const {
        // Trailer /Root, then the catalog, then its /Pages. Any missing link fails the whole read.
        const auto root = refValue(trailer_, "Root");
        const auto catalog = root ? dictionary(root->num) : std::nullopt;
        const auto tree = catalog ? refValue(*catalog, "Pages") : std::nullopt;
        if (!tree || !collectPages(tree->num, out, 0)) return err = "the PDF's page tree cannot be read", false;
        return true;
    }

    std::string_view trailer() const { return trailer_; }
    std::size_t lastXref() const { return lastXref_; }

private:
    bool readSection(std::size_t at, std::string_view& trailer) {
        // A section must begin with the keyword xref. Anything else at the offset counts as
        // damage.
        if (!startsAt(pdf_, at, "xref")) return false;
        std::size_t i = at + 4;
        while (true) {
            i = skipSpace(pdf_, i);
            if (startsAt(pdf_, i, "trailer")) break;
            const auto start = numberAt(pdf_, i), count = start ? numberAt(pdf_, i) : std::nullopt;
            if (!count || *count > 10'000'000) return false;
            i = skipSpace(pdf_, i);
            // Each entry is 20 bytes: a 10-digit offset, a space, a 5-digit generation, a space,
            // 'n' or 'f', and a two-byte end of line. So entry k's type letter is at i + 17.
            for (long long k = 0; k < *count; ++k, i += 20) {
                // Room at least up to the type letter.
                if (i + 18 > pdf_.size()) return false;
                std::size_t p = i;
                const auto offset = numberAt(pdf_, p), gen = offset ? numberAt(pdf_, p) : std::nullopt;
                if (!gen) return false;
                // A later section (read first) overrides what an earlier one says.
                if (pdf_[i + 17] == 'n') entries_.try_emplace(*start + k, Entry{std::size_t(*offset), *gen});
                else entries_.try_emplace(*start + k, Entry{0, -1});
            }
        }
        // 7 is the length of "trailer".
        i = skipSpace(pdf_, i + 7);
        const std::size_t end = startsAt(pdf_, i, "<<") ? endOfObject(pdf_, i) : std::string_view::npos;
        if (end == std::string_view::npos) return false;
        trailer = pdf_.substr(i, end - i);
        return true;
    }

    // A /Page node adds itself. A /Pages node adds its /Kids in order, recursively. Any other
    // node, or a depth past 32, fails the whole walk.
    bool collectPages(long long num, std::vector<Ref>& out, int depth) const {
        long long gen = 0;
        const auto node = dictionary(num, &gen);
        if (!node || depth > 32) return false;
        const std::string_view type = nameValue(*node, "Type");
        if (type == "Page") {
            out.push_back({num, gen});
            return true;
        }
        std::size_t i = valueOf(*node, "Kids");
        if (type != "Pages" || i == std::string_view::npos || (*node)[i] != '[') return false;
        // Reads one reference per kid until the array's closing ']'.
        for (++i; (i = skipSpace(*node, i)) < node->size() && (*node)[i] != ']';) {
            const auto kid = refAt(*node, i);
            if (!kid || !collectPages(kid->num, out, depth + 1)) return false;
        }
        return true;
    }

    std::string_view pdf_;
    std::map<long long, Entry> entries_;
    std::string_view trailer_;
    std::size_t lastXref_ = 0;
};

std::string number(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v);   // degrees to some 10^-13: a tenth of a micron
    return buf;
}

// A PDF literal string of plain text.
std::string pdfString(std::string_view text) {
    // Only the parentheses and the backslash are escaped; every other byte goes in as it is.
    std::string s = "(";
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\') s += '\\';
        s += c;
    }
    return s + ")";
}

// GPTS lists latitude, then longitude, for each point. LPTS places the same point as a fraction of
// the viewport's width and height from its lower-left corner. With bbox [100 200 500 600], the
// point (300, 500) gives LPTS 0.5 0.75.
std::string measureOf(const PageGeoref& g, long long gcs) {
    std::string gpts, lpts;
    const double w = g.bbox[2] - g.bbox[0], h = g.bbox[3] - g.bbox[1];
    for (const GroundPoint& p : g.points) {
        gpts += number(p.at.lat) + " " + number(p.at.lon) + " ";
        lpts += number((p.page.x - g.bbox[0]) / w) + " " + number((p.page.y - g.bbox[1]) / h) + " ";
    }
    // Drops the trailing spaces; usable() guarantees at least one point.
    gpts.pop_back(), lpts.pop_back();
    // Bounds spans the corners of the whole unit square, so the measure covers the entire
    // viewport.
    return "<< /Type /Measure /Subtype /GEO /Bounds [0 0 0 1 1 1 1 0] /GPTS [" + gpts + "] /LPTS [" + lpts +
           "] /GCS " + std::to_string(gcs) + " 0 R >>";
}

std::string coordinateSystemOf(const PageGeoref& g) {
    std::string s = std::string("<< /Type ") + (g.projected ? "/PROJCS" : "/GEOGCS");
    if (g.epsg > 0) s += " /EPSG " + std::to_string(g.epsg);
    return s + " /WKT " + pdfString(g.wkt) + " >>";
}

// The page's dictionary with its viewport added before the closing ">>".
std::string pageWithViewport(std::string_view dict, const PageGeoref& g, long long measure) {
    std::string vp = "/VP [<< /Type /Viewport /BBox [" + number(g.bbox[0]) + " " + number(g.bbox[1]) + " " +
                     number(g.bbox[2]) + " " + number(g.bbox[3]) + "] /Name " + pdfString(g.name) + " /Measure " +
                     std::to_string(measure) + " 0 R >>]\n";
    // The dictionary ends in ">>", as endOfObject returns it, so the viewport goes just before
    // that.
    return std::string(dict.substr(0, dict.size() - 2)) + vp + ">>";
}

bool usable(const PageGeoref& g) {
    // Three points, and a viewport with positive width and height, so measureOf never divides by
    // zero.
    return g.points.size() >= 3 && g.bbox[2] > g.bbox[0] && g.bbox[3] > g.bbox[1];
}

}  // namespace

std::optional<std::string> withGeoreference(std::string_view pdf, const std::vector<std::optional<PageGeoref>>& pages,
                                            std::string& err) {
    PdfFile file(pdf);
    std::vector<Ref> pageRefs;
    if (!file.readCrossReferences(err) || !file.pages(pageRefs, err)) return std::nullopt;
    // Pages beyond the entries given are left as they are.
    if (pageRefs.size() < pages.size()) return err = "the PDF has fewer pages than were plotted", std::nullopt;
    std::size_t i = valueOf(file.trailer(), "Size");
    const auto size = i == std::string_view::npos ? std::nullopt : numberAt(file.trailer(), i);
    // /Size is one past the highest object number in use, so new objects are numbered from it.
    if (!size) return err = "the PDF's trailer has no /Size", std::nullopt;

    std::string out(pdf);
    // The first appended object starts on a line of its own.
    if (!out.empty() && out.back() != '\n') out += '\n';
    // A map keeps the objects in number order, which the cross-reference subsections need.
    std::map<long long, std::pair<std::size_t, long long>> written;   // object: offset, generation
    long long next = *size;
    const auto add = [&](long long num, long long gen, const std::string& body) {
        // The offset is recorded before the object's text is appended.
        written[num] = {out.size(), gen};
        out += std::to_string(num) + " " + std::to_string(gen) + " obj\n" + body + "\nendobj\n";
    };
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (!pages[p]) continue;
        if (!usable(*pages[p])) return err = "a page's registration needs three ground points", std::nullopt;
        long long gen = 0;
        const auto dict = file.dictionary(pageRefs[p].num, &gen);
        if (!dict) return err = "a page of the PDF cannot be read", std::nullopt;
        // Each registered page takes two new numbers.
        const long long gcs = next++, measure = next++;
        add(gcs, 0, coordinateSystemOf(*pages[p]));
        add(measure, 0, measureOf(*pages[p], gcs));
        // The page keeps its number and generation, so readers following the newest
        // cross-reference section find this version instead of the old one.
        add(pageRefs[p].num, gen, pageWithViewport(*dict, *pages[p], measure));
    }
    // Nothing to register: the PDF comes back unchanged, with no update.
    if (written.empty()) return std::string(pdf);

    const std::size_t xref = out.size();
    out += "xref\n";
    // One subsection for each run of consecutive numbers. Written objects 5, 40 and 41 give "5 1",
    // then "40 2".
    for (auto it = written.begin(); it != written.end();) {
        auto run = it;
        long long n = 0;
        while (run != written.end() && run->first == it->first + n) ++run, ++n;
        out += std::to_string(it->first) + " " + std::to_string(n) + "\n";
        for (; it != run; ++it) {
            char entry[32];
            // 10 + 1 + 5 + 1 + 1 + 2 bytes: the 20-byte entry, with space and newline as its end
            // of line.
            std::snprintf(entry, sizeof entry, "%010zu %05lld n \n", it->second.first, it->second.second);
            out += entry;
        }
    }
    // `next` is one past the highest number now in use.
    std::string trailer = "<< /Size " + std::to_string(next);
    for (const char* key : {"Root", "Info"})
        if (const auto ref = refValue(file.trailer(), key))
            trailer += std::string(" /") + key + " " + std::to_string(ref->num) + " " + std::to_string(ref->gen) + " R";
    // The file identifier is copied as it stands.
    if (std::size_t id = valueOf(file.trailer(), "ID"); id != std::string_view::npos && file.trailer()[id] == '[')
        trailer += " /ID " + std::string(file.trailer().substr(id, endOfObject(file.trailer(), id) - id));
    // /Prev chains this section to the newest old one.
    trailer += " /Prev " + std::to_string(file.lastXref()) + " >>";
    out += "trailer\n" + trailer + "\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

}  // namespace dl::gis
