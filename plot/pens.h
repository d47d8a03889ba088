// Line weights on paper: the width each pen plots at. A layer's pen (1 to 8, as the
// drawing's layer table gives it) picks the width of its lines, polylines and arcs;
// lettering and symbols keep the finest stroke. The screen draws every pen alike.
//
// A table can be written as text, one `PEN WIDTH_MM` per line ("3 0.50"); `#` starts a
// comment, blank lines are passed over, and the pens a table leaves out keep the default.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace dl {

constexpr int kPens = 8;
constexpr double kLeastPenMm = 0.13;   // no stroke on paper is thinner
constexpr double kWidestPenMm = 10;

struct PenWidths {
    // Millimetres for pens 1 to 8. The default keeps contours and hatching (pens 1 and 8)
    // fine, most lines medium, and lot lines (pen 2) and boundaries (pen 3) heavy, as
    // surveyors' layer tables give those pens.
    std::array<double, kPens> mm = {0.13, 0.35, 0.50, 0.25, 0.18, 0.18, 0.25, 0.13};

    // The width of a layer's pen; a pen outside 1 to 8 (or not a whole number) plots as
    // pen 7, as it also exports as the CAD colour of pen 7.
    double of(double pen) const;
    bool operator==(const PenWidths&) const = default;
};

// The table a text states, starting from the default; none, with `error` naming the
// line and what is wrong with it, when a line is not a pen from 1 to 8 and a width from
// 0.13 to 10 mm, or names a pen a second time.
std::optional<PenWidths> parsePenWidths(std::string_view text, std::string& error);

// The table as text that parsePenWidths reads back: every pen, one a line.
std::string penWidthsText(const PenWidths& p);

}  // namespace dl
