// The drawing stage: the drawing surface, the drop zone over it until the first drawing
// opens, and the drop target for files dragged onto it.
#pragma once

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QList>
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

class RingOverlay;

// The stage: the canvas, the drop zone until the first opening, and the drop target.
// Files dragged over it are shown by the drop zone's frame turning accent while the zone
// is up, and afterwards by an accent frame along the stage's own edges.
class DrawingStage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDragFrameWidth = 2;

    DrawingStage(Viewer& viewer, QWidget* parent = nullptr);

    Canvas* canvas() const { return cv_; }
    QWidget* dropZone() const { return drop_; }
    QWidget* dragFrame() const;
    bool dragOver() const { return dragOver_; }
    void hideDropZone();
    void fit() { cv_->fit(); }
    void applyPalette(const Palette& p);

protected:
    void resizeEvent(QResizeEvent*) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void setDragOver(bool on);

    Viewer& viewer_;
    Canvas* cv_;
    QWidget* drop_;
    QFrame* frame_;
    QLabel* first_;
    QLabel* rest_;
    RingOverlay* dragFrame_;
    bool dragOver_ = false;
};

// The local files of a drop, in the order the system hands them over.
QList<IncomingFile> droppedFiles(const QList<QUrl>& urls);

}  // namespace dl
