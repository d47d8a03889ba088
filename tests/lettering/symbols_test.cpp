// The symbol library: names and lookup, the references between entries, and what each
// entry puts on paper. The ink is read by drawing an entry the way the painter does:
// nested entries placed by their references, circles and arcs as fine chords, and
// lettering through the stroke font's path sink. Exact coordinates are compared only
// where nothing else says what is right, against the reviewed symbols_reviewed.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "lettering/stroke_font.h"
#include "lettering/symbol_parts.h"
#include "lettering/symbols.h"

namespace dl {
namespace {

const SymbolEntry& entry(std::string_view name) {
    const SymbolEntry* e = findSymbol(name);
    if (!e) throw std::runtime_error("no entry " + std::string(name));
    return *e;
}

const SymbolEntry& marker(int code) { return entry("SYM" + std::to_string(code)); }

template <class T>
std::vector<const T*> primsOf(const SymbolEntry& e) {
    std::vector<const T*> out;
    for (const SymPrim& p : e.prims)
        if (const T* t = std::get_if<T>(&p)) out.push_back(t);
    return out;
}

const SymText& textOf(const SymbolEntry& e, std::string_view s) {
    for (const SymText* t : primsOf<SymText>(e))
        if (t->s == s) return *t;
    throw std::runtime_error(e.name + " has no text " + std::string(s));
}

// ---- Ink ----

struct Seg { double x1, y1, x2, y2; };
using Ink = std::vector<Seg>;

struct Box {
    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    void add(double x, double y) { x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y); }
    double cx() const { return (x0 + x1) / 2; }
    double cy() const { return (y0 + y1) / 2; }
    bool within(const Box& o) const { return x0 > o.x0 && x1 < o.x1 && y0 > o.y0 && y1 < o.y1; }
};

Box boxOf(const Ink& ink) {
    Box b;
    for (const Seg& s : ink) b.add(s.x1, s.y1), b.add(s.x2, s.y2);
    return b;
}

// An affine map: x' = a x + c y + e, y' = b x + d y + f.
struct Tf {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    SymPoint operator()(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }
    // This map after `inner`.
    Tf operator*(const Tf& in) const {
        return {a * in.a + c * in.b, b * in.a + d * in.b, a * in.c + c * in.d, b * in.c + d * in.d,
                a * in.e + c * in.f + e, b * in.e + d * in.f + f};
    }
    // Moved to (x, y), turned counter-clockwise by deg, scaled by (sx, sy): as a painter places.
    static Tf place(double x, double y, double deg, double sx, double sy) {
        const double r = deg * std::numbers::pi / 180, co = std::cos(r), si = std::sin(r);
        return {co * sx, si * sx, -si * sy, co * sy, x, y};
    }
};

// Collects the strokes of a line of lettering, mapped into the entry's units.
struct InkSink final : PathSink {
    Ink& out;
    Tf tf;
    SymPoint last{};
    InkSink(Ink& o, const Tf& t) : out(o), tf(t) {}
    void moveTo(double x, double y) override { last = tf(x, y); }
    void lineTo(double x, double y) override {
        const SymPoint p = tf(x, y);
        out.push_back({last.x, last.y, p.x, p.y});
        last = p;
    }
    void stroke() override {}
};

void addArcInk(Ink& out, const Tf& tf, double x, double y, double r, double a1, double sweep) {
    const int n = std::max(4, static_cast<int>(std::ceil(sweep)));   // chords of at most one degree
    auto at = [&](int i) {
        const double a = (a1 + sweep * i / n) * std::numbers::pi / 180;
        return tf(x + r * std::cos(a), y + r * std::sin(a));
    };
    for (int i = 0; i < n; ++i) {
        const SymPoint p = at(i), q = at(i + 1);
        out.push_back({p.x, p.y, q.x, q.y});
    }
}

void addInk(const SymbolEntry& e, const Tf& tf, Ink& out, int depth = 0);

void addInk(const SymPrim& prim, const Tf& tf, Ink& out, int depth) {
    auto seg = [&](double x1, double y1, double x2, double y2) {
        const SymPoint p = tf(x1, y1), q = tf(x2, y2);
        out.push_back({p.x, p.y, q.x, q.y});
    };
    if (const auto* c = std::get_if<SymCircle>(&prim)) {
        addArcInk(out, tf, c->x, c->y, c->r, 0, 360);
    } else if (const auto* l = std::get_if<SymLine>(&prim)) {
        seg(l->x1, l->y1, l->x2, l->y2);
    } else if (const auto* pl = std::get_if<SymPolyline>(&prim)) {
        for (std::size_t i = 1; i < pl->pts.size(); ++i) seg(pl->pts[i - 1].x, pl->pts[i - 1].y, pl->pts[i].x, pl->pts[i].y);
    } else if (const auto* a = std::get_if<SymArc>(&prim)) {
        const double sweep = std::fmod(std::fmod(a->a2 - a->a1, 360) + 360, 360);
        addArcInk(out, tf, a->x, a->y, a->r, a->a1, sweep == 0 ? 360 : sweep);
    } else if (const auto* t = std::get_if<SymText>(&prim)) {
        // The font draws with y down: turned with the text, then mirrored to stand upright.
        InkSink sink(out, tf * Tf::place(t->x, t->y, t->rot, 1, -1));
        drawStrokeText(sink, t->s, t->h, t->f.value_or('s'), t->ob.value_or(0));
    } else if (const auto* r = std::get_if<SymRef>(&prim)) {
        addInk(entry(r->n), tf * Tf::place(r->x, r->y, r->rot, r->s, r->s), out, depth + 1);
    }
}

void addInk(const SymbolEntry& e, const Tf& tf, Ink& out, int depth) {
    if (depth > 8) throw std::runtime_error("references nest too deep under " + e.name);
    for (const SymPrim& p : e.prims) addInk(p, tf, out, depth);
}

Ink inkOf(const SymbolEntry& e) {
    Ink ink;
    addInk(e, Tf{}, ink);
    return ink;
}

Ink inkOf(const SymPrim& p) {
    Ink ink;
    addInk(p, Tf{}, ink, 0);
    return ink;
}

// Ink of every primitive that is not lettering, nested entries included.
Ink strokesOf(const SymbolEntry& e) {
    Ink ink;
    for (const SymPrim& p : e.prims)
        if (!std::holds_alternative<SymText>(p)) addInk(p, Tf{}, ink, 0);
    return ink;
}

// Whether any stroke of the ink passes within `tol` of (x, y).
bool inkNear(const Ink& ink, double x, double y, double tol) {
    for (const Seg& s : ink) {
        const double dx = s.x2 - s.x1, dy = s.y2 - s.y1, len2 = dx * dx + dy * dy;
        const double t = len2 > 0 ? std::clamp(((x - s.x1) * dx + (y - s.y1) * dy) / len2, 0.0, 1.0) : 0;
        if (std::hypot(s.x1 + t * dx - x, s.y1 + t * dy - y) <= tol) return true;
    }
    return false;
}

bool cross(const Seg& p, const Seg& q) {
    auto side = [](double ax, double ay, double bx, double by, double cx, double cy) {
        return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    };
    const double d1 = side(p.x1, p.y1, p.x2, p.y2, q.x1, q.y1), d2 = side(p.x1, p.y1, p.x2, p.y2, q.x2, q.y2);
    const double d3 = side(q.x1, q.y1, q.x2, q.y2, p.x1, p.y1), d4 = side(q.x1, q.y1, q.x2, q.y2, p.x2, p.y2);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

bool inksCross(const Ink& a, const Ink& b) {
    const Box ba = boxOf(a), bb = boxOf(b);
    if (ba.x1 < bb.x0 || bb.x1 < ba.x0 || ba.y1 < bb.y0 || bb.y1 < ba.y0) return false;
    for (const Seg& p : a)
        for (const Seg& q : b)
            if (cross(p, q)) return true;
    return false;
}

// ---- Names and lookup ----

std::vector<std::string> expectedNames() {
    std::vector<std::string> names;
    for (int c : {1, 2, 4, 8, 16, 3, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15}) names.push_back("SYM" + std::to_string(c));
    for (int c = 17; c <= 63; ++c)
        if (c != 32) names.push_back("SYM" + std::to_string(c));
    for (const char* n : {"BM", "AR2", "TITLE", "ES", "ACCCS", "NPDES", "NPDES-B", "SS", "SWL", "SWR",
                          "DWCB", "CO", "SD1", "SD2", "SEDTRAP", "SD3", "DS123", "ST", "MB", "TB",
                          "SHRUB_EG", "AR6", "NOTE_ASB", "NOTE_DET", "ACCPW-7", "WOOD", "TREE00", "TREE3I1"})
        names.push_back(n);
    return names;
}

TEST(lettering_Symbols, TableHoldsTheNinetyEntriesAndLookupIsExact) {
    std::vector<std::string> names;
    for (const SymbolEntry& e : symbolTable()) names.push_back(e.name);
    EXPECT_EQ(names, expectedNames());

    for (const SymbolEntry& e : symbolTable()) {
        EXPECT_EQ(findSymbol(e.name), &e) << e.name;
        EXPECT_TRUE(hasSymbol(e.name));
        EXPECT_FALSE(e.prims.empty()) << e.name;
    }
    for (const char* missing : {"SYM0", "SYM32", "SYM64", "SYM255", "sd1", "Sd1", "SD1 ", "", "SYM", "TREE3I"}) {
        EXPECT_EQ(findSymbol(missing), nullptr) << missing;
        EXPECT_FALSE(hasSymbol(missing)) << missing;
    }
    EXPECT_EQ(findSymbol("SD1")->name, "SD1");
}

// ---- References ----

// Depth of the deepest chain of references below an entry (0: none). Fails the
// test on a dangling name or a loop.
int refDepth(const SymbolEntry& e, std::vector<std::string>& stack) {
    if (std::find(stack.begin(), stack.end(), e.name) != stack.end()) {
        ADD_FAILURE() << "reference loop through " << e.name;
        return 99;
    }
    stack.push_back(e.name);
    int depth = 0;
    for (const SymRef* r : primsOf<SymRef>(e)) {
        const SymbolEntry* target = findSymbol(r->n);
        if (!target) {
            ADD_FAILURE() << e.name << " refers to missing " << r->n;
            continue;
        }
        depth = std::max(depth, 1 + refDepth(*target, stack));
    }
    stack.pop_back();
    return depth;
}

TEST(lettering_Symbols, ReferencesResolveWithoutLoopsAtMostFourDeep) {
    int deepest = 0;
    for (const SymbolEntry& e : symbolTable()) {
        std::vector<std::string> stack;
        deepest = std::max(deepest, refDepth(e, stack));
        for (const SymRef* r : primsOf<SymRef>(e)) {
            EXPECT_EQ(r->s, 1) << e.name;
            EXPECT_EQ(r->rot, 0) << e.name;
        }
    }
    EXPECT_EQ(deepest, 4);
    std::vector<std::string> stack;
    EXPECT_EQ(refDepth(entry("SYM47"), stack), 4);  // SYM15, SYM14, SYM12, SYM8
}

// The bit 32 of a marker code changes nothing: the entry is one plain reference to the
// entry of its code without that bit.
TEST(lettering_Symbols, MarkerCodesWithBit32ReferToTheCodeWithout) {
    for (int code = 33; code <= 63; ++code) {
        const SymbolEntry& e = marker(code);
        ASSERT_EQ(e.prims.size(), 1u) << code;
        const SymRef* r = std::get_if<SymRef>(&e.prims[0]);
        ASSERT_NE(r, nullptr) << code;
        EXPECT_EQ(r->n, "SYM" + std::to_string(code - 32));
        EXPECT_TRUE(r->x == 0 && r->y == 0) << code;
    }
}

// ---- What every entry puts on paper ----

// Every entry draws something, in finite numbers, within a sane box of its own units:
// point markers about their unit square, figures within a few hundred units. Every text
// is drawable as stored: a known font, upright, a positive height, a glyph for each
// character.
TEST(lettering_Symbols, EveryEntryDrawsFiniteInkInASaneBox) {
    for (const SymbolEntry& e : symbolTable()) {
        SCOPED_TRACE(e.name);
        const Ink ink = inkOf(e);
        ASSERT_FALSE(ink.empty());
        const Box b = boxOf(ink);
        ASSERT_TRUE(std::isfinite(b.x0) && std::isfinite(b.x1) && std::isfinite(b.y0) && std::isfinite(b.y1));
        const double sane = e.name.starts_with("SYM") ? 0.65 : 250;
        EXPECT_TRUE(b.within({-sane, sane, -sane, sane})) << b.x0 << " " << b.x1 << " " << b.y0 << " " << b.y1;
        EXPECT_GT(b.x1 - b.x0, 0);
        EXPECT_GT(b.y1 - b.y0, 0);

        for (const SymText* t : primsOf<SymText>(e)) {
            EXPECT_FALSE(t->s.empty());
            EXPECT_TRUE(t->h > 0 && std::isfinite(t->h) && std::isfinite(t->rot)) << t->s;
            EXPECT_TRUE(!t->f || *t->f == 't' || *t->f == 'c') << t->s;
            EXPECT_FALSE(t->ob.has_value()) << t->s;
            const StrokeFont& font = *findFont(t->f.value_or('s'));
            for (char ch : t->s) {
                const Glyph* g = findGlyph(font, static_cast<unsigned char>(ch));
                EXPECT_TRUE(g && (ch == ' ' || !g->strokes.empty())) << t->s << " '" << ch << "'";
            }
        }
    }
}

// No lettering of a figure is crossed by its lines, circles and arcs, nor by another of
// its texts: every label can be read.
TEST(lettering_Symbols, LetteringStaysClearOfStrokesAndOtherLettering) {
    for (const SymbolEntry& e : symbolTable()) {
        SCOPED_TRACE(e.name);
        const Ink strokes = strokesOf(e);
        const auto texts = primsOf<SymText>(e);
        std::vector<Ink> inks;
        for (const SymText* t : texts) inks.push_back(inkOf(SymPrim(*t)));
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_FALSE(inksCross(inks[i], strokes)) << texts[i]->s;
            for (std::size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_FALSE(inksCross(inks[i], inks[j])) << texts[i]->s << " / " << texts[j]->s;
        }
    }
}

// ---- Point markers ----

// Which of the five base shapes an entry draws, following references:
// 1 circle, 2 closed square, 4 upright cross, 8 diagonal cross, 16 triangle.
int baseShapes(const SymbolEntry& e, int depth = 0) {
    if (depth > 4) {
        ADD_FAILURE() << "references nest too deep under " << e.name;
        return 0;
    }
    int bits = 0;
    for (const SymPrim& p : e.prims) {
        if (std::holds_alternative<SymCircle>(p)) bits |= 1;
        else if (const SymPolyline* pl = std::get_if<SymPolyline>(&p)) bits |= pl->pts.size() == 5 ? 2 : 16;
        else if (const SymLine* l = std::get_if<SymLine>(&p)) bits |= (l->x1 == l->x2 || l->y1 == l->y2) ? 4 : 8;
        else if (const SymRef* r = std::get_if<SymRef>(&p)) bits |= baseShapes(entry(r->n), depth + 1);
    }
    return bits;
}

TEST(lettering_Symbols, EachMarkerDrawsTheShapesOfItsCodeBits) {
    for (int code = 1; code <= 63; ++code) {
        if (code == 32) continue;
        EXPECT_EQ(baseShapes(marker(code)), code & 31) << code;
    }
}

// Every marker is centred across its insertion point. Without the triangle it fills the
// unit square exactly; the triangle is equilateral with its corners on the marker's
// circle, apex up; with the triangle but no circle the square is raised (its top above
// the apex), never otherwise.
TEST(lettering_Symbols, MarkersAreCentredOnTheirInsertionPoint) {
    for (int code = 1; code <= 63; ++code) {
        if (code == 32) continue;
        SCOPED_TRACE(code);
        const int bits = code & 31;
        const Box b = boxOf(inkOf(marker(code)));
        EXPECT_NEAR(b.x0, -b.x1, 1e-9);
        if (!(bits & 16)) {
            EXPECT_NEAR(b.x0, -0.5, 1e-9);
            EXPECT_NEAR(b.y0, -0.5, 1e-9);
            EXPECT_NEAR(b.y1, 0.5, 1e-9);
            continue;
        }
        const bool raised = (bits & 2) && !(bits & 1);
        EXPECT_EQ(b.y1 > 0.5 + 1e-9, raised) << b.y1;
        if (!raised) {
            EXPECT_NEAR(b.y1, 0.5, 1e-9);
        }
        EXPECT_NEAR(b.x0, bits & 3 ? -0.5 : -std::sqrt(3.0) / 4, 1e-6);
    }
    const auto tri = primsOf<SymPolyline>(marker(16));
    ASSERT_EQ(tri.size(), 1u);
    ASSERT_EQ(tri[0]->pts.size(), 3u);
    const double cornerDeg[] = {90, -150, -30};   // apex, lower left, lower right
    for (int i = 0; i < 3; ++i) {
        const SymPoint& p = tri[0]->pts[i];
        EXPECT_NEAR(std::hypot(p.x, p.y), 0.5, 1e-6) << i;
        EXPECT_NEAR(std::atan2(p.y, p.x) * 180 / std::numbers::pi, cornerDeg[i], 1e-4) << i;
    }
}

// The drawing details a tidy redrawing would lose: the triangle is open on its right
// side; with the circle the diagonal cross is drawn anew inscribed in it; inside the
// triangle the crosses are drawn smaller, within it.
TEST(lettering_Symbols, MarkerDetailsThatATidyRedrawingWouldLose) {
    const double s3 = std::sqrt(3.0);
    const SymPoint apex{0, 0.5}, left{-s3 / 4, -0.25}, right{s3 / 4, -0.25};
    auto mid = [](SymPoint a, SymPoint b) { return SymPoint{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
    for (int code = 16; code <= 63; ++code) {
        if (!(code & 16)) continue;
        const Ink ink = inkOf(marker(code));
        const SymPoint l = mid(apex, left), base = mid(left, right), r = mid(right, apex);
        EXPECT_TRUE(inkNear(ink, l.x, l.y, 1e-6)) << code;
        EXPECT_TRUE(inkNear(ink, base.x, base.y, 1e-6)) << code;
        EXPECT_FALSE(inkNear(ink, r.x, r.y, 0.02)) << code;
    }

    // The diagonal crosses: with the circle their four ends lie on it.
    for (int code : {9, 13}) {
        const auto lines = primsOf<SymLine>(marker(code));
        int diagonal = 0;
        for (const SymLine* l : lines) {
            if (std::fabs(std::fabs(l->x2 - l->x1) - std::fabs(l->y2 - l->y1)) > 1e-9) continue;
            ++diagonal;
            EXPECT_NEAR(std::hypot(l->x1, l->y1), 0.5, 1e-6) << code;
            EXPECT_NEAR(std::hypot(l->x2, l->y2), 0.5, 1e-6) << code;
        }
        EXPECT_EQ(diagonal, 2) << code;
    }

    // The crosses drawn with the triangle stay strictly inside it.
    auto inside = [&](double x, double y) {
        auto side = [](SymPoint a, SymPoint b, double x, double y) { return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x); };
        return side(apex, left, x, y) > 0.01 && side(left, right, x, y) > 0.01 && side(right, apex, x, y) > 0.01;
    };
    for (int code : {20, 24, 28}) {
        const auto lines = primsOf<SymLine>(marker(code));
        EXPECT_EQ(lines.size(), 2u) << code;
        for (const SymLine* l : lines) EXPECT_TRUE(inside(l->x1, l->y1) && inside(l->x2, l->y2)) << code;
    }
}

// ---- Exact coordinates, reviewed ----

// A coordinate to nine decimals, in the fewest digits that give it back: below what any
// drawing shows, above the noise of how a value was computed.
std::string num(double v) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::round(v * 1e9) / 1e9 + 0.0);
    return std::string(buf, res.ptr);
}

std::string dump(const SymPrim& p) {
    std::string s;
    if (const auto* c = std::get_if<SymCircle>(&p)) s = "circle " + num(c->x) + " " + num(c->y) + " r " + num(c->r);
    else if (const auto* l = std::get_if<SymLine>(&p))
        s = "line " + num(l->x1) + " " + num(l->y1) + " to " + num(l->x2) + " " + num(l->y2);
    else if (const auto* pl = std::get_if<SymPolyline>(&p)) {
        s = "polyline";
        for (std::size_t i = 0; i < pl->pts.size(); ++i) s += (i ? ", " : " ") + num(pl->pts[i].x) + " " + num(pl->pts[i].y);
    } else if (const auto* a = std::get_if<SymArc>(&p))
        s = "arc " + num(a->x) + " " + num(a->y) + " r " + num(a->r) + " from " + num(a->a1) + " to " + num(a->a2);
    else if (const auto* r = std::get_if<SymRef>(&p))
        s = "ref " + r->n + " at " + num(r->x) + " " + num(r->y) +
            (r->s != 1 || r->rot != 0 ? " s " + num(r->s) + " rot " + num(r->rot) : "");
    else if (const auto* t = std::get_if<SymText>(&p))
        s = "text \"" + t->s + "\" at " + num(t->x) + " " + num(t->y) + " h " + num(t->h);
    return s;
}

// The point markers SYM1..SYM31 as stored (their exact corners, reaches and raises, and
// how the combined ones refer to their parts), DWCB as stored, and every circle and arc
// of the other figures.
std::string reviewedDump() {
    std::ostringstream out;
    for (int code = 1; code <= 31; ++code) {
        out << "SYM" << code << "\n";
        for (const SymPrim& p : marker(code).prims) out << "  " << dump(p) << "\n";
    }
    out << "DWCB\n";
    for (const SymPrim& p : entry("DWCB").prims) out << "  " << dump(p) << "\n";
    for (const SymbolEntry& e : symbolTable()) {
        if (e.name.starts_with("SYM") || e.name == "DWCB") continue;
        std::string round;
        for (const SymPrim& p : e.prims)
            if (std::holds_alternative<SymCircle>(p) || std::holds_alternative<SymArc>(p)) round += "  " + dump(p) + "\n";
        if (!round.empty()) out << e.name << ": circles and arcs\n" << round;
    }
    return out.str();
}

TEST(lettering_Symbols, StoredCoordinatesMatchTheReviewedDump) {
    std::ifstream in(DL_LETTERING_TEST_DIR "/symbols_reviewed.txt");
    ASSERT_TRUE(in) << "cannot read symbols_reviewed.txt";
    std::string line, want;
    while (std::getline(in, line))
        if (!line.starts_with("#")) want += line + "\n";
    const std::string got = reviewedDump();
    if (got == want) return;
    std::ofstream("symbols_reviewed.actual.txt") << got;
    std::istringstream a(got), b(want);
    std::string la, lb;
    for (int n = 1;; ++n) {
        const bool ma = static_cast<bool>(std::getline(a, la)), mb = static_cast<bool>(std::getline(b, lb));
        if (!ma && !mb) break;
        if (!ma || !mb || la != lb) {
            ADD_FAILURE() << "reviewed line " << n << " (comments skipped): want \"" << (mb ? lb : "<end>") << "\", got \""
                          << (ma ? la : "<end>") << "\"; the whole dump is in symbols_reviewed.actual.txt";
            break;
        }
    }
}

// ---- Figures ----

// Extent in the figure's own units as the library's listing gives it: whole circles for
// circles and arcs, the end points of lines, the points of polylines, the insertion
// points of texts.
Box listedExtent(const SymbolEntry& e) {
    Box b;
    for (const SymPrim& p : e.prims) {
        if (const SymCircle* c = std::get_if<SymCircle>(&p)) b.add(c->x - c->r, c->y - c->r), b.add(c->x + c->r, c->y + c->r);
        else if (const SymArc* a = std::get_if<SymArc>(&p)) b.add(a->x - a->r, a->y - a->r), b.add(a->x + a->r, a->y + a->r);
        else if (const SymLine* l = std::get_if<SymLine>(&p)) b.add(l->x1, l->y1), b.add(l->x2, l->y2);
        else if (const SymPolyline* pl = std::get_if<SymPolyline>(&p))
            for (const SymPoint& q : pl->pts) b.add(q.x, q.y);
        else if (const SymText* t = std::get_if<SymText>(&p)) b.add(t->x, t->y);
    }
    return b;
}

// Whether v shows as `shown` when rounded to the decimals written there.
::testing::AssertionResult roundsTo(double v, const char* shown) {
    const char* dot = std::strchr(shown, '.');
    const int decimals = dot ? static_cast<int>(std::strlen(dot + 1)) : 0;
    const double halfUnit = 0.5 * std::pow(10.0, -decimals);
    if (std::fabs(v - std::atof(shown)) <= halfUnit + 1e-9) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << v << " does not round to " << shown;
}

struct ListedFigure {
    const char* name;
    int l, c, a, t;                 // lines, circles, arcs, texts
    const char *x0, *x1, *y0, *y1;  // extent; "" = not listed
};

// The figures as the library's listing gives them.
constexpr ListedFigure kListed[] = {
    {"BM", 8, 0, 2, 1, "-0.06", "0.95", "-0.06", "0.95"},
    {"AR2", 295, 4, 4, 9, "-111", "166", "-113", "169"},
    {"TITLE", 32, 0, 0, 16, "-4", "4", "-1", "1.02"},
    {"TB", 24, 0, 0, 18, "-4", "4", "-1", "1.02"},
    {"ES", 0, 2, 0, 37, "-0.75", "0.75", "-0.75", "0.75"},
    {"SS", 0, 2, 0, 41, "-0.75", "0.75", "-0.75", "0.75"},
    {"ACCCS", 0, 0, 0, 23, "-3.34", "", "-2.41", "2.62"},
    {"NPDES", 0, 0, 0, 13, "-2.38", "", "-1.08", "1.48"},
    {"NPDES-B", 0, 0, 0, 6, "-2.29", "", "-0.07", "0.84"},
    {"NOTE_ASB", 0, 0, 0, 3, "-3.80", "", "-0.23", "0.21"},
    {"NOTE_DET", 0, 0, 0, 5, "-3.29", "", "-0.32", "0.57"},
    {"ACCPW-7", 0, 0, 0, 5, "-3.72", "", "-0.61", "0.39"},
    {"SWL", 5, 0, 0, 0, "-8.34", "8.34", "-3.25", "3.25"},
    {"SWR", 5, 0, 0, 0, "-8.34", "8.34", "-3.25", "3.25"},
    {"DWCB", 4, 1, 0, 0, "-6.34", "6.34", "-2.17", "2.17"},
    {"CO", 0, 1, 0, 1, "-0.18", "0.18", "-0.18", "0.18"},
    {"SD1", 0, 1, 0, 1, "-0.18", "0.18", "-0.18", "0.18"},
    {"SD2", 0, 1, 0, 1, "-0.18", "0.18", "-0.18", "0.18"},
    {"SD3", 0, 1, 0, 1, "-0.18", "0.18", "-0.18", "0.18"},
    {"ST", 0, 1, 0, 1, "-0.18", "0.18", "-0.18", "0.18"},
    {"MB", 4, 0, 0, 1, "-0.18", "0.18", "-0.18", "0.18"},
    {"SEDTRAP", 9, 1, 0, 0, "-0.25", "0.25", "-0.25", "0.25"},
    {"DS123", 6, 0, 0, 3, "-0.75", "0.75", "-0.25", "0.25"},
    {"SHRUB_EG", 30, 0, 0, 0, "-0.25", "0.25", "-0.25", "0.25"},
    {"AR6", 15, 3, 0, 1, "-5.4", "6.4", "-48.9", "47.4"},
    {"WOOD", 0, 0, 1, 0, "0.02", "0.36", "0.03", "0.37"},
    {"TREE00", 100, 0, 0, 0, "-24.7", "24.7", "-24.5", "24.7"},
    {"TREE3I1", 18, 0, 10, 0, "-0.51", "1.04", "-0.49", "1.01"},
};

TEST(lettering_Symbols, FiguresHaveTheirListedCountsAndExtents) {
    ASSERT_EQ(std::size(kListed), 28u);
    for (const ListedFigure& row : kListed) {
        SCOPED_TRACE(row.name);
        const SymbolEntry& e = entry(row.name);
        EXPECT_EQ(primsOf<SymLine>(e).size(), static_cast<std::size_t>(row.l));
        EXPECT_EQ(primsOf<SymCircle>(e).size(), static_cast<std::size_t>(row.c));
        EXPECT_EQ(primsOf<SymArc>(e).size(), static_cast<std::size_t>(row.a));
        EXPECT_EQ(primsOf<SymText>(e).size(), static_cast<std::size_t>(row.t));
        EXPECT_EQ(e.prims.size(), static_cast<std::size_t>(row.l + row.c + row.a + row.t));  // no other kinds
        const Box b = listedExtent(e);
        EXPECT_TRUE(roundsTo(b.x0, row.x0));
        if (*row.x1) {
            EXPECT_TRUE(roundsTo(b.x1, row.x1));
        }
        EXPECT_TRUE(roundsTo(b.y0, row.y0));
        EXPECT_TRUE(roundsTo(b.y1, row.y1));
    }
}

// Short labels written in the middle of a shape: the label's ink is centred on the
// shape's middle (to a fifth of its height) and enclosed by the figure's strokes, which
// lie all round it.
TEST(lettering_Symbols, LabelsSitInTheMiddleOfTheirShapes) {
    struct Label { const char* figure; const char* s; double cx, cy; };
    constexpr Label labels[] = {
        {"CO", "Co", 0, 0},        {"SD1", "Sd1", 0, 0},     {"SD2", "Sd2", 0, 0}, {"SD3", "Sd3", 0, 0},
        {"ST", "St", 0, 0},        {"MB", "Mb", 0, 0},       {"BM", "LP", 0.5, 0.5},
        {"DS123", "Ds1", -0.5, 0}, {"DS123", "Ds2", 0, 0},   {"DS123", "Ds3", 0.5, 0},
    };
    for (const Label& l : labels) {
        SCOPED_TRACE(std::string(l.figure) + " " + l.s);
        const SymbolEntry& e = entry(l.figure);
        const SymText& t = textOf(e, l.s);
        const Box ink = boxOf(inkOf(SymPrim(t)));
        EXPECT_NEAR(ink.cx(), l.cx, 0.2 * t.h);
        EXPECT_NEAR(ink.cy(), l.cy, 0.2 * t.h);
        // Enclosed: each way out from the middle crosses a stroke beyond the label.
        const Ink strokes = strokesOf(e);
        const double reach = 4 * std::max(ink.x1 - ink.x0, ink.y1 - ink.y0);
        for (double deg = 7.5; deg < 360; deg += 30) {   // between the chords' corners
            const double a = deg * std::numbers::pi / 180;
            const Seg ray{l.cx, l.cy, l.cx + reach * std::cos(a), l.cy + reach * std::sin(a)};
            EXPECT_TRUE(std::any_of(strokes.begin(), strokes.end(), [&](const Seg& s) { return cross(ray, s); })) << deg;
        }
    }
}

std::string withoutSpaces(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

// The embossing seals: letters set along the outer band and inside the inner ring,
// reading clockwise over the top with their feet towards the centre, counter-clockwise
// under the bottom with their heads towards it; the number in the middle.
TEST(lettering_Symbols, SealsReadAlongTheirRings) {
    struct Seal { const char* name; std::string_view holder, upper, lower, number; };
    const Seal seals[] = {{"ES", sym::Firm::engineer, "PROFESSIONAL", "ENGINEER", sym::Firm::engineerSealNo},
                          {"SS", sym::Firm::surveyor, "PROFESSIONAL", "LAND SURVEYOR", sym::Firm::surveyorSealNo}};
    for (const Seal& seal : seals) {
        SCOPED_TRACE(seal.name);
        const SymbolEntry& e = entry(seal.name);
        const auto rings = primsOf<SymCircle>(e);
        ASSERT_EQ(rings.size(), 2u);
        const SymCircle& outer = rings[0]->r > rings[1]->r ? *rings[0] : *rings[1];
        const SymCircle& inner = rings[0]->r > rings[1]->r ? *rings[1] : *rings[0];
        EXPECT_TRUE(outer.x == inner.x && outer.y == inner.y);
        const double cx = inner.x, cy = inner.y;

        // The letters of each run of lettering, by angle about the centre.
        std::map<double, char> topOuter, bottomOuter, topInner, bottomInner;
        int numbers = 0;
        for (const SymText* t : primsOf<SymText>(e)) {
            const Ink ink = inkOf(SymPrim(*t));
            const Box b = boxOf(ink);
            if (t->s.size() != 1) {
                EXPECT_EQ(t->s, seal.number);
                EXPECT_NEAR(b.cx(), cx, 0.1 * t->h);
                EXPECT_NEAR(b.cy(), cy, 0.1 * t->h);
                ++numbers;
                continue;
            }
            double rMin = INFINITY, rMax = 0;
            for (const Seg& s : ink)
                for (double r : {std::hypot(s.x1 - cx, s.y1 - cy), std::hypot(s.x2 - cx, s.y2 - cy)})
                    rMin = std::min(rMin, r), rMax = std::max(rMax, r);
            const bool band = rMin > inner.r;
            EXPECT_TRUE(band ? rMax < outer.r : rMax < inner.r) << t->s;
            const double deg = std::atan2(b.cy() - cy, b.cx() - cx) * 180 / std::numbers::pi;
            const bool top = deg > 0;
            // The letter's up: outwards over the top, inwards under the bottom.
            const double rot = t->rot * std::numbers::pi / 180;
            const double up = -std::sin(rot) * (b.cx() - cx) + std::cos(rot) * (b.cy() - cy);
            EXPECT_EQ(up > 0, top) << t->s << " at " << deg;
            (band ? (top ? topOuter : bottomOuter) : (top ? topInner : bottomInner))[deg] = t->s[0];
        }
        EXPECT_EQ(numbers, 1);
        auto counter = [](const std::map<double, char>& m) {
            std::string s;
            for (const auto& [deg, c] : m) s += c;
            return s;
        };
        auto clockwise = [&](const std::map<double, char>& m) {
            std::string s = counter(m);
            std::reverse(s.begin(), s.end());
            return s;
        };
        EXPECT_EQ(clockwise(topOuter), withoutSpaces(sym::Firm::state));
        EXPECT_EQ(counter(bottomOuter), withoutSpaces(seal.holder));
        EXPECT_EQ(clockwise(topInner), withoutSpaces(seal.upper));
        EXPECT_EQ(counter(bottomInner), withoutSpaces(seal.lower));
    }
}

// The compass rose: the cardinal letters stand beyond the tips of the star, centred on
// their directions, north and south larger; magnetic north's two words read upwards,
// MAG under NORTH, right of the needle. The north arrow AR6 says MAG. NORTH upwards
// along the right of its south half.
TEST(lettering_Symbols, NorthLetteringStandsWhereItPoints) {
    const SymbolEntry& rose = entry("AR2");
    // The needle stands off to the upper right, apart from the star and its rings.
    Ink star, needle;
    for (const Seg& s : strokesOf(rose)) (s.x1 > 110 && s.x2 > 110 ? needle : star).push_back(s);
    const Box tips = boxOf(star);
    struct Cardinal { const char* s; double dx, dy, tip; };
    for (const Cardinal& c : {Cardinal{"N", 0, 1, tips.y1}, Cardinal{"S", 0, -1, -tips.y0}, Cardinal{"E", 1, 0, tips.x1},
                              Cardinal{"W", -1, 0, -tips.x0}}) {
        SCOPED_TRACE(c.s);
        EXPECT_TRUE(inkNear(star, c.dx * c.tip, c.dy * c.tip, 1e-6));   // a star point's tip on the direction
        const SymText& t = textOf(rose, c.s);
        const Box b = boxOf(inkOf(SymPrim(t)));
        const double near = c.dx > 0 ? b.x0 : c.dx < 0 ? -b.x1 : c.dy > 0 ? b.y0 : -b.y1;
        EXPECT_GT(near, c.tip);                              // beyond the tip
        EXPECT_LT(near, c.tip + t.h);                        // and close to it
        EXPECT_NEAR(c.dx ? b.cy() : b.cx(), 0, 0.2 * t.h);   // centred on the direction
        EXPECT_EQ(t.rot, 0);
    }
    EXPECT_GT(textOf(rose, "N").h, textOf(rose, "E").h);
    EXPECT_EQ(textOf(rose, "N").h, textOf(rose, "S").h);
    EXPECT_EQ(textOf(rose, "E").h, textOf(rose, "W").h);

    const SymText &mag = textOf(rose, "MAG"), &north = textOf(rose, "NORTH");
    EXPECT_EQ(mag.h, north.h);
    const Ink magInk = inkOf(SymPrim(mag)), northInk = inkOf(SymPrim(north));
    for (const SymText* t : {&mag, &north}) EXPECT_GT(std::sin(t->rot * std::numbers::pi / 180), 0.9) << t->s;   // upwards
    EXPECT_LT(boxOf(magInk).y0, boxOf(northInk).y0);
    EXPECT_LT(boxOf(magInk).y1, boxOf(northInk).y1);
    // Right of the needle's shaft (its longest stroke) wherever they are level with it.
    ASSERT_FALSE(needle.empty());
    const Seg shaft = *std::max_element(needle.begin(), needle.end(), [](const Seg& a, const Seg& b) {
        return std::hypot(a.x2 - a.x1, a.y2 - a.y1) < std::hypot(b.x2 - b.x1, b.y2 - b.y1);
    });
    int level = 0;
    for (const Ink* word : {&magInk, &northInk})
        for (const Seg& s : *word) {
            const double t = (s.y1 - shaft.y1) / (shaft.y2 - shaft.y1);
            if (t < 0 || t > 1) continue;
            ++level;
            EXPECT_GT(s.x1, shaft.x1 + t * (shaft.x2 - shaft.x1));
        }
    EXPECT_GT(level, 10);

    const SymbolEntry& arrow = entry("AR6");
    const SymText& words = textOf(arrow, "MAG.        NORTH");
    const Box wordsInk = boxOf(inkOf(SymPrim(words)));
    const Box arrowInk = boxOf(strokesOf(arrow));
    EXPECT_EQ(words.rot, 90);
    EXPECT_GT(wordsInk.x0, 0);                        // right of the spine
    EXPECT_LT(wordsInk.y1, arrowInk.cy());            // along the south half
    EXPECT_GT(wordsInk.y0, arrowInk.y0);
}

// The title blocks: every text lies wholly in one of the three columns (seal, firm,
// fields) inside the frame; each field label has a rule under it to write on.
TEST(lettering_Symbols, TitleBlocksKeepEachTextInItsColumn) {
    struct Block { const char* name; std::vector<std::string> seal, fields; };
    const Block blocks[] = {
        {"TITLE", {"SEAL:"}, {"COUNTY:", "CITY:", "G.M.D.:", "STATE:", "JOB NO:", "DWN BY:", "DATE:", "SCALE:"}},
        {"TB", {"Seal:"}, {"COUNTY", "CITY", "G.M.D.", "STATE", "SCALE", "DATE", "DR. BY", "JOB NO."}},
    };
    // Column bounds: the frame's sides and the dividers between them.
    const double columns[][2] = {{-4, -2.2}, {-2.18, 1.4}, {1.42, 4}};
    for (const Block& block : blocks) {
        SCOPED_TRACE(block.name);
        const SymbolEntry& e = entry(block.name);
        const Box frame = boxOf(strokesOf(e));
        EXPECT_TRUE(frame.x0 == -4 && frame.x1 == 4 && frame.y0 == -1);
        std::vector<std::string> inSeal, inFields;
        std::string firmAt;
        double firmTop = -INFINITY;
        for (const SymText* t : primsOf<SymText>(e)) {
            const Box b = boxOf(inkOf(SymPrim(*t)));
            int column = -1;
            for (int c = 0; c < 3; ++c)
                if (b.within({columns[c][0], columns[c][1], -1, 1})) column = c;
            ASSERT_GE(column, 0) << t->s;
            if (column == 0) inSeal.push_back(t->s);
            if (column == 2) inFields.push_back(t->s);
            if (column == 1 && b.y1 > firmTop) firmTop = b.y1, firmAt = t->s;
            if (column != 2) continue;
            // A horizontal rule at least 1 long in the column, less than 0.3 under the baseline.
            const auto rules = primsOf<SymLine>(e);
            EXPECT_TRUE(std::any_of(rules.begin(), rules.end(), [&](const SymLine* l) {
                return l->y1 == l->y2 && l->y1 < t->y && l->y1 > t->y - 0.3 && std::fabs(l->x2 - l->x1) >= 1 &&
                       std::min(l->x1, l->x2) >= columns[2][0] && std::max(l->x1, l->x2) <= columns[2][1] &&
                       std::max(l->x1, l->x2) > b.x1;
            })) << t->s;
        }
        EXPECT_EQ(inSeal, block.seal);
        EXPECT_EQ(inFields, block.fields);
        EXPECT_EQ(firmAt, sym::Firm::name);   // the firm's name heads the middle column
    }
}

// The notes: lines of lettering in one font, left-aligned, reading down in the stored
// order without one line's ink reaching into the next.
TEST(lettering_Symbols, NotesReadDownTheirLines) {
    struct Note { const char* name; char font; };
    constexpr Note notes[] = {{"ACCCS", 's'},    {"NPDES", 's'},    {"NPDES-B", 's'},
                              {"NOTE_ASB", 't'}, {"NOTE_DET", 't'}, {"ACCPW-7", 's'}};
    for (const Note& n : notes) {
        SCOPED_TRACE(n.name);
        const auto lines = primsOf<SymText>(entry(n.name));
        ASSERT_GE(lines.size(), 3u);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i]->f.value_or('s'), n.font) << lines[i]->s;
            EXPECT_EQ(lines[i]->x, lines[0]->x) << lines[i]->s;
            EXPECT_EQ(lines[i]->rot, 0) << lines[i]->s;
            if (i == 0) continue;
            const Box above = boxOf(inkOf(SymPrim(*lines[i - 1]))), below = boxOf(inkOf(SymPrim(*lines[i])));
            EXPECT_LT(below.y1, above.y0) << lines[i]->s;
        }
    }
    // The quoted note is one quotation across its lines.
    const auto quoted = primsOf<SymText>(entry("ACCPW-7"));
    EXPECT_EQ(quoted.front()->s.front(), '"');
    EXPECT_EQ(quoted.back()->s.back(), '"');
}

// The regular shapes, read off their ink: SWR is SWL mirrored; the sediment trap's
// hatching is chords of its circle at 45 degrees, evenly spaced across it; the shrub's
// strokes radiate from its middle to its edge at even turns; the tree's crown closes.
TEST(lettering_Symbols, RegularFiguresKeepTheirShape) {
    auto canonical = [](Ink ink, double mirror) {
        std::vector<std::array<double, 4>> out;
        for (Seg& s : ink) {
            std::array<double, 4> a{s.x1 * mirror, s.y1, s.x2 * mirror, s.y2};
            if (std::tie(a[0], a[1]) > std::tie(a[2], a[3])) a = {a[2], a[3], a[0], a[1]};
            for (double& v : a) v = std::round(v * 1e6) / 1e6 + 0.0;
            out.push_back(a);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(canonical(inkOf(entry("SWR")), 1), canonical(inkOf(entry("SWL")), -1));
    EXPECT_NE(canonical(inkOf(entry("SWR")), 1), canonical(inkOf(entry("SWL")), 1));

    const SymbolEntry& trap = entry("SEDTRAP");
    const SymCircle& rim = *primsOf<SymCircle>(trap).at(0);
    std::vector<double> offsets;
    for (const SymLine* l : primsOf<SymLine>(trap)) {
        EXPECT_NEAR(std::hypot(l->x1 - rim.x, l->y1 - rim.y), rim.r, 2e-6);
        EXPECT_NEAR(std::hypot(l->x2 - rim.x, l->y2 - rim.y), rim.r, 2e-6);
        EXPECT_NEAR(l->x2 - l->x1, l->y2 - l->y1, 2e-6);   // at 45 degrees
        offsets.push_back((l->y1 - l->x1) / std::sqrt(2.0));
    }
    std::sort(offsets.begin(), offsets.end());
    ASSERT_GE(offsets.size(), 5u);
    const double gap = (offsets.back() - offsets.front()) / double(offsets.size() - 1);
    EXPECT_NEAR(offsets.front() + offsets.back(), 0, 2e-6);          // centred
    EXPECT_GT(rim.r - offsets.back(), 0.5 * gap);                    // the circle's edge is a gap away
    for (std::size_t i = 1; i < offsets.size(); ++i) EXPECT_NEAR(offsets[i] - offsets[i - 1], gap, 2e-6);

    const auto strokes = primsOf<SymLine>(entry("SHRUB_EG"));
    std::vector<double> turns;
    for (const SymLine* l : strokes) {
        EXPECT_NEAR(l->x1 * l->y2 - l->y1 * l->x2, 0, 1e-6);            // on a ray from the middle
        EXPECT_NEAR(std::hypot(l->x2, l->y2), 0.25, 1e-6);               // out to the edge
        EXPECT_LT(std::hypot(l->x1, l->y1), 0.25);
        turns.push_back(std::atan2(l->y2, l->x2));
    }
    std::sort(turns.begin(), turns.end());
    const double even = 2 * std::numbers::pi / double(turns.size());
    for (std::size_t i = 1; i < turns.size(); ++i) EXPECT_NEAR(turns[i] - turns[i - 1], even, 1e-5);

    // The crown: chords each ending where another begins, all the way round.
    std::map<std::pair<double, double>, int> ends;
    int crown = 0;
    for (const SymLine* l : primsOf<SymLine>(entry("TREE00")))
        if (std::hypot(l->x1, l->y1) > 20 && std::hypot(l->x2, l->y2) > 20) {
            ++crown;
            ++ends[{l->x1, l->y1}];
            ++ends[{l->x2, l->y2}];
        }
    EXPECT_GE(crown, 20);
    for (const auto& [pt, n] : ends) EXPECT_EQ(n, 2) << pt.first << " " << pt.second;
}

}  // namespace
}  // namespace dl
