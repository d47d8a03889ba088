/*
 * Runs the find bar that floats over the stage. Each edit of the field searches the viewer's
 * assembled list again and shows the first hit; Enter and the arrow buttons step through the hits
 * round from last to first; a rebuilt list keeps the hit index. Showing a hit sets the viewer's
 * found box, and when moving it also centres the canvas on that box at the scale findScale picks.
 * The bar places itself from the stage's size and follows the stage's resizes through an event
 * filter.
 */
#include "viewer/find_bar.h"

#include <variant>

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>

#include "render/style.h"
#include "viewer/text_match.h"
#include "viewer/widgets.h"

namespace dl {
namespace {
constexpr int kMargin = 10;      // from the stage's top and right edges
constexpr int kFieldWidth = 220;
}  // namespace

FindBar::FindBar(Viewer& viewer, Canvas& canvas, QWidget* stage) : QFrame(stage), viewer_(viewer), canvas_(canvas) {
    setObjectName(QStringLiteral("findBar"));
    setAttribute(Qt::WA_StyledBackground);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("findField"));
    field_->setPlaceholderText(QStringLiteral("find text"));
    field_->setFont(monoFont(12));
    field_->setFixedWidth(kFieldWidth);
    count_ = dimLabel(QString(), "findCount", 11, this);
    // Sized for three digits on each side, so the label keeps its width and the buttons stay put
    // as hits are stepped.
    count_->setMinimumWidth(QFontMetrics(count_->font()).horizontalAdvance(QStringLiteral("888 of 888")));
    prev_ = smallButton(QStringLiteral("\u25b2"), "btnFindPrev", QStringLiteral("previous text found; Shift+Enter in the field does the same"), this);
    next_ = smallButton(QStringLiteral("\u25bc"), "btnFindNext", QStringLiteral("next text found; Enter in the field does the same"), this);
    close_ = smallButton(QStringLiteral("\u00d7"), "btnFindClose", QStringLiteral("close the find bar (Esc)"), this);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(8, 6, 8, 6);
    h->setSpacing(6);
    h->addWidget(field_);
    h->addWidget(count_);
    h->addWidget(prev_);
    h->addWidget(next_);
    h->addWidget(close_);

    connect(field_, &QLineEdit::textChanged, this, &FindBar::search);
    // Enter goes on to the next hit; with Shift held, back to the one before.
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        // Shift is read from the application when Enter arrives, since returnPressed carries no
        // modifiers.
        step(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier ? -1 : 1);
    });
    connect(prev_, &QPushButton::clicked, this, &FindBar::previous);
    connect(next_, &QPushButton::clicked, this, &FindBar::next);
    connect(close_, &QPushButton::clicked, this, &FindBar::closeBar);
    connect(&viewer_, &Viewer::assembledChanged, this, &FindBar::relist);
    stage->installEventFilter(this);
    hide();
}

void FindBar::open() {
    show();
    raise();
    place();
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
    // Reopening outlines the kept hit again without moving the view, after closeBar cleared the
    // outline.
    if (current_ >= 0) showHit(false);   // the outline comes back with the bar
}

void FindBar::closeBar() {
    hide();
    // Clearing the found box removes the outline; hits_ and current_ are kept, so reopening or
    // stepping goes on from the same hit.
    viewer_.setFound(std::nullopt);
    if (QWidget* w = window()) w->setFocus();
}

void FindBar::next() {
    if (isHidden()) open();
    step(1);
}

void FindBar::previous() {
    if (isHidden()) open();
    step(-1);
}

void FindBar::search() {
    hits_ = findTexts(viewer_.state.assembled, field_->text().toStdString());
    // A new text always starts at its first hit; with no hits the outline of the previous text is
    // cleared.
    current_ = hits_.empty() ? -1 : 0;
    updateCount();
    if (current_ >= 0) {
        showHit(true);
    } else {
        viewer_.setFound(std::nullopt);
    }
}

// After a toggle the list holds other entities (a title sheet's texts, say): the hits are
// looked for again, and the outline follows the hit of the same number, without moving.
void FindBar::relist() {
    hits_ = findTexts(viewer_.state.assembled, field_->text().toStdString());
    // Clamps the old index into the new list: current 7 with 5 new hits gives 4, and -1 with hits
    // gives 0.
    current_ = hits_.empty() ? -1 : std::min(std::max(current_, 0), int(hits_.size()) - 1);
    updateCount();
    // The old outline may belong to a text no longer listed, so it is cleared, and the clamped hit
    // is outlined again only while the bar is shown.
    viewer_.setFound(std::nullopt);
    if (current_ >= 0 && isVisible()) showHit(false);
}

void FindBar::step(int by) {
    if (hits_.empty()) return;
    const int n = int(hits_.size());
    // Adding n before the modulo keeps the result non-negative going back. With no hit shown,
    // forward starts from -1 to land on 0 and back starts from 0 to land on the last: with n 5 and
    // by -1, (0 - 1 + 5) % 5 = 4.
    current_ = ((current_ < 0 ? (by > 0 ? -1 : 0) : current_) + by + n) % n;
    updateCount();
    showHit(true);
}

void showFoundText(Viewer& viewer, Canvas& canvas, const Text& t, bool move) {
    const std::array<Pt, 4> box = textBox(t);
    viewer.setFound(box);
    if (move) {
        // The mean of the four corners, which is the centre of the box even when it is rotated.
        const Pt centre{(box[0].x + box[1].x + box[2].x + box[3].x) / 4, (box[0].y + box[1].y + box[2].y + box[3].y) / 4};
        const Viewport vp = canvas.viewport();
        canvas.centreOn(centre, findScale(t, vp.view.k, vp.W, vp.H));
    }
}

void FindBar::showHit(bool move) {
    if (current_ < 0 || std::size_t(current_) >= hits_.size()) return;
    showFoundText(viewer_, canvas_, hits_[std::size_t(current_)].text, move);
}

void FindBar::updateCount() {
    // With no hit, index 0 is passed; the last argument tells hitCountText whether anything was
    // searched for.
    count_->setText(QString::fromStdString(hitCountText(std::size_t(std::max(current_, 0)), hits_.size(),
                                                        !field_->text().isEmpty())));
}

void FindBar::place() {
    adjustSize();
    const QWidget* stage = parentWidget();
    // adjustSize comes first so that width() is the bar's size now, keeping its right edge kMargin
    // from the stage's right.
    move(stage->width() - width() - kMargin, kMargin);
}

bool FindBar::eventFilter(QObject* watched, QEvent* e) {
    // Only while the bar is shown, since open places it again when it comes back; the event is
    // always passed on.
    if (watched == parentWidget() && e->type() == QEvent::Resize && isVisible()) place();
    return QFrame::eventFilter(watched, e);
}

}  // namespace dl
