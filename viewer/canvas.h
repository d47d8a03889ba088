// The drawing surface of the stage (viewer/stage.h): painting and pointer handling.
#pragma once

#include <cstddef>
#include <map>
#include <optional>

#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>

#include "render/style.h"
#include "render/view.h"
#include "viewer/viewer.h"

namespace dl {

// The surface the drawing is painted on, covering the stage: an image at the display's
// device-pixel ratio that is painted at most once per display frame, and the pointer
// handling of the view (drag to pan, wheel to zoom, coordinate readout) and of the
// measuring tool (clicks, double-click to finish).
//
// The drawing of the current view is kept in an image of its own and painted again only
// when something it shows changes: the view, the turn, the assembled list (an opening, a
// toggle), the layers shown, the palette, the size or the pixel ratio. The overlays (the
// find bar's box, the surveyed points, the measuring chain) are laid over a copy of it at
// every frame, so that a click of the measuring tool repaints no drawing. A panned view
// is painted afresh: Qt places strokes and letters from their coordinates, so a moved
// copy of the old picture is not the picture of the new view.
class Canvas : public QWidget {
    Q_OBJECT
public:
    Canvas(Viewer& viewer, QWidget* parent);

    // Requests a repaint: any number of requests before the next display frame give one
    // paint; a request made while painting gives one more at the following frame.
    void draw();
    // Fits the view to what is drawn (the assembled list, hidden layers included) and
    // repaints; nothing when nothing is drawn.
    void fit();
    // Keyboard navigation: one zoom step about the stage centre; a pan by a tenth of the
    // stage in a screen direction (right/down = +1, left/up = -1). Nothing without a drawing.
    void zoomStep(bool zoomIn);
    void panStep(int right, int down);
    // Shows the world point at the stage centre at scale k (the current scale when none).
    void centreOn(Pt world, std::optional<double> k = std::nullopt);
    void setColors(const Palette& p) { colors_ = p; }

    // The view, turn and stage size that mappings use now.
    Viewport viewport() const;
    const QImage& surface() const { return surface_; }
    int paintCount() const { return paints_; }
    int drawingPaintCount() const { return drawingPaints_; }   // the kept drawing painted anew

signals:
    void zoomLabelChanged(const QString& text);
    void readoutChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    // Everything the kept drawing depends on; a drawing painted under another key is stale.
    struct DrawingKey {
        ViewTf view;
        int rotQ = 0;
        std::map<int, bool> layerVis;
        const void* assembled = nullptr;   // the list and its groups, with the count of
        std::size_t count = 0;             // assemblies, which an opening or toggle raises
        const void* groups = nullptr;
        int assemblies = 0;
        QRgb ink = 0, grid = 0;
        QSize size;
        double dpr = 1;
        bool operator==(const DrawingKey&) const = default;
    };
    DrawingKey drawingKey() const;
    void resizeSurface();
    void paintSurface();
    void startDrag(QPointF pos);

    Viewer& viewer_;
    Palette colors_;
    QImage surface_;            // what the widget shows: the drawing with the overlays
    QImage drawing_;            // the drawing of `drawn_`, without overlays
    std::optional<DrawingKey> drawn_;
    int assemblies_ = 0;
    bool rafPending_ = false;
    int paints_ = 0;
    int drawingPaints_ = 0;
    bool dragging_ = false;
    QPointF last_, down_;
    bool finishOnRelease_ = false;   // the release that ends a double-click
};

}  // namespace dl
