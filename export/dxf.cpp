// The DXF writer. The text is built in one pass into one growing buffer; every group is
// "{code}\n{value}\n".
#include "export/dxf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <numbers>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "lettering/symbols.h"

namespace dl {
namespace {

// Angles are converted as radians x 180, then / pi, so the digits are reproducible.
double degrees(double rad) { return rad * 180.0 / std::numbers::pi; }

// Insert scale factors: absent, 0 or not a number mean 1.
double scaleOrOne(const std::optional<double>& v) { return (!v || *v == 0 || std::isnan(*v)) ? 1.0 : *v; }

// Shortest round-trip digits of a finite non-zero double, placed JavaScript-style: plain
// decimals while the decimal point position n (value = 0.d1d2... x 10^n) satisfies
// -6 < n <= 21, exponent form otherwise. Writes at most 26 characters at `out`.
char* writeShortest(char* out, double v) {
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const char* p = buf;
    if (*p == '-') *out++ = *p++;
    char digits[24];
    int k = 0;
    digits[k++] = *p++;
    if (*p == '.')
        for (++p; *p != 'e'; ++p) digits[k++] = *p;
    ++p;  // 'e'
    int exp10 = 0;
    std::from_chars(*p == '+' ? p + 1 : p, res.ptr, exp10);
    const int n = exp10 + 1;

    if (k <= n && n <= 21) {
        std::memcpy(out, digits, k);
        std::memset(out + k, '0', n - k);
        return out + n;
    }
    if (0 < n && n <= 21) {
        std::memcpy(out, digits, n);
        out[n] = '.';
        std::memcpy(out + n + 1, digits + n, k - n);
        return out + k + 1;
    }
    if (-6 < n && n <= 0) {
        *out++ = '0';
        *out++ = '.';
        std::memset(out, '0', -n);
        std::memcpy(out - n, digits, k);
        return out - n + k;
    }
    *out++ = digits[0];
    if (k > 1) {
        *out++ = '.';
        std::memcpy(out, digits + 1, k - 1);
        out += k - 1;
    }
    *out++ = 'e';
    *out++ = n - 1 >= 0 ? '+' : '-';
    return std::to_chars(out, out + 8, std::abs(n - 1)).ptr;
}

constexpr std::size_t kMaxNumber = 26;   // the longest number text, e.g. -0.0000038597058184087495

// A DXF number at `out` (at most kMaxNumber characters); returns the end.
char* writeNumber(char* out, double v) {
    if (std::isnan(v)) return std::copy_n("NaN", 3, out);
    if (std::isinf(v)) return v > 0 ? std::copy_n("Infinity", 8, out) : std::copy_n("-Infinity", 9, out);
    if (v == 0) {  // -0 too
        *out = '0';
        return out + 1;
    }
    if (v == std::trunc(v) && std::fabs(v) < 9007199254740992.0)
        return std::to_chars(out, out + 24, static_cast<std::int64_t>(v)).ptr;
    return writeShortest(out, v);
}

char* writeCleanText(char* out, std::string_view s) {
    for (const char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '^') out = std::copy_n("%%d", 3, out);
        else if (c >= 0x20 && c <= 0x7E) *out++ = ch;
    }
    return out;
}

// A large drawing's text runs to tens of megabytes of fresh memory, and filling it page
// by page costs more than formatting it. On Linux the buffer is offered for large pages,
// which cuts the page faults several hundredfold; elsewhere this does nothing.
void adviseLargePages([[maybe_unused]] char* p, [[maybe_unused]] std::size_t n) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;
    const std::uintptr_t a = (reinterpret_cast<std::uintptr_t>(p) + kLarge - 1) & ~(kLarge - 1);
    const std::uintptr_t b = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(kLarge - 1);
    if (b > a) ::madvise(reinterpret_cast<void*>(a), b - a, MADV_HUGEPAGE);
#endif
}

// The growing text. Groups are written through a raw pointer into a small scratch
// block, which is appended to the text whenever it fills up: the text's reserved
// memory is touched once, by those appends, and never zero-filled first.
class Out {
public:
    Out(std::string& s, std::size_t expected) : s_(s), scratch_(std::make_unique_for_overwrite<char[]>(kScratch)) {
        s_.reserve(expected);
        adviseLargePages(s_.data(), s_.capacity());
        p_ = scratch_.get();
    }
    void finish() { flush(); }

    // Literal group text, written as is: raw("0\nLINE\n").
    template <std::size_t N>
    void raw(const char (&t)[N]) {
        room(N);
        p_ = std::copy_n(t, N - 1, p_);
    }
    // A group whose value is known to be clean already (layer names, keywords).
    template <std::size_t N>
    void raw(const char (&code)[N], std::string_view value) {
        room(N + value.size() + 2);
        p_ = std::copy_n(code, N - 1, p_);
        *p_++ = '\n';
        p_ = std::copy_n(value.data(), value.size(), p_);
        *p_++ = '\n';
    }
    // A text value, cleaned.
    template <std::size_t N>
    void str(const char (&code)[N], std::string_view value) {
        room(N + 3 * value.size() + 2);
        p_ = std::copy_n(code, N - 1, p_);
        *p_++ = '\n';
        p_ = writeCleanText(p_, value);
        *p_++ = '\n';
    }
    template <std::size_t N>
    void num(const char (&code)[N], double v) {
        room(N + kMaxNumber + 2);
        p_ = std::copy_n(code, N - 1, p_);
        *p_++ = '\n';
        p_ = writeNumber(p_, v);
        *p_++ = '\n';
    }
    // A point of the plane: groups 10/20 with a zero 30, or 11/21/31 for a second point.
    void point(double x, double y) {
        num("10", x);
        num("20", y);
        raw("30\n0\n");
    }
    void endPoint(double x, double y) {
        num("11", x);
        num("21", y);
        raw("31\n0\n");
    }

private:
    static constexpr std::size_t kScratch = 1 << 16;

    void flush() {
        s_.append(scratch_.get(), p_);
        p_ = scratch_.get();
    }
    // Makes room for k more characters; a value longer than the scratch block (a huge
    // text) gets a larger block.
    void room(std::size_t k) {
        if (static_cast<std::size_t>(scratch_.get() + cap_ - p_) >= k) return;
        flush();
        if (k > cap_) {
            scratch_ = std::make_unique_for_overwrite<char[]>(k);
            cap_ = k;
            p_ = scratch_.get();
        }
    }

    std::string& s_;
    std::unique_ptr<char[]> scratch_;
    std::size_t cap_ = kScratch;
    char* p_;
};

// Angles as written (dxfAngle, dxfArcAngles): within this many degrees either way they
// go out exactly as computed; beyond it, brought into one turn.
constexpr double kMaxWrittenDegrees = 1e6;

// An angle in degrees brought into [0, 360) by whole turns.
//
// Damaged records give angles such as -878453187647913728 degrees. CAD readers bring an
// angle into range a turn at a time, so an angle of some 10^16 degrees and more makes them
// loop for ages or give up and abort; and a double that large cannot even tell one
// degree from the next (its neighbours lie 128 degrees apart), so its many turns carry
// nothing. fmod is exact: the reduced angle points in the very direction the double
// names, and an arc reduced this way keeps its sweep (dxfArcAngles), so every reader
// draws the same thing as before, only without the turns.
double reducedDegrees(double deg) {
    double s = std::fmod(deg, 360.0);
    if (s < 0) s += 360.0;
    return s;
}

// A rotation (group 50) in degrees: none for 0 or a value that is not a number, which
// count as 0; none for an infinite one either, damage of the same kind that has no
// direction to write (a NaN or Infinity there stops CAD readers). The window draws both
// unturned too.
void writeRotation(Out& o, double deg) {
    if (deg != 0 && std::isfinite(deg)) o.num("50", dxfAngle(deg));
}

struct LineType {
    const char* name;
    std::vector<double> elements;
};

const std::vector<LineType>& lineTypes() {
    static const std::vector<LineType> kTypes = {
        {"CONTINUOUS", {}},
        {"DASHED", {0.5, -0.25}},
        {"CENTER", {1.25, -0.25, 0.25, -0.25}},
        {"DASHDOT", {0.5, -0.25, 0, -0.25}},
        {"HIDDEN", {0.25, -0.125}},
    };
    return kTypes;
}

struct Style {
    const char* name;
    const char* font;
};
constexpr Style kStyles[] = {{"STANDARD", "txt"}, {"CGS", "romans"}, {"CGT", "romant"}, {"CGC", "romanc"}};

const char* styleOf(const std::optional<char>& f) {
    if (f == 't') return "CGT";
    if (f == 'c') return "CGC";
    return "CGS";
}

void writeLineTypeTable(Out& o) {
    o.raw("0\nTABLE\n");
    o.raw("2\nLTYPE\n");
    o.num("70", static_cast<double>(lineTypes().size()));
    for (const LineType& t : lineTypes()) {
        double total = 0;
        for (double e : t.elements) total += std::fabs(e);
        o.raw("0\nLTYPE\n");
        o.raw("2", t.name);
        o.raw("70\n0\n");
        o.raw("3", t.name);
        o.raw("72\n65\n");
        o.num("73", static_cast<double>(t.elements.size()));
        o.num("40", total);
        for (double e : t.elements) o.num("49", e);
    }
    o.raw("0\nENDTAB\n");
}

void writeStyleTable(Out& o) {
    o.raw("0\nTABLE\n");
    o.raw("2\nSTYLE\n");
    o.raw("70\n4\n");
    for (const Style& st : kStyles) {
        o.raw("0\nSTYLE\n");
        o.raw("2", st.name);
        o.raw("70\n0\n");
        o.raw("40\n0\n");
        o.raw("41\n1\n");
        o.raw("50\n0\n");
        o.raw("71\n0\n");
        o.raw("42\n0.2\n");
        o.raw("3", st.font);
        o.raw("4\n\n");
    }
    o.raw("0\nENDTAB\n");
}

// Layer names of the entities' layers, and the order in which the layers (other than
// the sheet layer) first appear.
struct LayerNames {
    std::unordered_map<int, std::string> name;
    std::vector<int> order;
    bool sheet = false;

    const std::string& of(int layer) const { return name.at(layer); }
};

LayerNames collectLayers(const std::vector<Entity>& ents, const std::map<int, LayerDef>& layers) {
    LayerNames ln;
    int last = 0;
    bool haveLast = false;
    for (const Entity& e : ents) {
        if (haveLast && e.layer == last) continue;
        last = e.layer;
        haveLast = true;
        if (ln.name.count(e.layer)) continue;
        ln.name.emplace(e.layer, dxfLayerName(e.layer, layers));
        if (e.layer == kSheetLayer) ln.sheet = true;
        else ln.order.push_back(e.layer);
    }
    return ln;
}

void writeLayerTable(Out& o, const LayerNames& ln, const std::map<int, LayerDef>& layers) {
    o.raw("0\nTABLE\n");
    o.raw("2\nLAYER\n");
    o.num("70", static_cast<double>(ln.order.size()));
    for (int n : ln.order) {
        const auto it = layers.find(n);
        const double pen = it != layers.end() ? it->second.pen : 7;
        const std::string_view lt = it != layers.end() ? std::string_view(it->second.lt) : "A";
        o.raw("0\nLAYER\n");
        o.raw("2", ln.of(n));
        o.raw("70\n0\n");
        o.num("62", penToAci(pen));
        o.raw("6", lineTypeName(lt));
    }
    if (ln.sheet) {
        o.raw("0\nLAYER\n");
        o.raw("2\nSHEET\n");
        o.raw("70\n0\n");
        o.raw("62\n7\n");
        o.raw("6\nCONTINUOUS\n");
    }
    o.raw("0\nENDTAB\n");
}

// Block primitives are written in symbol units and degrees, exactly as the library
// holds them, on layer "0".
constexpr std::string_view kBlockLayer = "0";

struct PrimWriter {
    Out& o;

    void operator()(const SymCircle& c) {
        o.raw("0\nCIRCLE\n");
        o.raw("8", kBlockLayer);
        o.point(c.x, c.y);
        o.num("40", c.r);
    }
    void operator()(const SymLine& l) {
        o.raw("0\nLINE\n");
        o.raw("8", kBlockLayer);
        o.point(l.x1, l.y1);
        o.endPoint(l.x2, l.y2);
    }
    void operator()(const SymPolyline& p) {
        o.raw("0\nPOLYLINE\n");
        o.raw("8", kBlockLayer);
        o.raw("66\n1\n");
        o.raw("70\n0\n");
        for (const SymPoint& v : p.pts) {
            o.raw("0\nVERTEX\n");
            o.raw("8", kBlockLayer);
            o.point(v.x, v.y);
        }
        o.raw("0\nSEQEND\n");
        o.raw("8", kBlockLayer);
    }
    void operator()(const SymArc& a) {
        o.raw("0\nARC\n");
        o.raw("8", kBlockLayer);
        o.point(a.x, a.y);
        o.num("40", a.r);
        o.num("50", a.a1);
        o.num("51", a.a2);
    }
    void operator()(const SymRef& r) {
        o.raw("0\nINSERT\n");
        o.raw("8", kBlockLayer);
        o.str("2", r.n);
        o.point(r.x, r.y);
        o.num("41", r.s);
        o.num("42", r.s);
        if (r.rot != 0) o.num("50", r.rot);
    }
    void operator()(const SymText& t) {
        o.raw("0\nTEXT\n");
        o.raw("8", kBlockLayer);
        o.point(t.x, t.y);
        o.num("40", t.h);
        o.str("1", t.s);
        if (t.rot != 0) o.num("50", t.rot);
        if (t.ob && *t.ob != 0) o.num("51", *t.ob);
        o.raw("7", styleOf(t.f));
    }
};

// One block per placed name, in order of first placement, then the names reached only
// through nested references, in the order first met; so every block that an INSERT of
// the file names is defined exactly once.
void writeBlocks(Out& o, const std::vector<Entity>& ents) {
    std::vector<std::string> list;
    std::unordered_set<std::string> seen;
    for (const Entity& e : ents)
        if (const auto* ins = std::get_if<Insert>(&e.g))
            if (seen.insert(ins->name).second) list.push_back(ins->name);
    if (list.empty()) return;

    o.raw("0\nSECTION\n");
    o.raw("2\nBLOCKS\n");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string name = list[i];  // a copy: the list grows below
        o.raw("0\nBLOCK\n");
        o.raw("8", kBlockLayer);
        o.str("2", name);
        o.raw("70\n64\n");
        o.raw("10\n0\n");
        o.raw("20\n0\n");
        o.raw("30\n0\n");
        o.str("3", name);
        if (const SymbolEntry* entry = findSymbol(name)) {
            for (const SymPrim& p : entry->prims) {
                if (const auto* ref = std::get_if<SymRef>(&p))
                    if (seen.insert(ref->n).second) list.push_back(ref->n);
                std::visit(PrimWriter{o}, p);
            }
        }
        o.raw("0\nENDBLK\n");
        o.raw("8", kBlockLayer);
    }
    o.raw("0\nENDSEC\n");
}

struct EntityWriter {
    Out& o;
    const std::string& layer;

    void operator()(const Line& l) {
        o.raw("0\nLINE\n");
        o.raw("8", layer);
        if (l.lt != 'A') o.raw("6", lineTypeName(std::string_view(&l.lt, 1)));
        o.point(l.x1, l.y1);
        o.endPoint(l.x2, l.y2);
    }
    void operator()(const Pline& p) {
        o.raw("0\nPOLYLINE\n");
        o.raw("8", layer);
        o.raw("66\n1\n");
        o.raw("70\n0\n");
        for (const Pt& v : p.pts) {
            o.raw("0\nVERTEX\n");
            o.raw("8", layer);
            o.point(v.x, v.y);
        }
        o.raw("0\nSEQEND\n");
        o.raw("8", layer);
    }
    void operator()(const Text& t) {
        o.raw("0\nTEXT\n");
        o.raw("8", layer);
        o.point(t.x, t.y);
        o.num("40", t.h);
        o.str("1", t.s);
        writeRotation(o, degrees(t.rot));
        if (t.ob && *t.ob != 0) o.num("51", *t.ob);
        o.raw("7", styleOf(t.f));
    }
    void operator()(const Arc& a) {
        o.raw("0\nARC\n");
        o.raw("8", layer);
        o.point(a.cx, a.cy);
        o.num("40", a.r);
        const DxfArcAngles w = dxfArcAngles(degrees(a.a1), degrees(a.a2));
        o.num("50", w.start);
        o.num("51", w.end);
    }
    void operator()(const Insert& i) {
        const double sx = scaleOrOne(i.sx);
        const double sy = (i.sy && *i.sy != 0 && !std::isnan(*i.sy)) ? *i.sy : sx;
        o.raw("0\nINSERT\n");
        o.raw("8", layer);
        o.str("2", i.name);
        o.point(i.x, i.y);
        o.num("41", sx);
        o.num("42", sy);
        writeRotation(o, i.rotDeg);
    }
};

std::size_t estimatedSize(const std::vector<Entity>& ents) {
    std::size_t n = 4096;
    for (const Entity& e : ents) {
        n += 160;
        if (const auto* p = std::get_if<Pline>(&e.g)) n += 72 * p->pts.size();
    }
    return n;
}

}  // namespace

double dxfAngle(double deg) { return std::fabs(deg) > kMaxWrittenDegrees ? reducedDegrees(deg) : deg; }

DxfArcAngles dxfArcAngles(double d1, double d2) {
    if (!(std::fabs(d1) > kMaxWrittenDegrees || std::fabs(d2) > kMaxWrittenDegrees)) return {d1, d2};
    // The start comes into one turn; the end follows it by the arc's own sweep: a whole
    // turn when the angles lie a turn or more apart, as the window draws such an arc.
    const double start = reducedDegrees(d1);
    const double sweep = d2 - d1;
    return {start, start + (sweep >= 360 ? 360.0 : reducedDegrees(sweep))};
}

bool dxfLeavesOut(const Entity& e) {
    if (const auto* a = std::get_if<Arc>(&e.g))
        return !std::isfinite(a->r) || !std::isfinite(degrees(a->a1)) || !std::isfinite(degrees(a->a2));
    if (const auto* t = std::get_if<Text>(&e.g)) return !std::isfinite(t->h);
    return false;
}

void appendDxfNumber(std::string& out, double v) {
    char buf[kMaxNumber];
    out.append(buf, writeNumber(buf, v));
}

std::string dxfNumber(double v) {
    std::string s;
    appendDxfNumber(s, v);
    return s;
}

std::string dxfText(std::string_view s) {
    std::string out(3 * s.size(), '\0');
    out.resize(static_cast<std::size_t>(writeCleanText(out.data(), s) - out.data()));
    return out;
}

std::string dxfLayerName(int layer, const std::map<int, LayerDef>& layers) {
    if (layer == kSheetLayer) return "SHEET";
    std::string name;
    const auto it = layers.find(layer);
    if (it != layers.end()) {
        name = it->second.name;
        for (char& c : name) {
            const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                              c == '_' || c == '-';
            if (!keep) c = '_';
        }
    } else {
        name = "LAYER_" + std::to_string(layer);
    }
    std::string prefix = std::to_string(layer);
    if (prefix.size() < 3) prefix.insert(0, 3 - prefix.size(), '0');
    return prefix + "_" + name;
}

int penToAci(double pen) {
    static constexpr int kPen2Aci[] = {0, 2, 6, 1, 4, 3, 5, 8, 7};
    for (int p = 1; p <= 8; ++p)
        if (pen == p) return kPen2Aci[p];
    return 7;
}

const char* lineTypeName(std::string_view lt) {
    if (lt == "D") return "DASHED";
    if (lt == "C") return "CENTER";
    if (lt == "G") return "DASHDOT";
    if (lt == "H") return "HIDDEN";
    return "CONTINUOUS";
}

std::string toDXF(const std::vector<Entity>& all, const std::map<int, LayerDef>& layers) {
    // What no reader can place is left out before anything is written, so that the layer
    // table lists only layers that keep entities. Sound drawings are written straight
    // from the caller's list; only a damaged one is copied.
    const bool damaged = std::any_of(all.begin(), all.end(), dxfLeavesOut);
    std::vector<Entity> kept;
    if (damaged) {
        kept.reserve(all.size());
        std::copy_if(all.begin(), all.end(), std::back_inserter(kept), [](const Entity& e) { return !dxfLeavesOut(e); });
    }
    const std::vector<Entity>& ents = damaged ? kept : all;

    std::string text;
    Out o(text, estimatedSize(ents));
    o.str("999", "draftlens v2.8 - PL1/PL2 to DXF - draftlens.example");

    const LayerNames ln = collectLayers(ents, layers);
    o.raw("0\nSECTION\n");
    o.raw("2\nTABLES\n");
    writeLineTypeTable(o);
    writeStyleTable(o);
    writeLayerTable(o, ln, layers);
    o.raw("0\nENDSEC\n");

    writeBlocks(o, ents);

    o.raw("0\nSECTION\n");
    o.raw("2\nENTITIES\n");
    const std::string* layer = nullptr;
    int lastLayer = 0;
    for (const Entity& e : ents) {
        if (!layer || e.layer != lastLayer) {
            layer = &ln.of(e.layer);
            lastLayer = e.layer;
        }
        std::visit(EntityWriter{o, *layer}, e.g);
    }
    o.raw("0\nENDSEC\n");
    o.raw("0\nEOF\n");
    o.finish();
    return text;
}

}  // namespace dl
