/*
 * Builds the stage widget, which stacks the canvas, the drop zone and an accent ring over one
 * another, and turns files dropped on it into a load on the viewer. Drag enter, leave and drop all
 * go through setDragOver, which keeps one flag. That flag restyles the drop zone's frame through a
 * dynamic property and shows the ring only while the zone is hidden. A drop hands its local files
 * to Viewer::loadFiles. hideDropZone passes the flag on to the ring, and applyPalette recolours
 * the canvas, the ring and the accent spans in the zone's texts.
 */
#include "viewer/stage.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QStyle>
#include <QVBoxLayout>

#include "viewer/focus_ring.h"

namespace dl {

// Only local-file URLs are kept, so links to remote resources never reach filesAt. An empty result
// tells dropEvent that there is nothing to load.
QList<IncomingFile> droppedFiles(const QList<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile()) paths << url.toLocalFile();
    return filesAt(paths);
}

// The children are built in member order. The ring is built last, and its constructor is given the
// frame width.
DrawingStage::DrawingStage(Viewer& viewer, QWidget* parent)
    : QWidget(parent),
      viewer_(viewer),
      cv_(new Canvas(viewer, this)),
      drop_(new QWidget(this)),
      frame_(new QFrame(drop_)),
      first_(new QLabel(frame_)),
      rest_(new QLabel(frame_)),
      dragFrame_(new RingOverlay(kDragFrameWidth, this)) {
    setObjectName(QStringLiteral("stage"));
    setAttribute(Qt::WA_StyledBackground);
    setAcceptDrops(true);

    drop_->setObjectName(QStringLiteral("drop"));
    frame_->setObjectName(QStringLiteral("dropFrame"));
    first_->setObjectName(QStringLiteral("dropFirst"));
    first_->setFont(monoFont(15));
    rest_->setFont(monoFont(13));
    for (QLabel* l : {first_, rest_}) {
        l->setTextFormat(Qt::RichText);
        l->setAlignment(Qt::AlignCenter);
    }
    auto* frameLayout = new QVBoxLayout(frame_);
    frameLayout->setContentsMargins(56, 42, 56, 42);
    frameLayout->setSpacing(8);
    frameLayout->addWidget(first_);
    frameLayout->addWidget(rest_);
    auto* dropLayout = new QVBoxLayout(drop_);
    dropLayout->setContentsMargins(20, 20, 20, 20);
    dropLayout->addWidget(frame_, 0, Qt::AlignCenter);
    dragFrame_->setObjectName(QStringLiteral("dragFrame"));
    // The canvas, the drop zone and the ring are siblings with the same geometry. Raising the ring
    // makes it paint above the other two.
    dragFrame_->raise();
    // The drop-zone labels stay empty until this call, because applyPalette is what writes their
    // texts.
    applyPalette(lightPalette());
}

QWidget* DrawingStage::dragFrame() const { return dragFrame_; }

void DrawingStage::hideDropZone() {
    drop_->hide();
    // A drag may already be over the stage when the zone goes. setDragOver would not react because
    // the flag has not changed, so the ring is shown here directly.
    dragFrame_->setVisible(dragOver_);
}

// The drawing takes the palette at its next paint; the drop zone's texts name files in
// the accent colour, so they follow it too.
void DrawingStage::applyPalette(const Palette& p) {
    cv_->setColors(p);
    dragFrame_->setColor(p.amber);
    const QString accent = QStringLiteral("<span style=\"color:%1\">%2</span>");
    const QString a = p.amber.name();
    first_->setText(QStringLiteral("Drop %1 + %2 here")
                        .arg(accent.arg(a, QStringLiteral("NAME.PL1")), accent.arg(a, QStringLiteral("NAME.PL2"))));
    rest_->setText(QStringLiteral("both files of one drawing, together or one by one<br>"
                                  "add %1 to resolve point references<br>"
                                  "everything stays on this computer")
                       .arg(accent.arg(a, QStringLiteral("NAME.CRD"))));
}

void DrawingStage::resizeEvent(QResizeEvent*) {
    cv_->setGeometry(rect());
    drop_->setGeometry(rect());
    // All three children cover the whole stage, so the ring runs along the stage's own edges.
    dragFrame_->place(rect(), rect());
}

void DrawingStage::setDragOver(bool on) {
    // The early return skips the repolish when a repeated enter or leave does not change anything.
    if (dragOver_ == on) return;
    dragOver_ = on;
    frame_->setProperty("dragOver", on);
    for (QWidget* w : {static_cast<QWidget*>(frame_), static_cast<QWidget*>(first_), static_cast<QWidget*>(rest_)}) {
        // The style sheet reads the dragOver property only when a widget is polished, so unpolish
        // and polish make the change visible. The labels are repolished too, so that rules keyed
        // on the frame's state reach them.
        w->style()->unpolish(w);
        w->style()->polish(w);
    }
    // Once the drop zone is gone the stage itself is outlined.
    dragFrame_->setVisible(on && drop_->isHidden());
}

void DrawingStage::dragEnterEvent(QDragEnterEvent* e) {
    // A drag without URLs is not accepted, so no drop follows and the frame keeps its plain look.
    if (!e->mimeData()->hasUrls()) return;
    e->acceptProposedAction();
    setDragOver(true);
}

void DrawingStage::dragMoveEvent(QDragMoveEvent* e) {
    // The proposed action is accepted on each move, so the drop stays allowed as the pointer
    // travels.
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void DrawingStage::dragLeaveEvent(QDragLeaveEvent*) { setDragOver(false); }

void DrawingStage::dropEvent(QDropEvent* e) {
    setDragOver(false);
    const QList<IncomingFile> files = droppedFiles(e->mimeData()->urls());
    // If no usable local files were dropped, the drop is left unaccepted and the loader is not
    // called.
    if (files.isEmpty()) return;
    e->acceptProposedAction();
    viewer_.loadFiles(files);
}

}  // namespace dl
