/*
 * Shows the drawing's layers as rows, each with a check box, a pen chip, the number and name, and
 * the entity count, and passes visibility changes to the Viewer. buildLayerPanel rebuilds every
 * row from state.byLayer in layer-number order. It connects each box's toggled signal to
 * setLayerShown for its layer. The all and none buttons set every box with its signals blocked,
 * then make one showAllLayers call.
 */
#include "viewer/layer_panel.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/decimals.h"
#include "render/style.h"
#include "viewer/widgets.h"

namespace dl {

LayerRow::LayerRow(int layer, const QString& pen, const QString& name, int count, QWidget* parent)
    : QWidget(parent),
      layer_(layer),
      check_(new QCheckBox(this)),
      chip_(new QLabel(pen, this)),
      name_(new ElidedLabel(Qt::AlignLeft, this)),
      count_(new QLabel(QString::number(count), this)) {
    setObjectName(QStringLiteral("layerRow"));
    // WA_StyledBackground lets the style sheet paint the named row's background, and WA_Hover
    // gives it hover events for hover styling.
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // Rows start checked; buildLayerPanel then sets each one from the layer's shown state.
    check_->setChecked(true);
    check_->setCursor(Qt::PointingHandCursor);
    // TabFocus lets the box take focus from the keyboard only, not from clicks.
    check_->setFocusPolicy(Qt::TabFocus);
    chip_->setObjectName(QStringLiteral("chip"));
    // Plain text, so a pen value is never read as rich text.
    chip_->setTextFormat(Qt::PlainText);
    chip_->setAlignment(Qt::AlignCenter);
    chip_->setFont(monoFont(9));
    chip_->setMinimumWidth(16);
    chip_->setFixedHeight(14);
    chip_->setContentsMargins(2, 0, 2, 0);
    chip_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    name_->setObjectName(QStringLiteral("layerName"));
    name_->setFont(monoFont(13));
    name_->setText(name);
    count_->setTextFormat(Qt::PlainText);
    count_->setProperty("role", QStringLiteral("dim"));
    count_->setFont(monoFont(11));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(6, 4, 6, 4);
    h->setSpacing(8);
    h->addWidget(check_);
    h->addWidget(chip_);
    // Stretch factor 1 gives the elided name all the spare width.
    h->addWidget(name_, 1);
    h->addWidget(count_);
}

QString LayerRow::penText() const { return chip_->text(); }
QString LayerRow::nameText() const { return name_->text(); }
QString LayerRow::countText() const { return count_->text(); }

// The whole row is one click target: a press anywhere on it is taken, and its release
// inside the row toggles the check box.
void LayerRow::mousePressEvent(QMouseEvent* e) { e->accept(); }

void LayerRow::mouseReleaseEvent(QMouseEvent* e) {
    // Only a left-button release inside the row toggles, so dragging out of the row cancels the
    // click. The toggle emits toggled, which reaches the panel's connection.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) check_->toggle();
}

LayerPanel::LayerPanel(Viewer& viewer, QWidget* parent)
    : QWidget(parent),
      viewer_(viewer),
      btnAll_(smallButton(QStringLiteral("all"), "btnAll", QString(), this)),
      btnNone_(smallButton(QStringLiteral("none"), "btnNone", QString(), this)),
      list_(new QWidget) {
    QLabel* heading = panelHeading(QStringLiteral("Layers"), this);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 8);
    buttons->setSpacing(6);
    buttons->addWidget(btnAll_);
    buttons->addWidget(btnNone_);
    buttons->addStretch(1);

    list_->setObjectName(QStringLiteral("layerList"));
    list_->setAttribute(Qt::WA_StyledBackground);
    auto* listLayout = new QVBoxLayout(list_);
    listLayout->setContentsMargins(6, 0, 6, 10);
    listLayout->setSpacing(0);
    // The trailing stretch keeps rows at the top. Rows are inserted at count() - 1, just before
    // it.
    listLayout->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("layerScroll"));
    scroll->setWidget(list_);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(heading);
    v->addLayout(buttons);
    v->addWidget(scroll, 1);

    connect(btnAll_, &QPushButton::clicked, this, [this] { setAllVisible(true); });
    connect(btnNone_, &QPushButton::clicked, this, [this] { setAllVisible(false); });
}

QString layerName(const Model& m, int layer) {
    const auto def = m.layers.find(layer);
    // A layer without a definition is named by its number, so layer 12 becomes "LAYER_12".
    return def != m.layers.end() ? QString::fromLatin1(def->second.name) : QStringLiteral("LAYER_%1").arg(layer);
}

void LayerPanel::buildLayerPanel() {
    // Deleting the old rows also removes them from the list's layout before new ones are made.
    qDeleteAll(rows_);
    rows_.clear();
    const ViewerState& s = viewer_.state;
    if (!s.model) return;
    std::vector<const LayerGroup*> groups;
    for (const LayerGroup& g : s.byLayer) groups.push_back(&g);
    // Pointers are sorted so the rows run by layer number, whatever order byLayer holds.
    std::sort(groups.begin(), groups.end(), [](const LayerGroup* a, const LayerGroup* b) { return a->layer < b->layer; });
    auto* listLayout = static_cast<QVBoxLayout*>(list_->layout());
    for (const LayerGroup* g : groups) {
        const auto def = s.model->layers.find(g->layer);
        const QString name = layerName(*s.model, g->layer);
        // The pen as the definition wrote it: 1234567, never 1.23457e+06.
        const QString pen = QString::fromStdString(plainDecimal(def != s.model->layers.end() ? def->second.pen : 7));
        auto* row =
            new LayerRow(g->layer, pen, QStringLiteral("%1 ").arg(g->layer) + name, int(g->ents.size()), list_);
        // Set before the connection is made, so the initial state does not call setLayerShown.
        row->check()->setChecked(layerShown(s, g->layer));
        const int layer = g->layer;
        connect(row->check(), &QCheckBox::toggled, this, [this, layer](bool on) {
            viewer_.setLayerShown(layer, on);
        });
        listLayout->insertWidget(listLayout->count() - 1, row);
        rows_.append(row);
    }
}

void LayerPanel::setAllVisible(bool visible) {
    for (LayerRow* row : rows_) {
        // The blocker stops each box from calling setLayerShown one by one. The single
        // showAllLayers call after the loop does the work instead.
        const QSignalBlocker quiet(row->check());
        row->check()->setChecked(visible);
    }
    viewer_.showAllLayers(visible);
}

}  // namespace dl
