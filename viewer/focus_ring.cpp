/*
 * Draws outlines as masked child widgets. RingOverlay fills its whole rectangle with one colour
 * and lets the mask keep only a band of the given thickness, cut to a visible rectangle. FocusRing
 * filters every event of the application. Focus-in events in its window choose, by their reason,
 * the control to follow or none, and moves, resizes, shows and hides of that control or its
 * ancestors below the window place the ring again. The ancestor chain is rebuilt at each follow,
 * and the colour is asked of the accent callback then and at each style or palette change.
 */
#include "viewer/focus_ring.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QPainter>

namespace dl {

RingOverlay::RingOverlay(int thickness, QWidget* parent) : QWidget(parent), thickness_(thickness) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void RingOverlay::setColor(const QColor& c) {
    if (c == color_) return;
    color_ = c;
    update();
}

void RingOverlay::place(const QRect& outer, const QRect& visible) {
    setGeometry(outer);
    const QRect own(QPoint(0, 0), outer.size());
    // The whole rectangle minus the one inset by the thickness on every side: for a 100 by 40
    // rectangle and thickness 2, the hole is 96 by 36 at (2,2).
    const QRegion ring = QRegion(own) - QRegion(own.adjusted(thickness_, thickness_, -thickness_, -thickness_));
    // visible is in parent coordinates, so it is moved into the widget's own before the
    // intersection.
    setMask(ring & QRegion(visible.translated(-outer.topLeft())));
}

void RingOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), color_);   // the mask leaves only the ring
}

FocusRing::FocusRing(QWidget* window, std::function<QColor()> accent)
    : RingOverlay(kThickness, window), window_(window), accent_(std::move(accent)) {
    setObjectName(QStringLiteral("focusRing"));
    setColor(accent_());
    // The reason for a focus change comes only with the focus events themselves, and the
    // moves of the control's containers only to them: the ring watches the application.
    qApp->installEventFilter(this);
}

FocusRing::~FocusRing() { qApp->removeEventFilter(this); }

bool FocusRing::moves(QObject* o) const { return target_ && chain_.contains(o); }

bool FocusRing::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
        case QEvent::FocusIn: {
            if (!watched->isWidgetType()) break;
            auto* w = static_cast<QWidget*>(watched);
            // The window itself and widgets of other windows are ignored.
            if (w == window_ || w->window() != window_) break;
            switch (static_cast<QFocusEvent*>(e)->reason()) {
                case Qt::TabFocusReason:
                case Qt::BacktabFocusReason:
                case Qt::ShortcutFocusReason:
                    follow(w);
                    break;
                case Qt::ActiveWindowFocusReason:   // back in the window: the mark stays
                case Qt::PopupFocusReason:
                    // Focus that comes back from a popup or another window to the marked control
                    // keeps the mark; focus landing elsewhere that way drops it.
                    if (w != target_) follow(nullptr);
                    break;
                default:
                    // Clicks, focus given by the program and any other reason drop the mark.
                    follow(nullptr);
            }
            break;
        }
        case QEvent::FocusOut: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
            // Losing focus to a popup or another window keeps the mark; any other focus-out of the
            // marked control drops it.
            if (watched == target_ && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                follow(nullptr);
            break;
        }
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            if (moves(watched)) reposition();
            break;
        default:
            break;
    }
    // The filter only watches and never consumes an event.
    return false;
}

// The window's palette arrives as a style sheet, which reaches every child as a style
// change.
bool FocusRing::event(QEvent* e) {
    if (e->type() == QEvent::StyleChange || e->type() == QEvent::PaletteChange) setColor(accent_());
    return RingOverlay::event(e);
}

void FocusRing::follow(QWidget* control) {
    target_ = control;
    chain_.clear();
    // Stops below the window, so only the control and its containers inside the window count as
    // moves of the ring.
    for (QWidget* w = control; w && w != window_; w = w->parentWidget()) chain_.append(w);
    setColor(accent_());
    reposition();
}

void FocusRing::reposition() {
    // A target hidden by itself or an ancestor, or deleted (the QPointer is then null), hides the
    // ring.
    if (!target_ || !target_->isVisibleTo(window_)) {
        hide();
        return;
    }
    // The outer edge lies kGap + kThickness = 3 px outside the control, leaving a 1 px gap before
    // the 2 px band.
    const int grow = kGap + kThickness;
    const QRect control(target_->mapTo(window_, QPoint(0, 0)), target_->size());
    // A scrolled list shows its rows through its viewport, and so only that part of a
    // row's ring.
    QRect visible = window_->rect();
    for (QWidget* w = target_->parentWidget(); w && w != window_; w = w->parentWidget()) {
        const auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget());
        // Each ancestor that is a scroll area's viewport narrows the visible rectangle to itself,
        // so nested scrolled lists cut the ring at their common bound.
        if (area && area->viewport() == w) visible &= QRect(w->mapTo(window_, QPoint(0, 0)), w->size());
    }
    place(control.adjusted(-grow, -grow, grow, grow), visible);
    // Raised on every placement so that it stays above the window's other children.
    raise();
    show();
}

FocusRing* installFocusRing(QWidget* window, std::function<QColor()> accent) {
    // A ring already installed as a direct child is returned, and the new accent callback is not
    // used.
    if (auto* ring = window->findChild<FocusRing*>(QString(), Qt::FindDirectChildrenOnly)) return ring;
    return new FocusRing(window, std::move(accent));
}

}  // namespace dl
