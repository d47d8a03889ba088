#include "viewer/stage.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QStyle>
#include <QVBoxLayout>

namespace dl {

Canvas::Canvas(Viewer& viewer, QWidget* parent) : QWidget(parent), viewer_(viewer) {
    setObjectName(QStringLiteral("cv"));
    setCursor(Qt::CrossCursor);
}

void Canvas::paintEvent(QPaintEvent*) {}

QList<IncomingFile> droppedFiles(const QList<QUrl>& urls) {
    QList<IncomingFile> files;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        files.append(IncomingFile{QFileInfo(path).fileName(), path, std::nullopt});
    }
    return files;
}

DrawingStage::DrawingStage(Viewer& viewer, QWidget* parent)
    : QWidget(parent),
      viewer_(viewer),
      cv_(new Canvas(viewer, this)),
      drop_(new QWidget(this)),
      frame_(new QFrame(drop_)),
      first_(new QLabel(frame_)),
      rest_(new QLabel(frame_)) {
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
    applyPalette(lightPalette());
}

// The drop zone's texts name files in the accent colour, so they follow the palette.
void DrawingStage::applyPalette(const Palette& p) {
    const QString accent = QStringLiteral("<span style=\"color:%1\">%2</span>");
    const QString a = p.amber.name();
    first_->setText(QStringLiteral("Drop %1 + %2 here")
                        .arg(accent.arg(a, QStringLiteral("NAME.PL1")), accent.arg(a, QStringLiteral("NAME.PL2"))));
    rest_->setText(QStringLiteral("both files of one drawing, together or one by one<br>"
                                  "add %1 to resolve point references<br>"
                                  "everything stays in your browser")
                       .arg(accent.arg(a, QStringLiteral("NAME.CRD"))));
}

void DrawingStage::resizeEvent(QResizeEvent*) {
    cv_->setGeometry(rect());
    drop_->setGeometry(rect());
}

void DrawingStage::setDragOver(bool on) {
    if (dragOver_ == on) return;
    dragOver_ = on;
    frame_->setProperty("dragOver", on);
    for (QWidget* w : {static_cast<QWidget*>(frame_), static_cast<QWidget*>(first_), static_cast<QWidget*>(rest_)}) {
        w->style()->unpolish(w);
        w->style()->polish(w);
    }
}

void DrawingStage::dragEnterEvent(QDragEnterEvent* e) {
    if (!e->mimeData()->hasUrls()) return;
    e->acceptProposedAction();
    setDragOver(true);
}

void DrawingStage::dragMoveEvent(QDragMoveEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void DrawingStage::dragLeaveEvent(QDragLeaveEvent*) { setDragOver(false); }

void DrawingStage::dropEvent(QDropEvent* e) {
    setDragOver(false);
    const QList<IncomingFile> files = droppedFiles(e->mimeData()->urls());
    if (files.isEmpty()) return;
    e->acceptProposedAction();
    viewer_.loadFiles(files);
}

}  // namespace dl
