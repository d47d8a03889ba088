// The drawing surface of the stage (viewer/stage.h): painting and pointer handling.
#pragma once

#include <optional>

#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>

#include "viewer/style.h"
#include "viewer/view.h"
#include "viewer/viewer.h"

namespace dl {

// The surface the drawing is painted on, covering the stage: an image at the display's
// device-pixel ratio that `paint` draws into at most once per display frame, and the
// pointer handling of the view (drag to pan, wheel to zoom, coordinate readout) and of
// the measuring tool (clicks, double-click to finish).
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
    void resizeSurface();
    void paintSurface();
    void startDrag(QPointF pos);

    Viewer& viewer_;
    Palette colors_;
    QImage surface_;
    bool rafPending_ = false;
    int paints_ = 0;
    bool dragging_ = false;
    QPointF last_, down_;
    bool finishOnRelease_ = false;   // the release that ends a double-click
};

}  // namespace dl
