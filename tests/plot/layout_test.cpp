// The plot layout as tables: paper names, scales, orientation, what needs more sheets,
// tiles, the title sheet placed exactly on its paper; and the pen width tables.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "plot/layout.h"
#include "plot/pens.h"

namespace dl {
namespace {

constexpr double kEps = 1e-9;

PlotContent box(double w, double h) { return PlotContent{{5000, 8000}, w, h, 0}; }

PlotRequest request(const char* paper, PlotScale scale, Orientation o = Orientation::Auto, bool tile = false) {
    PlotRequest r;
    r.paper = paper;
    r.scale = scale;
    r.orientation = o;
    r.tile = tile;
    return r;
}

PlotScale feet(double n) { return PlotScale{PlotScale::Feet, n}; }
const PlotScale kFit{PlotScale::Fit, 0};
const PlotScale kSheet{PlotScale::Sheet, 0};

TEST(PlotLayout, PapersByNameInAnyCaseAndTheDrawingsOwnSheet) {
    Model m;
    m.sheetW = 42;
    m.sheetH = 30;
    struct Case {
        const char* name;
        double w, h;
    };
    for (const Case& c : {Case{"ARCH-D", 24, 36}, Case{"arch-e", 36, 48}, Case{"ANSI-A", 8.5, 11},
                          Case{"ansi-e", 34, 44}, Case{"A4", 210 / 25.4, 297 / 25.4}, Case{"a0", 841 / 25.4, 1189 / 25.4},
                          Case{"Letter", 8.5, 11}, Case{"legal", 8.5, 14}, Case{"TABLOID", 11, 17},
                          Case{"sheet", 42, 30}}) {
        const auto p = paperNamed(c.name, m);
        ASSERT_TRUE(p) << c.name;
        EXPECT_NEAR(p->w, c.w, kEps) << c.name;
        EXPECT_NEAR(p->h, c.h, kEps) << c.name;
    }
    EXPECT_FALSE(paperNamed("ARCH-F", m));
    EXPECT_FALSE(paperNamed("", m));
    EXPECT_EQ(Model{}.sheetW, 36);   // a drawing that sets no sheet
    EXPECT_EQ(Model{}.sheetH, 24);
}

TEST(PlotLayout, ScalesAndTheirText) {
    struct Case {
        const char* text;
        std::optional<PlotScale::Kind> kind;
        double n;
    };
    for (const Case& c : {Case{"40", PlotScale::Feet, 40}, Case{"12.5", PlotScale::Feet, 12.5},
                          Case{"fit", PlotScale::Fit, 0}, Case{"SHEET", PlotScale::Sheet, 0}, Case{"0", {}, 0},
                          Case{"-50", {}, 0}, Case{"50ft", {}, 0}, Case{"", {}, 0}, Case{"nan", {}, 0},
                          Case{"inf", {}, 0}, Case{"1e400", {}, 0},
                          Case{"2e-321", {}, 0}}) {   // an inch of paper would hold no ground
        const auto s = parsePlotScale(c.text);
        ASSERT_EQ(s.has_value(), c.kind.has_value()) << c.text;
        if (!s) continue;
        EXPECT_EQ(s->kind, *c.kind) << c.text;
        EXPECT_EQ(s->feetPerInch, c.n) << c.text;
    }
    EXPECT_EQ(scaleText(50), "1\" = 50'");
    EXPECT_EQ(scaleText(1000 / 10.5), "1\" = 95.24'");
    EXPECT_EQ(scaleText(2.5), "1\" = 2.5'");
    EXPECT_EQ(scaleText(0.125), "1\" = 0.13'");   // an exact half, away from zero
    // Below a tenth of a foot, three significant digits: never "1\" = 0'".
    EXPECT_EQ(scaleText(0.0423456), "1\" = 0.0423'");
    EXPECT_EQ(scaleText(0.0004), "1\" = 0.0004'");
    EXPECT_EQ(scaleText(1e-9), "1\" = 1e-9'");
}

// Paper x scale x orientation x content -> the page, the scale and the sheets needed.
TEST(PlotLayout, PaperScaleAndOrientationTable) {
    Model m;   // sheet 36 x 24
    struct Case {
        const char* what;
        PlotRequest req;
        PlotContent content;
        double paperW, paperH, feetPerInch;
        int across, down;
        const char* note;
    };
    const Case cases[] = {
        {"wide content stands the paper landscape", request("ARCH-D", feet(40)), box(1400, 900), 36, 24, 40, 1, 1, ""},
        {"content exactly the paper's size fits", request("ARCH-D", feet(40)), box(1440, 960), 36, 24, 40, 1, 1, ""},
        {"portrait asked for: two sheets across", request("ARCH-D", feet(40), Orientation::Portrait), box(1400, 900),
         24, 36, 40, 2, 1, "needs 2 × 1 sheets of ARCH-D at 1\" = 40'"},
        {"too large at 1\" = 50'", request("ARCH-D", feet(50)), box(2000, 1300), 36, 24, 50, 2, 2,
         "needs 2 × 2 sheets of ARCH-D at 1\" = 50'"},
        {"tall content stands it portrait", request("tabloid", feet(100)), box(500, 1500), 11, 17, 100, 1, 1, ""},
        {"landscape asked for", request("A3", feet(100), Orientation::Landscape), box(500, 1500), 420 / 25.4,
         297 / 25.4, 100, 1, 2, "needs 1 × 2 sheets of A3 at 1\" = 100'"},
        {"fit keeps the margins free", request("letter", kFit), box(1000, 500), 11, 8.5, 1000 / 10.5, 1, 1, ""},
        {"fit on the drawing's sheet has no margin", request("sheet", kFit), box(100, 100), 36, 24, 100.0 / 24, 1, 1,
         ""},
        {"a single point plots at 1\" = 1'", request("ANSI-A", kFit), box(0, 0), 8.5, 11, 1, 1, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PlotLayout l = layoutPlot(c.req, c.content, m, std::nullopt);
        ASSERT_EQ(l.error, "");
        ASSERT_EQ(l.pages.size(), 1u);
        const PlotPage& p = l.pages.front();
        EXPECT_NEAR(p.paperW, c.paperW, kEps);
        EXPECT_NEAR(p.paperH, c.paperH, kEps);
        EXPECT_NEAR(l.feetPerInch, c.feetPerInch, 1e-9 * c.feetPerInch);
        EXPECT_EQ(l.across, c.across);
        EXPECT_EQ(l.down, c.down);
        EXPECT_EQ(l.note, c.note);
        // Untiled, the content's centre is the page's centre, whatever fits.
        const Pt mid = onPage(p, c.content.centre);
        EXPECT_NEAR(mid.x, c.paperW / 2, kEps);
        EXPECT_NEAR(mid.y, c.paperH / 2, kEps);
    }
}

TEST(PlotLayout, RequestsThatCannotBePlotted) {
    Model m;
    PlotRequest wideMargins = request("letter", kFit);
    wideMargins.margin = 5;
    struct Case {
        PlotRequest req;
        const char* error;
    };
    for (const Case& c : {Case{request("ARCH-F", kFit), "unknown paper \"ARCH-F\""},
                          Case{request("ARCH-D", kSheet), "scale \"sheet\": the drawing has no title sheet to place"},
                          Case{wideMargins, "the margins leave no room on the paper"}}) {
        const PlotLayout l = layoutPlot(c.req, box(100, 100), m, std::nullopt);
        EXPECT_EQ(l.error, c.error);
        EXPECT_TRUE(l.pages.empty());
    }
    m.sheetTf = SheetTf{};   // found, but not shown
    EXPECT_EQ(layoutPlot(request("ARCH-D", kSheet), box(1, 1), m, std::nullopt).error,
              "scale \"sheet\" needs a placed title sheet (turn the sheet on)");
    EXPECT_FALSE(layoutPlot(request("ARCH-F", kFit), box(1, 1), m, std::nullopt).drawingFault);
    // The drawing's own sheet out of range is the drawing's fault, not the request's.
    m.sheetW = 500;
    PlotLayout l = layoutPlot(request("sheet", kFit), box(1, 1), m, std::nullopt);
    EXPECT_EQ(l.error, "the paper sheet is larger than 200 inches a side");
    EXPECT_TRUE(l.drawingFault);
    m.sheetW = 0.5;
    l = layoutPlot(request("sheet", kFit), box(1, 1), m, std::nullopt);
    EXPECT_EQ(l.error, "the paper sheet is smaller than 1 inch a side");
    EXPECT_TRUE(l.drawingFault);
    PlotRequest huge = request("ANSI-A", feet(1), Orientation::Auto, true);
    EXPECT_NE(layoutPlot(huge, box(1e6, 1e6), Model{}, std::nullopt).error.find("more than 1000 pages"),
              std::string::npos);
    // Past the most tiles the note does not make up a count.
    huge.tile = false;
    EXPECT_EQ(layoutPlot(huge, box(1e6, 1e6), Model{}, std::nullopt).note,
              "needs more than 1000 sheets of ANSI-A at 1\" = 1'");
}

// Pen tables as text: each line a pen and its width, comments and blank lines passed
// over, pens left out keeping the default; a bad line named by its number.
TEST(PlotPens, WidthTablesAndTheirFaults) {
    const PenWidths defaults;
    EXPECT_LT(defaults.of(1), defaults.of(2));   // contours finer than lot lines
    EXPECT_LT(defaults.of(2), defaults.of(3));   // and lot lines finer than boundaries
    EXPECT_EQ(defaults.of(0), defaults.of(7));   // a pen outside 1..8 plots as pen 7
    EXPECT_EQ(defaults.of(2.5), defaults.of(7));
    struct Case {
        const char* text;
        const char* error;   // empty: read, pen 3 then 0.7 mm and pen 1 0.2 mm
    };
    const Case cases[] = {
        {"3 0.7\n1 0.2\n", ""},
        {"# weights\n\n  3\t0.7   # boundary\r\n1 0.2", ""},
        {"3 0.7\n1 0.2\n\n4", "line 4: expected a pen and a width in mm, such as \"3 0.50\""},
        {"3 0.7 1", "line 1: expected a pen and a width in mm, such as \"3 0.50\""},
        {"9 0.5", "line 1: pen \"9\" is not a whole number from 1 to 8"},
        {"2.5 0.5", "line 1: pen \"2.5\" is not a whole number from 1 to 8"},
        {"x 0.5", "line 1: pen \"x\" is not a whole number from 1 to 8"},
        {"1 0.2\n3 0.05", "line 2: width \"0.05\" is not a number of mm from 0.13 to 10"},
        {"3 11", "line 1: width \"11\" is not a number of mm from 0.13 to 10"},
        {"3 0.5mm", "line 1: width \"0.5mm\" is not a number of mm from 0.13 to 10"},
        {"3 nan", "line 1: width \"nan\" is not a number of mm from 0.13 to 10"},
        {"3 0.7\n1 0.2\n3 0.5", "line 3: pen 3 is given twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const std::optional<PenWidths> p = parsePenWidths(c.text, error);
        EXPECT_EQ(error, c.error);
        ASSERT_EQ(p.has_value(), std::string(c.error).empty());
        if (!p) continue;
        PenWidths expected;
        expected.mm[2] = 0.7;
        expected.mm[0] = 0.2;
        EXPECT_EQ(*p, expected);
    }
    std::string error;
    EXPECT_EQ(parsePenWidths("", error), defaults);
    PenWidths odd;
    odd.mm = {0.13, 0.2, 0.35, 0.5, 0.7, 1, 1.4, 2.25};
    EXPECT_EQ(parsePenWidths(penWidthsText(odd), error), odd);   // the text reads back
}

// The placed sheet at the drawing's scale: turned square to the paper, each corner of
// its frame on the corner of the paper.
TEST(PlotLayout, SheetScalePutsTheFrameOnThePaperEdges) {
    Model m;
    const SheetTf tf{0.5, 40, 36, 24, 12000, 7000};
    const auto world = [&](double px, double py) {
        return Pt{tf.tx + (px * std::cos(tf.th) - py * std::sin(tf.th)) * tf.s,
                  tf.ty + (px * std::sin(tf.th) + py * std::cos(tf.th)) * tf.s};
    };
    for (const char* paper : {"ARCH-D", "sheet"}) {
        SCOPED_TRACE(paper);
        const PlotLayout l = layoutPlot(request(paper, kSheet), box(1, 1), m, tf);
        ASSERT_EQ(l.error, "");
        ASSERT_EQ(l.pages.size(), 1u);
        EXPECT_EQ(l.feetPerInch, 40);
        EXPECT_EQ(l.note, "");
        const PlotPage& p = l.pages.front();
        struct Corner {
            double sx, sy, x, y;   // sheet units -> paper inches from the top left
        };
        for (const Corner& c : {Corner{0, 0, 0, 24}, Corner{36, 0, 36, 24}, Corner{36, 24, 36, 0}, Corner{0, 24, 0, 0}}) {
            const Pt on = onPage(p, world(c.sx, c.sy));
            EXPECT_NEAR(on.x, c.x, 1e-9);
            EXPECT_NEAR(on.y, c.y, 1e-9);
        }
    }
}

TEST(PlotLayout, TilesCoverTheContentAndShareTheirOverlap) {
    const PlotContent content = box(2000, 1300);   // 40 x 26 inches at 1" = 50'
    const PlotLayout l = layoutPlot(request("ARCH-D", feet(50), Orientation::Auto, true), content, Model{}, std::nullopt);
    ASSERT_EQ(l.pages.size(), 4u);
    const char* labels[] = {"row 1, column 1", "row 1, column 2", "row 2, column 1", "row 2, column 2"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(l.pages[i].label, labels[i]);
    // Neighbours show the same world along their shared half inch.
    const auto same = [](Pt a, Pt b) { return std::abs(a.x - b.x) < 1e-6 && std::abs(a.y - b.y) < 1e-6; };
    EXPECT_TRUE(same(atWorld(l.pages[0], {36 - kTileOverlap, 10}), atWorld(l.pages[1], {0, 10})));
    EXPECT_TRUE(same(atWorld(l.pages[0], {10, 24 - kTileOverlap}), atWorld(l.pages[2], {10, 0})));
    // Together they hold every corner of the content, the block centred on it.
    const double hw = content.w / 2, hh = content.h / 2;
    EXPECT_NEAR(onPage(l.pages[0], {content.centre.x - hw, content.centre.y + hh}).x,
                36 - onPage(l.pages[3], {content.centre.x + hw, content.centre.y - hh}).x, 1e-9);
    for (const Pt corner : {Pt{-hw, hh}, Pt{hw, hh}, Pt{-hw, -hh}, Pt{hw, -hh}}) {
        const Pt w{content.centre.x + corner.x, content.centre.y + corner.y};
        bool onSome = false;
        for (const PlotPage& p : l.pages) {
            const Pt q = onPage(p, w);
            onSome |= q.x >= 0 && q.x <= p.paperW && q.y >= 0 && q.y <= p.paperH;
        }
        EXPECT_TRUE(onSome) << corner.x << ", " << corner.y;
    }
}

TEST(PlotLayout, TurnedContentAndTheWayBack) {
    const Extents e{0, 0, 100, 50};
    const auto quarter = contentOfBox(e, std::numbers::pi / 2);
    ASSERT_TRUE(quarter);
    EXPECT_NEAR(quarter->w, 50, 1e-9);
    EXPECT_NEAR(quarter->h, 100, 1e-9);
    EXPECT_FALSE(contentOfBox(Extents{}, 0));   // nothing drawn

    const PlotPage p{36, 24, {1000, 2000}, 0.7, 1.0 / 40, {18, 12}, {}};
    for (const Pt w : {Pt{1000, 2000}, Pt{1234.5, 1876.25}, Pt{-50, 9000}}) {
        const Pt back = atWorld(p, onPage(p, w));
        EXPECT_NEAR(back.x, w.x, 1e-9);
        EXPECT_NEAR(back.y, w.y, 1e-9);
    }
    // North up at no turn: a point 40 feet north lies an inch higher on the paper.
    const PlotPage flat{36, 24, {0, 0}, 0, 1.0 / 40, {18, 12}, {}};
    EXPECT_NEAR(onPage(flat, {0, 40}).y, 11, 1e-12);
    EXPECT_NEAR(onPage(flat, {40, 0}).x, 19, 1e-12);
}

}  // namespace
}  // namespace dl
