// The symbol library: names and lookup, the references between entries, the point
// markers' shapes and the figures' contents and extents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "lettering/symbols.h"

namespace dl {
namespace {

const SymbolEntry& entry(std::string_view name) {
    const SymbolEntry* e = findSymbol(name);
    if (!e) throw std::runtime_error("no entry " + std::string(name));
    return *e;
}

template <class T>
std::vector<const T*> primsOf(const SymbolEntry& e) {
    std::vector<const T*> out;
    for (const SymPrim& p : e.prims)
        if (const T* t = std::get_if<T>(&p)) out.push_back(t);
    return out;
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

// ---- Point markers ----

// The stored primitives of each combined marker: kinds in order, references by name,
// "@" for a reference with an offset.
TEST(lettering_Symbols, CombinedMarkersAreStoredAsTabled) {
    const std::map<int, std::string> table = {
        {3, "i:SYM1 i:SYM2"},         {5, "i:SYM1 i:SYM4"},         {6, "i:SYM4 i:SYM2"},
        {7, "i:SYM6 i:SYM1"},         {9, "c l l"},                 {10, "i:SYM8 i:SYM2"},
        {11, "i:SYM10 i:SYM1"},       {12, "i:SYM8 i:SYM4"},        {13, "l l i:SYM4 c"},
        {14, "i:SYM12 i:SYM2"},       {15, "i:SYM14 i:SYM1"},       {17, "i:SYM1 i:SYM16"},
        {18, "i:SYM16 i:SYM2@"},      {19, "i:SYM16 i:SYM1 i:SYM2"}, {20, "l l p"},
        {21, "i:SYM20 i:SYM1"},       {22, "i:SYM20 i:SYM2@"},      {23, "i:SYM20 i:SYM1 i:SYM2"},
        {24, "l l p"},                {25, "i:SYM24 i:SYM1"},       {26, "i:SYM24 i:SYM2@"},
        {27, "i:SYM24 i:SYM1 i:SYM2"}, {28, "i:SYM24 l l"},          {29, "i:SYM28 i:SYM1"},
        {30, "i:SYM28 i:SYM2@"},      {31, "i:SYM28 i:SYM1 i:SYM2"},
    };
    auto signature = [](const SymbolEntry& e) {
        std::string s;
        for (const SymPrim& p : e.prims) {
            if (!s.empty()) s += ' ';
            if (std::holds_alternative<SymCircle>(p)) s += 'c';
            else if (std::holds_alternative<SymLine>(p)) s += 'l';
            else if (std::holds_alternative<SymPolyline>(p)) s += 'p';
            else if (const SymRef* r = std::get_if<SymRef>(&p)) s += "i:" + r->n + (r->x || r->y ? "@" : "");
            else s += '?';
        }
        return s;
    };
    for (const auto& [code, sig] : table) EXPECT_EQ(signature(entry("SYM" + std::to_string(code))), sig) << code;
    for (int code = 33; code <= 63; ++code)
        EXPECT_EQ(signature(entry("SYM" + std::to_string(code))), "i:SYM" + std::to_string(code - 32)) << code;
}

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
        EXPECT_EQ(baseShapes(entry("SYM" + std::to_string(code))), code & 31) << code;
    }
}

TEST(lettering_Symbols, MarkerDetailsThatATidyRedrawingWouldLose) {
    // The square is closed, the triangle open (no side from the lower right to the apex).
    const auto square = primsOf<SymPolyline>(entry("SYM2"));
    ASSERT_EQ(square.size(), 1u);
    ASSERT_EQ(square[0]->pts.size(), 5u);
    EXPECT_EQ(square[0]->pts.front().x, square[0]->pts.back().x);
    EXPECT_EQ(square[0]->pts.front().y, square[0]->pts.back().y);
    for (const char* name : {"SYM16", "SYM20", "SYM24"}) {
        const auto tri = primsOf<SymPolyline>(entry(name));
        ASSERT_EQ(tri.size(), 1u) << name;
        ASSERT_EQ(tri[0]->pts.size(), 3u) << name;
        EXPECT_EQ(tri[0]->pts[0].x, 0);
        EXPECT_EQ(tri[0]->pts[0].y, 0.5);
        EXPECT_EQ(tri[0]->pts[2].x, 0.433013);
        EXPECT_EQ(tri[0]->pts[2].y, -0.25);
    }

    // Reach of the crosses drawn directly in an entry.
    struct Cross { const char* name; double reach; };
    for (const Cross& c : {Cross{"SYM4", 0.5}, Cross{"SYM8", 0.5}, Cross{"SYM9", 0.353553}, Cross{"SYM13", 0.353553},
                           Cross{"SYM20", 0.226745}, Cross{"SYM24", 0.166439}, Cross{"SYM28", 0.23538}}) {
        const auto lines = primsOf<SymLine>(entry(c.name));
        ASSERT_EQ(lines.size(), 2u) << c.name;
        for (const SymLine* l : lines)
            for (double v : {l->x1, l->y1, l->x2, l->y2}) EXPECT_TRUE(v == 0 || std::fabs(v) == c.reach) << c.name << " " << v;
    }

    // The square is raised with the triangle alone, not when the circle is there too.
    const std::map<int, double> squareLift = {{18, 0.099221}, {19, 0}, {22, 0.125105}, {23, 0},
                                              {26, 0.129419}, {27, 0}, {30, 0.125105}, {31, 0}};
    for (const auto& [code, lift] : squareLift) {
        for (const SymRef* r : primsOf<SymRef>(entry("SYM" + std::to_string(code)))) {
            EXPECT_EQ(r->x, 0) << code;
            EXPECT_EQ(r->y, r->n == "SYM2" ? lift : 0.0) << code << " " << r->n;
        }
    }
}

// ---- Figures ----

struct Box {
    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    void add(double x, double y) { x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y); }
};

// Extent in the figure's own units: whole circles for circles and arcs, the end
// points of lines, the points of polylines, the insertion points of texts.
Box extent(const SymbolEntry& e) {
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

struct TextWanted { const char* s; double h; double rot = 0; };

struct FigureRow {
    const char* name;
    int l, c, a, t;
    const char *x0, *x1, *y0, *y1;  // extent as tabled; "" = not tabled
    std::vector<double> heights;    // every text has one of these heights
    char font;                      // font key of every text; 0 = absent (Simplex)
    std::vector<TextWanted> texts;  // texts that must be there
};

const std::vector<FigureRow>& figureRows() {
    static const std::vector<FigureRow> rows = {
        {"BM", 8, 0, 2, 1, "-0.06", "0.95", "-0.06", "0.95", {0.2}, 0, {{"LP", 0.2}}},
        {"AR2", 295, 4, 4, 9, "-111", "166", "-113", "169", {9.75, 7.5, 8.624195, 4.5}, 0,
         {{"N", 9.75}, {"S", 9.75}, {"E", 7.5}, {"W", 7.5}, {"MAG", 8.624195, 74.4}, {"NORTH", 8.624195, 105.6}}},
        {"TITLE", 32, 0, 0, 16, "-4", "4", "-1", "1.02", {0.08, 0.1, 0.12}, 0,
         {{"SEAL:", 0.08}, {"COUNTY:", 0.08}, {"CITY:", 0.08}, {"G.M.D.:", 0.08}, {"STATE:", 0.08},
          {"JOB NO:", 0.08}, {"DWN BY:", 0.08}, {"DATE:", 0.08}, {"SCALE:", 0.08}}},
        {"TB", 24, 0, 0, 18, "-4", "4", "-1", "1.02", {0.076981, 0.1}, 0,
         {{"Seal:", 0.076981}, {"COUNTY", 0.076981}, {"CITY", 0.076981}, {"G.M.D.", 0.076981}, {"STATE", 0.076981},
          {"SCALE", 0.076981}, {"DATE", 0.076981}, {"DR. BY", 0.076981}, {"JOB NO.", 0.076981}}},
        {"ES", 0, 2, 0, 37, "-0.75", "0.75", "-0.75", "0.75", {0.14, 0.08}, 0, {}},
        {"SS", 0, 2, 0, 41, "-0.75", "0.75", "-0.75", "0.75", {0.14, 0.08}, 0, {}},
        {"ACCCS", 0, 0, 0, 23, "-3.34", "", "-2.41", "2.62", {0.1}, 0, {}},
        {"NPDES", 0, 0, 0, 13, "-2.38", "", "-1.08", "1.48", {0.1, 0.08}, 0, {}},
        {"NPDES-B", 0, 0, 0, 6, "-2.29", "", "-0.07", "0.84", {0.08}, 0, {}},
        {"NOTE_ASB", 0, 0, 0, 3, "-3.80", "", "-0.23", "0.21", {0.12}, 't', {}},
        {"NOTE_DET", 0, 0, 0, 5, "-3.29", "", "-0.32", "0.57", {0.12}, 't', {}},
        {"ACCPW-7", 0, 0, 0, 5, "-3.72", "", "-0.61", "0.39", {0.14}, 0, {}},
        {"SWL", 5, 0, 0, 0, "-8.34", "8.34", "-3.25", "3.25", {}, 0, {}},
        {"SWR", 5, 0, 0, 0, "-8.34", "8.34", "-3.25", "3.25", {}, 0, {}},
        {"DWCB", 4, 1, 0, 0, "-6.34", "6.34", "-2.17", "2.17", {}, 0, {}},
        {"CO", 0, 1, 0, 1, "-0.18", "0.18", "-0.18", "0.18", {0.1}, 0, {{"Co", 0.1}}},
        {"SD1", 0, 1, 0, 1, "-0.18", "0.18", "-0.18", "0.18", {0.1}, 0, {{"Sd1", 0.1}}},
        {"SD2", 0, 1, 0, 1, "-0.18", "0.18", "-0.18", "0.18", {0.1}, 0, {{"Sd2", 0.1}}},
        {"SD3", 0, 1, 0, 1, "-0.18", "0.18", "-0.18", "0.18", {0.1}, 0, {{"Sd3", 0.1}}},
        {"ST", 0, 1, 0, 1, "-0.18", "0.18", "-0.18", "0.18", {0.1}, 0, {{"St", 0.1}}},
        {"MB", 4, 0, 0, 1, "-0.18", "0.18", "-0.18", "0.18", {0.1}, 0, {{"Mb", 0.1}}},
        {"SEDTRAP", 9, 1, 0, 0, "-0.25", "0.25", "-0.25", "0.25", {}, 0, {}},
        {"DS123", 6, 0, 0, 3, "-0.75", "0.75", "-0.25", "0.25", {0.133333}, 0,
         {{"Ds1", 0.133333}, {"Ds2", 0.133333}, {"Ds3", 0.133333}}},
        {"SHRUB_EG", 30, 0, 0, 0, "-0.25", "0.25", "-0.25", "0.25", {}, 0, {}},
        {"AR6", 15, 3, 0, 1, "-5.4", "6.4", "-48.9", "47.4", {2.185792}, 0, {{"MAG.        NORTH", 2.185792, 90}}},
        {"WOOD", 0, 0, 1, 0, "0.02", "0.36", "0.03", "0.37", {}, 0, {}},
        {"TREE00", 100, 0, 0, 0, "-24.7", "24.7", "-24.5", "24.7", {}, 0, {}},
        {"TREE3I1", 18, 0, 10, 0, "-0.51", "1.04", "-0.49", "1.01", {}, 0, {}},
    };
    return rows;
}

TEST(lettering_Symbols, FiguresHaveTheirCountsExtentsAndTexts) {
    ASSERT_EQ(figureRows().size(), 28u);
    for (const FigureRow& row : figureRows()) {
        SCOPED_TRACE(row.name);
        const SymbolEntry& e = entry(row.name);
        EXPECT_EQ(primsOf<SymLine>(e).size(), static_cast<std::size_t>(row.l));
        EXPECT_EQ(primsOf<SymCircle>(e).size(), static_cast<std::size_t>(row.c));
        EXPECT_EQ(primsOf<SymArc>(e).size(), static_cast<std::size_t>(row.a));
        EXPECT_EQ(primsOf<SymText>(e).size(), static_cast<std::size_t>(row.t));
        EXPECT_EQ(e.prims.size(), static_cast<std::size_t>(row.l + row.c + row.a + row.t));  // no other kinds

        const Box b = extent(e);
        EXPECT_TRUE(roundsTo(b.x0, row.x0));
        if (*row.x1) {
            EXPECT_TRUE(roundsTo(b.x1, row.x1));
        }
        EXPECT_TRUE(roundsTo(b.y0, row.y0));
        EXPECT_TRUE(roundsTo(b.y1, row.y1));

        for (const SymText* t : primsOf<SymText>(e)) {
            EXPECT_FALSE(t->s.empty());
            EXPECT_NE(std::find(row.heights.begin(), row.heights.end(), t->h), row.heights.end()) << t->s << " h " << t->h;
            EXPECT_EQ(t->f.value_or(0), row.font) << t->s;
            EXPECT_FALSE(t->ob.has_value()) << t->s;
        }
        for (const TextWanted& w : row.texts) {
            const auto texts = primsOf<SymText>(e);
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const SymText* t) {
                return t->s == w.s && t->h == w.h && t->rot == w.rot;
            })) << w.s;
        }
    }
}

bool hasLine(const SymbolEntry& e, double x1, double y1, double x2, double y2) {
    for (const SymLine* l : primsOf<SymLine>(e))
        if ((l->x1 == x1 && l->y1 == y1 && l->x2 == x2 && l->y2 == y2) || (l->x1 == x2 && l->y1 == y2 && l->x2 == x1 && l->y2 == y1))
            return true;
    return false;
}

TEST(lettering_Symbols, FigureDetailsGivenExactly) {
    auto circleAt = [](const SymbolEntry& e, double x, double y, double r) {
        for (const SymCircle* c : primsOf<SymCircle>(e))
            if (std::fabs(c->x - x) < 1e-9 && std::fabs(c->y - y) < 1e-9 && c->r == r) return true;
        return false;
    };
    for (const char* seal : {"ES", "SS"}) {
        EXPECT_TRUE(circleAt(entry(seal), -0.003208, 0.003207, 0.750566)) << seal;
        EXPECT_TRUE(circleAt(entry(seal), -0.003208, 0.003207, 0.500377)) << seal;
    }
    for (const char* name : {"CO", "SD1", "SD2", "SD3", "ST"}) EXPECT_TRUE(circleAt(entry(name), 0, 0, 0.179016)) << name;
    EXPECT_TRUE(circleAt(entry("SEDTRAP"), 0, 0, 0.25));
    EXPECT_TRUE(circleAt(entry("DWCB"), 0, 0.665, 1));
    EXPECT_TRUE(hasLine(entry("DWCB"), -6.335, -2.165, 6.335, -2.165));
    EXPECT_TRUE(hasLine(entry("DWCB"), -2, 2.165, 2, 2.165));
    for (double r : {1.30789, 2.61578, 3.92367}) EXPECT_TRUE(circleAt(entry("AR6"), 0, (39.81 - 45.09) / 2, r)) << r;

    // BM's circle is two half arcs; WOOD's arc passes through 270 degrees.
    const auto bm = primsOf<SymArc>(entry("BM"));
    ASSERT_EQ(bm.size(), 2u);
    EXPECT_TRUE(bm[0]->a1 == 180 && bm[0]->a2 == 0 && bm[1]->a1 == 0 && bm[1]->a2 == 180);
    EXPECT_TRUE(bm[0]->x == 0.5 && bm[0]->y == 0.5 && bm[0]->r == 0.25);
    const SymArc& wood = *primsOf<SymArc>(entry("WOOD")).at(0);
    EXPECT_TRUE(wood.x == 0.192301 && wood.y == 0.200754 && wood.r == 0.171704);
    EXPECT_TRUE(wood.a1 == 179.496302 && wood.a2 == -5.704929);

    for (const SymArc* a : primsOf<SymArc>(entry("TREE3I1"))) {
        EXPECT_EQ(a->r, 0.049908);
        EXPECT_NEAR(std::fmod(a->a2 - a->a1 + 360, 360), 226, 5);
        EXPECT_NEAR(std::hypot(a->x - 0.5, a->y - 0.5), 0.48, 0.01);
    }

    // The seals: single letters on the rings and a seven-character number.
    for (auto [seal, letters] : {std::pair{"ES", 36}, std::pair{"SS", 40}}) {
        int single = 0, number = 0;
        for (const SymText* t : primsOf<SymText>(entry(seal))) single += t->s.size() == 1, number += t->s.size() == 7;
        EXPECT_EQ(single, letters) << seal;
        EXPECT_EQ(number, 1) << seal;
    }

    const auto quoted = primsOf<SymText>(entry("ACCPW-7"));
    EXPECT_EQ(quoted.front()->s.front(), '"');
    EXPECT_EQ(quoted.back()->s.back(), '"');
}

}  // namespace
}  // namespace dl
