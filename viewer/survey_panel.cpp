/*
 * Builds the two survey panels and the table helpers they share. ReportPanel rebuilds its table
 * from shownReport on each reportChanged signal. It keeps that table in shown_, so that copy, save
 * and print all work on what is displayed, and it wires its closing buttons and curve switch
 * straight to Viewer slots. PointPanel fills a QStandardItemModel from state.crdList on each
 * pointsChanged signal and shows it through PointFilter, a proxy that filters on the search text
 * and sorts on raw values stored under Qt::UserRole. Model row r must stay point r of crdList,
 * because the filter and pointAtRow both index the vector by source row.
 */
#include "viewer/survey_panel.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPrinter>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "core/decimals.h"
#include "viewer/cogo_entry.h"
#include "viewer/qt_bytes.h"
#include "viewer/survey_commands.h"
#include "render/style.h"
#include "viewer/text_match.h"
#include "viewer/widgets.h"

namespace dl {
namespace {

constexpr int kHeadingPadding = 20;   // the heading's padding in the style sheet, and a little room

}  // namespace

// The returned layout has no parent yet, so the caller adds it to a layout, which then owns it and
// reparents the widgets. The closing stretch keeps the widgets packed to the left.
QHBoxLayout* buttonRow(std::initializer_list<QWidget*> widgets) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(12, 6, 12, 8);
    row->setSpacing(6);
    for (QWidget* w : widgets) row->addWidget(w);
    row->addStretch(1);
    return row;
}

// The settings up to the frame shape apply to any item view; the header and row settings apply
// only when the view is a QTableView. The name becomes the object name, which style sheets can
// select on.
void dressTable(QAbstractItemView* t, const char* name) {
    t->setObjectName(QLatin1String(name));
    t->setFont(monoFont(11));
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    // ExtendedSelection lets Shift and Ctrl pick several rows, and ReportPanel::copyText copies
    // those rows.
    t->setSelectionMode(QAbstractItemView::ExtendedSelection);
    t->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    t->setFrameShape(QFrame::NoFrame);
    if (auto* view = qobject_cast<QTableView*>(t)) {
        view->verticalHeader()->hide();
        view->verticalHeader()->setDefaultSectionSize(20);
        view->horizontalHeader()->setFont(monoFont(11));
        view->horizontalHeader()->setHighlightSections(false);
        view->setWordWrap(false);
    }
}

// Each column as wide as its cells and its heading. Qt sizes the heading by its own font
// and not by the padding the style sheet gives it, so the heading is measured here.
void fitColumns(QTableView* t) {
    // Columns are first sized to their cells, and then each one is only ever widened to fit its
    // heading. For example, cells 40 px wide and a heading 70 px wide give 70 + 20 = 90.
    t->resizeColumnsToContents();
    const QFontMetrics fm(t->horizontalHeader()->font());
    // This counts the columns of the view's model, which for the point table is the proxy.
    for (int c = 0; c < t->model()->columnCount(); ++c) {
        const QString heading = t->model()->headerData(c, Qt::Horizontal).toString();
        t->setColumnWidth(c, std::max(t->columnWidth(c), fm.horizontalAdvance(heading) + kHeadingPadding));
    }
}

// ---------------------------------------------------------------------------------------
// ReportPanel

ReportPanel::ReportPanel(Viewer& viewer, const DesktopHost& host, QWidget* parent)
    : QWidget(parent), viewer_(viewer), host_(host) {
    setObjectName(QStringLiteral("reportPanel"));
    QLabel* heading = panelHeading(QStringLiteral("Report"), this);
    title_ = plainLabel(QString(), "reportTitle", this);
    title_->setFont(monoFont(12, QFont::Bold));
    title_->setContentsMargins(12, 0, 12, 4);
    hint_ = dimLabel(QStringLiteral("measure (M) and click points: a row per leg; double-click on the first point, "
                                    "or Close figure, for the figure's sides and area; end a traverse on the point "
                                    "that stands for its start and Check closure for the misclosure. A click on an "
                                    "arc gives its curve data; another click there, the next curve under it. Or "
                                    "type point numbers, or a start and courses, in the line above and press Enter."),
                     "reportHint", 11, this);
    hint_->setWordWrap(true);
    hint_->setContentsMargins(12, 0, 12, 6);

    table_ = new QTableWidget(this);
    dressTable(table_, "reportTable");
    // The filter sees key presses before the table does, which lets Ctrl+C be taken over in
    // eventFilter.
    table_->installEventFilter(this);

    close_ = smallButton(QStringLiteral("Close figure"), "btnCloseFigure",
                         QStringLiteral("finish the chain with the side back to its first point, and report the "
                                        "figure's sides, perimeter and area"),
                         this);
    check_ = smallButton(QStringLiteral("Check closure"), "btnCheckClosure",
                         QStringLiteral("finish the chain on its last point as the return to the first, and report "
                                        "the misclosure from it back to the first with the precision"),
                         this);
    reverse_ = switchBox(QStringLiteral("reverse"), "chkCurveReverse",
                         QStringLiteral("read the curve from its other end: start and end, chord and radial "
                                        "bearings and the direction turn round"),
                         this);
    QPushButton* copy = smallButton(QStringLiteral("Copy"), "btnCopyReport",
                                    QStringLiteral("copy the selected rows, or all, as tab-separated text (Ctrl+C)"), this);
    QPushButton* csv = smallButton(QStringLiteral("CSV\u2026"), "btnSaveReportCsv", QStringLiteral("save the report as CSV"), this);
    QPushButton* txt = smallButton(QStringLiteral("TXT\u2026"), "btnSaveReportTxt",
                                   QStringLiteral("save the report as text in aligned columns"), this);
    QPushButton* print = smallButton(QStringLiteral("Print\u2026"), "btnPrintReport", QStringLiteral("print the report"), this);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(heading);
    // The entry line is owned by the panel through its parent, and no pointer to it is kept.
    v->addWidget(new CogoLine(viewer_, host_, this));
    v->addWidget(title_);
    v->addWidget(hint_);
    v->addWidget(table_, 1);
    QHBoxLayout* closing = buttonRow({close_, check_, reverse_});
    // The default margins of buttonRow are overridden so the two rows sit close together: this row
    // has a smaller bottom margin and the next one no top margin.
    closing->setContentsMargins(12, 6, 12, 4);
    v->addLayout(closing);
    QHBoxLayout* files = buttonRow({copy, csv, txt, print});
    files->setContentsMargins(12, 0, 12, 8);
    v->addLayout(files);

    // The connection is made before the first refresh, so the panel starts filled and then follows
    // every later change.
    connect(&viewer_, &Viewer::reportChanged, this, &ReportPanel::refresh);
    connect(close_, &QPushButton::clicked, &viewer_, &Viewer::closeFigure);
    connect(check_, &QPushButton::clicked, &viewer_, &Viewer::checkClosure);
    connect(reverse_, &QCheckBox::toggled, &viewer_, &Viewer::setCurveReverse);
    connect(copy, &QPushButton::clicked, this, &ReportPanel::copy);
    connect(csv, &QPushButton::clicked, this, [this] { saveReport(viewer_, host_, ReportFormat::Csv); });
    connect(txt, &QPushButton::clicked, this, [this] { saveReport(viewer_, host_, ReportFormat::Text); });
    connect(print, &QPushButton::clicked, this, &ReportPanel::print);
    refresh();
}

// A row as long as the header fills its cells; a summary line ("label", value) puts its
// value across the remaining columns, and a heading of one cell spans the row.
void ReportPanel::refresh() {
    const ViewerState& s = viewer_.state;
    // A copy of the report is kept so that copy, save and print use the table as it is displayed,
    // even after the state moves on.
    shown_ = shownReport(s);
    title_->setText(fromUtf8(shown_.title));
    const ReportKind kind = shownReportKind(s);
    // The usage hint is shown only for an inverse with fewer than two measured points, that is,
    // before the first leg exists.
    hint_->setVisible(kind == ReportKind::Inverse && s.measPts.size() < 2);
    // Closing needs measuring switched on, at least three points (two points make a single leg,
    // not a figure) and a chain that is not already closed. Both buttons share this condition.
    const bool closable = kind == ReportKind::Inverse && s.measOn && s.measPts.size() >= 3 && !chainClosed(s);
    close_->setEnabled(closable);
    check_->setEnabled(closable);
    reverse_->setVisible(kind == ReportKind::Curve);   // a switch of the curve report only

    const int columns = int(shown_.header.size());
    table_->clear();
    table_->setColumnCount(columns);
    table_->setRowCount(int(shown_.rows.size()));
    QStringList header;
    for (const std::string& h : shown_.header) header << fromUtf8(h);
    table_->setHorizontalHeaderLabels(header);
    // Spans are cleared explicitly, so a summary span from the previous report cannot stretch over
    // rows of this one.
    table_->clearSpans();
    // A column of numbers only (distances, differences, point numbers) lines up on the right.
    std::vector<bool> numeric(std::size_t(columns), true);
    for (const auto& row : shown_.rows)
        if (row.size() == shown_.header.size())
            for (std::size_t c = 0; c < row.size(); ++c) {
                bool number = false;
                fromUtf8(row[c]).toDouble(&number);
                numeric[c] = numeric[c] && number;
            }
    for (int r = 0; r < int(shown_.rows.size()); ++r) {
        const std::vector<std::string>& row = shown_.rows[std::size_t(r)];
        // Cells beyond the header's count are dropped.
        for (int c = 0; c < int(row.size()) && c < columns; ++c) {
            auto* item = new QTableWidgetItem(fromUtf8(row[std::size_t(c)]));
            if (row.size() == shown_.header.size() && numeric[std::size_t(c)])
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(r, c, item);
        }
        const int cells = int(row.size());
        // With 5 columns, the row {"area", "1234.5"} has 2 cells, so its value spans from column 1
        // across 4 columns. A one-cell row spans from column 0 across all 5. Full rows and empty
        // rows get no span.
        if (cells > 0 && cells < columns) table_->setSpan(r, cells - 1, 1, columns - cells + 1);
    }
    fitColumns(table_);
    table_->horizontalHeader()->setStretchLastSection(columns == 2);   // the curve's values take the width
}

// A table row's index is also its index into shown_.rows, because refresh fills row r from rows[r]
// and this table is never sorted.
QString ReportPanel::copyText() const {
    std::vector<std::size_t> rows;
    for (const QModelIndex& i : table_->selectionModel()->selectedRows()) rows.push_back(std::size_t(i.row()));
    // With nothing selected, the whole report is copied.
    return fromUtf8(tableAsTsv(rows.empty() ? shown_ : rowsOf(shown_, rows)));
}

void ReportPanel::copy() { QApplication::clipboard()->setText(copyText()); }

void ReportPanel::print() {
    // shown_ is read only after the dialog is accepted, and the drawing's base name is used as the
    // document name.
    printThroughDialog(this, viewer_, QStringLiteral("report"),
                       [this](QPrinter& printer) { return printReport(printer, shown_, viewer_.state.baseName); });
}

// Ctrl+C in the table copies the report's rows as the other programs of a surveyor's
// desk paste them, a row a line and tabs between cells, not the one cell Qt would copy.
bool ReportPanel::eventFilter(QObject* watched, QEvent* e) {
    if (watched == table_ && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->matches(QKeySequence::Copy)) {
        copy();
        // Returning true keeps the table from handling the key itself; all other events go on to
        // the base class.
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------------------
// PointPanel

// Rows of the point model in the order of the point list; a row passes the filter when
// its point matches the search (pointMatches).
class PointFilter : public QSortFilterProxyModel {
public:
    // The filter holds a reference to the point list, so that vector must outlive it. Source row r
    // is taken to be point r.
    PointFilter(const std::vector<SurveyPoint>& points, QObject* parent)
        : QSortFilterProxyModel(parent), points_(points) {}
    void setQuery(const QString& q) {
        query_ = q.toStdString();
        // Only the row test is run again; sorting stays on the sort role.
        invalidateRowsFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex&) const override {
        // A row the point list does not cover is rejected rather than read past the end.
        return row >= 0 && std::size_t(row) < points_.size() && pointMatches(points_[std::size_t(row)], query_);
    }

private:
    const std::vector<SurveyPoint>& points_;
    std::string query_;
};

namespace {

// kPointColumns counts the columns and sets the model's width.
enum PointColumn { kNumber, kNorthing, kEasting, kElevation, kDescription, kPointColumns };

QStandardItem* cell(const QString& text, const QVariant& sortKey, bool number) {
    auto* item = new QStandardItem(text);
    // The raw value is stored under Qt::UserRole, which is the proxy's sort role, so numbers sort
    // as numbers ("9" before "10") and not as text.
    item->setData(sortKey, Qt::UserRole);
    item->setEditable(false);
    if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// The two decimals are for display only, since sorting uses the full double kept under UserRole.
QString twoDecimals(double v) { return QString::fromStdString(fixedDecimals(v, 2)); }

}  // namespace

PointPanel::PointPanel(Viewer& viewer, const DesktopHost& host, QWidget* parent)
    : QWidget(parent), viewer_(viewer), host_(host) {
    setObjectName(QStringLiteral("pointPanel"));
    QLabel* heading = panelHeading(QStringLiteral("Points"), this);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("pointSearch"));
    search_->setPlaceholderText(QStringLiteral("point number or description"));
    search_->setClearButtonEnabled(true);
    search_->setFont(monoFont(12));
    count_ = dimLabel(QString(), "pointCount", 11, this);

    model_ = new QStandardItemModel(0, kPointColumns, this);
    model_->setHorizontalHeaderLabels({QStringLiteral("point"), QStringLiteral("northing"), QStringLiteral("easting"),
                                       QStringLiteral("elev"), QStringLiteral("description")});
    // The filter reads crdList by reference, so each filter call sees the list as it is at that
    // moment.
    filter_ = new PointFilter(viewer_.state.crdList, this);
    filter_->setSourceModel(model_);
    filter_->setSortRole(Qt::UserRole);
    filter_->setSortCaseSensitivity(Qt::CaseInsensitive);
    table_ = new QTableView(this);
    table_->setModel(filter_);
    dressTable(table_, "pointTable");
    table_->setSortingEnabled(true);
    // The table opens sorted by point number, ascending.
    table_->sortByColumn(kNumber, Qt::AscendingOrder);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setToolTip(QStringLiteral("double-click a point to centre the view on it"));

    show_ = new QCheckBox(QStringLiteral("show points"), this);
    show_->setObjectName(QStringLiteral("chkPoints"));
    show_->setProperty("button", true);
    show_->setFont(monoFont(11, QFont::Normal, 0.06));
    show_->setCursor(Qt::PointingHandCursor);
    // The switch takes focus from Tab only, not from mouse clicks.
    show_->setFocusPolicy(Qt::TabFocus);
    show_->setToolTip(QStringLiteral("draw the points with their numbers on the stage; measuring then snaps to them"));
    export_ = smallButton(QStringLiteral("Export PNEZD\u2026"), "btnPnezd",
                          QStringLiteral("save the points as a PNEZD file (number, northing, easting, elevation, "
                                         "description)"),
                          this);

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(12, 0, 12, 6);
    searchRow->setSpacing(8);
    searchRow->addWidget(search_, 1);
    searchRow->addWidget(count_);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(heading);
    v->addLayout(searchRow);
    v->addWidget(table_, 1);
    v->addLayout(buttonRow({show_, export_}));

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& q) {
        filter_->setQuery(q);
        // Each edit filters the rows again and then recounts the rows still shown.
        updateCount();
    });
    connect(table_, &QTableView::activated, this, [this](const QModelIndex& i) {
        // i.row() is a row of the proxy, which pointAtRow maps back to the list. The signal
        // carries the point's position.
        if (const SurveyPoint* p = pointAtRow(i.row())) emit pointActivated(p->p);
    });
    connect(show_, &QCheckBox::toggled, &viewer_, &Viewer::setShowPoints);
    connect(export_, &QPushButton::clicked, this, [this] { exportPnezd(viewer_, host_); });
    connect(&viewer_, &Viewer::pointsChanged, this, &PointPanel::rebuild);
    rebuild();
}

void PointPanel::rebuild() {
    const std::vector<SurveyPoint>& points = viewer_.state.crdList;
    // All rows are replaced, and appending them in list order keeps source row equal to list
    // index.
    model_->removeRows(0, model_->rowCount());
    for (const SurveyPoint& p : points) {
        // The description bytes are read as Latin-1, one character per byte, so any byte value
        // gives a character.
        const QString desc = QString::fromLatin1(p.desc.data(), qsizetype(p.desc.size()));
        // The northing column comes from p.y and the easting column from p.x.
        model_->appendRow({cell(QString::number(p.number), p.number, true),
                           cell(twoDecimals(p.p.y), p.p.y, true),
                           cell(twoDecimals(p.p.x), p.p.x, true),
                           cell(twoDecimals(p.z), p.z, true),
                           cell(desc, desc, false)});
    }
    // Setting the query again runs the filter over the new rows with the current search text.
    filter_->setQuery(search_->text());
    fitColumns(table_);
    // The export button is enabled only when there are points, which matches exportPnezd doing
    // nothing on an empty list.
    export_->setEnabled(!points.empty());
    updateCount();
}

const SurveyPoint* PointPanel::pointAtRow(int row) const {
    // A row outside the proxy gives an invalid index, and the function then returns nullptr.
    const QModelIndex source = filter_->mapToSource(filter_->index(row, 0));
    const std::vector<SurveyPoint>& points = viewer_.state.crdList;
    if (!source.isValid() || source.row() < 0 || std::size_t(source.row()) >= points.size()) return nullptr;
    return &points[std::size_t(source.row())];
}

void PointPanel::updateCount() {
    const std::size_t all = viewer_.state.crdList.size();
    const std::size_t shown = std::size_t(filter_->rowCount());
    // An empty point list shows "no CRD file" whatever the search. With 3 of 120 points matching,
    // the count reads "3 of 120 points".
    if (all == 0) count_->setText(QStringLiteral("no CRD file"));
    else if (shown == all) count_->setText(pointsText(all));
    else count_->setText(QStringLiteral("%1 of %2").arg(shown).arg(pointsText(all)));
}

}  // namespace dl
