// The find bar over the stage's top right corner: a field whose text is looked for in
// every text of the open drawing (text_match.h), the count of hits ("2 of 5") and the
// buttons to step through them. Each hit shown is centred on the stage, outlined, and
// zoomed in on when it would be too small to read.
#pragma once

#include <cstddef>
#include <vector>

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "viewer/canvas.h"
#include "viewer/viewer.h"

namespace dl {

// Outlines a piece of the drawing's lettering, placed in the world, and, when `move`,
// centres the view on it, zoomed in when it would be too small to read and out when its
// box would not fit (findScale): how every text found is shown, by the find bar and the
// archive panel.
void showFoundText(Viewer& viewer, Canvas& canvas, const Text& t, bool move);

class FindBar : public QFrame {
    Q_OBJECT
public:
    FindBar(Viewer& viewer, Canvas& canvas, QWidget* stage);

    void open();       // shown, the field focused with its text selected
    void closeBar();   // hidden, and the outline gone from the stage
    // The next and the previous hit, round from the last to the first; a closed bar opens.
    void next();
    void previous();

    QLineEdit* field() const { return field_; }
    QString countText() const { return count_->text(); }
    QPushButton* nextButton() const { return next_; }
    QPushButton* previousButton() const { return prev_; }
    const std::vector<PlacedText>& hits() const { return hits_; }   // lettering of state.assembled
    int current() const { return current_; }                          // -1: none shown

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void search();                    // the hits of the field's text; the first one shown
    void relist();                    // the hits again in a list built anew; the view stays
    void step(int by);
    void showHit(bool move);          // the outline of the current hit, and the view moved to it
    void updateCount();
    void place();

    Viewer& viewer_;
    Canvas& canvas_;
    QLineEdit* field_;
    QLabel* count_;
    QPushButton* prev_;
    QPushButton* next_;
    QPushButton* close_;
    std::vector<PlacedText> hits_;
    int current_ = -1;
};

}  // namespace dl
