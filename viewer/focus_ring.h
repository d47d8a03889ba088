// Outlines drawn over other widgets: the ring that marks the control holding the
// keyboard focus, and the frame around the stage while files are dragged over it.
// Style sheets can only thicken a control's own border, which changes the control and,
// where its background is the accent colour, shows nothing; an outline a pixel outside
// the border has to be drawn by a widget of its own.
#pragma once

#include <functional>

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace dl {

// A ring `thickness` px wide along the edges of its own rectangle, in one colour. The
// widget is masked to the ring, so what lies inside shows through and keeps its own
// repaints, and the pointer passes through it.
class RingOverlay : public QWidget {
    Q_OBJECT
public:
    RingOverlay(int thickness, QWidget* parent);
    void setColor(const QColor& c);
    const QColor& color() const { return color_; }
    // Puts the ring's outer edge on `outer` (parent coordinates), showing only the part
    // inside `visible`.
    void place(const QRect& outer, const QRect& visible);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int thickness_;
    QColor color_;
};

// The keyboard-focus mark of one window: a 2 px ring in the accent colour, 1 px outside
// the border of the control that the user reached with Tab, Shift+Tab or a shortcut. A
// click or a program giving focus shows nothing; leaving the window and coming back
// keeps the mark. The ring follows the control when the layout moves it and is cut where
// a scrolled list cuts the control.
class FocusRing : public RingOverlay {
    Q_OBJECT
public:
    static constexpr int kGap = 1;
    static constexpr int kThickness = 2;

    FocusRing(QWidget* window, std::function<QColor()> accent);
    ~FocusRing() override;
    QWidget* target() const { return target_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool event(QEvent* e) override;

private:
    void follow(QWidget* control);   // none: hide
    void reposition();
    bool moves(QObject* o) const;    // the control or one of its containers

    QWidget* window_;
    std::function<QColor()> accent_;
    QPointer<QWidget> target_;
    QList<QObject*> chain_;          // the control and its ancestors below the window
};

// Gives `window` its focus ring, once; `accent` is asked for the colour at each palette
// change. Returns the window's ring.
FocusRing* installFocusRing(QWidget* window, std::function<QColor()> accent);

}  // namespace dl
