// Plots on paper and in files: the pages of a plot layout painted by the window's own
// painter onto a PDF writer, a printer, an image or an SVG generator. What is drawn, and
// how, is the painter's; this adds only the paper's pens and what a page needs around
// the drawing (its size, a tile's label, the document's title).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QString>

#include "plot/layout.h"
#include "plot/pens.h"
#include "render/scene.h"
#include "render/view.h"

namespace dl {

// Painting without a window (the command line, the thumbnailer, benchmarks): a Qt
// application on the offscreen platform, which needs no display, with the bundled fonts
// loaded. Qt's notes about the session (no runtime folder) are kept off the error
// stream; its critical messages still show. One per program, for as long as it paints.
class OffscreenPainting {
public:
    explicit OffscreenPainting(const char* programName);
    ~OffscreenPainting();
    OffscreenPainting(const OffscreenPainting&) = delete;
    OffscreenPainting& operator=(const OffscreenPainting&) = delete;

private:
    struct App;
    std::unique_ptr<App> app_;
};

struct PlotLook {
    bool color = false;       // pen colours by layer; otherwise black on white
    PenWidths pens;           // the width of each layer's lines by its pen
};

// One drawing to plot: what is painted (a scene: the model, toggles and layer
// visibility), the drawing's name for the tiles' labels, and where it lands.
struct PlotJob {
    const Scene* scene = nullptr;
    QString name;
    PlotLayout layout;
};

constexpr double kPdfDpi = 1200;     // device units of PDF pages and printers' paper
constexpr double kSvgDpi = 96;       // an SVG user unit is a CSS pixel
constexpr double kDefaultPngDpi = 150;

// The content a plot frames: the box of the drawing on the scene's shown layers (the
// world turned `turn` radians), a placed sheet with all its lettering and symbols, which
// may reach past its frame; or what a W x H stage shows in `view`, turned `rotQ` quarters.
std::optional<PlotContent> wholeDrawing(const Scene& s, double turn);
PlotContent currentView(const ViewTf& view, int rotQ, double W, double H);

// The layout of a scene's plot: the request, the content, the sheet placed only while
// the scene shows it. No page is made that nothing shown falls on: tiles without any
// are left out (and listed), and a plot of one such page fails (a fault of the drawing).
PlotLayout layoutFor(const Scene& s, const PlotRequest& request, const PlotContent& content);

// Paints one page of a job on a painter whose device has `dpi` units per inch with the
// page's top-left corner at its origin. `searchable` also sets every text as invisible
// real text (vector outputs). `gatherStrokes` draws the strokes of each pen of a layer
// as one path: a surface that writes every draw call out as an element of its own (an
// SVG) is then spared one element per stroke, and draws the same.
void paintPlotPage(QPainter& p, const PlotJob& job, const PlotPage& page, const PlotLook& look, double dpi,
                   bool searchable, bool gatherStrokes = false);

// A page's paper as a device's page layout: its size exactly, standing as it stands,
// without margins.
QPageLayout plotPageLayout(const PlotPage& page);

// Told after each page is painted, with the pages done and the pages in all; false stops
// the painting there (a cancelled plot).
using PageProgress = std::function<bool(std::size_t done, std::size_t total)>;

// Every page of every job on a paged device (a PDF writer, a printer), each page sized
// as its paper. False when the device cannot be painted on, or when `progress` stopped it.
bool paintPlotPages(QPagedPaintDevice& device, const std::vector<PlotJob>& jobs, const PlotLook& look,
                    const PageProgress& progress = {});

// A preview of a built drawing, as the file managers' thumbnailer and the window's archive
// list show it: the title sheet placed when there is one, every layer shown, drawn on
// white with pens and marks at the sizes the window gives them, the whole drawing fitted
// into a size x size square with its long side filled. Needs no application object, so
// it can be made on any thread.
QImage thumbnailImage(Model m, int size);

// Why a PNG of the page at `dpi` cannot be made (too large an image), or none.
std::optional<QString> pngSizeProblem(const PlotPage& page, double dpi);

// The files: a PDF of every page of every job titled `title` (empty when `progress`
// stopped it); a PNG or an SVG of the job's one page. None, with `err` set, when the
// image would be too large.
QByteArray plotPdf(const std::vector<PlotJob>& jobs, const PlotLook& look, const QString& title,
                   const PageProgress& progress = {});
std::optional<QByteArray> plotPng(const PlotJob& job, const PlotLook& look, double dpi, QString& err);
QByteArray plotSvg(const PlotJob& job, const PlotLook& look, const QString& title);

}  // namespace dl
