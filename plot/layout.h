// The plot layout: which paper, which way round, at what scale, and which part of the
// world lands where on each page. Plain arithmetic over plain values, shared by the
// window's Plot dialog and the command line, and checked as tables without any surface.
//
// Paper lengths are inches; paper positions are inches from the page's top-left corner
// with y downwards. World lengths are feet. A scale of N means 1 inch on paper = N feet.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model.h"
#include "core/pool.h"

namespace dl {

// A paper size, portrait (w <= h) for the named sizes; "sheet" is the drawing's own.
struct Paper {
    std::string name;
    double w = 0, h = 0;
};

constexpr std::string_view kSheetPaper = "sheet";

// The named sizes in the order the window lists them, "sheet" first.
const std::vector<Paper>& namedPapers();

// The paper of a name (any letter case), "sheet" taking the drawing's own sheet size;
// none for a name that is not in the table.
std::optional<Paper> paperNamed(std::string_view name, const Model& m);

// The scales the window offers, in feet per inch.
extern const std::vector<double> kEngineeringScales;

struct PlotScale {
    enum Kind { Feet, Fit, Sheet } kind = Fit;
    double feetPerInch = 0;   // for Feet
};

// "fit", "sheet" or a positive number of feet per inch; none otherwise.
std::optional<PlotScale> parsePlotScale(std::string_view text);

enum class Orientation { Auto, Portrait, Landscape };

// What lands on the paper: a rectangle of the world, w x h feet along the plot's axes,
// centred on `centre`, after the world is turned by `turn` radians counter-clockwise.
struct PlotContent {
    Pt centre;
    double w = 0, h = 0;
    double turn = 0;
};

// The content that frames an extents box, with the world turned by `turn` (the box is
// widened to the box of its turned corners).
std::optional<PlotContent> contentOfBox(const Extents& box, double turn);

// The placed title sheet as content: its frame, turned square to the paper.
PlotContent contentOfSheet(const SheetTf& tf);

struct PlotRequest {
    std::string paper = std::string(kSheetPaper);
    PlotScale scale;
    Orientation orientation = Orientation::Auto;
    std::optional<double> margin;   // inches kept free around a fitted drawing; none: the default
    bool tile = false;
};

constexpr double kDefaultMargin = 0.25;   // on named papers; the drawing's own sheet has none
constexpr double kTileOverlap = 0.5;      // inches that neighbouring tiles share
constexpr double kPointsPerInch = 72;     // the unit of PDF pages and of lettering sizes

// One page: its paper and where the world lands on it. A world point p lies on the page
// at x = at.x + q.x * inchesPerFoot, y = at.y - q.y * inchesPerFoot, where q is p - centre
// turned by `turn` counter-clockwise.
struct PlotPage {
    double paperW = 0, paperH = 0;   // inches, as the page stands
    Pt centre;                       // world
    double turn = 0;                 // radians
    double inchesPerFoot = 0;
    Pt at;                           // where `centre` lies on the page, inches
    std::string label;               // "row 1, column 2 of 2 × 3" on tiles, else empty
};

// The page position of a world point, and the world point at a page position.
Pt onPage(const PlotPage& page, Pt world);
Pt atWorld(const PlotPage& page, Pt paper);

struct PlotLayout {
    std::vector<PlotPage> pages;   // one, or the tiles row by row
    std::string paperName;
    double feetPerInch = 0;
    int across = 1, down = 1;      // sheets the content needs at this scale
    std::string note;              // "needs 2 × 3 sheets of ARCH-D at 1" = 50'", or empty
    std::string error;             // why nothing can be plotted; then there are no pages
    bool drawingFault = false;     // the error lies in the drawing (its own sheet's size, or
                                   // nothing of it on the paper), not in the request
    std::vector<std::string> leftOut;   // labels of the tiles left out, nothing falling on them
};

// Lays the content out. `scale` Sheet needs the sheet placed (`sheetTf`); its content is
// then the sheet whatever `content` says, and the frame lies exactly on paper of its size.
PlotLayout layoutPlot(const PlotRequest& request, const PlotContent& content, const Model& m,
                      const std::optional<SheetTf>& placedSheet);

// "1\" = 50'": the scale as a plot states it: two decimals at most from 0.1 foot an inch
// on, three significant digits below ("1\" = 0.000423'").
std::string scaleText(double feetPerInch);

}  // namespace dl
