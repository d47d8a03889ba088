// The TABLES section: line types, text styles and the layers in use; the layer names
// and colours.
#include <cmath>
#include <string_view>

#include "export/dxf.h"
#include "export/dxf_sections.h"

namespace dl {
namespace {

// One line type of the LTYPE table: its elements are dash lengths as group 49 takes them, positive
// for a dash, negative for a gap and zero for a dot; an empty list is a solid line.
struct LineType {
    const char* name;
    std::vector<double> elements;
};

// Built once, on the first call; the table's count (group 70) and its entries both read this one
// list, so they always agree.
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

// The text styles, one per stroke font (dxfStyleOf names them), and the standard one.
struct Style {
    const char* name;
    const char* font;
};
// writeStyleTable writes the count 4 as literal text, so adding or removing a style here means
// changing that count too.
constexpr Style kStyles[] = {{"STANDARD", "txt"}, {"CGS", "romans"}, {"CGT", "romant"}, {"CGC", "romanc"}};

void writeLineTypeTable(DxfOut& o) {
    o.raw("0\nTABLE\n");
    o.raw("2\nLTYPE\n");
    o.num("70", static_cast<double>(lineTypes().size()));
    for (const LineType& t : lineTypes()) {
        // Group 40 is the pattern's total length, the sum of the absolute element lengths: CENTER
        // gives 1.25 + 0.25 + 0.25 + 0.25 = 2, CONTINUOUS gives 0.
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

void writeStyleTable(DxfOut& o) {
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
        // The value line stays empty but is still written, keeping every group a code line
        // followed by a value line.
        o.raw("4\n\n");
    }
    o.raw("0\nENDTAB\n");
}

void writeLayerTable(DxfOut& o, const DxfLayers& used, const std::map<int, LayerDef>& layers) {
    o.raw("0\nTABLE\n");
    o.raw("2\nLAYER\n");
    o.num("70", static_cast<double>(used.order.size()));
    for (int n : used.order) {
        const auto it = layers.find(n);
        // A layer that entities use but the definitions lack gets pen 7 and line type "A", which
        // lineTypeName turns into CONTINUOUS.
        const double pen = it != layers.end() ? it->second.pen : 7;
        const std::string_view lt = it != layers.end() ? std::string_view(it->second.lt) : "A";
        o.raw("0\nLAYER\n");
        // of() uses at(), but every number in order was given a name when collectDxfLayers pushed
        // it.
        o.raw("2", used.of(n));
        o.raw("70\n0\n");
        o.num("62", penToAci(pen));
        o.raw("6", lineTypeName(lt));
    }
    // The sheet layer has no definition to read, so it is written last with fixed colour 7 and a
    // solid line.
    if (used.sheet) {
        o.raw("0\nLAYER\n");
        o.raw("2\nSHEET\n");
        o.raw("70\n0\n");
        o.raw("62\n7\n");
        o.raw("6\nCONTINUOUS\n");
    }
    o.raw("0\nENDTAB\n");
}

}  // namespace

// Consecutive entities on one layer are skipped without a lookup, and the name map drops later
// repeats, so order keeps first appearances: layers 5, 5, 3, 5, sheet, 3 give order {5, 3} with
// sheet set. An empty list gives no layers.
DxfLayers collectDxfLayers(const std::vector<Entity>& ents, const std::map<int, LayerDef>& layers) {
    DxfLayers used;
    int last = 0;
    bool haveLast = false;
    for (const Entity& e : ents) {
        if (haveLast && e.layer == last) continue;
        last = e.layer;
        haveLast = true;
        if (used.name.count(e.layer)) continue;
        used.name.emplace(e.layer, dxfLayerName(e.layer, layers));
        if (e.layer == kSheetLayer) used.sheet = true;
        else used.order.push_back(e.layer);
    }
    return used;
}

void writeTablesSection(DxfOut& o, const DxfLayers& used, const std::map<int, LayerDef>& layers) {
    o.raw("0\nSECTION\n");
    o.raw("2\nTABLES\n");
    writeLineTypeTable(o);
    writeStyleTable(o);
    writeLayerTable(o, used, layers);
    o.raw("0\nENDSEC\n");
}

// The layer number, zero-padded to three digits, leads the name: layer 7 named "Road edge" gives
// "007_Road_edge", and an undefined layer 12 gives "012_LAYER_12".
std::string dxfLayerName(int layer, const std::map<int, LayerDef>& layers) {
    if (layer == kSheetLayer) return "SHEET";
    std::string name;
    const auto it = layers.find(layer);
    if (it != layers.end()) {
        name = it->second.name;
        for (char& c : name) {
            const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                              c == '_' || c == '-';
            // Each byte is replaced on its own, so a multi-byte UTF-8 character becomes several
            // underscores.
            if (!keep) c = '_';
        }
    } else {
        name = "LAYER_" + std::to_string(layer);
    }
    std::string prefix = std::to_string(layer);
    if (prefix.size() < 3) prefix.insert(0, 3 - prefix.size(), '0');
    return prefix + "_" + name;
}

// Only pens exactly equal to 1 through 8 are looked up (entry 0 is never read); any other value,
// such as 0, 2.5 or NaN, gives 7.
int penToAci(double pen) {
    static constexpr int kPen2Aci[] = {0, 2, 6, 1, 4, 3, 5, 8, 7};
    for (int p = 1; p <= 8; ++p)
        if (pen == p) return kPen2Aci[p];
    return 7;
}

// Any other code, including "A" and the empty string, gives a solid line.
const char* lineTypeName(std::string_view lt) {
    if (lt == "D") return "DASHED";
    if (lt == "C") return "CENTER";
    if (lt == "G") return "DASHDOT";
    if (lt == "H") return "HIDDEN";
    return "CONTINUOUS";
}

}  // namespace dl
