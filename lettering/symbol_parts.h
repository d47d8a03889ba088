// Building blocks for writing the symbol library's entries (internal to lettering/).
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lettering/stroke_font.h"
#include "lettering/symbols.h"

namespace dl::sym {

inline SymPrim line(double x1, double y1, double x2, double y2) { return SymLine{x1, y1, x2, y2}; }
inline SymPrim circle(double x, double y, double r) { return SymCircle{x, y, r}; }
inline SymPrim arc(double x, double y, double r, double a1, double a2) { return SymArc{x, y, r, a1, a2}; }
inline SymPrim polyline(std::vector<SymPoint> pts) { return SymPolyline{std::move(pts)}; }
inline SymPrim ref(std::string n, double x = 0, double y = 0) { return SymRef{std::move(n), x, y, 1, 0}; }

// A text primitive; the font key is absent for Simplex.
inline SymPrim text(double x, double y, double h, std::string s, double rot = 0,
                    std::optional<char> f = std::nullopt) {
    return SymText{x, y, h, std::move(s), rot, f, std::nullopt};
}

// Computed coordinates are rounded to six decimals so that exported blocks stay
// readable (+ 0.0 turns a negative zero into zero).
inline double r6(double v) { return std::round(v * 1e6) / 1e6 + 0.0; }

// A Simplex label centred on (cx, cy): the text's middle on cx, half its cap height below cy.
inline SymPrim centredLabel(double cx, double cy, double h, std::string s) {
    const double w = strokeTextWidth(s, h, 's');
    return text(r6(cx - w / 2), r6(cy - h / 2), h, std::move(s));
}

// The lines of a closed outline through these corners, one line per side.
inline void addOutline(std::vector<SymPrim>& out, const std::vector<SymPoint>& corners) {
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const SymPoint& a = corners[i];
        const SymPoint& b = corners[(i + 1) % corners.size()];
        out.push_back(line(a.x, a.y, b.x, b.y));
    }
}

// Lines of left-aligned text from the top down: one text per line, baselines
// `pitch` apart, the first at y = top.
inline void addTextLines(std::vector<SymPrim>& out, double x, double top, double pitch, double h,
                         const std::vector<std::string_view>& lines, std::optional<char> f = std::nullopt) {
    // Each line's place is computed afresh and rounded, so that no line lands a hair off
    // its value (0 must stay 0, not -5.5e-17 after repeated subtraction).
    for (std::size_t i = 0; i < lines.size(); ++i)
        out.push_back(text(x, r6(top - static_cast<double>(i) * pitch), h, std::string(lines[i]), 0, f));
}

// The entries, by group, each in table order.
std::vector<SymbolEntry> pointMarkers();
std::vector<SymbolEntry> figures();

// Figures made mostly of lettering (title blocks, notes), called by figures().
SymbolEntry titleBlockTITLE();
SymbolEntry titleBlockTB();
SymbolEntry noteACCCS();
SymbolEntry noteNPDES();
SymbolEntry noteNPDES_B();
SymbolEntry noteASB();
SymbolEntry noteDET();
SymbolEntry noteACCPW7();

// The drafting firm whose particulars the title blocks, seals and compass rose
// carry. All of it is invented: the names are placeholders, the state does not
// exist, the telephone numbers are in the range set aside for fiction.
struct Firm {
    static constexpr std::string_view name = "ACME SURVEYING & ENGINEERING, INC.";
    static constexpr std::string_view roseLines[3] = {"ACME", "SURVEYING &", "ENGINEERING"};
    static constexpr std::string_view street = "1234 EXAMPLE PARKWAY, SUITE 100";
    static constexpr std::string_view city = "SPRINGFIELD, FREEDONIA 00000";
    static constexpr std::string_view phone = "TEL. (555) 555-0100";
    static constexpr std::string_view fax = "FAX (555) 555-0199";
    static constexpr std::string_view state = "FREEDONIA";
    static constexpr std::string_view surveyor = "JANE ROE";
    static constexpr std::string_view surveyorTitle = "PROFESSIONAL LAND SURVEYOR";
    static constexpr std::string_view surveyorReg = "REGISTRATION NO. LS 0000";
    static constexpr std::string_view surveyorSealNo = "LS 0000";
    static constexpr std::string_view engineer = "JOHN DOE";
    static constexpr std::string_view engineerTitle = "PROFESSIONAL ENGINEER";
    static constexpr std::string_view engineerReg = "REGISTRATION NO. PE 0000";
    static constexpr std::string_view engineerSealNo = "PE 0000";
};

}  // namespace dl::sym
