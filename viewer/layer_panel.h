// The side panel's layer list: one row per layer group of the open drawing, each with a
// check box, the pen chip, "{number} {name}" and the group's entity count, and the
// "all" / "none" buttons above it. Rows are rebuilt at each opening only; a toggle that
// regroups the drawing leaves rows and counts as they were.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QWidget>

#include "viewer/viewer.h"

namespace dl {

class ElidedLabel;

// A layer's name as the drawing's layer table gives it, "LAYER_{n}" for a layer it does
// not define.
QString layerName(const Model& m, int layer);

class LayerRow : public QWidget {
    Q_OBJECT
public:
    LayerRow(int layer, const QString& pen, const QString& name, int count, QWidget* parent);
    int layer() const { return layer_; }
    QCheckBox* check() const { return check_; }
    QString penText() const;
    QString nameText() const;
    QString countText() const;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    int layer_;
    QCheckBox* check_;
    QLabel* chip_;
    ElidedLabel* name_;
    QLabel* count_;
};

class LayerPanel : public QWidget {
    Q_OBJECT
public:
    LayerPanel(Viewer& viewer, QWidget* parent = nullptr);

    // Rebuilds the rows from the viewer's layer groups, layer table and visibility.
    void buildLayerPanel();
    void setAllVisible(bool visible);   // the "all" and "none" buttons
    const QList<LayerRow*>& rows() const { return rows_; }
    QPushButton* allButton() const { return btnAll_; }
    QPushButton* noneButton() const { return btnNone_; }

private:
    Viewer& viewer_;
    QPushButton* btnAll_;
    QPushButton* btnNone_;
    QWidget* list_;
    QList<LayerRow*> rows_;
};

}  // namespace dl
