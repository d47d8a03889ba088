/*
 * Turns a plot request into pages. It looks up the paper and turns it to suit the content. It then
 * takes feet per inch from a stated scale, from the placed sheet, or from fitting the content into
 * the room inside the margins. From that scale it counts the sheets needed across and down, with
 * neighbours sharing kTileOverlap. The result is either one page centred on the content or a block
 * of tiles row by row; a failure is a layout holding only an error, with drawingFault set when the
 * drawing's own sheet size is to blame. onPage and atWorld apply the same turn and scale in
 * opposite directions.
 */
#include "plot/layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/decimals.h"

namespace dl {
namespace {

constexpr double kMm = 1 / 25.4;
constexpr double kLargestPaper = 200;   // inches; PDF readers refuse larger pages
// (and the smallest paper, 1 inch a side, leaves tiles room beside their overlap)
constexpr int kMostTiles = 1000;
constexpr double kSlack = 1e-9;         // content exactly the paper's size fits

// Only ASCII letters are lowered; any other byte compares as it is.
char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowered(x) == lowered(y);
           });
}

// The paper turned as asked; Auto stands it the way the content is longer.
Paper oriented(Paper p, Orientation o, const PlotContent& c) {
    // Auto goes landscape only when the content is strictly wider, so square content stays
    // portrait except on the drawing's own sheet.
    const bool landscape = o == Orientation::Landscape || (o == Orientation::Auto && c.w > c.h);
    const double shortSide = std::min(p.w, p.h), longSide = std::max(p.w, p.h);
    if (o == Orientation::Auto && p.name == kSheetPaper && c.w == c.h) return p;   // as the drawing set it
    p.w = landscape ? longSide : shortSide;
    p.h = landscape ? shortSide : longSide;
    return p;
}

// Sheets of `paper` length needed for `length`, neighbours sharing the overlap.
int sheetsFor(double length, double paper) {
    if (length <= paper * (1 + kSlack)) return 1;
    // Each sheet after the first adds (paper - overlap) of length: 20 inches on 11-inch paper
    // gives ceil(19.5 / 10.5) = 2. The slack keeps a quotient that lands a hair above a whole
    // number from costing a sheet. The cap keeps the int conversion in range and lets sheetsText
    // say "more than".
    const double n = std::ceil((length - kTileOverlap) / (paper - kTileOverlap) - kSlack);
    return n < kMostTiles + 1 ? static_cast<int>(n) : kMostTiles + 1;
}

PlotLayout failed(std::string why) {
    PlotLayout l;
    l.error = std::move(why);
    return l;
}

PlotLayout failedDrawing(std::string why) {
    PlotLayout l = failed(std::move(why));
    l.drawingFault = true;
    return l;
}

// "2 × 3 sheets", or past the most tiles a plot makes, only that it needs more.
std::string sheetsText(int across, int down) {
    if (across > kMostTiles || down > kMostTiles) return "more than " + std::to_string(kMostTiles) + " sheets";
    return std::to_string(across) + " × " + std::to_string(down) + " sheets";
}

Pt turned(Pt d, double turn) {
    const double c = std::cos(turn), s = std::sin(turn);
    return {d.x * c - d.y * s, d.x * s + d.y * c};
}

}  // namespace

const std::vector<Paper>& namedPapers() {
    static const std::vector<Paper> kPapers = {
        {"ANSI-A", 8.5, 11},  {"ANSI-B", 11, 17},  {"ANSI-C", 17, 22},  {"ANSI-D", 22, 34},   {"ANSI-E", 34, 44},
        {"ARCH-A", 9, 12},    {"ARCH-B", 12, 18},  {"ARCH-C", 18, 24},  {"ARCH-D", 24, 36},   {"ARCH-E", 36, 48},
        {"A4", 210 * kMm, 297 * kMm},  {"A3", 297 * kMm, 420 * kMm},   {"A2", 420 * kMm, 594 * kMm},
        {"A1", 594 * kMm, 841 * kMm},  {"A0", 841 * kMm, 1189 * kMm},
        {"letter", 8.5, 11},  {"legal", 8.5, 14},  {"tabloid", 11, 17},
    };
    return kPapers;
}

std::optional<Paper> paperNamed(std::string_view name, const Model& m) {
    if (sameName(name, kSheetPaper)) return Paper{std::string(kSheetPaper), m.sheetW, m.sheetH};
    for (const Paper& p : namedPapers())
        if (sameName(name, p.name)) return p;
    return std::nullopt;
}

const std::vector<double> kEngineeringScales = {10, 20, 30, 40, 50, 60, 100, 200, 500, 1000};

std::optional<PlotScale> parsePlotScale(std::string_view text) {
    if (sameName(text, "fit")) return PlotScale{PlotScale::Fit, 0};
    if (sameName(text, "sheet")) return PlotScale{PlotScale::Sheet, 0};
    double v = 0;
    // The number must take the whole text, so "50ft" or a trailing space is refused. A positive
    // value whose reciprocal overflows is refused too, so 1 / feetPerInch stays finite later.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || !(v > 0) || !std::isfinite(1 / v))
        return std::nullopt;
    return PlotScale{PlotScale::Feet, v};
}

std::optional<PlotContent> contentOfBox(const Extents& box, double turn) {
    if (box.empty()) return std::nullopt;
    const Pt centre{(box.minx + box.maxx) / 2, (box.miny + box.maxy) / 2};
    double hw = 0, hh = 0;
    // The box is symmetric about its centre, so the other two corners are these negated and give
    // the same extents. Example: a 4 x 2 box turned by 90 degrees yields hw = 1 and hh = 2, so the
    // content is 2 x 4.
    for (const Pt corner : {Pt{box.minx, box.miny}, Pt{box.maxx, box.miny}}) {
        const Pt q = turned({corner.x - centre.x, corner.y - centre.y}, turn);
        hw = std::max(hw, std::abs(q.x));
        hh = std::max(hh, std::abs(q.y));
    }
    if (!std::isfinite(hw) || !std::isfinite(hh)) return std::nullopt;
    return PlotContent{centre, 2 * hw, 2 * hh, turn};
}

PlotContent contentOfSheet(const SheetTf& tf) {
    // The sheet's centre is its origin plus half its scaled frame turned by th; the negated turn
    // stands the frame square to the paper.
    const Pt mid = turned({tf.w / 2 * tf.s, tf.h / 2 * tf.s}, tf.th);
    return PlotContent{{tf.tx + mid.x, tf.ty + mid.y}, tf.w * tf.s, tf.h * tf.s, -tf.th};
}

Pt onPage(const PlotPage& page, Pt world) {
    const Pt q = turned({world.x - page.centre.x, world.y - page.centre.y}, page.turn);
    // Page y runs downwards, so the turned world y is subtracted.
    return {page.at.x + q.x * page.inchesPerFoot, page.at.y - q.y * page.inchesPerFoot};
}

Pt atWorld(const PlotPage& page, Pt paper) {
    const Pt q{(paper.x - page.at.x) / page.inchesPerFoot, -(paper.y - page.at.y) / page.inchesPerFoot};
    const Pt d = turned(q, -page.turn);
    return {page.centre.x + d.x, page.centre.y + d.y};
}

// "12.50" -> "12.5", "3.00" -> "3", "1.20e-9" -> "1.2e-9".
std::string withoutTrailingZeros(std::string n) {
    // With no exponent, find gives npos and the whole string is the mantissa.
    const std::size_t e = std::min(n.find('e'), n.size());
    std::string mantissa = n.substr(0, e);
    // Zeros are stripped only after a decimal point, so "100" keeps its zeros.
    if (mantissa.find('.') != std::string::npos) {
        while (mantissa.back() == '0') mantissa.pop_back();
        if (mantissa.back() == '.') mantissa.pop_back();
    }
    return mantissa + n.substr(e);
}

std::string scaleText(double feetPerInch) {
    return "1\" = " +
           withoutTrailingZeros(feetPerInch >= 0.1 ? fixedDecimals(feetPerInch, 2) : threeSignificant(feetPerInch)) +
           "'";
}

PlotLayout layoutPlot(const PlotRequest& request, const PlotContent& given, const Model& m,
                      const std::optional<SheetTf>& placedSheet) {
    const std::optional<Paper> named = paperNamed(request.paper, m);
    if (!named) return failed("unknown paper \"" + request.paper + "\"");
    // Only the drawing's own sheet can have such a size: the drawing is at fault.
    if (!(named->w > 0 && named->h > 0 && named->w <= kLargestPaper && named->h <= kLargestPaper))
        return failedDrawing("the paper " + named->name + " is larger than 200 inches a side");
    if (named->w < 1 || named->h < 1)
        return failedDrawing("the paper " + named->name + " is smaller than 1 inch a side");
    const bool onSheet = request.scale.kind == PlotScale::Sheet;
    if (onSheet && !placedSheet)
        return failed(m.sheetTf ? "scale \"sheet\" needs a placed title sheet (turn the sheet on)"
                                : "scale \"sheet\": the drawing has no title sheet to place");
    const PlotContent content = onSheet ? contentOfSheet(*placedSheet) : given;
    if (!std::isfinite(content.w) || !std::isfinite(content.h) || !std::isfinite(content.centre.x) ||
        !std::isfinite(content.centre.y))
        return failed("nothing to plot");

    const Paper paper = oriented(*named, request.orientation, content);
    // An unset margin is 0 on the drawing's own sheet, whose frame fills the paper, and
    // kDefaultMargin elsewhere.
    const double margin = request.margin.value_or(named->name == kSheetPaper ? 0 : kDefaultMargin);
    const double roomW = paper.w - 2 * margin, roomH = paper.h - 2 * margin;
    // Written as negated comparisons so that a NaN margin or room also fails.
    if (!(margin >= 0) || !(roomW > 0) || !(roomH > 0)) return failed("the margins leave no room on the paper");

    PlotLayout l;
    l.paperName = paper.name;
    switch (request.scale.kind) {
        case PlotScale::Feet: l.feetPerInch = request.scale.feetPerInch; break;
        case PlotScale::Sheet: l.feetPerInch = placedSheet->s; break;
        // The larger ratio makes both sides fit. Example: 100 x 50 feet in 10.5 x 8 inches of room
        // gives max(9.52, 6.25) = 9.52 feet per inch.
        case PlotScale::Fit: l.feetPerInch = std::max(content.w / roomW, content.h / roomH); break;
    }
    // A single point, or content too small to measure: any scale shows it.
    if (!(l.feetPerInch > 0) || (request.scale.kind == PlotScale::Fit && !std::isfinite(1 / l.feetPerInch)))
        l.feetPerInch = 1;
    // Catches a scale that is still infinite, such as an overflowing fit ratio.
    if (!std::isfinite(l.feetPerInch)) return failed("nothing to plot");
    // A stated scale so small that an inch of paper holds no measurable ground.
    if (!std::isfinite(1 / l.feetPerInch)) return failed("a scale of " + scaleText(l.feetPerInch) + " is too small to plot");

    // At a stated scale the content may use the whole paper; the margins only keep a
    // fitted drawing off the edges.
    const double onW = content.w / l.feetPerInch, onH = content.h / l.feetPerInch;
    // Sheets are counted against the whole paper, not the room inside the margins, as the comment
    // above says.
    l.across = sheetsFor(onW, paper.w);
    l.down = sheetsFor(onH, paper.h);
    const bool fits = l.across == 1 && l.down == 1;
    if (!fits)
        l.note = "needs " + sheetsText(l.across, l.down) + " of " + paper.name + " at " + scaleText(l.feetPerInch);

    // The content's centre goes to the paper's centre; tiles below change only `at` and `label`.
    PlotPage page{paper.w, paper.h, content.centre, content.turn, 1 / l.feetPerInch, {paper.w / 2, paper.h / 2}, {}};
    // An untiled plot that does not fit is still one centred page with the content running past
    // its edges; the note tells how many sheets it would take.
    if (fits || !request.tile) {
        l.pages.push_back(page);
        return l;
    }
    // This check comes after the single-page return, so an oversized request can still be plotted
    // untiled.
    if (l.across * l.down > kMostTiles)
        return failed(l.note + ": more than 1000 pages; choose a larger paper, or more feet to the inch");
    // The tiles form one block centred on the content; each page shows its part of it.
    const double left = -(l.across * paper.w - (l.across - 1) * kTileOverlap) / 2;
    const double top = -(l.down * paper.h - (l.down - 1) * kTileOverlap) / 2;
    for (int r = 0; r < l.down; ++r)
        for (int c = 0; c < l.across; ++c) {
            page.at = {-(left + c * (paper.w - kTileOverlap)), -(top + r * (paper.h - kTileOverlap))};
            page.label = "row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1);
            l.pages.push_back(page);
        }
    return l;
}

}  // namespace dl
