#include "viewer/canvas.h"

#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "survey/measure.h"
#include "render/paint.h"
#include "viewer/overlays.h"

namespace dl {

Canvas::Canvas(Viewer& viewer, QWidget* parent) : QWidget(parent), viewer_(viewer), colors_(lightPalette()) {
    setObjectName(QStringLiteral("cv"));
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);   // the coordinate readout follows the pointer without a button
    // A new list (an opening, a toggle) may sit where the old one was; the count tells them apart.
    connect(&viewer_, &Viewer::assembledChanged, this, [this] { ++assemblies_; });
    // Every change of the state the viewer announces (a view, a layer, the find bar's box)
    // is painted here.
    connect(&viewer_, &Viewer::repaintRequested, this, &Canvas::draw);
    resizeSurface();
}

Viewport Canvas::viewport() const {
    const double dpr = surface_.devicePixelRatio();
    return Viewport{viewer_.state.view, viewer_.state.rotQ, surface_.width() / dpr, surface_.height() / dpr};
}

// Qt folds every update() before the next frame into one paint event; the flag keeps
// the drawing itself to the paint events that a request asked for. Other paint events
// (the window uncovered, say) show the surface as it is.
void Canvas::draw() {
    if (rafPending_) return;
    rafPending_ = true;
    update();
}

void Canvas::paintEvent(QPaintEvent*) {
    if (rafPending_) {
        rafPending_ = false;
        paintSurface();
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), surface_);
}

Canvas::DrawingKey Canvas::drawingKey() const {
    const ViewerState& s = viewer_.state;
    return {s.view,
            s.rotQ,
            s.layerVis,
            s.assembled.data(),
            s.assembled.size(),
            s.byLayer.data(),
            assemblies_ + (s.model ? 1 : 0),
            colors_.ink.rgba(),
            colors_.grid.rgba(),
            surface_.size(),
            surface_.devicePixelRatio()};
}

// The kept drawing is painted again when its key changed; the surface is then that
// drawing (shared, not copied, while nothing is laid over it) with the overlays on top.
void Canvas::paintSurface() {
    resizeSurface();   // the window may have moved to a screen of another pixel ratio
    if (surface_.isNull()) return;
    ++paints_;
    const Viewport vp = viewport();
    const ViewerState& s = viewer_.state;
    const DrawingKey key = drawingKey();
    if (drawn_ != key) {
        drawn_.reset();
        if (drawing_.size() != surface_.size() || drawing_.devicePixelRatio() != surface_.devicePixelRatio()) {
            drawing_ = QImage(surface_.size(), QImage::Format_ARGB32_Premultiplied);
            drawing_.setDevicePixelRatio(surface_.devicePixelRatio());
        }
        surface_ = QImage();   // no copy of the old drawing to detach from
        QPainter p(&drawing_);
        paintDrawing(p, s, vp, colors_);
        drawn_ = key;
        ++drawingPaints_;
    }
    surface_ = drawing_;
    if (hasOverlays(s)) {
        QPainter p(&surface_);   // copies the drawing
        paintOverlays(p, s, colors_, vp.W, vp.H);
    }
    if (s.model) emit zoomLabelChanged(QString::fromStdString(zoomLabel(s.view.k)));
}

// The surface has the stage's size times the device-pixel ratio in whole device pixels
// and draws in logical pixels.
void Canvas::resizeSurface() {
    const double dpr = devicePixelRatioF();
    const QSize device(int(width() * dpr), int(height() * dpr));
    if (surface_.size() == device && surface_.devicePixelRatio() == dpr) return;
    drawn_.reset();
    surface_ = QImage(device, QImage::Format_ARGB32_Premultiplied);
    surface_.setDevicePixelRatio(dpr);
    surface_.fill(Qt::transparent);
}

void Canvas::resizeEvent(QResizeEvent*) {
    resizeSurface();
    if (viewer_.state.model) draw();
}

// Frames what is shown: the box of the drawing on the shown layers under the current
// toggles (stitch lines, the placed sheet and its frame included). With every layer
// hidden there is nothing to frame and the view stays.
void Canvas::fit() {
    const ViewerState& s = viewer_.state;
    if (!s.model || s.assembled.empty()) return;
    const Viewport vp = viewport();
    if (const std::optional<ViewTf> t = fitView(shownBox(s), vp.W, vp.H, s.rotQ)) {
        viewer_.setView(*t);
    }
}

// Any button starts a drag; Qt keeps sending this widget the pointer's moves and the
// release until the button is let go, also outside it.
void Canvas::startDrag(QPointF pos) {
    dragging_ = true;
    last_ = down_ = pos;
}

void Canvas::mousePressEvent(QMouseEvent* e) { startDrag(e->position()); }

void Canvas::mouseMoveEvent(QMouseEvent* e) {
    const QPointF pos = e->position();
    if (dragging_) {
        viewer_.setView(panBy(viewport(), pos.x() - last_.x(), pos.y() - last_.y()));
        last_ = pos;
    }
    if (viewer_.state.model)
        emit readoutChanged(QString::fromStdString(coordReadout(worldAt(viewport(), {pos.x(), pos.y()}))));
}

void Canvas::mouseReleaseEvent(QMouseEvent* e) {
    dragging_ = false;
    const QPointF pos = e->position();
    const bool click = std::hypot(pos.x() - down_.x(), pos.y() - down_.y()) < kClickSlopPixels;
    if (click && viewer_.state.measOn && viewer_.state.model) viewer_.measClick(worldAt(viewport(), {pos.x(), pos.y()}));
    if (finishOnRelease_) {
        finishOnRelease_ = false;
        viewer_.measFinish();
    }
}

// Qt sends a double-click's second press as this event, before its release. The release
// still counts as the second click, and the chain is finished after it.
void Canvas::mouseDoubleClickEvent(QMouseEvent* e) {
    startDrag(e->position());
    if (e->button() == Qt::LeftButton) finishOnRelease_ = true;
}

void Canvas::wheelEvent(QWheelEvent* e) {
    if (!viewer_.state.model) {
        e->ignore();   // left to the window
        return;
    }
    e->accept();
    const QPoint angle = e->angleDelta(), pixels = e->pixelDelta();
    // Some systems mark the start and end of a scroll gesture with events that move nothing.
    if (angle.isNull() && pixels.isNull()) return;
    // Qt's vertical delta is positive when the wheel turns away from the user: zoom in.
    const int dy = angle.isNull() ? pixels.y() : angle.y();
    const QPointF pos = e->position();
    viewer_.setView(wheelZoom(viewport(), {pos.x(), pos.y()}, dy > 0));
}

// The keyboard's zoom: one wheel step about the stage centre.
void Canvas::zoomStep(bool zoomIn) {
    if (!viewer_.state.model) return;
    const Viewport vp = viewport();
    viewer_.setView(wheelZoom(vp, {vp.W / 2, vp.H / 2}, zoomIn));
}

// The keyboard's pan: the picture moves by a tenth of the stage the other way, as if
// dragged, so that an arrow key shows more of what lies in its direction on the screen.
void Canvas::panStep(int right, int down) {
    if (!viewer_.state.model) return;
    const Viewport vp = viewport();
    viewer_.setView(panBy(vp, -right * vp.W / 10, -down * vp.H / 10));
}

void Canvas::centreOn(Pt world, std::optional<double> k) {
    if (!viewer_.state.model) return;
    const Viewport vp = viewport();
    viewer_.setView(centredOn(vp, world, k.value_or(vp.view.k)));
}

}  // namespace dl
