// The symbol library: point markers placed by 'S' records (SYM1..SYM63) and named
// figures placed by 'I' records. Entries are looked up by exact name, case included.
//
// Coordinates are in the entry's own symbol units, y up; angles are degrees
// counter-clockwise. Point markers span -0.5..0.5.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dl {

struct SymCircle { double x = 0, y = 0, r = 0; };
struct SymLine { double x1 = 0, y1 = 0, x2 = 0, y2 = 0; };
struct SymPoint { double x = 0, y = 0; };
struct SymPolyline { std::vector<SymPoint> pts; };           // open unless last == first
struct SymArc { double x = 0, y = 0, r = 0, a1 = 0, a2 = 0; };  // counter-clockwise a1 -> a2
struct SymText {
    double x = 0, y = 0, h = 0;     // left end of the baseline, cap height
    std::string s;
    double rot = 0;
    std::optional<char> f;          // 't' or 'c'; absent = simplex
    std::optional<double> ob;       // obliquing angle, degrees
};
struct SymRef { std::string n; double x = 0, y = 0, s = 1, rot = 0; };  // nested entry

using SymPrim = std::variant<SymCircle, SymLine, SymPolyline, SymArc, SymText, SymRef>;

struct SymbolEntry {
    std::string name;
    std::vector<SymPrim> prims;     // in drawing order
};

// Every entry of the library (CG_SYMBOLS), in table order: the 62 point markers
// SYM1..SYM63 (no SYM32), then the 28 named figures. Built once, on first use, and
// never changed; safe to call from any thread.
const std::vector<SymbolEntry>& symbolTable();

// The entry of this exact name, or null. A binary search over a sorted index.
const SymbolEntry* findSymbol(std::string_view name);

// Whether the library holds an entry of this exact name.
bool hasSymbol(std::string_view name);

}  // namespace dl
