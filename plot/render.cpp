#include "plot/render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <numbers>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>

#include "core/thread_crew.h"
#include "core/version.h"
#include "export/dxf.h"
#include "plot/drawn_box.h"
#include "plot/pdf_engine.h"
#include "plot/svg_engine.h"
#include "render/paint.h"
#include "render/style.h"

namespace dl {
namespace {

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
// they look on a screen, and no stroke is thinner than the least pen. The screen stands
// a named cross in for a symbol too small to make out; paper has the resolution to draw
// every symbol as its shape, so only an insert the library lacks is a cross, unnamed.
StrokeStyle paperStyle(const Scene& s, const PlotLook& look, double dpi, bool searchable, bool gather) {
    StrokeStyle st;
    st.unit = dpi / kPointsPerInch;
    st.lineWidth = kLeastPenMm / 25.4 * dpi;
    st.letterMinWidth = st.lineWidth;
    st.textMinPx = 0.5;      // lettering half a point tall is still drawn
    st.figureTextMinPx = 0.5;
    st.symbolMinPx = 0;
    st.markerNames = false;
    st.penFloor = true;
    st.searchableText = searchable;
    st.gatherStrokes = gather;
    if (!s.model) return st;
    for (const LayerGroup& g : s.byLayer) {
        const auto def = s.model->layers.find(g.layer);
        const double pen = def != s.model->layers.end() ? def->second.pen : 7;
        st.layerWidth[g.layer] = look.pens.of(pen) / 25.4 * dpi;
        if (look.color) st.layerInk[g.layer] = paperColourOfPen(pen);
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
    const QString text = job.name + QStringLiteral(" — ") + QString::fromStdString(page.label) +
                         QStringLiteral(" — ") + QString::fromStdString(job.layout.note);
    p.drawText(QPointF(kLabelInset * dpi, (page.paperH - kLabelInset) * dpi), text);
    p.restore();
}

// Where the i-th entity of a group can draw, as noted when the list was grouped (or
// measured now, for a scene put together without it).
EntityReach reachAt(const Scene& s, std::size_t group, std::size_t i) {
    const std::vector<const Entity*>& ents = s.byLayer[group].ents;
    const bool noted = group < s.reach.size() && s.reach[group].size() == ents.size();
    return noted ? s.reach[group][i] : entityReach(*ents[i]);
}

bool finiteReach(const EntityReach& r) {
    return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
}

// Which pages anything shown falls on: the world box an entity can draw in, taken onto
// the page, meets the paper. An entity whose box is not finite has no place on paper.
// The pages of a layout share the centre, turn and scale; only where the centre lies on
// each differs. The search ends once every page has something on it.
std::vector<bool> pagesWithContent(const Scene& s, const std::vector<PlotPage>& pages) {
    std::vector<bool> used(pages.size(), false);
    if (pages.empty()) return used;
    const PlotPage& first = pages.front();
    const double c = std::cos(first.turn), sn = std::sin(first.turn), k = first.inchesPerFoot;
    std::size_t empty = pages.size();
    for (std::size_t gi = 0; gi < s.byLayer.size(); ++gi) {
        if (!layerShown(s, s.byLayer[gi].layer)) continue;
        for (std::size_t i = 0; i < s.byLayer[gi].ents.size(); ++i) {
            const EntityReach r = reachAt(s, gi, i);
            if (!finiteReach(r)) continue;
            // The box on paper, inches from where the centre lies, y downwards.
            double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
            for (const Pt corner : {Pt{r.x0, r.y0}, Pt{r.x1, r.y0}, Pt{r.x0, r.y1}, Pt{r.x1, r.y1}}) {
                const double dx = corner.x - first.centre.x, dy = corner.y - first.centre.y;
                const double px = (dx * c - dy * sn) * k, py = -(dx * sn + dy * c) * k;
                x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
            }
            for (std::size_t p = 0; p < pages.size(); ++p) {
                const PlotPage& page = pages[p];
                if (used[p] || x1 + page.at.x < 0 || x0 + page.at.x > page.paperW || y1 + page.at.y < 0 ||
                    y0 + page.at.y > page.paperH)
                    continue;
                used[p] = true;
                if (--empty == 0) return used;
            }
        }
    }
    return used;
}

// Drops the pages nothing falls on; with none left, the layout fails.
void leaveOutEmptyPages(PlotLayout& l, const Scene& s) {
    const std::vector<bool> used = pagesWithContent(s, l.pages);
    std::vector<PlotPage> kept;
    for (std::size_t k = 0; k < l.pages.size(); ++k) {
        if (used[k]) kept.push_back(l.pages[k]);
        else l.leftOut.push_back(l.pages[k].label);
    }
    if (kept.empty()) {
        l.error = "nothing of the drawing falls on " + l.paperName + " at " + scaleText(l.feetPerInch);
        l.drawingFault = true;
        l.leftOut.clear();
    }
    l.pages = std::move(kept);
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

std::optional<PlotContent> wholeDrawing(const Scene& s, double turn) {
    Extents box = shownBox(s);
    if (s.model && sheetPlaced(*s.model, s.toggles) && layerShown(s, kSheetLayer))
        for (std::size_t gi = 0; gi < s.byLayer.size(); ++gi)
            if (s.byLayer[gi].layer == kSheetLayer)
                for (const Entity* e : s.byLayer[gi].ents) widenByDrawn(box, *e);
    return contentOfBox(box, turn);
}

PlotContent currentView(const ViewTf& view, int rotQ, double W, double H) {
    const Viewport vp{view, rotQ, W, H};
    const WorldBox box = visibleWorld(vp);
    const bool across = (rotQ & 1) != 0;   // a quarter turn lays the world's y across the screen
    return PlotContent{{(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2},
                       across ? box.y1 - box.y0 : box.x1 - box.x0,
                       across ? box.x1 - box.x0 : box.y1 - box.y0,
                       (rotQ & 3) * std::numbers::pi / 2};
}

PlotLayout layoutFor(const Scene& s, const PlotRequest& request, const PlotContent& content) {
    static const Model kNoModel;
    const std::optional<SheetTf> placed = s.model && s.toggles.sheetOn ? s.model->sheetTf : std::nullopt;
    PlotLayout l = layoutPlot(request, content, s.model ? *s.model : kNoModel, placed);
    if (l.error.empty()) leaveOutEmptyPages(l, s);
    return l;
}

namespace {

// Spans of a page's painting for each thread that paints them: spans taken one after
// another even out what the cuts' estimate of their work leaves uneven.
constexpr std::size_t kSpansPerThread = 4;

// The parts of a page's spans as they come in from the threads that paint them, set into
// the page in turn (a part painted out of turn waits for those before it) while each
// spends within the lettering budget one painting would have left it. The first that does
// not stops the setting in: it and the spans after it must be painted again.
class PartsInTurn {
public:
    PartsInTurn(PdfFile& pdf, std::size_t spans, LetteringBudget full) : pdf_(pdf), parts_(spans), full_(full) {}

    bool stopped() {
        const std::lock_guard<std::mutex> lock(m_);
        return stopped_;
    }
    // Span i painted into `part` with the whole budget, `left` of it left; `whole`: none of
    // its lettering was left out.
    void painted(std::size_t i, std::unique_ptr<PdfFile::Part> part, LetteringBudget left, bool whole) {
        const std::lock_guard<std::mutex> lock(m_);
        parts_[i] = {std::move(part), {full_.strokes - left.strokes, full_.chars - left.chars}, whole};
        while (!stopped_ && next_ < parts_.size() && parts_[next_].part) setInNext();
    }
    // The first span not in the page, and the budget one painting has left for it.
    std::size_t next() const { return next_; }
    LetteringBudget left() const { return {full_.strokes - spent_.strokes, full_.chars - spent_.chars}; }

private:
    struct Painted {
        std::unique_ptr<PdfFile::Part> part;
        LetteringBudget spent;
        bool whole = false;
    };

    void setInNext() {
        Painted& d = parts_[next_];
        if (!d.whole || spent_.strokes + d.spent.strokes > full_.strokes || spent_.chars + d.spent.chars > full_.chars) {
            stopped_ = true;
            return;
        }
        pdf_.append(*d.part);
        spent_.strokes += d.spent.strokes;
        spent_.chars += d.spent.chars;
        d.part.reset();
        ++next_;
    }

    PdfFile& pdf_;
    std::vector<Painted> parts_;
    const LetteringBudget full_;
    std::mutex m_;
    std::size_t next_ = 0;
    LetteringBudget spent_;   // by the spans in the page
    bool stopped_ = false;
};

// The layers of a PDF page painted in spans at once on the crew's threads, each into a
// part of the page's content, deflated on its thread and set into the page in order. A
// small page, or one painted while the crew is busy, is painted in one piece; the spans
// from one that had less lettering budget left in one painting than in its own on are
// painted again as one painting paints them.
void paintLayersInParts(QPainter& p, PdfFile& pdf, const Scene& s, const SurfaceView& view, const StrokeStyle& style,
                        const QRectF& clip) {
    ThreadCrew& crew = ThreadCrew::get();
    const std::vector<LayerPlace> cuts = layerCuts(s, view, style, kSpansPerThread * std::size_t(crew.size()));
    if (cuts.empty()) return paintLayers(p, s, Qt::black, view, style);
    std::vector<LayerPlace> places{LayerPlace{}};
    places.insert(places.end(), cuts.begin(), cuts.end());
    places.push_back({s.byLayer.size(), 0});
    const std::size_t spans = places.size() - 1;
    const LetteringBudget full = letteringBudget(s);
    const QTransform frame = p.transform();
    const auto paintSpans = [&](PdfFile::Part& part, std::size_t from, std::size_t to, LetteringBudget& budget) {
        QPainter q(&part.device());
        q.setTransform(frame);
        q.setClipRect(clip);
        StrokeStyle own = style;   // the part takes its own searchable text
        own.textSink = dynamic_cast<SearchableTextSink*>(q.paintEngine());
        return paintLayerSpan(q, s, Qt::black, view, own, places[from], places[to], budget);
    };
    PartsInTurn inTurn(pdf, spans, full);
    const std::function<void(int)> paintOne = [&](int i) {
        if (inTurn.stopped()) return;
        auto part = std::make_unique<PdfFile::Part>(pdf);
        LetteringBudget left = full;
        const bool whole = paintSpans(*part, std::size_t(i), std::size_t(i) + 1, left);
        inTurn.painted(std::size_t(i), std::move(part), left, whole);
    };
    if (!crew.run(int(spans), paintOne)) return paintLayers(p, s, Qt::black, view, style);
    if (inTurn.next() == spans) return;
    PdfFile::Part rest(pdf);
    LetteringBudget left = inTurn.left();
    paintSpans(rest, inTurn.next(), spans, left);
    pdf.append(rest);
}

// A page as paintPlotPage paints it; on a PDF file of the plot's own, its layers in parts.
void paintPage(QPainter& p, const PlotJob& job, const PlotPage& page, const PlotLook& look, double dpi,
               bool searchable, bool gatherStrokes, PdfFile* pdf) {
    const Scene& s = *job.scene;
    const SurfaceView view{page.centre, QPointF(page.at.x * dpi, page.at.y * dpi), page.inchesPerFoot * dpi,
                           page.turn * 180 / std::numbers::pi, seenOnPage(page)};
    const QRectF paper(0, 0, page.paperW * dpi, page.paperH * dpi);
    p.save();
    p.setClipRect(paper);
    StrokeStyle style = paperStyle(s, look, dpi, searchable, gatherStrokes);
    // The plot's own file writers take the searchable text as it is, unlaid-out.
    style.textSink = dynamic_cast<SearchableTextSink*>(p.paintEngine());
    if (pdf) paintLayersInParts(p, *pdf, s, view, style, paper);
    else paintLayers(p, s, Qt::black, view, style);
    p.restore();
    paintTileLabel(p, job, page, dpi);
}

}  // namespace

void paintPlotPage(QPainter& p, const PlotJob& job, const PlotPage& page, const PlotLook& look, double dpi,
                   bool searchable, bool gatherStrokes) {
    paintPage(p, job, page, look, dpi, searchable, gatherStrokes, nullptr);
}

QPageLayout plotPageLayout(const PlotPage& page) {
    const QSizeF portrait(std::min(page.paperW, page.paperH), std::max(page.paperW, page.paperH));
    const QPageSize size(portrait, QPageSize::Inch, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, page.paperW > page.paperH ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

namespace {

// Every page of every job on a device that takes pages one after another: `sizeFirst`
// sizes the device for the first page before painting begins, `next` ends a page and
// begins the next, sized for the page given. `pdf`: the device is that file's.
bool paintPageRun(QPaintDevice& device, const std::function<void(const PlotPage&)>& sizeFirst,
                  const std::function<void(const PlotPage&)>& next, const std::vector<PlotJob>& jobs,
                  const PlotLook& look, const PageProgress& progress, PdfFile* pdf = nullptr) {
    const PlotPage* first = nullptr;
    for (const PlotJob& job : jobs)
        if (!job.layout.pages.empty()) {
            first = &job.layout.pages.front();
            break;
        }
    if (!first) return false;
    sizeFirst(*first);
    QPainter p;
    if (!p.begin(&device)) return false;
    const double dpi = device.logicalDpiX();
    std::size_t total = 0, done = 0;
    for (const PlotJob& job : jobs) total += job.layout.pages.size();
    for (const PlotJob& job : jobs)
        for (const PlotPage& page : job.layout.pages) {
            if (done > 0) next(page);
            paintPage(p, job, page, look, dpi, true, false, pdf);
            ++done;
            if (progress && !progress(done, total)) {
                p.end();
                return false;
            }
        }
    return p.end();
}

}  // namespace

bool paintPlotPages(QPagedPaintDevice& device, const std::vector<PlotJob>& jobs, const PlotLook& look,
                    const PageProgress& progress) {
    return paintPageRun(
        device, [&](const PlotPage& page) { device.setPageLayout(plotPageLayout(page)); },
        [&](const PlotPage& page) {
            device.setPageLayout(plotPageLayout(page));
            device.newPage();
        },
        jobs, look, progress);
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
    const Scene scene = sceneOf(std::move(m), {false, true});
    const PlotPage page = thumbnailPage(wholeDrawing(scene, 0).value_or(PlotContent{}), size);
    PlotJob job{&scene, QString(), {}};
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
    PdfFile pdf(int(kPdfDpi), title, QStringLiteral("Draftlens ") + QString::fromLatin1(kVersion));
    const bool painted = paintPageRun(
        pdf.device(), [&](const PlotPage& page) { pdf.setFirstPage(page.paperW, page.paperH); },
        [&](const PlotPage& page) { pdf.newPage(page.paperW, page.paperH); }, jobs, look, progress, &pdf);
    return painted ? pdf.bytes() : QByteArray();
}

std::optional<QString> pngSizeProblem(const PlotPage& page, double dpi) {
    const double w = std::round(page.paperW * dpi), h = std::round(page.paperH * dpi);
    if (!(dpi > 0) || !(w >= 1 && h >= 1))
        return QStringLiteral("at %1 dpi the image would be empty (%2 × %3 pixels); choose a higher resolution")
            .arg(dpi, 0, 'g', 6)
            .arg(w, 0, 'f', 0)
            .arg(h, 0, 'f', 0);
    if (!(w * h <= kMostPngPixels))
        return QStringLiteral("an image of %1 × %2 pixels is too large; choose a lower resolution")
            .arg(w, 0, 'f', 0)
            .arg(h, 0, 'f', 0);
    return std::nullopt;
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
    SvgFile svg(page.paperW, page.paperH, int(kSvgDpi), title,
                QStringLiteral("Plotted by Draftlens ") + QString::fromLatin1(kVersion));
    QPainter p;
    if (!p.begin(&svg.device())) return {};
    p.fillRect(QRectF(0, 0, page.paperW * kSvgDpi, page.paperH * kSvgDpi), Qt::white);
    // Every draw call becomes an element of its own: the strokes of a pen are gathered.
    paintPlotPage(p, job, page, look, kSvgDpi, true, true);
    if (!p.end()) return {};
    return svg.bytes();
}

}  // namespace dl
