/*
 * Builds the main window's small widgets. The factory functions create labels and buttons with
 * object names and dynamic properties ("role", "small", "button") that a style sheet can select
 * on, and they set fonts explicitly. ElidedLabel paints its own text cut to its width and keeps
 * its tooltip in step with text, size and font changes. ProgressStrip animates a child widget's
 * width through its fillFraction property. StatsBox rebuilds its rows from each StatsLine list.
 * WrapRowLayout uses one arrange routine both to answer height-for-width and to place items.
 */
#include "viewer/widgets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

#include "render/style.h"

namespace dl {

// ---------------------------------------------------------------------------------------
// Plain labels, panel headings and small buttons

QLabel* plainLabel(const QString& text, const char* name, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // The parent is dereferenced for its font, so it must not be null.
    l->setFont(parent->font());
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLabel* dimLabel(const QString& text, const char* name, int pixelSize, QWidget* parent) {
    QLabel* l = plainLabel(text, name, parent);
    l->setProperty("role", QStringLiteral("dim"));
    // The monospaced font replaces the parent's font that plainLabel set.
    l->setFont(monoFont(pixelSize));
    return l;
}

QLabel* panelHeading(const QString& text, QWidget* parent) {
    auto* heading = new QLabel(text, parent);
    heading->setObjectName(QStringLiteral("heading"));
    heading->setTextFormat(Qt::PlainText);
    QFont headingFont = monoFont(11, QFont::Normal, 0.18);
    // Capitals are only drawn this way; the label's text keeps the case it was given.
    headingFont.setCapitalization(QFont::AllUppercase);
    heading->setFont(headingFont);
    heading->setContentsMargins(12, 10, 12, 6);
    return heading;
}

QPushButton* smallButton(const QString& text, const char* name, const QString& tip, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(tip);
    b->setProperty("small", true);
    b->setFont(monoFont(11, QFont::Normal, 0.06));
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

QCheckBox* switchBox(const QString& text, const char* name, const QString& tip, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    box->setToolTip(tip);
    box->setProperty("button", true);
    box->setProperty("small", true);
    box->setFont(monoFont(11, QFont::Normal, 0.06));
    box->setCursor(Qt::PointingHandCursor);
    box->setFocusPolicy(Qt::TabFocus);
    return box;
}

// ---------------------------------------------------------------------------------------
// ElidedLabel

ElidedLabel::ElidedLabel(Qt::Alignment align, QWidget* parent) : QWidget(parent), align_(align) {
    // The ignored horizontal policy lets layouts squeeze the label below its text width, which is
    // what makes eliding happen; the height stays fixed.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
    // Setting the same text returns early, without a geometry update or repaint.
    if (text == text_) return;
    text_ = text;
    updateToolTip();
    updateGeometry();
    update();
}

QString ElidedLabel::shownText() const { return fontMetrics().elidedText(text_, Qt::ElideRight, width()); }

// What is cut off can still be read by pointing at it.
void ElidedLabel::updateToolTip() {
    // The tooltip is empty whenever the whole text fits, which clears any earlier tooltip.
    const QString tip = shownText() == text_ ? QString() : text_;
    if (tip != toolTip()) setToolTip(tip);
}

// A new width changes how much fits, so the tooltip is recomputed.
void ElidedLabel::resizeEvent(QResizeEvent*) { updateToolTip(); }

void ElidedLabel::changeEvent(QEvent* e) {
    if (e->type() == QEvent::FontChange) updateToolTip();
    QWidget::changeEvent(e);
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics fm(font());
    // The hint asks for the full text width, while minimumSizeHint allows zero width so the label
    // can be cut.
    return {fm.horizontalAdvance(text_), fm.height()};
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QFontMetrics(font()).height()}; }

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOption opt;
    opt.initFrom(this);
    p.setPen(opt.palette.color(QPalette::WindowText));
    // The stored horizontal alignment is always combined with vertical centring on a single line.
    p.drawText(rect(), int(align_ | Qt::AlignVCenter) | Qt::TextSingleLine, shownText());
}

// ---------------------------------------------------------------------------------------
// ProgressStrip

ProgressStrip::ProgressStrip(QWidget* parent) : QWidget(parent), fill_(new QWidget(this)), anim_(this, "fillFraction") {
    setObjectName(QStringLiteral("prog"));
    fill_->setObjectName(QStringLiteral("progFill"));
    setAttribute(Qt::WA_StyledBackground);
    fill_->setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(3);
    // The animation drives the "fillFraction" property, so each frame calls setFillFraction.
    anim_.setDuration(150);
    hide();
}

void ProgressStrip::setPercent(int percent) {
    percent_ = percent;
    anim_.stop();
    // The animation starts from the current fraction, not the last target. A new percent that
    // arrives mid-animation continues smoothly from where the fill is now.
    anim_.setStartValue(fraction_);
    anim_.setEndValue(percent / 100.0);
    anim_.start();
}

void ProgressStrip::reset() {
    // The animation is stopped first so a running one cannot overwrite the zero on its next frame.
    anim_.stop();
    percent_ = 0;
    setFillFraction(0);
}

void ProgressStrip::setFillFraction(double f) {
    fraction_ = f;
    // The fill width is the rounded share of the strip's width: 200 px at 0.425 gives 85 px.
    fill_->setGeometry(0, 0, qRound(width() * f), height());
}

// The kept fraction is reapplied so the fill follows the strip's new width.
void ProgressStrip::resizeEvent(QResizeEvent*) { setFillFraction(fraction_); }

// ---------------------------------------------------------------------------------------
// StatsBox

StatsBox::StatsBox(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("stats"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(0);
}

void StatsBox::setLines(const QList<StatsLine>& lines) {
    lines_ = lines;
    QLayout* layout = this->layout();
    // Old rows are removed and deleted before the new ones are built. Deleting a row widget also
    // deletes its labels, since they are its children.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // 11 px text at a line height of 1.7.
    const int lineHeight = 19;
    for (const StatsLine& l : lines) {
        auto* row = new QWidget(this);
        row->setFixedHeight(lineHeight);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        // Each line yields up to two labels, the text with role "dim" and the value with role
        // "value". Empty parts are skipped, so a blank StatsLine still makes a row of full line
        // height.
        for (const auto& [text, role] : {std::pair{l.text, "dim"}, std::pair{l.value, "value"}}) {
            if (text.isEmpty()) continue;
            auto* label = new QLabel(text, row);
            label->setTextFormat(Qt::PlainText);
            label->setFont(font());   // widgets made after the style sheet do not inherit it
            label->setProperty("role", QString::fromLatin1(role));
            h->addWidget(label);
        }
        // The stretch keeps the labels packed at the left.
        h->addStretch(1);
        layout->addWidget(row);
    }
}

QString StatsBox::plainText() const { return statsPlainText(lines_); }

// ---------------------------------------------------------------------------------------
// WrapRowLayout

WrapRowLayout::WrapRowLayout(QWidget* parent, int gap) : QLayout(parent), gap_(gap) {}

WrapRowLayout::~WrapRowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void WrapRowLayout::addItem(QLayoutItem* item) { items_.append(item); }

// An index out of range gives nullptr, which ends the removal loops that call takeAt(0).
QLayoutItem* WrapRowLayout::takeAt(int i) { return (i >= 0 && i < items_.size()) ? items_.takeAt(i) : nullptr; }

QSize WrapRowLayout::sizeHint() const {
    int w = 0, h = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        // The hint lays every item on one row, each followed by a gap: items of 50 and 30 px with
        // a gap of 6 give 92 px.
        w += item->sizeHint().width() + gap_;
        h = qMax(h, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {w + m.left() + m.right(), h + m.top() + m.bottom()};
}

QSize WrapRowLayout::minimumSize() const {
    int w = 0, h = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        // The minimum width is that of the widest single item, since any item can take a row of
        // its own.
        w = qMax(w, item->minimumSize().width());
        h = qMax(h, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {w + m.left() + m.right(), h + m.top() + m.bottom()};
}

void WrapRowLayout::setGeometry(const QRect& r) {
    QLayout::setGeometry(r);
    arrange(r, true);
}

// Fills rows greedily; returns the height used. A spacer counts zero wide when rows are
// filled and then takes its row's free width.
int WrapRowLayout::arrange(const QRect& r, bool place) const {
    const QRect area = r.marginsRemoved(contentsMargins());
    struct Row {
        QList<QLayoutItem*> items;
        int used = 0, height = 0;
        QLayoutItem* spacer = nullptr;
    };
    QList<Row> rows(1);
    for (QLayoutItem* item : items_) {
        // Only spacers that expand horizontally get the free width; other spacers are treated like
        // ordinary items.
        const bool spacer = item->spacerItem() && (item->expandingDirections() & Qt::Horizontal);
        if (!spacer && item->isEmpty()) continue;
        const int w = spacer ? 0 : item->sizeHint().width();
        Row* row = &rows.last();
        // A row wraps only when it already holds an item, so an item wider than the area still
        // gets a row rather than leaving an empty one.
        if (!row->items.isEmpty() && row->used + gap_ + w > area.width()) {
            rows.append(Row{});
            row = &rows.last();
        }
        row->used += (row->items.isEmpty() ? 0 : gap_) + w;
        row->height = qMax(row->height, spacer ? 0 : item->sizeHint().height());
        if (spacer) row->spacer = item;
        row->items.append(item);
    }
    int y = area.top();
    for (const Row& row : rows) {
        if (place) {
            const int free = qMax(0, area.width() - row.used);
            int x = area.left();
            for (QLayoutItem* item : row.items) {
                const bool isSpacer = item == row.spacer;
                const QSize hint = item->sizeHint();
                // Items are clipped to the area's width, and the spacer takes whatever width its
                // row leaves over.
                const int w = isSpacer ? free : qMin(hint.width(), area.width());
                // Items are centred vertically in their row's height; the spacer gets zero height.
                item->setGeometry(QRect(x, y + (row.height - hint.height()) / 2, w, isSpacer ? 0 : hint.height()));
                x += w + gap_;
            }
        }
        y += row.height + gap_;
    }
    const QMargins m = contentsMargins();
    // The trailing gap after the last row is taken off and the margins are added back. Two rows 20
    // px high with a gap of 6 give 46 px plus the margins.
    return y - gap_ - area.top() + m.top() + m.bottom();
}

}  // namespace dl
