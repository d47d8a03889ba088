#include "plot/render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <numbers>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>

#include "core/version.h"
#include "export/dxf.h"
#include "viewer/paint.h"
#include "viewer/style.h"

namespace dl {
namespace {

constexpr double kPointsPerInch = 72;
constexpr double kMostPngPixels = 120e6;   // 480 MB of image
constexpr double kLabelPt = 8;             // tile labels
constexpr double kLabelInset = 0.2;        // inches from the page's lower-left corner

// Pen colours on white paper, by the CAD colour number that a pen exports as. The
// colour that shows white on a CAD screen is black on paper, and the light screen
// colours are deepened so that yellow and cyan lines still read on white.
QColor paperColourOfPen(double pen) {
    switch (penToAci(pen)) {
        case 1: return QColor(220, 0, 0);
        case 2: return QColor(190, 150, 0);
        case 3: return QColor(0, 150, 0);
        case 4: return QColor(0, 150, 190);
        case 5: return QColor(0, 0, 220);
        case 6: return QColor(200, 0, 200);
        case 8: return QColor(110, 110, 110);
        default: return QColor(0, 0, 0);
    }
}

// Screen pixels count as points on paper: dashes and marker crosses come out as long as
// they look on a screen, and no stroke is thinner than the least pen.
StrokeStyle paperStyle(const ViewerState& s, const PlotLook& look, double dpi, bool searchable) {
    StrokeStyle st;
    st.unit = dpi / kPointsPerInch;
    st.lineWidth = look.minPenMm / 25.4 * dpi;
    st.letterMinWidth = st.lineWidth;
    st.textMinPx = 0.5;      // lettering half a point tall is still drawn
    st.symbolMinPx = 0.5;
    st.penFloor = true;
    st.searchableText = searchable;
    if (look.color && s.model)
        for (const LayerGroup& g : s.byLayer) {
            const auto def = s.model->layers.find(g.layer);
            st.layerInk[g.layer] = paperColourOfPen(def != s.model->layers.end() ? def->second.pen : 7);
        }
    return st;
}

// The world box a page shows: the box of its corners taken back into the world.
WorldBox seenOnPage(const PlotPage& page) {
    WorldBox box{1e300, 1e300, -1e300, -1e300};
    for (const Pt corner : {Pt{0, 0}, Pt{page.paperW, 0}, Pt{0, page.paperH}, Pt{page.paperW, page.paperH}}) {
        const Pt w = atWorld(page, corner);
        box.x0 = std::min(box.x0, w.x);
        box.y0 = std::min(box.y0, w.y);
        box.x1 = std::max(box.x1, w.x);
        box.y1 = std::max(box.y1, w.y);
    }
    return box;
}

// A tile's label, small in the lower-left corner: the drawing and the tile's place.
void paintTileLabel(QPainter& p, const PlotJob& job, const PlotPage& page, double dpi) {
    if (page.label.empty()) return;
    QFont font = monoFont(100);
    font.setPixelSize(std::max(1, int(std::lround(kLabelPt / kPointsPerInch * dpi))));
    p.save();
    p.setFont(font);
    p.setPen(Qt::black);
    const QString text = job.state->baseName + QStringLiteral(" — ") + QString::fromStdString(page.label) +
                         QStringLiteral(" — ") + QString::fromStdString(job.layout.note);
    p.drawText(QPointF(kLabelInset * dpi, (page.paperH - kLabelInset) * dpi), text);
    p.restore();
}

void onlyGraveQtMessages(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fputs((msg.toStdString() + "\n").c_str(), stderr);
}

}  // namespace

// Qt keeps the arguments it is given for the application's lifetime.
struct OffscreenPainting::App {
    explicit App(const char* programName) : name(programName) {}
    std::string name, flag = "-platform", platform = "offscreen";
    int argc = 3;
    char* argv[4] = {name.data(), flag.data(), platform.data(), nullptr};
    std::unique_ptr<QGuiApplication> gui;
};

OffscreenPainting::OffscreenPainting(const char* programName) : app_(std::make_unique<App>(programName)) {
    qInstallMessageHandler(onlyGraveQtMessages);
    app_->gui = std::make_unique<QGuiApplication>(app_->argc, app_->argv);
    loadBundledFonts();
}

OffscreenPainting::~OffscreenPainting() = default;

ViewerState plotState(Model m, Toggles t, const QString& name) {
    ViewerState s;
    s.model = std::move(m);
    s.baseName = name;
    s.stitchOn = t.stitchOn;
    s.sheetOn = t.sheetOn;
    regroup(s);
    for (const LayerGroup& g : s.byLayer) s.layerVis[g.layer] = true;
    return s;
}

std::optional<PlotContent> wholeDrawing(const ViewerState& s, double turn) {
    std::vector<const Entity*> shown;
    for (const LayerGroup& g : s.byLayer)
        if (layerShown(s, g.layer)) shown.insert(shown.end(), g.ents.begin(), g.ents.end());
    return contentOfBox(extents(shown), turn);
}

PlotContent currentView(const ViewerState& s, double W, double H) {
    const Viewport vp{s.view, s.rotQ, W, H};
    const WorldBox box = visibleWorld(vp);
    const bool across = (s.rotQ & 1) != 0;   // a quarter turn lays the world's y across the screen
    return PlotContent{{(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2},
                       across ? box.y1 - box.y0 : box.x1 - box.x0,
                       across ? box.x1 - box.x0 : box.y1 - box.y0,
                       (s.rotQ & 3) * std::numbers::pi / 2};
}

PlotLayout layoutFor(const ViewerState& s, const PlotRequest& request, const PlotContent& content) {
    static const Model kNoModel;
    const std::optional<SheetTf> placed = s.model && s.sheetOn ? s.model->sheetTf : std::nullopt;
    return layoutPlot(request, content, s.model ? *s.model : kNoModel, placed);
}

void paintPlotPage(QPainter& p, const PlotJob& job, const PlotPage& page, const PlotLook& look, double dpi,
                   bool searchable) {
    const ViewerState& s = *job.state;
    const SurfaceView view{page.centre, QPointF(page.at.x * dpi, page.at.y * dpi), page.inchesPerFoot * dpi,
                           page.turn * 180 / std::numbers::pi, seenOnPage(page)};
    p.save();
    p.setClipRect(QRectF(0, 0, page.paperW * dpi, page.paperH * dpi));
    paintLayers(p, s, Qt::black, view, paperStyle(s, look, dpi, searchable));
    p.restore();
    paintTileLabel(p, job, page, dpi);
}

QPageLayout plotPageLayout(const PlotPage& page) {
    const QSizeF portrait(std::min(page.paperW, page.paperH), std::max(page.paperW, page.paperH));
    const QPageSize size(portrait, QPageSize::Inch, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, page.paperW > page.paperH ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

bool paintPlotPages(QPagedPaintDevice& device, const std::vector<PlotJob>& jobs, const PlotLook& look,
                    const PageProgress& progress) {
    const PlotPage* first = nullptr;
    for (const PlotJob& job : jobs)
        if (!job.layout.pages.empty()) {
            first = &job.layout.pages.front();
            break;
        }
    if (!first) return false;
    device.setPageLayout(plotPageLayout(*first));
    QPainter p;
    if (!p.begin(&device)) return false;
    const double dpi = device.logicalDpiX();
    std::size_t total = 0, done = 0;
    for (const PlotJob& job : jobs) total += job.layout.pages.size();
    for (const PlotJob& job : jobs)
        for (const PlotPage& page : job.layout.pages) {
            if (done > 0) {
                device.setPageLayout(plotPageLayout(page));
                device.newPage();
            }
            paintPlotPage(p, job, page, look, dpi, true);
            if (progress && !progress(++done, total)) {
                p.end();
                return false;
            }
        }
    return p.end();
}

namespace {

constexpr double kScreenDpi = 96;     // pens and marks at the sizes the window gives them
constexpr double kThumbnailBorderPx = 2;

// The page that fits the content into a size x size square, the long side filled.
PlotPage thumbnailPage(const PlotContent& c, int size) {
    const double longSide = std::max(c.w, c.h);
    const double w = longSide > 0 ? std::max(1.0, std::round(size * c.w / longSide)) : size;
    const double h = longSide > 0 ? std::max(1.0, std::round(size * c.h / longSide)) : size;
    const double room = (size - 2 * kThumbnailBorderPx) / kScreenDpi;   // inches on the long side
    PlotPage page;
    page.paperW = w / kScreenDpi;
    page.paperH = h / kScreenDpi;
    page.centre = c.centre;
    page.turn = c.turn;
    page.inchesPerFoot = longSide > 0 ? room / longSide : 1;
    page.at = {page.paperW / 2, page.paperH / 2};
    return page;
}

}  // namespace

QImage thumbnailImage(Model m, int size) {
    const ViewerState state = plotState(std::move(m), {false, true}, QString());
    const PlotPage page = thumbnailPage(wholeDrawing(state, 0).value_or(PlotContent{}), size);
    PlotJob job{&state, {}};
    job.layout.pages = {page};
    QImage image(int(std::lround(page.paperW * kScreenDpi)), int(std::lround(page.paperH * kScreenDpi)),
                 QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    paintPlotPage(p, job, page, PlotLook{}, kScreenDpi, false);
    return image;
}

QByteArray plotPdf(const std::vector<PlotJob>& jobs, const PlotLook& look, const QString& title,
                   const PageProgress& progress) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(int(kPdfDpi));
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("Draftlens ") + QString::fromLatin1(kVersion));
        if (!paintPlotPages(pdf, jobs, look, progress)) return {};
    }
    return bytes;
}

std::optional<QString> pngSizeProblem(const PlotPage& page, double dpi) {
    const double w = std::round(page.paperW * dpi), h = std::round(page.paperH * dpi);
    if (dpi > 0 && w >= 1 && h >= 1 && w * h <= kMostPngPixels) return std::nullopt;
    return QStringLiteral("an image of %1 × %2 pixels is too large; choose a lower resolution")
        .arg(w, 0, 'f', 0)
        .arg(h, 0, 'f', 0);
}

std::optional<QByteArray> plotPng(const PlotJob& job, const PlotLook& look, double dpi, QString& err) {
    if (job.layout.pages.empty()) return std::nullopt;
    const PlotPage& page = job.layout.pages.front();
    if (const std::optional<QString> problem = pngSizeProblem(page, dpi)) {
        err = *problem;
        return std::nullopt;
    }
    const double w = std::round(page.paperW * dpi), h = std::round(page.paperH * dpi);
    QImage image(int(w), int(h), QImage::Format_RGB32);
    image.fill(Qt::white);
    const int perMetre = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(perMetre);
    image.setDotsPerMeterY(perMetre);
    {
        QPainter p(&image);
        paintPlotPage(p, job, page, look, dpi, false);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray plotSvg(const PlotJob& job, const PlotLook& look, const QString& title) {
    if (job.layout.pages.empty()) return {};
    const PlotPage& page = job.layout.pages.front();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setResolution(int(kSvgDpi));
        const QSizeF size(page.paperW * kSvgDpi, page.paperH * kSvgDpi);
        svg.setSize(size.toSize());
        svg.setViewBox(QRectF(QPointF(0, 0), size));
        svg.setTitle(title);
        svg.setDescription(QStringLiteral("Plotted by Draftlens ") + QString::fromLatin1(kVersion));
        QPainter p(&svg);
        p.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
        paintPlotPage(p, job, page, look, kSvgDpi, true);
    }
    return bytes;
}

}  // namespace dl
