#include "viewer/overlays.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <QPainterPath>
#include <QPen>

#include "core/geometry.h"
#include "survey/measure.h"

namespace dl {
namespace {

constexpr double kMeasWidth = 1.5;            // measurement chain: width, dashes, point squares
constexpr double kMeasDash = 6, kMeasGap = 4, kMeasSquare = 6;
constexpr double kLongChainPx = 1e5;          // a longer measurement chain is cut to the view
constexpr int kMeasFontPx = 11;
constexpr double kFoundWidth = 2, kFoundFillAlpha = 0.15;   // the find bar's box round its text
constexpr double kPointRingPx = 3;            // surveyed points: ring radius,
constexpr double kPointLabelReachPx = 60;     // and how far the number reaches from the point
constexpr double kParcelWidth = 3;            // the parcel picked in the parcels panel: its outline,
constexpr double kParcelFillAlpha = 0.12;     // lightly filled
constexpr double kArcSagPx = 0.25;            // a curve is drawn as chords that stray no further from it
constexpr int kArcChordsMax = 1024;

const QFont& measureFont() {
    static const QFont f = monoFont(kMeasFontPx, QFont::Bold);
    return f;
}

// Cuts the segment to the box (Liang and Barsky): narrows [t0, t1], the stretch of the
// segment inside, and says whether any of it is.
bool clipToBox(const QLineF& seg, const QRectF& box, double& t0, double& t1) {
    const double dx = seg.dx(), dy = seg.dy();
    const auto edge = [&](double toward, double room) {
        if (toward == 0) return room >= 0;
        const double t = room / toward;
        if (toward < 0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    return edge(-dx, seg.x1() - box.left()) && edge(dx, box.right() - seg.x1()) && edge(-dy, seg.y1() - box.top()) &&
           edge(dy, box.bottom() - seg.y1());
}

// One laying of the overlays: the painter, the window's state and the stage's view.
// A shape outlined with `pen` over a light fill of the pen's colour.
void outlineOverFill(QPainter& p, const QPolygonF& shape, const QPen& pen, double fillAlpha) {
    QColor fill = pen.color();
    fill.setAlphaF(fillAlpha);
    p.setPen(pen);
    p.setBrush(fill);
    p.drawPolygon(shape);
    p.setBrush(Qt::NoBrush);
}

struct OverlayRun {
    QPainter& p;
    const ViewerState& s;
    QColor ink;
    Viewport vp;
    QTransform turned;   // the stage frame turned about its centre
    WorldBox cullBox;    // the view in world feet

    double sx(double wx) const { return dl::sx(vp, wx); }
    double sy(double wy) const { return dl::sy(vp, wy); }

    void foundBox(const QColor& colour);
    void parcelOutline(const QColor& colour);
    void surveyPoints();
    void overlayPath();
    void longDashedChain(const std::vector<MeasSegment>& segments, QPen pen);
    void overlayLabels();
};

// The text the find bar shows: its box outlined and lightly filled, on the screen frame.
void OverlayRun::foundBox(const QColor& colour) {
    if (!s.found) return;
    QPolygonF box;
    for (const Pt& c : *s.found) {
        const Pt q = rotpt(vp, {sx(c.x), sy(c.y)});
        if (!std::isfinite(q.x) || !std::isfinite(q.y)) return;
        box << QPointF(q.x, q.y);
    }
    outlineOverFill(p, box, QPen(colour, kFoundWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin), kFoundFillAlpha);
}

// The corners of a course after its start, on the stage: the end of a line; points along
// a curve close enough together that the chords stay within kArcSagPx of it.
void addCourse(QPolygonF& outline, const Course& c, double k, const std::function<QPointF(Pt)>& toStage) {
    if (c.kind == Course::Kind::Curve && c.radius > 0) {
        const double delta = c.delta(), rPx = c.radius * k;
        const double step = rPx > kArcSagPx ? 2 * std::acos(1 - kArcSagPx / rPx) : delta;
        const int chords = std::clamp(int(std::ceil(delta / step)), 1, kArcChordsMax);
        const double a0 = std::atan2(c.start.y - c.centre.y, c.start.x - c.centre.x);
        const double turn = c.clockwise ? -1 : 1;
        for (int i = 1; i < chords; ++i) {
            const double a = a0 + turn * delta * i / chords;
            outline << toStage({c.centre.x + c.radius * std::cos(a), c.centre.y + c.radius * std::sin(a)});
        }
    }
    outline << toStage(c.end);
}

// The parcel picked in the parcels panel, in the turned frame: its boundary, lines and
// curves, outlined in the accent colour over a light fill.
void OverlayRun::parcelOutline(const QColor& colour) {
    if (!s.parcel || s.parcel->courses.empty()) return;
    const auto toStage = [this](Pt w) { return QPointF(sx(w.x), sy(w.y)); };
    QPolygonF outline;
    outline << toStage(s.parcel->courses.front().start);
    for (const Course& c : s.parcel->courses) addCourse(outline, c, vp.view.k, toStage);
    outlineOverFill(p, outline, QPen(colour, kParcelWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin), kParcelFillAlpha);
}

// The surveyed points of the CRD file on the screen frame: a small ring on each point in
// view, with its number beside it, upright in every turn, once the scale leaves room.
void OverlayRun::surveyPoints() {
    if (!s.showPoints || s.crdList.empty()) return;
    const double pad = (kPointRingPx + kPointLabelReachPx) / vp.view.k;
    const bool labelled = vp.view.k > kMarkerLabelMinK;
    p.setPen(QPen(ink, 1));
    p.setFont(markerFont());
    for (const SurveyPoint& sp : s.crdList) {
        if (sp.p.x + pad < cullBox.x0 || sp.p.x - pad > cullBox.x1 || sp.p.y + pad < cullBox.y0 ||
            sp.p.y - pad > cullBox.y1)
            continue;
        const Pt q = rotpt(vp, {sx(sp.p.x), sy(sp.p.y)});
        p.drawEllipse(QPointF(q.x, q.y), kPointRingPx, kPointRingPx);
        if (labelled) p.drawText(QPointF(q.x + kPointRingPx + 2, q.y - kPointRingPx - 1), QString::number(sp.number));
    }
}

// The measuring chain in the turned frame: one dashed path through the points, closed
// when finished, and a filled square on each point.
void OverlayRun::overlayPath() {
    const std::vector<Pt>& pts = s.measPts;
    if (pts.empty()) return;
    const std::vector<MeasSegment> segments = labelledSegments(pts, s.measDone);
    QPen pen(ink, kMeasWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setDashPattern({kMeasDash / kMeasWidth, kMeasGap / kMeasWidth});   // Qt counts dashes in widths
    double feet = 0;
    for (const MeasSegment& seg : segments) feet += dist(seg.a, seg.b);
    if (feet * vp.view.k > kLongChainPx) {
        longDashedChain(segments, pen);
    } else {
        QPainterPath path;
        path.moveTo(sx(pts[0].x), sy(pts[0].y));
        for (std::size_t i = 1; i < pts.size(); ++i) path.lineTo(sx(pts[i].x), sy(pts[i].y));
        if (segments.size() == pts.size()) path.closeSubpath();   // finished: the closing side is labelled too
        p.setPen(pen);
        p.drawPath(path);
    }
    for (const Pt& q : pts)
        p.fillRect(QRectF(sx(q.x) - kMeasSquare / 2, sy(q.y) - kMeasSquare / 2, kMeasSquare, kMeasSquare), ink);
}

// Qt lays every dash of a wide dashed line, seen or not, so a chain measured between far
// points and then zoomed into deeply (billions of pixels long) would take it minutes.
// Such a chain is drawn a segment at a time, each cut to the square around the stage
// that every turn shows, and started at the dash phase the whole chain reaches there.
void OverlayRun::longDashedChain(const std::vector<MeasSegment>& segments, QPen pen) {
    const double period = kMeasDash + kMeasGap;
    const double half = std::hypot(vp.W, vp.H) / 2 + period + kMeasWidth;
    const QRectF box(vp.W / 2 - half, vp.H / 2 - half, 2 * half, 2 * half);
    double along = 0;   // pixels of the chain before the segment
    for (const MeasSegment& m : segments) {
        const QLineF seg(sx(m.a.x), sy(m.a.y), sx(m.b.x), sy(m.b.y));
        const double len = seg.length();
        if (!std::isfinite(len)) return;   // nothing past a point the view cannot place
        double t0 = 0, t1 = 1;
        if (clipToBox(seg, box, t0, t1)) {
            pen.setDashOffset(std::fmod(along + t0 * len, period) / kMeasWidth);
            p.setPen(pen);
            p.drawLine(QLineF(seg.pointAt(t0), seg.pointAt(t1)));
        }
        along += len;
    }
}

// Segment lengths, upright on the screen, up and to the right of each midpoint.
void OverlayRun::overlayLabels() {
    if (s.measPts.size() < 2) return;
    p.setPen(QPen(ink));
    p.setFont(measureFont());
    for (const MeasSegment& seg : labelledSegments(s.measPts, s.measDone)) {
        const Pt mid = rotpt(vp, {(sx(seg.a.x) + sx(seg.b.x)) / 2, (sy(seg.a.y) + sy(seg.b.y)) / 2});
        const double feet = dist(seg.a, seg.b);
        p.drawText(QPointF(mid.x + 5, mid.y - 4), QString::fromStdString(lengthLabel(feet)));
    }
}

}  // namespace

bool hasOverlays(const ViewerState& s) {
    return s.model && (s.found || s.parcel || (s.showPoints && !s.crdList.empty()) || !s.measPts.empty());
}

std::optional<std::string> paintOverlays(QPainter& p, const ViewerState& s, const Palette& colors, double W, double H) {
    if (!s.model) return std::nullopt;
    if (!hasOverlays(s)) return zoomLabel(s.view.k);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setClipRect(QRectF(0, 0, W, H));
    const Viewport vp = stageViewport(s, W, H);
    OverlayRun run{p, s, colors.ink, vp, stageTurn(vp) * p.transform(), visibleWorld(vp)};
    const QTransform device = p.transform();
    run.foundBox(colors.amber);
    run.surveyPoints();
    p.setTransform(run.turned);
    run.parcelOutline(colors.amber);
    run.overlayPath();
    p.setTransform(device);
    run.overlayLabels();
    p.restore();
    return zoomLabel(s.view.k);
}

std::optional<std::string> paint(QPainter& p, const ViewerState& s, const Palette& colors, double W, double H,
                                 const PaintOptions& options) {
    paintDrawing(p, s, stageViewport(s, W, H), colors, options);
    return paintOverlays(p, s, colors, W, H);
}

}  // namespace dl
