// The drawing stage: the drawing surface, the drop zone over it until the first drawing
// opens, and the drop target for files dragged onto it.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QList>
#include <QWidget>

#include "viewer/style.h"
#include "viewer/viewer.h"

namespace dl {

// The surface the drawing is painted on. It paints nothing yet: the stage's sheet
// colour shows through it, and repaint requests only schedule an empty paint.
class Canvas : public QWidget {
    Q_OBJECT
public:
    Canvas(Viewer& viewer, QWidget* parent);

    // Requests a repaint; requests before the next paint collapse into one.
    void draw() { update(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Viewer& viewer_;
};

class DrawingStage : public QWidget {
    Q_OBJECT
public:
    DrawingStage(Viewer& viewer, QWidget* parent = nullptr);

    Canvas* canvas() const { return cv_; }
    QWidget* dropZone() const { return drop_; }
    bool dragOver() const { return dragOver_; }
    void hideDropZone() { drop_->hide(); }
    void fit() {}   // fitting the view to the drawing comes with the view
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
    bool dragOver_ = false;
};

// The local files of a drop, in the order the system hands them over.
QList<IncomingFile> droppedFiles(const QList<QUrl>& urls);

}  // namespace dl
