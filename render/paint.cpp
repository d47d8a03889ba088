#include "render/paint.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <numbers>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include <QFontMetricsF>
#include <QPainterPath>
#include <QPen>
#include <QStaticText>

#include "core/angles.h"
#include "core/drawn_texts.h"
#include "core/geometry.h"
#include "core/parallel.h"
#include "core/thread_crew.h"
#include "lettering/stroke_font.h"
#include "lettering/symbols.h"
#include "render/culling.h"
#include "render/qt_path_sink.h"
#include "render/view.h"

namespace dl {

const std::array<LineDash, 5> LT_DASH = {{
    {'A', {}},
    {'D', {8, 5}},
    {'C', {16, 4, 3, 4}},
    {'G', {10, 4, 2, 4}},
    {'H', {5, 4}},
}};

const QList<qreal>& dashPattern(char lineType) {
    for (const LineDash& d : LT_DASH)
        if (d.letter == lineType) return d.pattern;
    return LT_DASH[0].pattern;
}

namespace {

constexpr double kDeg = 180 / kPi;
constexpr double kTextWidthPerPx = 0.055;     // lettering stroke width per unit of height
// Culling keeps anything that might reach into the view: stroke widths, miter spikes and
// anti-aliasing stay within this many pixels of an entity's geometry.
constexpr double kCullMarginPx = 3;

double markerAscent() {
    static const double a = QFontMetricsF(markerFont()).ascent();
    return a;
}
// The face of the searchable text. It is never seen, so any face serves; it is taken at
// a large size so that its measures are exact.
const QFont& searchFont() {
    static const QFont f = monoFont(100);
    return f;
}
double searchCapHeight() {
    static const double c = QFontMetricsF(searchFont()).capHeight();
    return c > 0 ? c : 70;
}

// Adds an arc in Qt's angle convention: degrees, counter-clockwise on a surface whose y
// points down, that is through the point (cx + r cos a, cy - r sin a).
void addArc(QPainterPath& path, double cx, double cy, double r, double startDeg, double sweepDeg) {
    const QRectF box(cx - r, cy - r, 2 * r, 2 * r);
    path.arcMoveTo(box, startDeg);
    path.arcTo(box, startDeg, sweepDeg);
}

// The entities of a layer lie scattered over the drawing's list, so reading each one
// waits on memory. Those in view are picked out a chunk at a time from the compact reach
// list, and each is asked for a few places before it is painted, so that the waits
// overlap the painting.
constexpr std::size_t kCullChunk = 256, kPrefetchAhead = 8;
void prefetchEntity(const Entity* e) {
    const char* at = reinterpret_cast<const char*>(e);
    __builtin_prefetch(at);
    __builtin_prefetch(at + sizeof(Entity) - 1);
}

// Stroke lettering gathered into a path on the surface's own frame: each point is taken
// there through the frame the lettering is set in.
class GatheringSink final : public PathSink {
public:
    void aim(QPainterPath& path, const QTransform& at) {
        path_ = &path;
        at_ = at;
    }
    void moveTo(double x, double y) override { path_->moveTo(at_.map(QPointF(x, y))); }
    void lineTo(double x, double y) override { path_->lineTo(at_.map(QPointF(x, y))); }
    void stroke() override {}

private:
    QPainterPath* path_ = nullptr;
    QTransform at_;
};

// A gathered path is drawn once it holds this many elements: an SVG reader may take a
// longer path for a damaged one (Qt's stops at 32767), and a long path gains no more.
constexpr int kMostGathered = 16000;

// A pen of the gathered strokes: its width on the surface and its dashes (in widths).
struct GatherPen {
    double width;
    const QList<qreal>* dash;
    bool operator<(const GatherPen& o) const { return width != o.width ? width < o.width : dash < o.dash; }
};

// One run of `paint`: the painter, what it paints, and the pen it last set.
struct PaintRun {
    PaintRun(QPainter& painter, const Scene& state, QColor inkColour, const PaintOptions& o, Viewport v,
             const StrokeStyle& st)
        : p(painter), s(state), baseInk(inkColour), ink(inkColour), opt(o), vp(v), style(st),
          turned(painter.transform()), surface(painter.transform()), toSurface(surface.inverted()),
          strokesLeft(state.model ? letteringStrokeBudget(*state.model) : 0),
          layerCharsLeft(strokesLeft) {
        setLineWidth(style.lineWidth);
    }

    QPainter& p;
    const Scene& s;
    QColor baseInk;         // the palette's ink
    QColor ink;             // the ink of the layer being painted
    PaintOptions opt;
    Viewport vp;
    const StrokeStyle& style;
    double lineWidth = 1;   // the lines of the layer being painted, device units
    std::array<QList<qreal>, LT_DASH.size()> dashes;   // LT_DASH in the widths of a line

    // Dash lengths stay what they are on the surface whatever the width: Qt states them
    // in widths of the pen.
    void setLineWidth(double width) {
        lineWidth = width;
        for (std::size_t i = 0; i < LT_DASH.size(); ++i) {
            dashes[i].clear();
            for (const qreal d : LT_DASH[i].pattern) dashes[i].append(d * style.unit / width);
        }
        penSet = false;
    }
    QTransform turned;      // the stage frame turned about its centre
    QTransform surface;     // the painter's frame when the run began: where gathered strokes lie
    QTransform toSurface;   // from the device onto that frame
    WorldBox cullBox;       // the view in world feet
    // What lettering may still spend in this picture: glyph strokes drawn, and characters
    // set in the text layer. Once either runs out, no more of that kind is added.
    std::size_t strokesLeft, layerCharsLeft;
    bool shortOfBudget = false;   // some lettering was left out for want of either

    // Screen pixels per foot: what the size thresholds are stated in.
    double pxPerFoot() const { return vp.view.k / style.unit; }
    const QList<qreal>& dashOf(char lineType) const {
        for (std::size_t i = 0; i < LT_DASH.size(); ++i)
            if (LT_DASH[i].letter == lineType) return dashes[i];
        return dashes[0];
    }
    const QList<qreal>& solid() const { return dashes[0]; }

    // The painter's pen, when this run set it.
    bool penSet = false;
    double penWidth = 0;
    const QList<qreal>* penDash = nullptr;

    // Lines waiting to be drawn in one call, all with the dashes of `runDash`.
    std::vector<QLineF> runLines;
    const QList<qreal>* runDash = nullptr;

    QtPathSink lettering{p};

    // On a vector surface every draw call is written out with its pen and its frame, so
    // the strokes of each pen are gathered, on the surface's frame, into one path that is
    // drawn when the layer ends. The ink is one for the layer and opaque, so the order in
    // which its strokes are laid down cannot show.
    std::map<GatherPen, QPainterPath> gathered;
    GatheringSink gatherSink;
    // The path of the pen `width` x `dash` wide in the painter's current frame, and that
    // frame taken onto the surface's.
    std::pair<QPainterPath*, QTransform> gatherPath(double width, const QList<qreal>& dash) {
        const QTransform at = p.transform() * toSurface;
        // Widths are keyed a little rounded, so that turning (whose scale is 1 only up to
        // rounding) does not part strokes of the same pen.
        const double w = std::round(width * std::sqrt(std::fabs(at.determinant())) * 1e6) / 1e6;
        const GatherPen pen{w, &dash};
        QPainterPath& path = gathered[pen];
        if (path.elementCount() > kMostGathered) drawGathered(pen, path);
        return {&path, at};
    }
    // Strokes a path, drawn now or gathered.
    void strokePath(const QPainterPath& path, double width, const QList<qreal>& dash) {
        if (!style.gatherStrokes) {
            usePen(width, dash);
            p.drawPath(path);
            return;
        }
        const auto [into, at] = gatherPath(width, dash);
        into->addPath(at.map(path));
    }
    // Where stroke lettering `width` wide goes: the painter, or the gathered path.
    PathSink& letteringSink(double width) {
        if (!style.gatherStrokes) {
            usePen(width, solid());
            return lettering;
        }
        const auto [into, at] = gatherPath(width, solid());
        gatherSink.aim(*into, at);
        return gatherSink;
    }
    // Draws a gathered path and empties it.
    void drawGathered(const GatherPen& pen, QPainterPath& path) {
        if (path.isEmpty()) return;
        const QTransform was = p.transform();
        p.setTransform(surface);
        usePen(pen.width, *pen.dash);
        p.drawPath(path);
        path.clear();   // keeps its storage for more
        p.setTransform(was);
    }
    void flushGathered() {
        for (auto& [pen, path] : gathered) drawGathered(pen, path);
        gathered.clear();
    }
    bool markerFontSet = false;
    std::map<std::string, QStaticText> markerNames;   // laid out once per paint
    QPolygonF poly;

    void usePen(double width, const QList<qreal>& dash) {
        if (opt.reusePens && penSet && width == penWidth && &dash == penDash) return;
        QPen pen(ink, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        if (!dash.isEmpty()) pen.setDashPattern(dash);   // in units of the width, which is 1 here
        p.setPen(pen);
        penSet = true;
        penWidth = width;
        penDash = &dash;
    }

    double sx(double wx) const { return dl::sx(vp, wx); }
    double sy(double wy) const { return dl::sy(vp, wy); }

    // Whether fallback markers carry their names at this scale.
    bool namesShown() const { return style.markerNames && pxPerFoot() > kMarkerLabelMinK; }

    // Takes the strokes of a piece of lettering from the budget; false, and nothing more
    // of it drawn, once they are not there.
    bool spendStrokes(std::string_view text, char font) {
        const std::size_t n = strokeCount(text, font);
        if (n > strokesLeft) {
            strokesLeft = 0;
            shortOfBudget = true;
            return false;
        }
        strokesLeft -= n;
        return true;
    }

    // Feet per screen pixel, for the reach around an entity's box; set with the cull box.
    double cullFeetPerPx = 0;
    bool cullNames = false;
    void setCullBox(const WorldBox& box) {
        cullBox = box;
        cullFeetPerPx = style.unit / vp.view.k;
        cullNames = namesShown();
    }
    bool outside(const EntityReach& r) const {
        const double pad = (r.px + (cullNames ? r.namePx : 0) + kCullMarginPx) * cullFeetPerPx;
        return r.x1 + pad < cullBox.x0 || r.x0 - pad > cullBox.x1 || r.y1 + pad < cullBox.y0 || r.y0 - pad > cullBox.y1;
    }

    void grid(const QColor& colour);
    void layers() { layers({}, {s.byLayer.size(), 0}); }
    void layers(LayerPlace from, LayerPlace to);
    void visibleInChunks(const std::vector<const Entity*>& ents, const std::vector<EntityReach>& reach,
                         std::size_t begin, std::size_t end);
    void entity(const Entity& e);
    void addToRun(const QLineF& seg, const QList<qreal>& dash);
    void flushLines();
    void line(const Line& l);
    void pline(const Pline& l);
    void arc(const Arc& a);
    void text(const Entity& e, const Text& t);
    void textLayer(const Entity& e);
    void searchable(const std::string& shown, double height, char font);
    void insert(const Entity& e, const Insert& i);
    void marker(const Insert& i, const QTransform& frame, bool labelled);
    void symbol(const SymbolEntry& e, const QTransform& frame, double width, int depth);
};

// Grid lines every `step` feet over the square of the stage's diagonal, centred on the
// stage, so that they fill the view in every turn; stroked together, once.
void PaintRun::grid(const QColor& grid) {
    const int step = gridStep(vp.view.k);
    if (step == 0) return;
    const double W = vp.W, H = vp.H, k = vp.view.k;
    const double D = std::hypot(W, H);
    const double wx0 = vp.view.x - (D - W) / 2 / k, wx1 = vp.view.x + (W + (D - W) / 2) / k;
    const double wy0 = vp.view.y - (D - H) / 2 / k, wy1 = vp.view.y + (H + (D - H) / 2) / k;
    // Lines are counted from the first multiple of the step, not stepped by adding: far
    // from the origin (a view panned out there at a tiny scale) adding the step no
    // longer changes the number, and a view that is not finite has no first line.
    const double fx = std::ceil(wx0 / step), fy = std::ceil(wy0 / step);
    if (!std::isfinite(fx) || !std::isfinite(fy) || !std::isfinite(wx1) || !std::isfinite(wy1)) return;
    // Far out, the differences of these coordinates are rounding noise, so the count is
    // also held to what the diagonal holds at this scale: at most D / 24 lines each way.
    const double most = std::floor(D / (k * step)) + 1;
    const auto count = [&](double first, double last) {
        const double n = std::floor((last - first * step) / step) + 1;
        return n > 0 ? static_cast<long>(std::min(n, most)) : 0L;
    };
    const long nx = count(fx, wx1), ny = count(fy, wy1);
    std::vector<QLineF> lines;
    lines.reserve(static_cast<std::size_t>(nx + ny));
    for (long i = 0; i < nx; ++i) {
        const double x = (fx + static_cast<double>(i)) * step;
        lines.emplace_back(sx(x), (H - D) / 2, sx(x), (H + D) / 2);
    }
    for (long i = 0; i < ny; ++i) {
        const double y = (fy + static_cast<double>(i)) * step;
        lines.emplace_back((W - D) / 2, sy(y), (W + D) / 2, sy(y));
    }
    const QPen pen(grid, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    if (opt.batch) {
        p.setPen(pen);
        p.drawLines(lines.data(), int(lines.size()));
        penSet = false;
        return;
    }
    QPainterPath path;
    for (const QLineF& l : lines) {
        path.moveTo(l.p1());
        path.lineTo(l.p2());
    }
    p.strokePath(path, pen);
}

void PaintRun::layers(LayerPlace from, LayerPlace to) {
    for (std::size_t gi = from.group; gi < s.byLayer.size() && (gi < to.group || (gi == to.group && to.index > 0));
         ++gi) {
        const LayerGroup& g = s.byLayer[gi];
        if (!layerShown(s, g.layer)) continue;
        const std::size_t begin = gi == from.group ? std::min(from.index, g.ents.size()) : 0;
        const std::size_t end = gi == to.group ? std::min(to.index, g.ents.size()) : g.ents.size();
        const auto layerInk = style.layerInk.find(g.layer);
        const QColor inkNow = layerInk == style.layerInk.end() ? baseInk : layerInk->second;
        if (inkNow != ink) ink = inkNow, penSet = false;
        const auto layerWidth = style.layerWidth.find(g.layer);
        const double widthNow = layerWidth == style.layerWidth.end() ? style.lineWidth : layerWidth->second;
        if (widthNow != lineWidth) setLineWidth(widthNow);
        // Where each entity can draw was noted when the list was grouped; a state put
        // together without it is measured here.
        const bool noted = s.reach.size() == s.byLayer.size() && s.reach[gi].size() == g.ents.size();
        if (opt.cull && noted) {
            visibleInChunks(g.ents, s.reach[gi], begin, end);
        } else {
            for (std::size_t i = begin; i < end; ++i)
                if (!opt.cull || !outside(entityReach(*g.ents[i]))) entity(*g.ents[i]);
        }
        flushLines();
        flushGathered();
    }
}

void PaintRun::visibleInChunks(const std::vector<const Entity*>& ents, const std::vector<EntityReach>& reach,
                               std::size_t from, std::size_t to) {
    std::array<const Entity*, kCullChunk> seen;
    for (std::size_t begin = from; begin < to; begin += kCullChunk) {
        const std::size_t end = std::min(to, begin + kCullChunk);
        std::size_t n = 0;
        for (std::size_t j = begin; j < end; ++j)
            if (!outside(reach[j])) seen[n++] = ents[j];
        for (std::size_t k = 0; k < std::min(n, kPrefetchAhead); ++k) prefetchEntity(seen[k]);
        for (std::size_t k = 0; k < n; ++k) {
            if (k + kPrefetchAhead < n) prefetchEntity(seen[k + kPrefetchAhead]);
            entity(*seen[k]);
        }
    }
}

void PaintRun::entity(const Entity& e) {
    std::visit(
        [&](const auto& g) {
            using T = std::decay_t<decltype(g)>;
            if constexpr (std::is_same_v<T, Line>) line(g);
            else if constexpr (std::is_same_v<T, Pline>) pline(g);
            else if constexpr (std::is_same_v<T, Arc>) arc(g);
            else if constexpr (std::is_same_v<T, Text>) text(e, g);
            else if constexpr (std::is_same_v<T, Insert>) insert(e, g);
        },
        e.g);
}

// Lines of one dash pattern wait to be drawn together. Qt strokes each line of a call
// on its own, so a pattern still starts afresh at every line's first point.
void PaintRun::addToRun(const QLineF& seg, const QList<qreal>& dash) {
    if (style.gatherStrokes) {
        const auto [into, at] = gatherPath(lineWidth, dash);
        into->moveTo(at.map(seg.p1()));
        into->lineTo(at.map(seg.p2()));
        return;
    }
    if (!runLines.empty() && runDash != &dash) flushLines();
    runDash = &dash;
    runLines.push_back(seg);
}

void PaintRun::flushLines() {
    if (runLines.empty()) return;
    usePen(lineWidth, *runDash);
    p.drawLines(runLines.data(), int(runLines.size()));
    runLines.clear();
}

void PaintRun::line(const Line& l) {
    const QList<qreal>& dash = dashOf(l.lt);
    const QLineF seg(sx(l.x1), sy(l.y1), sx(l.x2), sy(l.y2));
    if (opt.batch) return addToRun(seg, dash);
    usePen(lineWidth, dash);
    p.drawLine(seg);
}

void PaintRun::pline(const Pline& l) {
    if (l.pts.empty()) return;
    flushLines();
    poly.resize(qsizetype(l.pts.size()));
    for (std::size_t i = 0; i < l.pts.size(); ++i) poly[qsizetype(i)] = QPointF(sx(l.pts[i].x), sy(l.pts[i].y));
    if (style.gatherStrokes) {
        QPainterPath path;
        path.addPolygon(poly);
        return strokePath(path, lineWidth, dashOf(l.lt));
    }
    usePen(lineWidth, dashOf(l.lt));
    p.drawPolyline(poly);
}

void PaintRun::arc(const Arc& a) {
    // An arc whose radius or angles are not finite (nor, in degrees, radians x 180) comes
    // only from damaged records and has no place to be drawn; the DXF file leaves it out.
    if (!std::isfinite(a.r) || !std::isfinite(a.a1 * 180) || !std::isfinite(a.a2 * 180)) return;
    const double sweep = ccwSweep(a.a1, a.a2, 2 * kPi);
    if (!(sweep > 0)) return;
    flushLines();
    QPainterPath path;
    addArc(path, sx(a.cx), sy(a.cy), a.r * vp.view.k, a.a1 * kDeg, sweep * kDeg);
    strokePath(path, lineWidth, solid());
}

// Whether a text has a height to be drawn at: none that is finite is left out of the DXF too.
bool hasHeight(const Text& t, double k) { return std::isfinite(t.h) && t.h * k > 0; }

void PaintRun::text(const Entity& e, const Text& t) {
    const double height = t.h * vp.view.k;   // device units
    if (!hasHeight(t, vp.view.k)) return;
    if (t.h * pxPerFoot() >= style.textMinPx) {
        const std::string shown = withDegreeSigns(t.s);
        const char font = t.f.value_or('s');
        if (spendStrokes(shown, font)) {
            flushLines();
            p.setTransform(QTransform(turned).translate(sx(t.x), sy(t.y)).rotate(-textTurnDeg(t.rot)));
            drawStrokeText(letteringSink(std::max(style.letterMinWidth, kTextWidthPerPx * height)), shown, height,
                           font, t.ob.value_or(0));
            p.setTransform(turned);
        }
    }
    if (style.searchableText) textLayer(e);
}

// The entity's lettering once more as real, invisible text over the strokes, each piece
// where the drawing's list of lettering places it; texts too small to be drawn are set
// too, so that they can still be found.
void PaintRun::textLayer(const Entity& e) {
    flushLines();
    forEachLettering(e, [&](const Text& t) {
        const std::string shown = withDegreeSigns(t.s);
        if (shown.size() > layerCharsLeft) {
            layerCharsLeft = 0;
            shortOfBudget = true;
            return;
        }
        layerCharsLeft -= shown.size();
        const double height = t.h * vp.view.k;
        if (!std::isfinite(height) || !(height > 0)) return;
        p.setTransform(QTransform(turned).translate(sx(t.x), sy(t.y)).rotate(-textTurnDeg(t.rot)));
        searchable(shown, height, t.f.value_or('s'));
    });
    p.setTransform(turned);
}

// The text as real, invisible text over its lettering (a PDF viewer's search and text
// tools find it there): its capitals as tall as the lettering's, stretched to the
// lettering's width. The painter stands at the text's anchor, turned with it.
void PaintRun::searchable(const std::string& shown, double height, char font) {
    if (shown.empty() || std::all_of(shown.begin(), shown.end(), [](char c) { return c == ' '; })) return;
    if (style.textSink)
        return style.textSink->searchableText(shown, p.deviceTransform(), height, strokeTextWidth(shown, height, font));
    const QString str = QString::fromLatin1(shown.data(), qsizetype(shown.size()));
    const QFont& face = searchFont();
    const double across = QFontMetricsF(face).horizontalAdvance(str);
    const double wide = strokeTextWidth(shown, height, font);
    const double grow = height / searchCapHeight();
    const double stretch = across > 0 && wide > 0 ? wide / (across * grow) : 1;
    p.save();
    p.scale(grow * stretch, grow);
    p.setFont(face);
    p.setPen(QColor(0, 0, 0, 0));
    p.drawText(QPointF(0, 0), str);
    p.restore();
    penSet = false;
    markerFontSet = false;
}

// The library figure an insert is drawn as, at `k` device units per foot; none where it
// is drawn as a marker (a name the library lacks, or too small a figure).
const SymbolEntry* figureOf(const Insert& i, double k, const StrokeStyle& style) {
    const SymbolEntry* entry = findSymbol(i.name);
    return entry && !(i.scaleX() * k <= style.symbolMinPx * style.unit) ? entry : nullptr;
}

void PaintRun::insert(const Entity& e, const Insert& i) {
    const double q = i.scaleX() * vp.view.k;   // device units per symbol unit
    const SymbolEntry* entry = figureOf(i, vp.view.k, style);
    // In the stage frame, turned counter-clockwise on the screen by the insert's rotation.
    const QTransform frame = QTransform().translate(sx(i.x), sy(i.y)).rotate(-i.rotation());
    if (!entry) {
        // The marker is measured in screen pixels, whatever the device.
        return marker(i, QTransform(frame).scale(style.unit, style.unit), namesShown());
    }
    flushLines();
    symbol(*entry, QTransform(frame * turned).scale(q, -q), style.lineWidth / q, 0);   // symbol y points up
    p.setTransform(turned);
    if (style.searchableText) textLayer(e);
}

// The fallback marker: a cross of two one-pixel strokes, and the name beside it.
void PaintRun::marker(const Insert& i, const QTransform& frame, bool labelled) {
    // The arms are placed on the stage and drawn as lines of it, like every other line:
    // Qt rasterises a line under a turned painter with another stroker.
    const QLineF arms[] = {{frame.map(QPointF(-kMarkerArmPx, 0)), frame.map(QPointF(kMarkerArmPx, 0))},
                           {frame.map(QPointF(0, -kMarkerArmPx)), frame.map(QPointF(0, kMarkerArmPx))}};
    for (const QLineF& arm : arms) {
        if (opt.batch) {
            addToRun(arm, solid());
        } else {
            usePen(style.lineWidth, solid());
            p.drawLine(arm);
        }
    }
    if (labelled) {
        flushLines();
        p.setTransform(frame * turned);
        usePen(style.lineWidth / style.unit, solid());
        if (!markerFontSet) p.setFont(markerFont()), markerFontSet = true;
        // A name is set as a static text, placed by its top left corner, in either way of
        // painting: Qt blends a plain text over ink already there with other roundings.
        // The same names come back again and again (every tree of a kind), so with
        // batching each is laid out once per paint.
        const auto laidOut = [&] {
            QStaticText name(QString::fromLatin1(i.name.data(), qsizetype(i.name.size())));
            // Laid out in the painter's own copy of the font: a font looks up its face
            // when first used, and painters on other threads hold the shared one.
            name.prepare(p.transform(), p.font());
            return name;
        };
        const QPointF topLeft(5, -3 - markerAscent());
        if (!opt.batch) {
            p.drawStaticText(topLeft, laidOut());
        } else {
            auto it = markerNames.find(i.name);
            if (it == markerNames.end()) it = markerNames.emplace(i.name, laidOut()).first;
            p.drawStaticText(topLeft, it->second);
        }
    }
    p.setTransform(turned);
}

// Draws a library entry in `frame` (symbol units, y up) with strokes `width` units wide;
// a nested entry keeps that width in its own units, so its strokes scale with it.
void PaintRun::symbol(const SymbolEntry& e, const QTransform& frame, double width, int depth) {
    p.setTransform(frame);
    for (const SymPrim& prim : e.prims) {
        if (!style.gatherStrokes) usePen(width, solid());
        std::visit(
            [&](const auto& g) {
                using T = std::decay_t<decltype(g)>;
                if constexpr (std::is_same_v<T, SymCircle>) {
                    QPainterPath path;
                    path.addEllipse(QPointF(g.x, g.y), g.r, g.r);
                    strokePath(path, width, solid());
                } else if constexpr (std::is_same_v<T, SymLine>) {
                    if (!style.gatherStrokes) return p.drawLine(QLineF(g.x1, g.y1, g.x2, g.y2));
                    QPainterPath path(QPointF(g.x1, g.y1));
                    path.lineTo(g.x2, g.y2);
                    strokePath(path, width, solid());
                } else if constexpr (std::is_same_v<T, SymPolyline>) {
                    if (g.pts.size() < 2) return;
                    poly.resize(qsizetype(g.pts.size()));
                    for (std::size_t i = 0; i < g.pts.size(); ++i) poly[qsizetype(i)] = QPointF(g.pts[i].x, g.pts[i].y);
                    if (!style.gatherStrokes) return p.drawPolyline(poly);
                    QPainterPath path;
                    path.addPolygon(poly);
                    strokePath(path, width, solid());
                } else if constexpr (std::is_same_v<T, SymArc>) {
                    const double sweep = ccwSweep(g.a1, g.a2, 360);
                    if (!(sweep > 0)) return;
                    QPainterPath path;
                    // The frame's y points up, so counter-clockwise here is Qt's clockwise.
                    addArc(path, g.x, g.y, g.r, -g.a1, -sweep);
                    strokePath(path, width, solid());
                } else if constexpr (std::is_same_v<T, SymText>) {
                    if (g.s.empty()) return;
                    const double h = libraryTextHeight(g.h);
                    // Turned with the entry, then mirrored back so that the lettering stands upright.
                    const QTransform at = QTransform(frame).translate(g.x, g.y).rotate(g.rot).scale(1, -1);
                    const double tall = std::fabs(h) * std::sqrt(std::fabs(at.determinant()));   // device units
                    if (!(tall >= style.figureTextMinPx * style.unit)) return;   // too small to see
                    if (!spendStrokes(g.s, g.f.value_or('s'))) return;
                    p.setTransform(at);
                    const double w = kTextWidthPerPx * h;
                    drawStrokeText(letteringSink(style.penFloor ? std::max(w, width) : w), g.s, h, g.f.value_or('s'),
                                   g.ob.value_or(0));
                    p.setTransform(frame);
                } else {
                    const SymbolEntry* sub = depth < kMaxSymbolNesting ? findSymbol(g.n) : nullptr;
                    if (!sub) return;
                    const double s = g.s == 0 ? 1 : g.s;
                    symbol(*sub, QTransform(frame).translate(g.x, g.y).rotate(g.rot).scale(s, s), width, depth + 1);
                    p.setTransform(frame);
                }
            },
            prim);
    }
}

// The world box a rectangle of the stage shows (its four corners turned back and mapped),
// or, where the numbers are no longer finite, the whole view's.
WorldBox worldBoxOf(const Viewport& vp, const QRectF& r) {
    WorldBox b{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const QPointF& c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
        const Pt w = worldAt(vp, {c.x(), c.y()});
        b = {std::min(b.x0, w.x), std::min(b.y0, w.y), std::max(b.x1, w.x), std::max(b.y1, w.y)};
    }
    const bool finite = std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1);
    return finite ? b : visibleWorld(vp);
}

// The bands of rows an image is painted in, [rows[i], rows[i + 1]), each with about the
// same share of the work. A drawing seldom covers the view evenly (a plan wider than the
// screen fills a stripe of it at Fit, a survey its lower left), so rows are not cut
// evenly but by where the visible entities lie: a sample of them, each counted at the row
// of its middle, with a little weight on every row for the grid and the clearing.
std::vector<int> bandRows(const Scene& s, const Viewport& vp, int height, int count) {
    std::vector<const std::vector<EntityReach>*> shown;
    std::size_t visible = 0;
    for (std::size_t gi = 0; gi < s.reach.size() && gi < s.byLayer.size(); ++gi)
        if (layerShown(s, s.byLayer[gi].layer)) shown.push_back(&s.reach[gi]), visible += s.reach[gi].size();
    constexpr std::size_t kSamples = 8192;
    const std::size_t stride = std::max<std::size_t>(1, visible / kSamples);
    std::vector<double> weight(std::size_t(height), double(std::min(visible, kSamples)) / height / 8);
    std::size_t skip = 0;   // entities to pass over before the next sample
    for (const std::vector<EntityReach>* group : shown) {
        const std::vector<EntityReach>& reach = *group;
        std::size_t j = skip;
        for (; j < reach.size(); j += stride) {
            const EntityReach& r = reach[j];
            const Pt at = rotpt(vp, {sx(vp, (double(r.x0) + r.x1) / 2), sy(vp, (double(r.y0) + r.y1) / 2)});
            if (at.y >= 0 && at.y < height && at.x >= 0 && at.x < vp.W) weight[std::size_t(at.y)] += 1;
        }
        skip = j - reach.size();
    }
    double total = 0;
    for (const double w : weight) total += w;
    std::vector<int> rows{0};
    double sum = 0;
    for (int y = 0; y < height && int(rows.size()) < count; ++y) {
        sum += weight[std::size_t(y)];
        if (sum >= total * double(rows.size()) / count && y + 1 < height) rows.push_back(y + 1);
    }
    rows.push_back(height);
    return rows;
}

// Whether the painter may be split into bands: straight onto an image of its own, in
// the painter's state as a fresh one has it, so that a second painter on the same rows
// paints exactly what this one would. At other pixel ratios than 1 the strokes are
// wider than a pixel and Qt's stroker cuts them to the clip, which then shows at the
// seams: such images are painted whole.
QImage* bandedImage(QPainter& p, const PaintOptions& options) {
    if (!options.bands || !p.device() || p.device()->devType() != QInternal::Image ||
        static_cast<QImage*>(p.device())->devicePixelRatio() != 1)
        return nullptr;
    if (p.hasClipping() || !p.worldTransform().isIdentity() || p.opacity() != 1 ||
        p.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    return static_cast<QImage*>(p.device());
}

// One band (or the whole surface, when `band` is the stage): clears it, then paints the
// grid and the layers inside it.
void paintBand(QPainter& p, const Scene& s, const Viewport& vp, const Palette& colors, const PaintOptions& options,
               const QRectF& band) {
    const double W = vp.W, H = vp.H;
    const QRectF stage(0, 0, W, H);
    const bool whole = band == stage;
    p.save();
    if (!whole) p.setClipRect(band);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(stage, Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (s.model) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::NoBrush);
        // The stage is always painted under a clip rectangle, a band under its own. With
        // one, Qt's raster engine writes one-pixel strokes straight into the image instead
        // of through its general span blending, which is much faster; and its blending of
        // wider strokes (lettering) over ink already there rounds differently with and
        // without a clip, so every way of painting must take the same side.
        if (whole) p.setClipRect(stage);
        const StrokeStyle screen;
        PaintRun run(p, s, colors.ink, options, vp, screen);
        run.turned = stageTurn(vp) * run.turned;
        run.setCullBox(whole ? visibleWorld(run.vp) : worldBoxOf(run.vp, band));
        p.setTransform(run.turned);
        run.grid(colors.grid);
        run.layers();
    }
    p.restore();
}

}  // namespace

void paintDrawing(QPainter& p, const Scene& s, const Viewport& vp, const Palette& colors,
                  const PaintOptions& options) {
    const QRectF stage(0, 0, vp.W, vp.H);
    QImage* img = bandedImage(p, options);
    const int crew = img && s.model ? ThreadCrew::get().size() : 1;
    // Bands shorter than this are not worth a thread.
    constexpr int kMinBandRows = 64;
    const std::vector<int> rows =
        crew > 1 ? bandRows(s, vp, img->height(), std::min(crew, img->height() / kMinBandRows)) : std::vector<int>{};
    if (rows.size() > 2) {
        // Each band gets a painter of its own on an image that shares the pixels: the same
        // size and resolution, so that Qt clips and places everything as on the whole
        // image, and the clip keeps each painter to its own rows.
        uchar* const bits = img->bits();
        const std::function<void(int)> band = [&](int i) {
            QImage share(bits, img->width(), img->height(), img->bytesPerLine(), img->format());
            share.setDotsPerMeterX(img->dotsPerMeterX());
            share.setDotsPerMeterY(img->dotsPerMeterY());
            QPainter q(&share);
            q.setRenderHints(~p.renderHints(), false);
            q.setRenderHints(p.renderHints(), true);
            const QRectF r(0, rows[i], vp.W, rows[i + 1] - rows[i]);
            paintBand(q, s, vp, colors, options, r & stage);
        };
        if (ThreadCrew::get().run(int(rows.size()) - 1, band)) return;
    }
    paintBand(p, s, vp, colors, options, stage);
}

QTransform stageTurn(const Viewport& vp) {
    QTransform t;
    if (vp.rotQ & 3) t.translate(vp.W / 2, vp.H / 2).rotate(-90.0 * (vp.rotQ & 3)).translate(-vp.W / 2, -vp.H / 2);
    return t;
}

const QFont& markerFont() {
    static const QFont f = monoFont(kMarkerFontPx);
    return f;
}

void paintLayers(QPainter& p, const Scene& s, const QColor& ink, const SurfaceView& v, const StrokeStyle& style) {
    LetteringBudget budget = letteringBudget(s);
    paintLayerSpan(p, s, ink, v, style, {}, {s.byLayer.size(), 0}, budget);
}

LetteringBudget letteringBudget(const Scene& s) {
    const std::size_t strokes = s.model ? letteringStrokeBudget(*s.model) : 0;
    return {strokes, strokes};
}

bool paintLayerSpan(QPainter& p, const Scene& s, const QColor& ink, const SurfaceView& v, const StrokeStyle& style,
                    LayerPlace from, LayerPlace to, LetteringBudget& budget) {
    if (!s.model) return true;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    // The stage of this run has its origin at `centre` (a zero-sized stage), placed at
    // `at` and turned there.
    PaintRun run(p, s, ink, PaintOptions{}, Viewport{ViewTf{v.centre.x, v.centre.y, v.k}, 0, 0, 0}, style);
    run.strokesLeft = budget.strokes;
    run.layerCharsLeft = budget.chars;
    run.turned = QTransform().translate(v.at.x(), v.at.y()).rotate(-v.turnDeg) * p.transform();
    run.setCullBox(v.seen);
    p.setTransform(run.turned);
    run.layers(from, to);
    p.restore();
    budget = {run.strokesLeft, run.layerCharsLeft};
    return !run.shortOfBudget;
}

namespace {

// The share of a picture's painting an entity of each kind takes, in lines: what the
// spans of a painting are balanced by.
double paintingWork(const Entity& e) {
    constexpr double kWork[] = {1, 3, 7, 3, 50};   // line, polyline, text, arc, insert
    static_assert(std::variant_size_v<decltype(Entity::g)> == std::size(kWork));
    return kWork[e.g.index()];
}

// A span is worth a painter of its own from this much work on (about a millisecond).
constexpr double kLeastSpanWork = 8000;

}  // namespace

std::vector<LayerPlace> layerCuts(const Scene& s, const SurfaceView& v, const StrokeStyle& style, std::size_t spans) {
    if (!s.model || style.gatherStrokes || spans < 2) return {};
    // The work of the visible entities, from a sample of them in painting order: the
    // work done up to each sampled place.
    struct Sample {
        LayerPlace at;
        double workBefore;
    };
    std::size_t count = 0;
    for (const LayerGroup& g : s.byLayer)
        if (layerShown(s, g.layer)) count += g.ents.size();
    constexpr std::size_t kSamples = 8192;
    const std::size_t stride = std::max<std::size_t>(1, count / kSamples);
    const WorldBox& box = v.seen;
    std::vector<Sample> samples;
    double work = 0;
    std::size_t skip = 0;   // entities to pass over before the next sample
    for (std::size_t gi = 0; gi < s.byLayer.size(); ++gi) {
        const LayerGroup& g = s.byLayer[gi];
        if (!layerShown(s, g.layer)) continue;
        const bool noted = gi < s.reach.size() && s.reach[gi].size() == g.ents.size();
        std::size_t i = skip;
        for (; i < g.ents.size(); i += stride) {
            if (noted) {
                const EntityReach& r = s.reach[gi][i];
                if (r.x1 < box.x0 || r.x0 > box.x1 || r.y1 < box.y0 || r.y0 > box.y1) continue;
            }
            samples.push_back({{gi, i}, work});
            work += paintingWork(*g.ents[i]) * double(stride);
        }
        skip = i - g.ents.size();
    }
    spans = std::min<std::size_t>(spans, std::size_t(work / kLeastSpanWork));
    std::vector<LayerPlace> cuts;
    // Each cut goes at the first place from its share of the work on where a span may
    // begin: a layer's start, a library figure (its lines are drawn apart from the lines
    // before it) or, where lettering is also set as text, a text.
    const auto beginsSpan = [&](LayerPlace at) {
        if (at.index == 0) return true;
        const Entity& e = *s.byLayer[at.group].ents[at.index];
        if (const Insert* i = std::get_if<Insert>(&e.g)) return figureOf(*i, v.k, style) != nullptr;
        const Text* t = std::get_if<Text>(&e.g);
        return t && style.searchableText && hasHeight(*t, v.k);
    };
    const auto after = [](LayerPlace a, LayerPlace b) {
        return a.group != b.group ? a.group > b.group : a.index > b.index;
    };
    std::size_t at = 0;
    for (std::size_t k = 1; k < spans; ++k) {
        const double share = work * double(k) / double(spans);
        while (at < samples.size() && samples[at].workBefore < share) ++at;
        if (at == samples.size()) break;
        LayerPlace cut = samples[at].at;
        if (!cuts.empty() && !after(cut, cuts.back())) continue;
        while (cut.group < s.byLayer.size() && !beginsSpan(cut))
            if (++cut.index == s.byLayer[cut.group].ents.size()) cut = {cut.group + 1, 0};
        if (cut.group >= s.byLayer.size()) break;
        if (cuts.empty() ? after(cut, LayerPlace{}) : after(cut, cuts.back())) cuts.push_back(cut);
    }
    return cuts;
}

}  // namespace dl
