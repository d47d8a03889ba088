/*
 * Lists the parcels found in the open drawing's line work on a chosen set of layers, one table row
 * each with area, acres, perimeter and course count, together with notes on what the search left
 * open and the legal description of the picked parcel from its beginning corner in its chosen
 * direction. A search runs on one worker thread over a Finding that holds copies of the model, the
 * assembled list and the options. generation_ goes up on every change, so a search that reports
 * under an older number is dropped, and due_ marks a search that must start once the running one
 * reports. outdated() marks the panel stale and, only while it is visible, queues one refresh;
 * parcels() joins the worker instead, and searches on the calling thread if needed, so its callers
 * get current parcels at once. Picking a row tells the viewer which parcel to show, and the legal
 * text, copy, save and print all read that parcel back from the viewer's state.
 */
#include "viewer/parcels_panel.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QPrinter>
#include <QVBoxLayout>

#include "core/decimals.h"
#include "render/style.h"
#include "viewer/layer_panel.h"
#include "viewer/qt_bytes.h"
#include "viewer/survey_commands.h"
#include "viewer/survey_panel.h"
#include "viewer/widgets.h"

namespace dl {
namespace {

// The enumerators are the table's column indexes, in the order of the header labels;
// kParcelColumns, last, is the column count the table is made with.
enum ParcelColumn { kName, kSquareFeet, kAcres, kPerimeter, kCourses, kParcelColumns };

constexpr int kLegalLines = 4;    // the description's box shows this many lines and scrolls
constexpr int kNotesLines = 3;    // the notes under it take no more room than this; the tooltip has them all

// Number cells are right-aligned so their digits line up; the item is handed to the table by
// setItem.
QTableWidgetItem* cell(const QString& text, bool number) {
    auto* item = new QTableWidgetItem(text);
    if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// Names the layers in the order given, joined by ", "; an empty list gives an empty string.
QString layerNames(const Model& m, const std::vector<int>& layers) {
    QStringList names;
    for (const int n : layers) names << layerName(m, n);
    return names.join(QStringLiteral(", "));
}

// The layers that hold line work parcels can be bounded by, ascending: those with lines,
// polylines or arcs in the assembled list.
std::vector<int> lineWorkLayers(const ViewerState& s) {
    // A layer is listed once: the break leaves its entities at the first line, polyline or arc,
    // and a layer with none of these is never listed.
    std::vector<int> out;
    for (const LayerGroup& g : s.byLayer)
        for (const Entity* e : g.ents)
            if (std::holds_alternative<Line>(e->g) || std::holds_alternative<Pline>(e->g) ||
                std::holds_alternative<Arc>(e->g)) {
                out.push_back(g.layer);
                break;
            }
    // Sorted so the menu lists layers by ascending number whatever the order of the groups.
    std::sort(out.begin(), out.end());
    return out;
}

// "{drawing}-{parcel}-legal.txt", the parcel's name without spaces.
QString legalFileName(const ViewerState& s) {
    // Without a parcel shown the name part is "parcel"; with spaces removed, a parcel whose
    // described name is "Lot 12" in drawing "site" gives "site-Lot12-legal.txt".
    QString name = s.parcel ? fromUtf8(describedName(s.parcel->name)) : QStringLiteral("parcel");
    name.remove(QLatin1Char(' '));
    return QStringLiteral("%1-%2-legal.txt").arg(s.baseName, name);
}

}  // namespace

ParcelsPanel::ParcelsPanel(Viewer& viewer, const DesktopHost& host, QWidget* parent)
    : QWidget(parent), viewer_(viewer), host_(host) {
    setObjectName(QStringLiteral("parcelsPanel"));
    QLabel* heading = panelHeading(QStringLiteral("Parcels"), this);

    layerButton_ = smallButton(QStringLiteral("Layers\u2026"), "btnParcelLayers",
                               QStringLiteral("the layers whose lines bound the parcels"), this);
    layerMenu_ = new QMenu(layerButton_);
    layerMenu_->setObjectName(QStringLiteral("parcelLayerMenu"));
    layerMenu_->setFont(monoFont(12));
    layerButton_->setMenu(layerMenu_);
    count_ = new ElidedLabel(Qt::AlignLeft, this);
    count_->setObjectName(QStringLiteral("parcelCount"));
    count_->setProperty("role", QStringLiteral("dim"));
    count_->setFont(monoFont(11));

    table_ = new QTableWidget(0, kParcelColumns, this);
    dressTable(table_, "parcelTable");
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setHorizontalHeaderLabels({QStringLiteral("parcel"), QStringLiteral("area sf"), QStringLiteral("acres"),
                                       QStringLiteral("perimeter ft"), QStringLiteral("courses")});
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setToolTip(QStringLiteral("click a parcel to outline it on the stage and list its courses in the report"));

    notes_ = dimLabel(QString(), "parcelNotes", 11, this);
    notes_->setWordWrap(true);
    notes_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    notes_->setContentsMargins(12, 4, 12, 0);
    // The notes take at most kNotesLines lines plus 4 pixels: with a line spacing of 15 pixels
    // that is 49 pixels.
    notes_->setMaximumHeight(QFontMetrics(notes_->font()).lineSpacing() * kNotesLines + 4);
    // Stays hidden until showNotes has at least one line to show.
    notes_->hide();

    begin_ = new QSpinBox(this);
    begin_->setObjectName(QStringLiteral("spnBeginCorner"));
    begin_->setFont(monoFont(11));
    // One corner until a parcel is picked; pick() widens the range to that parcel's course count.
    begin_->setRange(1, 1);
    begin_->setPrefix(QStringLiteral("begin at corner "));
    begin_->setToolTip(QStringLiteral("the point of beginning: corner N is where course N of the report sets out"));
    ccw_ = new QCheckBox(QStringLiteral("counter-clockwise"), this);
    ccw_->setObjectName(QStringLiteral("chkCounterclockwise"));
    ccw_->setProperty("button", true);
    ccw_->setProperty("small", true);
    ccw_->setFont(monoFont(11, QFont::Normal, 0.06));
    ccw_->setCursor(Qt::PointingHandCursor);
    ccw_->setFocusPolicy(Qt::TabFocus);
    ccw_->setToolTip(QStringLiteral("run the courses counter-clockwise; clockwise otherwise"));

    legal_ = new QPlainTextEdit(this);
    legal_->setObjectName(QStringLiteral("legalText"));
    legal_->setReadOnly(true);
    legal_->setFont(monoFont(11));
    legal_->setPlaceholderText(QStringLiteral("pick a parcel for its legal description"));
    // Fits kLegalLines lines plus 10 pixels of frame, e.g. 4 × 15 + 10 = 70 pixels.
    legal_->setFixedHeight(QFontMetrics(legal_->font()).lineSpacing() * kLegalLines + 10);

    legalButtons_ = {
        smallButton(QStringLiteral("Copy"), "btnCopyLegal", QStringLiteral("copy the legal description"), this),
        smallButton(QStringLiteral("TXT\u2026"), "btnSaveLegal", QStringLiteral("save the legal description as text"), this),
        smallButton(QStringLiteral("Print\u2026"), "btnPrintLegal", QStringLiteral("print the legal description"), this),
    };
    landXml_ = smallButton(QStringLiteral("Export LandXML\u2026"), "btnLandXml",
                           QStringLiteral("save the parcels and the surveyed points as LandXML, in the drawing's "
                                          "coordinate system when one is set"),
                           this);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(12, 0, 12, 6);
    top->setSpacing(8);
    top->addWidget(layerButton_);
    top->addWidget(count_, 1);
    top->addWidget(landXml_);
    auto* legalRow = new QHBoxLayout;
    legalRow->setContentsMargins(12, 6, 12, 4);
    legalRow->setSpacing(8);
    legalRow->addWidget(dimLabel(QStringLiteral("legal"), "legalHeading", 11, this));
    legalRow->addWidget(begin_);
    legalRow->addWidget(ccw_);
    legalRow->addStretch(1);
    auto* legalBox = new QHBoxLayout;
    legalBox->setContentsMargins(12, 0, 12, 0);
    legalBox->addWidget(legal_);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(heading);
    v->addLayout(top);
    v->addWidget(table_, 1);
    v->addWidget(notes_);
    v->addLayout(legalRow);
    v->addLayout(legalBox);
    v->addLayout(buttonRow({legalButtons_[0], legalButtons_[1], legalButtons_[2]}));

    connect(layerMenu_, &QMenu::aboutToShow, this, &ParcelsPanel::fillLayerMenu);
    // A click picks even the row already current, so clicking it again outlines that parcel once
    // more.
    connect(table_, &QTableWidget::cellClicked, this, [this](int row, int) { pick(row); });
    // Arrow keys move the current cell without a click; a row of -1 comes when no cell is current
    // and picks nothing.
    connect(table_, &QTableWidget::currentCellChanged, this, [this](int row, int) {
        if (row >= 0) pick(row);
    });
    // The beginning corner and direction change only the legal text; the parcels are not searched
    // again.
    connect(begin_, &QSpinBox::valueChanged, this, &ParcelsPanel::showLegal);
    connect(ccw_, &QCheckBox::toggled, this, &ParcelsPanel::showLegal);
    connect(legalButtons_[0], &QPushButton::clicked, this, &ParcelsPanel::copyLegal);
    connect(legalButtons_[1], &QPushButton::clicked, this, &ParcelsPanel::saveLegal);
    connect(legalButtons_[2], &QPushButton::clicked, this, [this] {
        printThroughDialog(this, viewer_, QStringLiteral("legal description"),
                           [this](QPrinter& printer) { return printLegal(printer); });
    });
    connect(landXml_, &QPushButton::clicked, this, &ParcelsPanel::landXmlRequested);
    // A new drawing resets the layers before the parcels are marked outdated; other changes to the
    // assembled list keep the chosen layers.
    connect(&viewer_, &Viewer::drawingOpened, this, &ParcelsPanel::drawingOpened);
    connect(&viewer_, &Viewer::assembledChanged, this, &ParcelsPanel::outdated);
    // Gives the panel its first contents, empty while no drawing is open.
    refresh();
}

// A new drawing's parcels are found on its own layers named for them.
void ParcelsPanel::drawingOpened() {
    // With no model the layers are cleared, so the refresh that follows leaves no search due.
    layers_ = viewer_.state.model ? defaultParcelLayers(*viewer_.state.model) : std::vector<int>();
    outdated();
}

// The parcels no longer match the drawing: found again at once while the panel is seen
// (once for the several signals of one opening), else when it is shown or asked.
void ParcelsPanel::outdated() {
    // stale_ is what showEvent and parcels() look at while the panel is hidden; refreshQueued_
    // lets only the first of several signals in one pass of the event loop queue a call.
    stale_ = true;
    ++generation_;   // a search running now finds what no longer stands
    if (!isVisible() || refreshQueued_) return;
    refreshQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            refreshQueued_ = false;
            // A refresh done meanwhile by showEvent or parcels() has cleared stale_, so the queued
            // call then does nothing.
            if (stale_) refresh();
        },
        Qt::QueuedConnection);
}

void ParcelsPanel::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A hidden panel skips its refreshes; showing it catches up with every change since in one
    // search.
    if (stale_) refresh();
}

// A search on the worker thread, with copies of what it reads: the window may open another
// drawing or change a toggle while it runs.
struct ParcelsPanel::Finding {
    Model model;
    std::vector<Entity> list;
    ParcelOptions options;
    // The generation_ the search started under; its result is kept only while the panel's
    // generation_ is still this number.
    std::uint64_t generation = 0;
    ParcelResult result;   // written by the worker before it reports
};

// The parcels now: a search on the worker thread is waited for; one that is only due is
// done here.
const ParcelResult& ParcelsPanel::parcels() {
    // A stale panel refreshes first, which starts a worker search when none runs.
    if (stale_) refresh();
    if (running_) {
        // Blocks the calling thread until the worker returns from findParcels.
        finder_.join();
        // Emptying running_ makes the queued finished() call for this job return at its first
        // check.
        const std::shared_ptr<Finding> job = std::move(running_);
        running_.reset();
        // A result from before the latest change is dropped here, leaving the due_ that refresh
        // set.
        if (job->generation == generation_) takeFound(std::move(job->result));
    }
    // Due when the joined search was outdated, or when none could start because one was running:
    // the search then runs on this thread before returning.
    if (due_) {
        due_ = false;
        takeFound(findParcels(*viewer_.state.model, viewer_.state.assembled, currentOptions()));
    }
    return found_;
}

void ParcelsPanel::chooseLayers(std::vector<int> layers) {
    // layers_ is kept ascending, the order lineWorkLayers and the menu use.
    std::sort(layers.begin(), layers.end());
    layers_ = std::move(layers);
    // The shown parcel is cleared since the rows it came from are about to change.
    viewer_.showParcel(std::nullopt);
    // Searches again at once, whether or not the panel is visible.
    refresh();
}

// What a search is given: the chosen layers.
ParcelOptions ParcelsPanel::currentOptions() const {
    // Only the layers are set; every other option keeps its default.
    ParcelOptions o;
    o.layers = layers_;
    return o;
}

// Finds the parcels again, on the worker thread: a large drawing's line work on many
// layers takes seconds, and the window stays usable meanwhile. One search runs at a time;
// a change while it runs makes the next one due, and the outdated result is dropped.
void ParcelsPanel::refresh() {
    stale_ = false;
    // No row counts as picked after this, so the next pick resets the beginning corner.
    picked_ = -1;
    ++generation_;
    // Until the search reports, the table is empty and the count reads "finding parcels on …".
    found_ = ParcelResult{};
    const ViewerState& s = viewer_.state;
    due_ = s.model && !layers_.empty();
    // While a search runs, a due one waits for finished() to start it, so at most one worker
    // thread exists.
    if (due_ && !running_) startFinding();
    showFound();
}

void ParcelsPanel::startFinding() {
    const ViewerState& s = viewer_.state;
    due_ = false;
    // Nothing to search without a drawing or layers; due_ is cleared either way.
    if (!s.model || layers_.empty()) return;
    auto job = std::make_shared<Finding>();
    // The worker reads only these copies, so the window may change its state while it runs.
    job->model = *s.model;
    job->list = s.assembled;
    job->options = currentOptions();
    job->generation = generation_;
    // running_ is empty whenever this is reached, so the earlier thread has already reported and
    // this join waits at most for it to return from its last call.
    if (finder_.joinable()) finder_.join();   // the search before has reported: it is done
    running_ = job;
    // The thread and the call it queues each hold the job through the shared pointer, so the job
    // outlives the reset of running_.
    finder_ = std::thread([this, job] {
        job->result = findParcels(job->model, job->list, job->options);
        QMetaObject::invokeMethod(this, [this, job] { finished(job); }, Qt::QueuedConnection);
    });
}

// Runs on the window's thread when a worker reports. Example: a search starts at generation 3; a
// toggle's outdated() makes it 4 and the queued refresh() 5 with due_ set; the report of 3 is
// dropped and a search at 5 starts.
void ParcelsPanel::finished(const std::shared_ptr<Finding>& job) {
    if (running_ != job) return;   // parcels() took it already
    running_.reset();
    if (job->generation == generation_) takeFound(std::move(job->result));
    if (due_) startFinding();
}

void ParcelsPanel::takeFound(ParcelResult r) {
    // due_ is cleared because the result matches the drawing as it is now.
    found_ = std::move(r);
    due_ = false;
    showFound();
}

// A running search of an older generation counts only through due_, which refresh set when it
// could not start the new one.
bool ParcelsPanel::searching() const { return due_ || (running_ && running_->generation == generation_); }

void ParcelsPanel::showFound() {
    const ViewerState& s = viewer_.state;
    // The legal text comes last: it follows the viewer's shown parcel, not the rows.
    fillTable();
    showNotes();
    layerButton_->setEnabled(s.model.has_value());
    // LandXML export needs at least one parcel found.
    landXml_->setEnabled(!found_.parcels.empty());
    showLegal();
}

ParcelsPanel::~ParcelsPanel() {
    // The worker thread captures this panel, so it must end before the panel does.
    if (finder_.joinable()) finder_.join();   // bounded: the search refuses line work it cannot bound
}

void ParcelsPanel::fillTable() {
    // Blocked signals keep the refill and the cleared current cell from calling pick().
    const QSignalBlocker quiet(table_);
    table_->clearContents();
    table_->setRowCount(int(found_.parcels.size()));
    for (int r = 0; r < int(found_.parcels.size()); ++r) {
        const Parcel& p = found_.parcels[std::size_t(r)];
        table_->setItem(r, kName, cell(fromUtf8(describedName(p.name)), false));
        table_->setItem(r, kSquareFeet, cell(fromUtf8(squareFeet(p.area)), true));
        // Acres are square feet divided by kSquareFeetPerAcre, to four decimals; the perimeter has
        // two.
        table_->setItem(r, kAcres, cell(fromUtf8(fixedDecimals(p.area / kSquareFeetPerAcre, 4)), true));
        table_->setItem(r, kPerimeter, cell(fromUtf8(fixedDecimals(p.perimeter, 2)), true));
        table_->setItem(r, kCourses, cell(QString::number(p.courses.size()), true));
    }
    // No row is current after a fill, so the first click or arrow key reports a change.
    table_->setCurrentCell(-1, -1);
    fitColumns(table_);
    count_->setText(countText());
}

QString ParcelsPanel::countText() const {
    const ViewerState& s = viewer_.state;
    // Checked in this order; once a search is done the count reads e.g. "1 parcel on A" or "3
    // parcels on A, B".
    if (!s.model) return QStringLiteral("no drawing");
    if (layers_.empty()) return QStringLiteral("no layers chosen");
    if (searching()) return QStringLiteral("finding parcels on %1\u2026").arg(layerNames(*s.model, layers_));
    const std::size_t n = found_.parcels.size();
    return QStringLiteral("%1 on %2")
        .arg(n == 1 ? QStringLiteral("1 parcel") : QStringLiteral("%1 parcels").arg(n), layerNames(*s.model, layers_));
}

// What the line work left open or the search refused, as the library words it; and why
// there are no parcels at all, when there are none.
void ParcelsPanel::showNotes() {
    const ViewerState& s = viewer_.state;
    QStringList lines;
    // The search's own notes come first, then at most one of the two lines below.
    for (const std::string& note : found_.notes) lines << fromUtf8(note);
    // The missing-layers line shows whenever no layer is chosen; the "no closed outline" line only
    // once no search is running or due, so an empty table mid-search adds nothing.
    if (s.model && layers_.empty())
        lines << QStringLiteral("no layer is named for boundaries, lots, parcels, rights of way or easements; "
                                "choose them under Layers");
    else if (s.model && found_.parcels.empty() && !searching())
        lines << QStringLiteral("no closed outline on %1: no parcels").arg(layerNames(*s.model, layers_));
    notes_->setText(lines.join(QLatin1Char('\n')));
    // The label is cut to kNotesLines lines; the tooltip holds every line.
    notes_->setToolTip(notes_->text());
    notes_->setVisible(!lines.isEmpty());
}

// Every layer with line work, checked when chosen; a change finds the parcels again.
void ParcelsPanel::fillLayerMenu() {
    // Rebuilt each time the menu is about to show, so it lists the layers of the drawing as it is
    // then.
    layerMenu_->clear();
    const ViewerState& s = viewer_.state;
    if (!s.model) return;
    for (const int layer : lineWorkLayers(s)) {
        // Each entry reads the layer number, then its name.
        QAction* a = layerMenu_->addAction(QStringLiteral("%1 %2").arg(layer).arg(layerName(*s.model, layer)));
        a->setCheckable(true);
        a->setChecked(std::find(layers_.begin(), layers_.end(), layer) != layers_.end());
        connect(a, &QAction::toggled, this, [this, layer](bool on) {
            // The layer is removed before it is added back, so a toggle never lists it twice;
            // chooseLayers sorts the result.
            std::vector<int> chosen = layers_;
            std::erase(chosen, layer);
            if (on) chosen.push_back(layer);
            chooseLayers(std::move(chosen));
        });
    }
    layerMenu_->addSeparator();
    connect(layerMenu_->addAction(QStringLiteral("named for parcels")), &QAction::triggered, this, [this] {
        // Restores the drawing's default parcel layers.
        if (viewer_.state.model) chooseLayers(defaultParcelLayers(*viewer_.state.model));
    });
}

void ParcelsPanel::pick(int row) {
    // Rows outside the found parcels are ignored.
    if (row < 0 || std::size_t(row) >= found_.parcels.size()) return;
    const Parcel& p = found_.parcels[std::size_t(row)];
    if (table_->currentRow() != row) {
        // Blocked so moving the current cell here does not call pick() again through
        // currentCellChanged.
        const QSignalBlocker quiet(table_);
        table_->setCurrentCell(row, 0);
        table_->scrollToItem(table_->item(row, 0));
    }
    if (row != picked_) {
        // Another parcel is described from its own first corner.
        picked_ = row;
        // Blocked so the value change does not redraw the legal text before the viewer has this
        // parcel; the range runs from 1 to the course count, and is 1 to 1 for a parcel with no
        // courses.
        const QSignalBlocker quiet(begin_);
        begin_->setRange(1, int(std::max<std::size_t>(p.courses.size(), 1)));
        begin_->setValue(1);
    }
    // showLegal reads the viewer's parcel, so the viewer is told first.
    viewer_.showParcel(p);
    showLegal();
}

LegalOptions ParcelsPanel::legalOptions() const {
    LegalOptions o;
    // The spin box's corner number, counted from 1, passed as given.
    o.begin = std::size_t(begin_->value());
    o.counterclockwise = ccw_->isChecked();
    return o;
}

QString ParcelsPanel::legalText() const {
    const ViewerState& s = viewer_.state;
    // Empty when the viewer shows no parcel.
    return s.parcel ? fromUtf8(legalDescription(*s.parcel, legalOptions())) : QString();
}

void ParcelsPanel::showLegal() {
    const bool picked = viewer_.state.parcel.has_value();
    legal_->setPlainText(legalText());
    // The beginning, direction and legal buttons work only while a parcel is shown.
    begin_->setEnabled(picked);
    ccw_->setEnabled(picked);
    for (QPushButton* b : legalButtons_) b->setEnabled(picked);
}

void ParcelsPanel::copyLegal() {
    // Nothing is copied without a shown parcel.
    if (viewer_.state.parcel) QApplication::clipboard()->setText(legalText());
}

void ParcelsPanel::saveLegal() {
    const ViewerState& s = viewer_.state;
    if (!s.parcel) return;
    // Saved as UTF-8 through the host with a Text filter for .txt; the note names the parcel.
    saveWithNote(viewer_, host_, legalFileName(s), legalText().toUtf8(),
                 SaveFilter{QStringLiteral("Text"), {QStringLiteral("txt")}},
                 QStringLiteral("legal description of %1").arg(fromUtf8(describedName(s.parcel->name))));
}

bool ParcelsPanel::printLegal(QPrinter& printer) const {
    const ViewerState& s = viewer_.state;
    // False with no parcel shown, else whatever printText reports; the file name goes along with
    // the text.
    return s.parcel && printText(printer, legalText(), legalFileName(s));
}

}  // namespace dl
