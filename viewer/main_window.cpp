/*
 * Builds the main window of the drawing viewer: a header row of buttons, a side panel with the
 * layer list and stats, the drawing stage, hidden survey and archive panels, and a footer with the
 * coordinate readout and status line. The constructor creates these widgets in order, then
 * connects the viewer's signals to them, installs the keyboard shortcuts, restores remembered
 * toggles and the archive index, and applies the light or dark scheme. File choosing and questions
 * go through the members chooseFiles_ and ask_, which the constructor sets to the system file
 * dialog and a message box. With a desktop host, the window takes the command line's files, wraps
 * the host's save dialog and save request so it can remember save folders, and swallows context
 * menus. Without a host, saving goes through the shared empty host from noHost().
 */
#include "viewer/main_window.h"

#include <cmath>

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QShortcut>
#include <QDesktopServices>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QJsonObject>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QSpacerItem>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

#include "core/version.h"
#include "viewer/archive_panel.h"
#include "viewer/batch_run.h"
#include "viewer/crs_dialog.h"
#include "viewer/gis_command.h"
#include "viewer/export_command.h"
#include "viewer/find_bar.h"
#include "viewer/focus_ring.h"
#include "viewer/landxml_command.h"
#include "viewer/layer_panel.h"
#include "viewer/parcels_panel.h"
#include "viewer/plot_dialog.h"
#include "viewer/stage.h"
#include "viewer/survey_panel.h"
#include "viewer/widgets.h"

namespace dl {

// The site name and the pages that the header's back link opens. With a host the link goes to the
// product page, and without one it goes to the site (see buildHeader).
const char* const kSiteName = "draftlens.org";
const char* const kSiteUrl = "https://draftlens.org/";
const char* const kProductPageUrl = "https://draftlens.org/draftlens";

// The installer's download address for the running version. kVersion fills in the file name, so
// each build links to its own installer.
QString installerUrl() {
    return QStringLiteral("https://draftlens.org/downloads/Draftlens-%1-setup.exe").arg(QLatin1String(kVersion));
}

namespace {

// File endings that the choosers offer. Each entry becomes its own "*{ending}" pattern in the
// dialog filter, so both cases are listed. Opening also takes CRD and IDX, while a batch takes
// only PL1 and PL2.
const QStringList kOpenEndings = {".pl1", ".pl2", ".crd", ".idx", ".PL1", ".PL2", ".CRD", ".IDX"};
const QStringList kBatchEndings = {".pl1", ".pl2", ".PL1", ".PL2"};
const QStringList kIndexEndings = {".sqlite", ".sqlite3", ".db", ".SQLITE", ".SQLITE3", ".DB"};
const QStringList kControlEndings = {".csv", ".txt", ".CSV", ".TXT"};

// Panel widths in pixels for the normal and narrow layouts. resizeEvent switches to the narrow
// ones when the window is kNarrowWindow pixels wide or less.
constexpr int kSideWidth = 252;
constexpr int kNarrowSideWidth = 170;
constexpr int kSurveyWidth = 420;
constexpr int kNarrowSurveyWidth = 300;
constexpr int kReportHeight = 280, kParcelsHeight = 330, kPointsHeight = 190;   // shares of the survey panels' height
constexpr int kArchiveWidth = 360;
constexpr int kNarrowArchiveWidth = 280;
constexpr int kNarrowWindow = 720;
// The footer readout keeps this width only in the normal layout; the narrow layout drops it to 0.
constexpr int kCoordMinWidth = 230;

// The shared look of the header and footer buttons: mono font at 12 with letter spacing and a hand
// cursor. Focus comes by Tab only, so a mouse click leaves no focus mark.
QPushButton* headerButton(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setFont(monoFont(12, QFont::Normal, 0.06));
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

// A header button marked with the dynamic property "link", plus a tooltip; the back and desktop
// links use it.
QPushButton* headerLink(const QString& text, const char* name, const QString& tip, QWidget* parent) {
    QPushButton* b = headerButton(text, name, parent);
    b->setProperty("link", true);
    b->setToolTip(tip);
    return b;
}

// A check box marked with the property "button" and given the header button's font and cursor. It
// is used for the stitch and sheet switches and for the footer's survey and archive switches.
QCheckBox* headerCheck(const QString& text, const char* name, const QString& tip, QWidget* parent) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    c->setProperty("button", true);
    c->setFont(monoFont(12, QFont::Normal, 0.06));
    c->setCursor(Qt::PointingHandCursor);
    c->setToolTip(tip);
    c->setFocusPolicy(Qt::TabFocus);
    return c;
}

// A tooltip with the keys that do the same: "{tip} ({keys})", or the keys alone.
QString withKeys(const QString& tip, const QStringList& keys) {
    // Example: "open drawing files" with {"Ctrl+O"} gives "open drawing files (Ctrl+O)". Two keys
    // join with a comma, as in "F, Home", and an empty tip gives the keys alone.
    const QString k = keys.join(QLatin1String(", "));
    return tip.isEmpty() ? k : QStringLiteral("%1 (%2)").arg(tip, k);
}

// The host of a window without one: it cannot save.
const DesktopHost& noHost() {
    // A single function-local static, default-constructed and living until the program ends, so
    // every reference handed out to the batch, panels and dialogs stays valid.
    static const DesktopHost none;
    return none;
}

// Drops the hand cursor along with the enabled state, so a greyed button does not look clickable.
void setEnabledWithCursor(QWidget* w, bool on) {
    w->setEnabled(on);
    w->setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// A question in a message box with one button per answer; Escape dismisses it.
std::optional<int> askInMessageBox(QWidget* parent, const QString& text, const QStringList& answers) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Draftlens"), text, QMessageBox::NoButton, parent);
    QList<QAbstractButton*> buttons;
    // Each answer becomes an accept-role button in the order given. The Cancel button added after
    // them is not in buttons.
    for (const QString& a : answers) buttons << box.addButton(a, QMessageBox::AcceptRole);
    QAbstractButton* dismiss = box.addButton(QMessageBox::Cancel);
    box.setEscapeButton(dismiss);
    // The first answer is the default button, so Enter picks it.
    if (!buttons.isEmpty()) box.setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
    box.exec();
    // The clicked button's place among the answers is the result. Cancel, Escape or closing the
    // box gives -1 from indexOf and so nullopt. Example: with {"Stop and close", "Keep
    // converting"}, a click on the second gives 1.
    const qsizetype chosen = buttons.indexOf(box.clickedButton());
    return chosen < 0 ? std::nullopt : std::optional<int>(int(chosen));
}

}  // namespace

QStringList systemFileChooser(QWidget* parent, const QString& title, const QStringList& endings,
                              const QString& folder) {
    QStringList patterns;
    for (const QString& e : endings) patterns << QLatin1Char('*') + e;
    return QFileDialog::getOpenFileNames(parent, title, folder,
                                         QStringLiteral("%1 (%2)").arg(title, patterns.join(QLatin1Char(' '))));
}

MainWindow::MainWindow(std::optional<DesktopHost> host, QWidget* parent)
    : QWidget(parent), host_(std::move(host)), remembered_(host_ ? host_->settings : nullptr) {
    loadBundledFonts();
    setObjectName(QStringLiteral("main"));
    setAttribute(Qt::WA_StyledBackground);
    setFont(monoFont(13));
    // The window itself holds the keyboard focus at start, so that no button shows a
    // focus mark until the user tabs to it.
    setFocusPolicy(Qt::StrongFocus);
    // The chooser reads chooserFolder_ when it runs, and chooseFiles sets that member just before
    // each call.
    chooseFiles_ = [this](const QString& title, const QStringList& endings) {
        return systemFileChooser(this, title, endings, chooserFolder_);
    };
    ask_ = [this](const QString& text, const QStringList& answers) { return askInMessageBox(this, text, answers); };
    // Wraps the host's save dialog and save request early, before any panel, dialog or batch below
    // can save.
    rememberSaveFolders();

    // The progress strip, stage and GIS place come first because the panels built below need the
    // viewer, the strip or the stage's canvas.
    prog_ = new ProgressStrip(this);
    stage_ = new DrawingStage(viewer_, this);
    gis_ = new GisPlace(viewer_, *stage_->canvas(), remembered_, this);
    auto* main = new QHBoxLayout;
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    // The find bar is a child of the stage and uses its canvas. It must exist before
    // installShortcuts and eventFilter use findBar_.
    findBar_ = new FindBar(viewer_, *stage_->canvas(), stage_);
    main->addWidget(buildSide());
    // Only the stage has a stretch factor; the side, survey and archive panels keep their fixed
    // widths.
    main->addWidget(stage_, 1);
    main->addWidget(buildSurvey());
    main->addWidget(buildArchive());

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(buildHeader());
    v->addWidget(prog_);
    v->addLayout(main, 1);
    v->addWidget(buildFooter());

    // The batch's question callback forwards to ask_ when it is called, so it uses whatever ask_
    // holds at that moment.
    batch_ = new BatchRun(
        viewer_, *prog_, host_ ? *host_ : noHost(), [this] { repaint(); },
        [this](const QString& text, const QStringList& answers) { return ask_(text, answers); }, this);
    // Connections come before restoring the toggles. Restored check states then reach the viewer
    // through the toggled connections made in buildHeader and buildFooter. The shortcuts need
    // archive_ and findBar_ to exist already.
    wireViewer();
    installShortcuts();
    restoreToggles();
    restoreArchiveIndex();
    // Applied once every widget exists, since the scheme restyles the stage and redraws the
    // canvas.
    applyScheme(prefersDark(QGuiApplication::palette()));
    installFocusRing(this, [this] { return colors().amber; });
    // Filtering the whole application lets the window see palette changes, and Escape and context
    // menus aimed at any of its widgets.
    qApp->installEventFilter(this);
    setFocus();
    // Desktop mode starts last, once everything that loading files touches is wired.
    if (host_) startDesktopMode();
}

MainWindow::~MainWindow() = default;

QWidget* MainWindow::buildHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("header"));
    header->setAttribute(Qt::WA_StyledBackground);

    // The back link reads "← " followed by the site name.
    lnkBack_ = headerLink(QStringLiteral("\u2190 %1").arg(QLatin1String(kSiteName)), "lnkBack",
                          QStringLiteral("back to %1").arg(QLatin1String(kSiteName)), header);
    lnkDesktop_ = headerLink(QStringLiteral("desktop \u2193"), "lnkDesktop",
                             QStringLiteral("signed Windows desktop app, opens PL1/PL2 by double click"), header);

    auto* logo = new QWidget(header);
    auto* logoRow = new QHBoxLayout(logo);
    logoRow->setContentsMargins(0, 0, 0, 0);
    logoRow->setSpacing(8);
    QLabel* name = plainLabel(QStringLiteral("DRAFTLENS"), "logo", logo);
    name->setFont(monoFont(14, QFont::Bold, 0.14));
    QLabel* sub = plainLabel(QStringLiteral("PL1/PL2 \u2192 DXF"), "logoSub", logo);
    sub->setFont(monoFont(10, QFont::Normal, 0.05));
    logoRow->addWidget(name, 0, Qt::AlignBaseline);
    logoRow->addWidget(sub, 0, Qt::AlignBaseline);

    fileInput_ = headerButton(QStringLiteral("Open PL1 + PL2 + CRD\u2026"), "fileInput", header);
    fileInput_->setToolTip(QStringLiteral("open drawing files"));
    btnRecent_ = headerButton(QStringLiteral("\u25be"), "btnRecent", header);
    btnRecent_->setProperty("small", true);
    btnRecent_->setToolTip(QStringLiteral("open a recent drawing"));
    // The menu belongs to the arrow button and is filled again at each showing by
    // rebuildRecentMenu.
    recentMenu_ = new QMenu(btnRecent_);
    recentMenu_->setObjectName(QStringLiteral("recentMenu"));
    recentMenu_->setFont(monoFont(12));
    btnRecent_->setMenu(recentMenu_);
    // The recent list lives in the remembered settings, so the arrow shows only when those are
    // active.
    btnRecent_->setVisible(remembered_.active());
    chkStitch_ = headerCheck(QStringLiteral("stitch"), "chkStitch",
                             QStringLiteral("reconnect contour chains (bridges lost edit-order links)"), header);
    chkSheet_ = headerCheck(QStringLiteral("sheet"), "chkSheet",
                            QStringLiteral("place title sheet content into world coordinates (auto-fit; original "
                                           "placement was operator screen state, not stored in the file)"),
                            header);
    btnRot_ = headerButton(QStringLiteral("\u27f3 0\u00b0"), "btnRot", header);
    btnRot_->setToolTip(QStringLiteral("rotate view by 90 degrees (screen only; DXF export keeps world coordinates)"));
    btnMeas_ = headerButton(QStringLiteral("measure"), "btnMeas", header);
    btnMeas_->setToolTip(QStringLiteral(
        "measure distances, bearings and areas: click points, double-click to finish, Esc to clear"));
    btnFit_ = headerButton(QStringLiteral("Fit"), "btnFit", header);
    btnFit_->setToolTip(QStringLiteral("fit the drawing to the stage"));
    batchInput_ = headerButton(QStringLiteral("Batch \u2192 ZIP"), "batchInput", header);
    batchInput_->setToolTip(QStringLiteral("convert many PL1/PL2 files to DXF and download a ZIP archive"));
    btnPlot_ = headerButton(QStringLiteral("Plot\u2026"), "btnPlot", header);
    btnPlot_->setToolTip(QStringLiteral("plot on paper, or save the plot as PDF, PNG or SVG"));
    btnGis_ = headerButton(QStringLiteral("GIS"), "btnGis", header);
    btnGis_->setToolTip(QStringLiteral("the drawing's coordinate system, control points, and GIS layers"));
    auto* gisMenu = new QMenu(btnGis_);
    gisMenu->setObjectName(QStringLiteral("gisMenu"));
    gisMenu->setFont(monoFont(12));
    gisMenu->addAction(QStringLiteral("Coordinate system\u2026"), this, &MainWindow::chooseCrs);
    gisMenu->addAction(QStringLiteral("Control points\u2026"), this, &MainWindow::chooseControlPoints);
    gisMenu->addAction(QStringLiteral("Export GIS\u2026"), this, &MainWindow::exportGis);
    gisMenu->addAction(QStringLiteral("Export LandXML\u2026"), this, &MainWindow::exportLandXml);
    addAccuracyChoices(*gisMenu);
    btnGis_->setMenu(gisMenu);
    btnExport_ = headerButton(QStringLiteral("Export DXF"), "btnExport", header);
    btnExport_->setProperty("primary", true);
    btnExport_->setToolTip(QStringLiteral("export the drawing as DXF"));
    btnExport_->setFont(monoFont(12, QFont::Bold, 0.06));
    // These four need a drawing. onDrawingOpened enables them, and nothing in this file disables
    // them again.
    setEnabledWithCursor(btnFit_, false);
    setEnabledWithCursor(btnExport_, false);
    setEnabledWithCursor(btnPlot_, false);
    setEnabledWithCursor(btnGis_, false);

    auto* row = new WrapRowLayout(header, 14);
    // The expanding spacer below pushes the file and view buttons away from the links and logo.
    row->setContentsMargins(14, 8, 14, 9);   // the ninth pixel lies under the bottom border
    row->addWidget(lnkBack_);
    row->addWidget(lnkDesktop_);
    row->addWidget(logo);
    row->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    for (QWidget* w : std::initializer_list<QWidget*>{fileInput_, btnRecent_, chkStitch_, chkSheet_, btnRot_, btnMeas_, btnFit_,
                                                      batchInput_, btnPlot_, btnGis_, btnExport_})
        row->addWidget(w);

    connect(lnkBack_, &QPushButton::clicked, this,
            [this] { followLink(QString::fromLatin1(host_ ? kProductPageUrl : kSiteUrl)); });
    connect(lnkDesktop_, &QPushButton::clicked, this, [this] { followLink(installerUrl()); });
    connect(fileInput_, &QPushButton::clicked, this, &MainWindow::openChosenFiles);
    // The stitch and sheet switches drive the viewer directly. restoreToggles adds further
    // connections that store them.
    connect(chkStitch_, &QCheckBox::toggled, &viewer_, &Viewer::setStitch);
    connect(chkSheet_, &QCheckBox::toggled, &viewer_, &Viewer::setSheet);
    connect(btnFit_, &QPushButton::clicked, stage_, &DrawingStage::fit);
    connect(batchInput_, &QPushButton::clicked, this, &MainWindow::chooseBatchFiles);
    connect(btnExport_, &QPushButton::clicked, this, &MainWindow::exportDxf);
    connect(btnPlot_, &QPushButton::clicked, this, &MainWindow::plot);
    connect(btnRot_, &QPushButton::clicked, &viewer_, &Viewer::rotate);
    connect(btnMeas_, &QPushButton::clicked, &viewer_, &Viewer::toggleMeasure);
    // Rebuilding at each showing makes the menu list the current recent drawings.
    connect(recentMenu_, &QMenu::aboutToShow, this, &MainWindow::rebuildRecentMenu);
    return header;
}

QWidget* MainWindow::buildSide() {
    side_ = new QWidget(this);
    side_->setObjectName(QStringLiteral("side"));
    side_->setAttribute(Qt::WA_StyledBackground);
    // Fixed width, changed only by resizeEvent for narrow windows.
    side_->setFixedWidth(kSideWidth);
    layers_ = new LayerPanel(viewer_, side_);
    stats_ = new StatsBox(side_);
    stats_->setFont(monoFont(11));
    // Filled once here, then again on each statsChanged (see wireViewer).
    stats_->setLines(viewer_.stats());
    auto* v = new QVBoxLayout(side_);
    v->setContentsMargins(0, 0, 1, 0);   // the right border
    v->setSpacing(0);
    v->addWidget(layers_, 1);
    v->addWidget(stats_);
    return side_;
}

// The report over the parcels over the point list, the borders between them movable;
// hidden until the survey switch in the footer shows it.
QWidget* MainWindow::buildSurvey() {
    survey_ = new QWidget(this);
    survey_->setObjectName(QStringLiteral("surveyPanel"));
    survey_->setAttribute(Qt::WA_StyledBackground);
    survey_->setFixedWidth(kSurveyWidth);
    const DesktopHost& host = host_ ? *host_ : noHost();
    report_ = new ReportPanel(viewer_, host, survey_);
    parcels_ = new ParcelsPanel(viewer_, host, survey_);
    points_ = new PointPanel(viewer_, host, survey_);
    auto* split = new QSplitter(Qt::Vertical, survey_);
    split->setObjectName(QStringLiteral("surveySplit"));
    // Non-collapsible children keep each of the three panels from being dragged to nothing. The
    // sizes below set the starting split of the height.
    split->setChildrenCollapsible(false);
    split->setHandleWidth(1);
    split->addWidget(report_);
    split->addWidget(parcels_);
    split->addWidget(points_);
    split->setSizes({kReportHeight, kParcelsHeight, kPointsHeight});
    auto* v = new QVBoxLayout(survey_);
    v->setContentsMargins(1, 0, 0, 0);   // the left border
    v->setSpacing(0);
    v->addWidget(split);
    survey_->hide();
    // Activating a point in the list centres the canvas on it.
    connect(points_, &PointPanel::pointActivated, this, [this](Pt p) { stage_->canvas()->centreOn(p); });
    connect(parcels_, &ParcelsPanel::landXmlRequested, this, &MainWindow::exportLandXml);
    return survey_;
}

// The archive panel, hidden until an index is opened or the archive switch in the footer
// shows it.
QWidget* MainWindow::buildArchive() {
    archive_ = new ArchivePanel(viewer_, *stage_->canvas(), this);
    archive_->setFixedWidth(kArchiveWidth);
    archive_->hide();
    connect(archive_, &ArchivePanel::openIndexRequested, this, &MainWindow::openArchiveIndex);
    // A drawing picked in the archive opens through the same path as a recent drawing.
    connect(archive_, &ArchivePanel::drawingRequested, this, &MainWindow::openRecent);
    return archive_;
}

// Keeps the footer switch in step. The switch's toggled signal calls showArchive again, and on
// that second call the state already matches, so no further setChecked follows. Example:
// openArchiveIndexAt shows the panel, and the switch becomes ticked.
void MainWindow::showArchive(bool on) {
    archive_->setVisible(on);
    if (chkArchive_->isChecked() != on) chkArchive_->setChecked(on);
}

// Same round trip as showArchive, for the survey panels and their footer switch.
void MainWindow::showSurvey(bool on) {
    survey_->setVisible(on);
    if (chkSurvey_->isChecked() != on) chkSurvey_->setChecked(on);
}

QWidget* MainWindow::buildFooter() {
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("footer"));
    footer->setAttribute(Qt::WA_StyledBackground);
    footer->setFont(monoFont(12));
    // A placeholder until the canvas sends its first readout.
    coord_ = plainLabel(QStringLiteral("N \u2014  E \u2014"), "coord", footer);
    coord_->setMinimumWidth(kCoordMinWidth);
    zoomlbl_ = plainLabel(QString(), "zoomlbl", footer);
    zoomlbl_->setProperty("role", QStringLiteral("dim"));
    // The status line starts with the viewer's current message and follows messageChanged
    // afterwards.
    msg_ = new ElidedLabel(Qt::AlignRight, footer);
    msg_->setObjectName(QStringLiteral("msg"));
    msg_->setFont(footer->font());
    msg_->setText(viewer_.message());
    // The survey panels' switch sits in the footer, by the status line that measuring
    // writes to; the header has no room left at common window widths.
    chkSurvey_ = headerCheck(QStringLiteral("survey"), "chkSurvey",
                             QStringLiteral("survey panels: the inverse and closure of the measuring chain, curve data, "
                                            "the parcels with their legal descriptions, the CRD points"),
                             footer);
    // "small" is a dynamic property set on the footer's smaller switches and button.
    chkSurvey_->setProperty("small", true);
    chkSurvey_->setFont(monoFont(11, QFont::Normal, 0.06));
    connect(chkSurvey_, &QCheckBox::toggled, this, &MainWindow::showSurvey);
    chkArchive_ = headerCheck(QStringLiteral("archive"), "chkArchive",
                              QStringLiteral("archive panel: find drawings in an archive index by their texts or by place"),
                              footer);
    chkArchive_->setProperty("small", true);
    chkArchive_->setFont(monoFont(11, QFont::Normal, 0.06));
    connect(chkArchive_, &QCheckBox::toggled, this, &MainWindow::showArchive);
    btnCancelWork_ = headerButton(QStringLiteral("Cancel"), "btnCancelWork", footer);
    btnCancelWork_->setProperty("small", true);
    btnCancelWork_->setFont(monoFont(11, QFont::Normal, 0.06));
    btnCancelWork_->setToolTip(QStringLiteral("stop the plot being painted; nothing is written"));
    btnCancelWork_->hide();
    // Cancel acts only when a plot dialog exists. Its visibility follows showPlotProgress.
    connect(btnCancelWork_, &QPushButton::clicked, this, [this] {
        if (plotDialog_) plotDialog_->cancelRender();
    });
    QLabel* version = plainLabel(QStringLiteral("v") + QLatin1String(kVersionShort), "version", footer);
    version->setProperty("role", QStringLiteral("dim"));
    auto* h = new QHBoxLayout(footer);
    h->setContentsMargins(14, 6, 14, 5);   // the top pixel lies under the top border
    h->setSpacing(20);
    h->addWidget(coord_);
    h->addWidget(zoomlbl_);
    h->addWidget(msg_, 1);
    h->addWidget(btnCancelWork_);
    h->addWidget(chkSurvey_);
    h->addWidget(chkArchive_);
    h->addWidget(version);
    return footer;
}

void MainWindow::wireViewer() {
    // Signals flow one way here: the viewer and canvas change state, and these connections update
    // the labels, panels and buttons.
    connect(&viewer_, &Viewer::messageChanged, msg_, &ElidedLabel::setText);
    connect(&viewer_, &Viewer::statsChanged, this, [this] { stats_->setLines(viewer_.stats()); });
    // Layer rows rebuild only on layersRebuilt.
    connect(&viewer_, &Viewer::layersRebuilt, layers_, &LayerPanel::buildLayerPanel);
    connect(&viewer_, &Viewer::fitRequested, stage_, &DrawingStage::fit);
    connect(&viewer_, &Viewer::drawingOpened, this, &MainWindow::onDrawingOpened);
    connect(&viewer_, &Viewer::rotationChanged, this,
            [this](int rotQ) { btnRot_->setText(QString::fromStdString(rotLabel(rotQ))); });
    connect(&viewer_, &Viewer::measuringChanged, this, &MainWindow::showMeasuring);
    connect(stage_->canvas(), &Canvas::zoomLabelChanged, zoomlbl_, &QLabel::setText);
    connect(stage_->canvas(), &Canvas::readoutChanged, this,
            [this](const QString& northEast) { coord_->setText(gis_->readout(northEast)); });
    // A large drawing building on the worker thread fills the progress strip; a batch,
    // while one runs, keeps the strip to itself.
    connect(&viewer_, &Viewer::buildProgress, this, [this](int percent) {
        if (batch_ && batch_->running()) return;
        // Example: 0 resets and shows the strip, 40 fills 40 percent, and 100 hides it.
        if (percent == 0) prog_->reset();
        prog_->setPercent(percent);
        prog_->setVisible(percent < 100);
    });
}

// The measure button's active look while measuring: accent border and text, bold.
void MainWindow::showMeasuring(bool on) {
    btnMeas_->setProperty("active", on);
    btnMeas_->setFont(monoFont(12, on ? QFont::Bold : QFont::Normal, 0.06));
    // Unpolish and polish make the style sheet read the changed "active" property again; without
    // them the look would not change.
    btnMeas_->style()->unpolish(btnMeas_);
    btnMeas_->style()->polish(btnMeas_);
}

void MainWindow::onDrawingOpened() {
    // Runs on each drawingOpened. It records the drawing, hands it to the GIS place, hides the
    // drop zone and enables the buttons that need a drawing.
    rememberOpenedDrawing();
    gis_->drawingOpened();
    setEnabledWithCursor(btnGis_, true);
    stage_->hideDropZone();
    setEnabledWithCursor(btnFit_, true);
    setEnabledWithCursor(btnExport_, true);
    setEnabledWithCursor(btnPlot_, true);
}

void MainWindow::startDesktopMode() {
    lnkDesktop_->hide();
    // The files arrive through a callback. QPointer lets that callback, and the later intakeIdle
    // slot, see whether the window still exists, and the callback returns at once when it does
    // not.
    QPointer<MainWindow> self(this);
    // Copied so the lambdas keep the notice by value.
    const QString notice = host_->cliNotice;
    if (!notice.isEmpty()) viewer_.setMsg(notice);
    requestCliFiles(*host_, [self, notice](QList<IncomingFile> files) {
        if (!self) return;
        // The paths of the files let the recent list reopen them; they are taken only
        // when they name exactly the files handed over.
        const QStringList& paths = self->host_->cliPaths;
        // Paths are attached only when counts match, and then only where the file names agree.
        // Example: paths {"x.pl1", "y.pl2"} and files named "x.pl1" and "y.pl2" both get paths.
        // With a count mismatch, no file gets a path, and such a drawing stays off the recent
        // list.
        if (paths.size() == files.size())
            for (qsizetype i = 0; i < files.size(); ++i)
                if (QFileInfo(paths[i]).fileName() == files[i].name) files[i].path = paths[i];
        // Skipped files are named once more when the others are in, so that the drawing's
        // own message does not hide them.
        if (!notice.isEmpty()) {
            // The connection is held in a shared pointer so the slot can disconnect itself. The
            // notice is therefore repeated at the first intakeIdle only.
            auto once = std::make_shared<QMetaObject::Connection>();
            *once = connect(&self->viewer_, &Viewer::intakeIdle, self, [self, notice, once] {
                QObject::disconnect(*once);
                self->viewer_.setMsg(notice);
            });
        }
        self->viewer_.loadFiles(files);
    });
}

// Watches the application for three things: a change of the system palette (the light
// or dark preference may have changed with it), the Escape key of the measuring tool,
// and, in desktop mode, context menus, which open nowhere in the window.
bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == qApp && e->type() == QEvent::ApplicationPaletteChange) {
        const bool dark = prefersDark(QGuiApplication::palette());
        // The scheme is applied again only when the preference actually flipped.
        if (dark != dark_) applyScheme(dark);
    }
    // Escape in the find bar closes it. Anywhere else in the window it clears the
    // measurement while measuring, or else closes the find bar when it is open; otherwise
    // the key is left to whoever wants it.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
        const bool inFindBar = findBar_->isAncestorOf(static_cast<QWidget*>(watched));
        // Example: while measuring with the find bar open, Escape in the canvas clears the
        // measurement, while Escape inside the find bar closes the bar.
        if (findBar_->isVisible() && (inFindBar || !viewer_.state.measOn)) {
            findBar_->closeBar();
            return true;
        }
        if (viewer_.state.measOn) {
            viewer_.measEscape();
            return true;
        }
    }
    // Returning true swallows the event, so no context menu opens. This holds only with a host and
    // only for widgets of this window.
    if (host_ && e->type() == QEvent::ContextMenu && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this)
        return true;
    return QWidget::eventFilter(watched, e);
}

void MainWindow::followLink(const QString& url) {
    const QUrl address(url);
    if (host_) {
        // With a host, only the host's openUrl is used, and nothing opens if it has none.
        if (host_->openUrl) host_->openUrl(address);
    } else {
        QDesktopServices::openUrl(address);
    }
}

QStringList MainWindow::chooseFiles(DialogFolder purpose, const QString& title, const QStringList& endings) {
    // The chooser starts in the folder remembered for this purpose. When files are chosen, the
    // first chosen path is recorded for the purpose; a cancel changes nothing.
    chooserFolder_ = remembered_.folder(purpose);
    const QStringList chosen = chooseFiles_(title, endings);
    if (!chosen.isEmpty()) remembered_.setFolderOf(purpose, chosen.first());
    return chosen;
}

void MainWindow::openChosenFiles() {
    const QList<IncomingFile> files =
        filesAt(chooseFiles(DialogFolder::Open, QStringLiteral("Drawing files"), kOpenEndings));
    // Nothing loads when the choice is cancelled or gives no files.
    if (!files.isEmpty()) viewer_.loadFiles(files);
}

void MainWindow::openArchiveIndex() {
    const QStringList chosen = chooseFiles(DialogFolder::Archive, QStringLiteral("Archive index"), kIndexEndings);
    if (!chosen.isEmpty()) openArchiveIndexAt(chosen.first());
}

bool MainWindow::openArchiveIndexAt(const QString& path) {
    QString error;
    // On failure the error goes to the status line, and the remembered index stays as it was.
    if (!archive_->openIndex(path, error)) {
        viewer_.setMsg(error);
        return false;
    }
    // The path recorded is the one the panel reports after opening, not the one passed in.
    remembered_.setArchiveIndex(archive_->indexPath());
    showArchive(true);
    viewer_.setMsg(QStringLiteral("archive index %1 opened").arg(QFileInfo(path).fileName()));
    return true;
}

// The index of the last run opens again, quietly; one that is gone or spoilt says so on
// the status line, and is remembered until another is opened.
void MainWindow::restoreArchiveIndex() {
    const QString path = remembered_.archiveIndex();
    if (path.isEmpty()) return;
    QString error;
    if (archive_->openIndex(path, error)) showArchive(true);
    else viewer_.setMsg(error);
}

void MainWindow::chooseBatchFiles() {
    // A cancelled choice hands startBatch an empty list.
    startBatch(filesAt(chooseFiles(DialogFolder::Batch, QStringLiteral("Drawings to convert"), kBatchEndings)));
}

void MainWindow::exportDxf() {
    // Without a host the export gets the shared empty host.
    dl::exportDxf(viewer_, host_ ? *host_ : noHost());
}

PlotDialog* MainWindow::plot() {
    // Without a model there is nothing to plot, and Ctrl+P does nothing.
    if (!viewer_.state.model) return nullptr;
    // The dialog is made once and kept. Later calls bring it forward if it is showing, or open it
    // again.
    if (!plotDialog_) {
        plotDialog_ = new PlotDialog(viewer_, host_ ? *host_ : noHost(), remembered_, [this] {
            // The size callback reads the canvas viewport each time it is called, so it gives the
            // stage's current size.
            const Viewport vp = stage_->canvas()->viewport();
            return QSizeF(vp.W, vp.H);
        }, this);
        // The palette is applied once at creation; applyScheme updates it after that.
        plotDialog_->applyPalette(colors());
        connect(plotDialog_, &PlotDialog::renderProgress, this, &MainWindow::showPlotProgress);
        connect(plotDialog_, &PlotDialog::renderEnded, this, [this] { showPlotProgress(-1); });
    }
    if (plotDialog_->isVisible()) {
        plotDialog_->raise();
        plotDialog_->activateWindow();
    } else {
        plotDialog_->open();
    }
    return plotDialog_;
}

// A plot painting off the window's thread fills the strip, unless a batch has it, and
// shows Cancel in the footer until it ends (-1).
void MainWindow::showPlotProgress(int percent) {
    // Cancel's visibility is set before the batch check, so Cancel shows for a plot even while a
    // batch holds the strip. Example: 0 shows Cancel and resets the strip, 40 fills 40 percent,
    // and -1 hides both.
    btnCancelWork_->setVisible(percent >= 0);
    if (batch_->running()) return;
    if (percent == 0) prog_->reset();
    if (percent >= 0) prog_->setPercent(percent);
    prog_->setVisible(percent >= 0);
}

void MainWindow::startBatch(const QList<IncomingFile>& chosen) { batch_->start(chosen); }

// A recent drawing reopens from its recorded paths. The PL2 and CRD paths are empty strings when
// none was in force.
void MainWindow::openRecent(const RecentDrawing& d) { viewer_.openRecorded(d.pl1, d.pl2, d.crd); }

void MainWindow::rebuildRecentMenu() {
    recentMenu_->clear();
    const QList<RecentDrawing> recent = remembered_.recent();
    // An empty list shows a single greyed entry instead of an empty menu.
    if (recent.isEmpty()) recentMenu_->addAction(QStringLiteral("no recent drawings"))->setEnabled(false);
    for (const RecentDrawing& d : recent) {
        // Each entry reads "{label}  —  {folder of the PL1}" with native separators, and its
        // tooltip lists the drawing's files, one per line.
        QAction* a = recentMenu_->addAction(recentLabel(d) + QStringLiteral("  \u2014  ") +
                                            QDir::toNativeSeparators(QFileInfo(d.pl1).absolutePath()));
        a->setToolTip(d.files().join(QLatin1Char('\n')));
        // d is captured by value, so the entry reopens that drawing even if the list changes
        // afterwards.
        connect(a, &QAction::triggered, this, [this, d] { openRecent(d); });
    }
}

// A drawing read from files on disk joins the recent list with the PL2 and CRD files in
// force; one handed over only as bytes has no paths to reopen and is not listed.
void MainWindow::rememberOpenedDrawing() {
    const ViewerState& s = viewer_.state;
    // A drawing with no PL1 path was handed over as bytes and is not listed.
    if (s.pend.pl1Path.isEmpty()) return;
    // The PL2 path counts only when a PL2 is loaded, and the CRD path only when CRD points are.
    remembered_.addRecent(RecentDrawing{s.pend.pl1Path, s.pend.pl2 ? s.pend.pl2Path : QString(),
                                        s.crdPts ? s.crdPath : QString()});
}

// The save dialogs start in the folder last saved to for the same kind of file. A folder
// counts as saved to once the host has written the file there: a save that failed (a
// folder without write access, a disk that is full) leaves the folder of the last one
// that worked.
void MainWindow::rememberSaveFolders() {
    // Both host functions are wrapped only when the host has them and the settings are active;
    // otherwise saving stays as the host gives it.
    if (!host_ || !host_->saveDialog || !host_->request || !remembered_.active()) return;
    // The paths chosen in a save dialog and not yet written, with the dialog's purpose.
    auto chosen = std::make_shared<QHash<QString, DialogFolder>>();
    host_->saveDialog = [this, chosen, dialog = host_->saveDialog](const QString& defaultName, const SaveFilter& filter,
                                                                 std::function<void(const std::optional<QString>&)> done) {
        // The purpose comes from the filter's extensions in this order: zip, dxf, csv/txt/xml,
        // gpkg, and anything else counts as a plot. Example: a filter with "csv" and "xml" gives
        // Survey, and one with "pdf" gives Plot.
        const DialogFolder purpose = filter.extensions.contains(QStringLiteral("zip")) ? DialogFolder::SaveZip
                                     : filter.extensions.contains(QStringLiteral("dxf")) ? DialogFolder::ExportDxf
                                     : filter.extensions.contains(QStringLiteral("csv")) ||
                                             filter.extensions.contains(QStringLiteral("txt")) ||
                                             filter.extensions.contains(QStringLiteral("xml"))
                                         ? DialogFolder::Survey
                                     : filter.extensions.contains(QStringLiteral("gpkg")) ? DialogFolder::Gis
                                                                                          : DialogFolder::Plot;
        const QString folder = remembered_.folder(purpose);
        // The default name is placed in the remembered folder when there is one.
        dialog(folder.isEmpty() ? defaultName : QDir(folder).filePath(defaultName), filter,
               [chosen, purpose, done](const std::optional<QString>& path) {
                   // Only noted here. The folder is remembered once the save_file request for this
                   // path succeeds.
                   if (path) chosen->insert(*path, purpose);
                   done(path);
               });
    };
    QPointer<MainWindow> self(this);
    host_->request = [self, chosen, request = host_->request](const QString& command, const QJsonObject& args,
                                                             std::function<void(const QJsonValue&)> resolve,
                                                             std::function<void(const QString&)> reject) {
        // Every command other than save_file passes through untouched.
        if (command != QLatin1String("save_file")) {
            request(command, args, std::move(resolve), std::move(reject));
            return;
        }
        const QString path = args.value(QStringLiteral("path")).toString();
        request(
            command, args,
            [self, chosen, path, resolve](const QJsonValue& answer) {
                // Only paths chosen in the wrapped dialog have a purpose, so a save of another
                // path resolves without remembering anything.
                const auto purpose = chosen->find(path);
                if (purpose != chosen->end()) {
                    // The answer may come after the window is gone, so self is checked. chosen
                    // lives on in the shared pointer either way.
                    if (self) self->remembered_.setFolderOf(*purpose, path);
                    chosen->erase(purpose);
                }
                resolve(answer);
            },
            [chosen, path, reject](const QString& error) {
                // A failed write drops the path, so the folder of the last save that worked is
                // kept.
                chosen->remove(path);
                reject(error);
            });
    };
}

void MainWindow::restoreToggles() {
    // Without active settings, the switches keep their defaults and nothing is stored.
    if (!remembered_.active()) return;
    // Restored before the storing connections below are made, so restoring does not write the same
    // values back.
    chkStitch_->setChecked(remembered_.stitch());
    chkSheet_->setChecked(remembered_.sheet());
    chkSurvey_->setChecked(remembered_.survey());
    points_->showPoints()->setChecked(remembered_.showPoints());
    connect(chkStitch_, &QCheckBox::toggled, this, [this](bool on) { remembered_.setStitch(on); });
    connect(chkSheet_, &QCheckBox::toggled, this, [this](bool on) { remembered_.setSheet(on); });
    connect(chkSurvey_, &QCheckBox::toggled, this, [this](bool on) { remembered_.setSurvey(on); });
    connect(points_->showPoints(), &QCheckBox::toggled, this, [this](bool on) { remembered_.setShowPoints(on); });
}

// Every key of the window, with the button whose tooltip names it. The keys work
// anywhere in the window; each does what its button does, and nothing more.
void MainWindow::installShortcuts() {
    struct Key {
        QList<QKeySequence> keys;
        std::function<void()> run;
        QWidget* button;
    };
    const auto seq = [](QKeyCombination c) { return QKeySequence(c); };
    // Each entry holds the key sequences, what they run, and the button whose tooltip gets the key
    // names; entries without a button get nullptr.
    const QList<Key> keys = {
        {{seq(Qt::CTRL | Qt::Key_O)}, [this] { openChosenFiles(); }, fileInput_},
        {{seq(Qt::CTRL | Qt::Key_E)}, [this] { exportDxf(); }, btnExport_},
        {{seq(Qt::CTRL | Qt::Key_P)}, [this] { plot(); }, btnPlot_},
        {{seq(Qt::CTRL | Qt::SHIFT | Qt::Key_B)}, [this] { chooseBatchFiles(); }, batchInput_},
        {{seq(Qt::CTRL | Qt::SHIFT | Qt::Key_O)}, [this] { openArchiveIndex(); }, archive_->openButton()},
        {{seq(Qt::Key_F), seq(Qt::Key_Home)}, [this] { stage_->fit(); }, btnFit_},
        {{seq(Qt::Key_Plus), seq(Qt::Key_Equal)}, [this] { stage_->canvas()->zoomStep(true); }, nullptr},
        {{seq(Qt::Key_Minus)}, [this] { stage_->canvas()->zoomStep(false); }, nullptr},
        {{seq(Qt::Key_Left)}, [this] { stage_->canvas()->panStep(-1, 0); }, nullptr},
        {{seq(Qt::Key_Right)}, [this] { stage_->canvas()->panStep(1, 0); }, nullptr},
        {{seq(Qt::Key_Up)}, [this] { stage_->canvas()->panStep(0, -1); }, nullptr},
        {{seq(Qt::Key_Down)}, [this] { stage_->canvas()->panStep(0, 1); }, nullptr},
        {{seq(Qt::Key_R)}, [this] { viewer_.rotate(); }, btnRot_},
        {{seq(Qt::Key_M)}, [this] { viewer_.toggleMeasure(); }, btnMeas_},
        {{seq(Qt::CTRL | Qt::Key_F)}, [this] { findBar_->open(); }, nullptr},
        {{seq(Qt::Key_F3)}, [this] { findBar_->next(); }, findBar_->nextButton()},
        {{seq(Qt::SHIFT | Qt::Key_F3)}, [this] { findBar_->previous(); }, findBar_->previousButton()},
        {{seq(Qt::CTRL | Qt::Key_Q)}, [this] { close(); }, nullptr},
    };
    for (const Key& k : keys) {
        QStringList names;
        for (const QKeySequence& ks : k.keys) {
            auto* sc = new QShortcut(ks, this);
            // WindowShortcut makes a key fire whichever child of the window has focus.
            sc->setContext(Qt::WindowShortcut);
            connect(sc, &QShortcut::activated, this, k.run);
            names << ks.toString(QKeySequence::NativeText);
        }
        // Example: the Fit button's tooltip becomes "fit the drawing to the stage (F, Home)" in
        // the platform's native key text.
        if (k.button) k.button->setToolTip(withKeys(k.button->toolTip(), names));
    }
    // The zoom and pan keys have no button, so their note joins the Fit tooltip after its key
    // names.
    btnFit_->setToolTip(btnFit_->toolTip() + QStringLiteral("; + and \u2212 zoom, arrow keys pan"));
}

// A batch still converting is stopped only when the user says so; otherwise the window
// stays open and the batch goes on.
void MainWindow::closeEvent(QCloseEvent* e) {
    if (batch_->running()) {
        const std::optional<int> answer =
            ask_(QStringLiteral("A batch is still converting drawings. Stop it and close the window? Nothing of it "
                                "will be written."),
                 {QStringLiteral("Stop and close"), QStringLiteral("Keep converting")});
        // Both "Keep converting" (1) and a dismissed box (nullopt) differ from 0, so either keeps
        // the window open.
        if (answer != 0) {
            e->ignore();
            return;
        }
        batch_->stop();
    }
    // The geometry is stored on every close that goes ahead.
    remembered_.setWindowGeometry(saveGeometry());
    QWidget::closeEvent(e);
}

void MainWindow::restoreGeometryFromLastRun() {
    const QByteArray g = remembered_.windowGeometry();
    // An empty value means no geometry was stored, and the window keeps its current geometry.
    if (!g.isEmpty()) restoreGeometry(g);
}

void MainWindow::applyScheme(bool dark) {
    // The choice is recorded before colors() is read, and eventFilter compares against it later.
    dark_ = dark;
    const Palette& p = colors();
    setStyleSheet(dl::styleSheet(p));
    stage_->applyPalette(p);
    // A plot dialog made before the change is restyled too; one made later gets the palette at
    // creation.
    if (plotDialog_) plotDialog_->applyPalette(p);
    stage_->canvas()->draw();
}

void MainWindow::resizeEvent(QResizeEvent* e) {
    // Example: 700 pixels wide gives side 170, survey 300, archive 280 and no minimum for the
    // readout; 721 gives the normal widths.
    const bool narrow = width() <= kNarrowWindow;
    side_->setFixedWidth(narrow ? kNarrowSideWidth : kSideWidth);
    survey_->setFixedWidth(narrow ? kNarrowSurveyWidth : kSurveyWidth);
    archive_->setFixedWidth(narrow ? kNarrowArchiveWidth : kArchiveWidth);
    coord_->setMinimumWidth(narrow ? 0 : kCoordMinWidth);
    QWidget::resizeEvent(e);
}

CrsDialog* MainWindow::chooseCrs() {
    if (!viewer_.state.model) return nullptr;
    // A new dialog each time, deleted when it closes.
    auto* d = new CrsDialog(*gis_, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->open();
    return d;
}

void MainWindow::chooseControlPoints() {
    if (!viewer_.state.model) return;
    // Control points need an open drawing, and a cancelled choice does nothing.
    const QStringList chosen = chooseFiles(DialogFolder::Gis, QStringLiteral("Control points"), kControlEndings);
    if (!chosen.isEmpty()) gis_->takeControlFile(chosen.front());
}

// How coarse a transformation a GIS export may take (the command line's --accuracy): the
// default is survey grade; reaching WGS 84 (GeoJSON, KML) from NAD83 without a grid file
// takes one accurate to some metres, which the user accepts here, and which the output's
// metadata states.
void MainWindow::addAccuracyChoices(QMenu& gisMenu) {
    QMenu* menu = gisMenu.addMenu(QStringLiteral("Transformation accuracy"));
    menu->setObjectName(QStringLiteral("gisAccuracyMenu"));
    auto* group = new QActionGroup(menu);
    const struct {
        double metres;
        const char* label;
    } choices[] = {{0.1, "0.1 m (survey)"}, {1, "1 m"}, {5, "5 m"}, {10, "10 m"}};
    const double now = remembered_.gisAccuracy();
    for (const auto& c : choices) {
        QAction* a = menu->addAction(QString::fromLatin1(c.label));
        a->setCheckable(true);
        // The entry matching the remembered value within 1e-9 starts checked. A remembered value
        // matching none leaves every entry unchecked.
        a->setChecked(std::abs(now - c.metres) < 1e-9);
        group->addAction(a);
        // Metres and label are captured by value for each entry.
        connect(a, &QAction::triggered, this, [this, m = c.metres, label = QString::fromLatin1(c.label)] {
            remembered_.setGisAccuracy(m);
            viewer_.setMsg(QStringLiteral("GIS exports take transformations accurate to %1").arg(label));
        });
    }
}

void MainWindow::exportGis() {
    // Without a host, GIS export does nothing.
    if (!host_) return;
    gis_->exportGis(*host_, [this](QString out) {
        if (out.endsWith(QLatin1Char('/'))) out.chop(1);   // a folder of Shapefiles
        remembered_.setFolderOf(DialogFolder::Gis, out);
    });
}

void MainWindow::exportLandXml() {
    // The LandXML export takes the parcels panel's current parcels and the GIS place's coordinate
    // system.
    dl::exportLandXml(viewer_, host_ ? *host_ : noHost(), parcels_->parcels().parcels, gis_->crs());
}

// Looks a widget up by the object names set above, such as "btnExport"; an unknown name gives
// nullptr.
QWidget* MainWindow::control(const char* name) const { return findChild<QWidget*>(QLatin1String(name)); }

QString MainWindow::statusText() const { return msg_->text(); }

}  // namespace dl
