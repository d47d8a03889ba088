/*
 * Lets the user set up a plot of the open drawing and turns those choices into page layouts,
 * printouts and files. Every control change is stored in remembered_ and runs refresh(), which
 * parses the scale into a PlotRequest, takes the current view or the whole drawing as content,
 * keeps layoutFor's result in layout_, and sets the summary line and which buttons work. Preview
 * paints layout_ on the window's thread; printing and the PDF, PNG and SVG saves go through
 * startRender, which closes the dialog, copies the drawing into a PlotCopy and paints it on a
 * stoppable worker thread that reports progress through renderProgress. The result comes back to
 * the window's thread in rendered(), which reports a cancel or calls the failure or finish
 * callback; saves ask for the file before any painting and write the bytes through the host.
 */
#include "viewer/plot_dialog.h"

#include <cmath>
#include <numbers>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QFileInfo>
#include <QFontInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace dl {
namespace {

// Listed in the order of the Orientation values: choices() and setChoices() convert index and
// value directly.
const char* const kOrientationItems[] = {"auto", "portrait", "landscape"};
// Item 0 and item 1 of the content list; choices() and refresh() test for index 1 to mean the
// whole drawing.
const char* const kCurrentViewItem = "current view";
const char* const kWholeDrawingItem = "whole drawing";

const char* const kPdfTip = "every page in one PDF document";
const char* const kPngTip = "the page as a PNG image at the resolution above";
const char* const kSvgTip = "the page as an SVG drawing";
// Replaces every save button's tip when the host cannot save.
const char* const kNoSaveTip = "saving files needs the desktop program";
// The PNG and SVG tip whenever an otherwise ready layout has more than one page.
const char* const kOnePageTip = "an image holds one page; save the sheets as PDF";
const char* const kPlotCancelled = "plot: cancelled \u2014 nothing written";

// The dialog's own part of the window's look: its background and the input controls,
// which the window itself has none of. The font is named here because a style sheet on
// the dialog takes the place of the font set on it.
const char* const kSheet = R"(
QDialog#plotDialog { background: {bg}; }
QDialog#plotDialog, QDialog#plotDialog QWidget { font-family: "{mono}"; font-size: 12px; }
QComboBox, QSpinBox, QDoubleSpinBox {
  background: {panel2}; color: {ink}; border: 1px solid {line}; border-radius: 2px; padding: 4px 8px;
  min-width: 150px;
}
QDoubleSpinBox { min-width: 40px; }
QComboBox:hover, QSpinBox:hover, QDoubleSpinBox:hover, QComboBox:focus, QSpinBox:focus, QDoubleSpinBox:focus {
  border-color: {amber};
}
QComboBox QLineEdit { background: transparent; color: {ink}; border: none; padding: 0; }
QComboBox QAbstractItemView {
  background: {panel}; color: {ink}; border: 1px solid {line};
  selection-background-color: {panel2}; selection-color: {amber}; outline: none;
}
QLabel#plotLine { color: {dim}; padding: 8px 0 4px 0; }
QLabel#plotLine[error="true"] { color: {amber}; }
)";

// "1 page" for one, "%1 pages" for any other count, zero included.
QString pagesText(std::size_t n) {
    return n == 1 ? QStringLiteral("1 page") : QStringLiteral("%1 pages").arg(n);
}

// Four significant digits with no trailing zeros: 8.5 gives "8.5", 11 gives "11", 22.75 gives
// "22.75".
QString inches(double v) { return QString::number(v, 'g', 4); }

constexpr std::size_t kTilesNamed = 6;   // the line names this many of the tiles left out

// "; 3 empty sheets left out (row 1, column 1; row 1, column 3; row 2, column 3)"
QString leftOutText(const std::vector<std::string>& labels) {
    // No tiles left out adds nothing to the summary line.
    if (labels.empty()) return {};
    QStringList named;
    for (std::size_t i = 0; i < labels.size() && i < kTilesNamed; ++i) named << QString::fromStdString(labels[i]);
    // Past six, an ellipsis follows the sixth name; the count always gives the full number.
    if (labels.size() > kTilesNamed) named << QStringLiteral("\u2026");
    return QStringLiteral("; %1 empty %2 left out (%3)")
        .arg(labels.size())
        .arg(labels.size() == 1 ? QStringLiteral("sheet") : QStringLiteral("sheets"), named.join(QStringLiteral("; ")));
}

// The arrow cursor comes back however the work ends.
struct WaitCursor {
    // Each WaitCursor sets one override and its destructor restores one, so nested waits unwind in
    // order; copying is barred so no override is restored twice.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

std::optional<PlotScale> scaleOfChoice(const QString& text) {
    // The whole trimmed text is offered to parsePlotScale first.
    const QString t = text.trimmed();
    if (const std::optional<PlotScale> s = parsePlotScale(t.toStdString())) return s;
    // 1" = 50', 1 in = 50 ft, 50', 50 ft: the feet per inch, however they are written.
    static const QRegularExpression kFeet(
        QStringLiteral(R"(^(?:1\s*(?:"|in\.?|inch)\s*=\s*)?([0-9]*\.?[0-9]+)\s*(?:'|ft\.?|feet)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    // e.g. `1" = 50'`, "1 in = 50 ft" and "50 ft" all capture "50", which parsePlotScale then
    // reads; text the pattern does not match gives no scale.
    const QRegularExpressionMatch m = kFeet.match(t);
    return m.hasMatch() ? parsePlotScale(m.captured(1).toStdString()) : std::nullopt;
}

std::optional<PlotRequest> plotRequestOf(const PlotChoices& c, QString& error) {
    const std::optional<PlotScale> scale = scaleOfChoice(c.scale);
    // The error quotes the scale as typed, trimmed.
    if (!scale) {
        error = QStringLiteral("scale \"%1\" is not understood: choose fit or sheet, or type feet per inch (50)")
                    .arg(c.scale.trimmed());
        return std::nullopt;
    }
    // Only paper, scale, orientation and tiling go into the request; content, colour, resolution
    // and pens are used elsewhere.
    PlotRequest r;
    r.paper = c.paper.toStdString();
    r.scale = *scale;
    r.orientation = c.orientation;
    r.tile = c.tile;
    return r;
}

QString layoutLine(const PlotLayout& l) {
    // Cases in order: the layout's own error, no pages, one page with a note, then the summary.
    if (!l.error.empty()) return QString::fromStdString(l.error);
    if (l.pages.empty()) return QStringLiteral("nothing to plot");
    if (l.pages.size() == 1 && !l.note.empty())
        return QString::fromStdString(l.note) + QStringLiteral(" \u2014 1 page shows the middle");
    const PlotPage& page = l.pages.front();
    QString paper = QString::fromStdString(l.paperName);
    // Only the drawing's own sheet gets its size added after its name, e.g. " 24 × 36 in".
    if (l.paperName == kSheetPaper) paper += QStringLiteral(" %1 \u00d7 %2 in").arg(inches(page.paperW), inches(page.paperH));
    // A square page gets no orientation word.
    const QString stands = page.paperW > page.paperH   ? QStringLiteral(" landscape")
                           : page.paperW < page.paperH ? QStringLiteral(" portrait")
                                                       : QString();
    QString pages = pagesText(l.pages.size());
    // Several pages add the tile grid, e.g. "4 pages (2 across, 2 down)".
    if (l.pages.size() > 1) pages += QStringLiteral(" (%1 across, %2 down)").arg(l.across).arg(l.down);
    return QStringLiteral("%1%2, %3, %4").arg(paper, stands, QString::fromStdString(scaleText(l.feetPerInch)), pages) +
           leftOutText(l.leftOut);
}

PlotDialog::PlotDialog(Viewer& viewer, const DesktopHost& host, Remembered& remembered,
                       std::function<QSizeF()> stageSize, QWidget* parent)
    : QDialog(parent), viewer_(viewer), host_(host), remembered_(remembered), stageSize_(std::move(stageSize)) {
    setObjectName(QStringLiteral("plotDialog"));
    setFont(monoFont(12));
    setWindowTitle(QStringLiteral("Plot"));

    // Sets the name and tooltip of any widget and returns it with its own type, so each call can
    // be assigned straight to a member.
    const auto named = [this](auto* w, const char* name, const char* tip) {
        w->setObjectName(QLatin1String(name));
        w->setToolTip(QString::fromUtf8(tip));
        return w;
    };
    paper_ = named(new QComboBox(this), "cmbPaper", "the drawing's own sheet, or a paper of standard size");
    // The drawing's own sheet is item 0, which setChoices falls back to when a remembered paper is
    // not listed.
    paper_->addItem(QString::fromLatin1(kSheetPaper.data(), qsizetype(kSheetPaper.size())));
    for (const Paper& p : namedPapers()) paper_->addItem(QString::fromStdString(p.name));
    // Every paper is shown without scrolling; the scale list below does the same.
    paper_->setMaxVisibleItems(paper_->count());
    orientation_ = named(new QComboBox(this), "cmbOrientation", "auto stands the paper the way the plot is longer");
    for (const char* item : kOrientationItems) orientation_->addItem(QLatin1String(item));
    scale_ = named(new QComboBox(this), "cmbScale",
                   "fit: as large as the paper allows; sheet: the title sheet at its own scale on paper of its "
                   "size; or type the feet per inch (e.g. 25)");
    scale_->setEditable(true);
    // Typed scales are used as typed and never added to the list.
    scale_->setInsertPolicy(QComboBox::NoInsert);
    scale_->addItems({QStringLiteral("fit"), QStringLiteral("sheet")});
    for (double feet : kEngineeringScales) scale_->addItem(QString::fromStdString(scaleText(feet)));
    scale_->setMaxVisibleItems(scale_->count());
    content_ = named(new QComboBox(this), "cmbContent", "what lands on the paper, turned as the window shows it");
    content_->addItems({QLatin1String(kCurrentViewItem), QLatin1String(kWholeDrawingItem)});
    color_ = named(new QCheckBox(QStringLiteral("pen colours"), this), "chkColor",
                   "lines in their pens' colours; otherwise black on white");
    tile_ = named(new QCheckBox(QStringLiteral("split over several sheets"), this), "chkTile",
                  "when the plot does not fit on the paper at this scale, spread it over as many sheets as it "
                  "needs, neighbours overlapping by half an inch");
    dpi_ = named(new QSpinBox(this), "spnDpi", "pixels per inch of PNG images (up and down keys step by 50)");
    dpi_->setRange(kPlotDpiMin, kPlotDpiMax);
    dpi_->setSingleStep(50);
    dpi_->setSuffix(QStringLiteral(" dpi"));
    dpi_->setButtonSymbols(QAbstractSpinBox::NoButtons);   // typed, or stepped with the arrow keys and wheel
    // StrongFocus lets the checkboxes take focus by tab and by click.
    for (QCheckBox* c : {color_, tile_}) c->setFocusPolicy(Qt::StrongFocus);
    auto* pens = new QGridLayout;
    pens->setHorizontalSpacing(6);
    // Four pens per grid row, each as a number label and its spin box: pen 6 (i = 5) goes in row
    // 1, columns 2 and 3.
    for (int i = 0; i < kPens; ++i) {
        const std::string name = "spnPen" + std::to_string(i + 1);
        QDoubleSpinBox* w = named(new QDoubleSpinBox(this), name.c_str(),
                                  "the width in mm on paper of the lines of layers with this pen");
        w->setRange(kLeastPenMm, kWidestPenMm);
        w->setDecimals(2);
        w->setSingleStep(0.05);
        w->setButtonSymbols(QAbstractSpinBox::NoButtons);
        pens->addWidget(new QLabel(QString::number(i + 1), this), i / 4, (i % 4) * 2);
        pens->addWidget(w, i / 4, (i % 4) * 2 + 1);
        pens_[std::size_t(i)] = w;
    }

    line_ = new QLabel(this);
    line_->setObjectName(QStringLiteral("plotLine"));
    // Plain text, so messages from the layout are never read as rich text.
    line_->setTextFormat(Qt::PlainText);
    line_->setWordWrap(true);
    line_->setMinimumWidth(480);

    const auto button = [this](const QString& text, const char* name, const char* tip) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(QString::fromUtf8(tip));
        b->setAutoDefault(false);   // Enter in the scale field does not start a plot
        return b;
    };
    preview_ = button(QStringLiteral("Preview\u2026"), "btnPreview", "the pages as they will print");
    print_ = button(QStringLiteral("Print\u2026"), "btnPrint", "print every page");
    pdf_ = button(QStringLiteral("Save PDF\u2026"), "btnSavePdf", kPdfTip);
    pdf_->setProperty("primary", true);
    png_ = button(QStringLiteral("Save PNG\u2026"), "btnSavePng", kPngTip);
    svg_ = button(QStringLiteral("Save SVG\u2026"), "btnSaveSvg", kSvgTip);
    // Close only accepts the dialog.
    QPushButton* close = button(QStringLiteral("Close"), "btnClose", "");

    auto* form = new QFormLayout;
    form->setHorizontalSpacing(14);
    form->setVerticalSpacing(8);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("paper"), paper_);
    form->addRow(QStringLiteral("orientation"), orientation_);
    form->addRow(QStringLiteral("scale"), scale_);
    form->addRow(QStringLiteral("plot"), content_);
    form->addRow(QString(), color_);
    form->addRow(QString(), tile_);
    form->addRow(QStringLiteral("PNG"), dpi_);
    form->addRow(QStringLiteral("pens (mm)"), pens);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    for (QPushButton* b : {preview_, print_, pdf_, png_, svg_}) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(18, 16, 18, 16);
    v->setSpacing(8);
    v->addLayout(form);
    v->addWidget(line_);
    v->addLayout(buttons);

    // Set before any connection exists, so the setters do not each save and refresh; setChoices
    // ends with one choicesChanged().
    setChoices(remembered_.plotChoices());

    for (QComboBox* c : {paper_, orientation_, content_})
        connect(c, &QComboBox::currentIndexChanged, this, &PlotDialog::choicesChanged);
    connect(scale_, &QComboBox::currentTextChanged, this, &PlotDialog::choicesChanged);
    for (QCheckBox* c : {color_, tile_}) connect(c, &QCheckBox::toggled, this, &PlotDialog::choicesChanged);
    connect(dpi_, &QSpinBox::valueChanged, this, &PlotDialog::choicesChanged);
    for (QDoubleSpinBox* w : pens_) connect(w, &QDoubleSpinBox::valueChanged, this, &PlotDialog::choicesChanged);
    connect(preview_, &QPushButton::clicked, this, &PlotDialog::preview);
    connect(print_, &QPushButton::clicked, this, &PlotDialog::print);
    connect(pdf_, &QPushButton::clicked, this, &PlotDialog::savePdf);
    connect(png_, &QPushButton::clicked, this, &PlotDialog::savePng);
    connect(svg_, &QPushButton::clicked, this, &PlotDialog::saveSvg);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Toggles, turns, hidden layers and a new drawing all end in a repaint; the layout
    // follows them while the dialog is up.
    connect(&viewer_, &Viewer::repaintRequested, this, [this] {
        // A hidden dialog skips this; showEvent refreshes it on the next show.
        if (isVisible()) refresh();
    });
    refresh();
}

PlotChoices PlotDialog::choices() const {
    PlotChoices c;
    c.paper = paper_->currentText();
    // A combo with no current item gives -1, clamped to the first orientation.
    c.orientation = static_cast<Orientation>(std::max(0, orientation_->currentIndex()));
    c.scale = scale_->currentText().trimmed();
    // Index 1 is the whole drawing.
    c.wholeDrawing = content_->currentIndex() == 1;
    c.color = color_->isChecked();
    c.tile = tile_->isChecked();
    c.dpi = dpi_->value();
    // Pen widths in the order of the spin boxes, pen 1 first.
    for (std::size_t i = 0; i < pens_.size(); ++i) c.pens.mm[i] = pens_[i]->value();
    return c;
}

void PlotDialog::setChoices(const PlotChoices& c) {
    // restoring_ turns choicesChanged away for each setter here, so the choices are saved and the
    // layout made once at the end.
    restoring_ = true;
    // A paper not in the list falls back to item 0.
    paper_->setCurrentIndex(std::max(0, paper_->findText(c.paper)));
    orientation_->setCurrentIndex(int(c.orientation));
    const int listed = scale_->findText(c.scale);
    // A listed scale is selected; any other is put in the editable field as text.
    if (listed >= 0) scale_->setCurrentIndex(listed);
    else scale_->setEditText(c.scale);
    content_->setCurrentIndex(c.wholeDrawing ? 1 : 0);
    color_->setChecked(c.color);
    tile_->setChecked(c.tile);
    dpi_->setValue(c.dpi);
    for (std::size_t i = 0; i < pens_.size(); ++i) pens_[i]->setValue(c.pens.mm[i]);
    restoring_ = false;
    choicesChanged();
}

void PlotDialog::applyPalette(const Palette& p) {
    QString s = QString::fromLatin1(kSheet);
    const std::pair<const char*, QColor> values[] = {{"{bg}", p.bg},     {"{panel2}", p.panel2}, {"{panel}", p.panel},
                                                     {"{line}", p.line}, {"{ink}", p.ink},       {"{dim}", p.dim},
                                                     {"{amber}", p.amber}};
    // Placeholders become colour names in "#rrggbb" form; the font family is the one monoFont(12)
    // resolves to.
    for (const auto& [key, colour] : values) s.replace(QLatin1String(key), colour.name());
    s.replace(QLatin1String("{mono}"), QFontInfo(monoFont(12)).family());
    setStyleSheet(s);
}

void PlotDialog::choicesChanged() {
    // Skipped while setChoices sets the controls.
    if (restoring_) return;
    // Every change is remembered at once.
    remembered_.setPlotChoices(choices());
    refresh();
}

void PlotDialog::refresh() {
    const ViewerState& s = viewer_.state;
    QString error;
    const std::optional<PlotRequest> request = plotRequestOf(choices(), error);
    // A fresh layout each time, so no earlier error or page survives.
    layout_ = PlotLayout{};
    if (!s.model) {
        layout_.error = "open a drawing first";
    } else if (!request) {
        layout_.error = error.toStdString();
    } else {
        std::optional<PlotContent> content;
        if (content_->currentIndex() == 1) {
            // rotQ & 3 keeps the quarter turns in 0 to 3, so rotQ 5 turns the whole drawing by
            // π/2.
            content = wholeDrawing(s, (s.rotQ & 3) * std::numbers::pi / 2);
        } else {
            // The current view needs a stage of nonzero size; with no stage size function there is
            // no content.
            const QSizeF stage = stageSize_ ? stageSize_() : QSizeF();
            if (stage.width() > 0 && stage.height() > 0)
                content = currentView(s.view, s.rotQ, stage.width(), stage.height());
        }
        // The sheet scale plots the title sheet whatever the content; an empty content
        // counts only for the others.
        if (content || request->scale.kind == PlotScale::Sheet)
            layout_ = layoutFor(s, *request, content.value_or(PlotContent{}));
        else
            layout_.error = content_->currentIndex() == 1 ? "nothing to plot: every layer is hidden"
                                                          : "nothing to plot: the stage is not shown";
    }

    line_->setText(layoutLine(layout_));
    line_->setProperty("error", !layout_.error.empty());
    // Re-polishing applies the style sheet's error="true" rule after the property changes.
    line_->style()->unpolish(line_);
    line_->style()->polish(line_);

    // Nothing can start while a render is running; PNG and SVG also need exactly one page.
    const bool go = ready() && !rendering_, save = go && canSave(), oneImage = layout_.pages.size() == 1;
    preview_->setEnabled(go);
    print_->setEnabled(go);
    pdf_->setEnabled(save);
    png_->setEnabled(save && oneImage);
    svg_->setEnabled(save && oneImage);
    // Being unable to save comes first, then the one-page reason only when a multi-page layout is
    // otherwise ready, else the button's own tip.
    const auto tip = [&](const char* own) {
        return QString::fromUtf8(!canSave() ? kNoSaveTip : go && !oneImage ? kOnePageTip : own);
    };
    // PDF holds every page, so it never gets the one-page tip.
    pdf_->setToolTip(QString::fromUtf8(canSave() ? kPdfTip : kNoSaveTip));
    png_->setToolTip(tip(kPngTip));
    svg_->setToolTip(tip(kSvgTip));
    setWindowTitle(s.model ? QStringLiteral("Plot \u2014 ") + s.baseName : QStringLiteral("Plot"));
}

QString PlotDialog::lineText() const { return line_->text(); }

bool PlotDialog::ready() const {
    // Ready needs a drawing, no layout error and at least one page.
    return viewer_.state.model && layout_.error.empty() && !layout_.pages.empty();
}

// Saving needs both the host's save dialog and its request callback.
bool PlotDialog::canSave() const { return host_.saveDialog && host_.request; }

// Points at the live viewer state, so it serves painting on the window's thread; renders on the
// worker use a PlotCopy instead.
PlotJob PlotDialog::job() const { return PlotJob{&viewer_.state, viewer_.state.baseName, layout_}; }

PlotLook PlotDialog::look() const {
    PlotLook l;
    l.color = color_->isChecked();
    // Pens are read through choices() so they match what is remembered.
    l.pens = choices().pens;
    return l;
}

void PlotDialog::showEvent(QShowEvent* e) {
    // Refreshed before the dialog appears, since repaints while it was hidden did not refresh it.
    refresh();
    QDialog::showEvent(e);
}

bool PlotDialog::printOn(QPrinter& printer) {
    refresh();
    if (!ready()) return false;
    // Full page puts the painter's origin at the paper's corner instead of the printable area's.
    printer.setFullPage(true);
    printer.setDocName(viewer_.state.baseName);
    const WaitCursor wait;
    return paintPlotPages(printer, {job()}, look());
}

void PlotDialog::preview() {
    refresh();
    if (!ready()) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(plotPageLayout(layout_.pages.front()));   // the preview opens on the plot's paper
    QPrintPreviewDialog dialog(&printer, this);
    dialog.setWindowTitle(windowTitle());
    // The preview may ask for its pages more than once; each time printOn refreshes and paints the
    // layout on this thread.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { printOn(*p); });
    dialog.exec();
}

void PlotDialog::print() {
    refresh();
    if (!ready()) return;
    // Shared so the printer stays alive for the worker's render after print() returns.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setFullPage(true);
    printer->setPageLayout(plotPageLayout(layout_.pages.front()));   // the system dialog offers the plot's paper
    QPrintDialog dialog(printer.get(), this);
    // A rejected dialog ends with the cancel message and nothing painted.
    if (dialog.exec() != QDialog::Accepted) {
        viewer_.setMsg(QString::fromUtf8(kPlotCancelled));
        return;
    }
    printer->setDocName(viewer_.state.baseName);
    // Printing to a file names the file, otherwise the printer.
    const QString to = printer->outputFileName().isEmpty() ? printer->printerName() : printer->outputFileName();
    const QString pages = pagesText(layout_.pages.size());
    // Painting on a printer is one of the things Qt lets a worker thread do; the printer
    // is the worker's until the pages are sent or the run is aborted.
    const Render render = [printer, look = look()](const PlotJob& job, const std::function<bool(int)>& progress,
                                                   QString& error) -> std::optional<QByteArray> {
        bool aborted = false;
        const bool ok = paintPlotPages(*printer, {job}, look, [&](std::size_t done, std::size_t total) {
            // Progress is a percentage: 3 of 4 pages gives 75. A false return means a stop was
            // asked for; the printer is aborted and its result tells whether the run ended that
            // way.
            if (progress(int(done * 100 / total))) return true;
            aborted = printer->abort();
            return false;
        });
        // Success carries no bytes; the finish callback only reports where the pages went.
        if (ok) return QByteArray();
        // An aborted run leaves error empty; rendered() sees the stop and reports a cancel.
        if (!aborted) error = QStringLiteral("the printer could not be started");
        return std::nullopt;
    };
    // The viewer may be gone when the worker reports, so messages go through a guarded pointer.
    QPointer<Viewer> v(&viewer_);
    startRender(
        to, render,
        [v, pages, to](const QByteArray&) {
            if (v) v->setMsg(QStringLiteral("plot: %1 sent to %2").arg(pages, to));
        },
        [v](const QString& error) {
            if (v) v->setMsg(QStringLiteral("plot: not printed \u2014 ") + error);
        });
}

namespace {

// The drawing a plot paints off the window's thread: its own copy of the model, assembled
// under the same toggles and shown as the window shows it when the painting starts.
struct PlotCopy {
    Scene scene;
    QString name;
    PlotLayout layout;
};

// The layout is held by value, so refreshes during the painting do not change the pages being
// painted.
std::shared_ptr<PlotCopy> plotCopyOf(const ViewerState& s, const PlotLayout& layout) {
    auto copy = std::make_shared<PlotCopy>();
    copy->scene.model = s.model;   // the regrouping waits for the worker
    copy->scene.toggles = s.toggles;
    copy->scene.layerVis = s.layerVis;
    copy->name = s.baseName;
    copy->layout = layout;
    return copy;
}

}  // namespace

// The file is chosen first; only then is anything painted.
void PlotDialog::saveRendered(const QString& extension, const QString& filterName, const QString& what, Render render) {
    // The offered name is the base name and extension, e.g. "site.pdf".
    const QString label = viewer_.state.baseName + QLatin1Char('.') + extension;
    // The dialog may be destroyed while the save dialog is open; each callback checks its guarded
    // pointer first.
    QPointer<PlotDialog> self(this);
    host_.saveDialog(label, SaveFilter{filterName, {extension}},
                     [self, what, render](const std::optional<QString>& path) {
                         if (!self) return;
                         // No path means the file dialog was cancelled; nothing is painted.
                         if (!path) {
                             self->viewer_.setMsg(QString::fromUtf8(kPlotCancelled));
                             return;
                         }
                         QPointer<PlotDialog> owner = self;
                         QPointer<Viewer> shown(&self->viewer_);
                         const QString target = *path;
                         // Reports the chosen path as not saved, with the render's error.
                         const auto failed = [shown, target](const QString& error) {
                             if (shown) shown->setMsg(msgNotSaved(target, error));
                         };
                         self->startRender(target, render, [owner, target, what](const QByteArray& bytes) {
                             if (!owner) return;
                             const qsizetype size = bytes.size();
                             QPointer<Viewer> v(&owner->viewer_);
                             // Bytes are written only after painting succeeds; the message names
                             // the path, what was painted and the byte count, e.g. "…: 3 pages,
                             // 120345 bytes".
                             deskWriteBytes(owner->host_, target, bytes, [v, what, size](const SaveResult& r) {
                                 if (!v) return;
                                 if (r.outcome == SaveResult::Saved)
                                     v->setMsg(QStringLiteral("%1: %2, %3 bytes").arg(r.path, what).arg(size));
                                 else
                                     v->setMsg(msgNotSaved(r.path, r.error));
                             });
                         }, failed);
                     });
}

void PlotDialog::startRender(const QString& target, Render render, Finish finish, Failed failed) {
    // One render at a time; a request while one runs is ignored.
    if (rendering_) return;
    // The copy is taken from the state as it is before the dialog closes.
    const std::shared_ptr<PlotCopy> copy = plotCopyOf(viewer_.state, layout_);
    rendering_ = true;
    accept();   // the window's progress strip and its Cancel take over
    viewer_.setMsg(QStringLiteral("plot: painting %1 for %2\u2026")
                       .arg(pagesText(layout_.pages.size()), QFileInfo(target).fileName()));
    // Progress starts at 0 so the window's strip shows at once.
    emit renderProgress(0);
    renderer_ = std::jthread([this, copy, render = std::move(render), finish = std::move(finish), failed = std::move(failed)](
                                 std::stop_token stop) {
        // Regrouping the copied model, the slow part, runs on the worker.
        regroup(copy->scene);
        const auto progress = [this, &stop](int percent) {
            // A stop request makes progress return false, which the render takes as its sign to
            // stop; otherwise each percentage is posted to the window's thread.
            if (stop.stop_requested()) return false;
            QMetaObject::invokeMethod(this, [this, percent] { emit renderProgress(percent); }, Qt::QueuedConnection);
            return true;
        };
        QString error;
        std::optional<QByteArray> bytes;
        try {
            bytes = render(PlotJob{&copy->scene, copy->name, copy->layout}, progress, error);
        } catch (const std::exception& e) {   // memory ran out
            error = QString::fromUtf8(e.what());
        }
        // Read after the render returns, so a stop asked for during the last page still counts.
        const bool stopped = stop.stop_requested();
        // The result goes to the window's thread; posting it is the worker's last act.
        QMetaObject::invokeMethod(
            this, [this, bytes = std::move(bytes), error, stopped, finish, failed]() mutable {
                rendered(std::move(bytes), error, stopped, finish, failed);
            },
            Qt::QueuedConnection);
    });
}

void PlotDialog::rendered(std::optional<QByteArray> bytes, const QString& error, bool stopped, const Finish& finish,
                          const Failed& failed) {
    // The worker's last act was posting this call, so the join only waits for it to return.
    if (renderer_.joinable()) renderer_.join();
    // rendering_ is cleared before refresh so the buttons work again.
    rendering_ = false;
    emit renderEnded();
    refresh();
    // A Cancel pressed while the last page was being finished still counts.
    const bool cancelled = std::exchange(cancelled_, false) || stopped;
    // exchange resets cancelled_ for the next render; a failure with no error text gets a default
    // message.
    if (cancelled) viewer_.setMsg(QString::fromUtf8(kPlotCancelled));
    else if (!bytes) failed(error.isEmpty() ? QStringLiteral("nothing could be painted") : error);
    else finish(*bytes);
}

void PlotDialog::cancelRender() {
    // Nothing to cancel when no render runs.
    if (!rendering_) return;
    cancelled_ = true;
    renderer_.request_stop();
}

PlotDialog::~PlotDialog() {
    // Stopped and joined so the worker never reads a destroyed dialog.
    renderer_.request_stop();
    if (renderer_.joinable()) renderer_.join();
}

void PlotDialog::savePdf() {
    refresh();
    if (!ready() || !canSave()) return;
    const QString title = viewer_.state.baseName;
    // The PDF's title is the drawing's base name, and the message reports its page count.
    saveRendered(QStringLiteral("pdf"), QStringLiteral("PDF document"), pagesText(layout_.pages.size()),
                 [look = look(), title](const PlotJob& job, const std::function<bool(int)>& progress,
                                        QString&) -> std::optional<QByteArray> {
                     QByteArray bytes = plotPdf({job}, look, title, [&](std::size_t done, std::size_t total) {
                         return progress(int(done * 100 / total));
                     });
                     // Empty output counts as a failure; this render sets no error, so rendered()
                     // gives the default message.
                     if (bytes.isEmpty()) return std::nullopt;
                     return bytes;
                 });
}

void PlotDialog::savePng() {
    refresh();
    if (!ready() || !canSave() || layout_.pages.size() != 1) return;
    const double dpi = dpi_->value();
    const PlotPage& page = layout_.pages.front();
    // A size that cannot be made is told before any file is asked for.
    if (const std::optional<QString> problem = pngSizeProblem(page, dpi)) {
        viewer_.setMsg(msgNotSaved(viewer_.state.baseName + QStringLiteral(".png"), *problem));
        return;
    }
    // e.g. an 8.5 × 11 in page at 300 dpi gives "2550 × 3300 pixels at 300 dpi".
    const QString what = QStringLiteral("%1 \u00d7 %2 pixels at %3 dpi")
                             .arg(std::round(page.paperW * dpi), 0, 'f', 0)
                             .arg(std::round(page.paperH * dpi), 0, 'f', 0)
                             .arg(dpi_->value());
    saveRendered(QStringLiteral("png"), QStringLiteral("PNG image"), what,
                 [look = look(), dpi](const PlotJob& job, const std::function<bool(int)>&, QString& error) {
                     return plotPng(job, look, dpi, error);
                 });
}

void PlotDialog::saveSvg() {
    refresh();
    // Like PNG, SVG holds one page only.
    if (!ready() || !canSave() || layout_.pages.size() != 1) return;
    const QString title = viewer_.state.baseName;
    saveRendered(QStringLiteral("svg"), QStringLiteral("SVG drawing"), pagesText(1),
                 [look = look(), title](const PlotJob& job, const std::function<bool(int)>&,
                                        QString&) -> std::optional<QByteArray> {
                     // Painted in one pass with no progress; empty bytes count as a failure.
                     QByteArray bytes = plotSvg(job, look, title);
                     if (bytes.isEmpty()) return std::nullopt;
                     return bytes;
                 });
}

}  // namespace dl
