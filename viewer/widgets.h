// Small widgets of the main window: panel headings and small buttons, a one-line label
// cut with an ellipsis, the batch progress strip, the statistics box, and the header's
// wrapping row layout.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QList>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QWidget>

#include "viewer/viewer_state.h"

namespace dl {

// A label of plain text, never markup, with its object name, in its parent's font.
QLabel* plainLabel(const QString& text, const char* name, QWidget* parent);

// A plain label in the dim colour, at a pixel size of the window font.
QLabel* dimLabel(const QString& text, const char* name, int pixelSize, QWidget* parent);

// A panel's heading: plain text in small spaced capitals, dim, with the panel's margins.
QLabel* panelHeading(const QString& text, QWidget* parent);

// A small button of a panel: its object name, tooltip, pointing-hand cursor, reached by Tab.
QPushButton* smallButton(const QString& text, const char* name, const QString& tip, QWidget* parent);

// A switch of a panel: a check box drawn as a small button, with its object name and
// tooltip, pointing-hand cursor, reached by Tab.
QCheckBox* switchBox(const QString& text, const char* name, const QString& tip, QWidget* parent);

// One line of plain text, cut with an ellipsis when it does not fit, and then showing
// the whole text as its tooltip. Never markup.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(Qt::Alignment align = Qt::AlignLeft, QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    QString shownText() const;
    void updateToolTip();

    QString text_;
    Qt::Alignment align_;
};

// The thin strip under the header, shown while a batch runs; its fill's width is the
// progress in per cent, each change animated briefly.
class ProgressStrip : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double fillFraction READ fillFraction WRITE setFillFraction)
public:
    explicit ProgressStrip(QWidget* parent = nullptr);
    void setPercent(int percent);
    void reset();   // back to 0 % at once
    int percent() const { return percent_; }
    QWidget* fill() const { return fill_; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    double fillFraction() const { return fraction_; }
    void setFillFraction(double f);

    QWidget* fill_;
    QPropertyAnimation anim_;
    int percent_ = 0;
    double fraction_ = 0;
};

// The statistics at the foot of the side panel: each line a dim text and a value drawn
// in the ink colour.
class StatsBox : public QWidget {
    Q_OBJECT
public:
    explicit StatsBox(QWidget* parent = nullptr);
    void setLines(const QList<StatsLine>& lines);
    QString plainText() const;

private:
    QList<StatsLine> lines_;
};

// Lays its items out in rows like wrapping text: as many per row as fit, rows stacked.
// An expanding spacer item takes the free width of its row, pushing the items after it
// to the row's right end. Hidden widgets take no room.
class WrapRowLayout : public QLayout {
public:
    explicit WrapRowLayout(QWidget* parent, int gap);
    ~WrapRowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int i) const override { return items_.value(i); }
    QLayoutItem* takeAt(int i) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& r) override;

private:
    int arrange(const QRect& r, bool place) const;

    QList<QLayoutItem*> items_;
    int gap_;
};

}  // namespace dl
