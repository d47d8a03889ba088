// The drawing stage: the drawing surface (viewer/canvas.h), the drop zone over it until
// the first drawing opens, and the drop target for files dragged onto it.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QList>
#include <QWidget>

#include "viewer/canvas.h"
#include "render/style.h"
#include "viewer/viewer.h"

namespace dl {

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
