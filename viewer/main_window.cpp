#include "viewer/main_window.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>

#include "viewer/batch_run.h"
#include "viewer/export_command.h"
#include "viewer/layer_panel.h"
#include "viewer/stage.h"
#include "viewer/widgets.h"

namespace dl {

const char* const kSiteName = "draftlens.org";
const char* const kSiteUrl = "https://draftlens.org/";
const char* const kProductPageUrl = "https://draftlens.org/draftlens";
const char* const kInstallerUrl = "https://draftlens.org/downloads/Draftlens-2.8.0-setup.exe";

namespace {

const QStringList kOpenEndings = {".pl1", ".pl2", ".crd", ".idx", ".PL1", ".PL2", ".CRD", ".IDX"};
const QStringList kBatchEndings = {".pl1", ".pl2", ".PL1", ".PL2"};

constexpr int kSideWidth = 252;
constexpr int kNarrowSideWidth = 170;
constexpr int kNarrowWindow = 720;
constexpr int kCoordMinWidth = 230;

QPushButton* headerButton(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setFont(monoFont(12, QFont::Normal, 0.06));
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

QPushButton* headerLink(const QString& text, const char* name, const QString& tip, QWidget* parent) {
    QPushButton* b = headerButton(text, name, parent);
    b->setProperty("link", true);
    b->setToolTip(tip);
    return b;
}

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

QLabel* plainLabel(const QString& text, const char* name, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(parent->font());
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    return l;
}

void setEnabledWithCursor(QWidget* w, bool on) {
    w->setEnabled(on);
    w->setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

}  // namespace

QStringList systemFileChooser(QWidget* parent, const QString& title, const QStringList& endings) {
    QStringList patterns;
    for (const QString& e : endings) patterns << QLatin1Char('*') + e;
    return QFileDialog::getOpenFileNames(parent, title, QString(),
                                         QStringLiteral("%1 (%2)").arg(title, patterns.join(QLatin1Char(' '))));
}

MainWindow::MainWindow(std::optional<DesktopHost> host, QWidget* parent) : QWidget(parent), host_(std::move(host)) {
    loadBundledFonts();
    setObjectName(QStringLiteral("main"));
    setAttribute(Qt::WA_StyledBackground);
    setFont(monoFont(13));
    // The window itself holds the keyboard focus at start, so that no button shows a
    // focus mark until the user tabs to it.
    setFocusPolicy(Qt::StrongFocus);
    chooseFiles_ = [this](const QString& title, const QStringList& endings) {
        return systemFileChooser(this, title, endings);
    };

    prog_ = new ProgressStrip(this);
    stage_ = new DrawingStage(viewer_, this);
    auto* main = new QHBoxLayout;
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(buildSide());
    main->addWidget(stage_, 1);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(buildHeader());
    v->addWidget(prog_);
    v->addLayout(main, 1);
    v->addWidget(buildFooter());

    static const DesktopHost kNoHost;
    batch_ = new BatchRun(viewer_, *prog_, host_ ? *host_ : kNoHost, [this] { repaint(); }, this);
    wireViewer();
    applyScheme(prefersDark(QGuiApplication::palette()));
    qApp->installEventFilter(this);
    setFocus();
    if (host_) startDesktopMode();
}

MainWindow::~MainWindow() = default;

QWidget* MainWindow::buildHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("header"));
    header->setAttribute(Qt::WA_StyledBackground);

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
    batchInput_ = headerButton(QStringLiteral("Batch \u2192 ZIP"), "batchInput", header);
    batchInput_->setToolTip(QStringLiteral("convert many PL1/PL2 files to DXF and download a ZIP archive"));
    btnExport_ = headerButton(QStringLiteral("Export DXF"), "btnExport", header);
    btnExport_->setProperty("primary", true);
    btnExport_->setFont(monoFont(12, QFont::Bold, 0.06));
    setEnabledWithCursor(btnFit_, false);
    setEnabledWithCursor(btnExport_, false);

    auto* row = new WrapRowLayout(header, 14);
    row->setContentsMargins(14, 8, 14, 9);   // the ninth pixel lies under the bottom border
    row->addWidget(lnkBack_);
    row->addWidget(lnkDesktop_);
    row->addWidget(logo);
    row->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    for (QWidget* w : std::initializer_list<QWidget*>{fileInput_, chkStitch_, chkSheet_, btnRot_, btnMeas_, btnFit_,
                                                      batchInput_, btnExport_})
        row->addWidget(w);

    connect(lnkBack_, &QPushButton::clicked, this,
            [this] { followLink(host_ ? kProductPageUrl : kSiteUrl); });
    connect(lnkDesktop_, &QPushButton::clicked, this, [this] { followLink(kInstallerUrl); });
    connect(fileInput_, &QPushButton::clicked, this, &MainWindow::openChosenFiles);
    connect(chkStitch_, &QCheckBox::toggled, &viewer_, &Viewer::setStitch);
    connect(chkSheet_, &QCheckBox::toggled, &viewer_, &Viewer::setSheet);
    connect(btnFit_, &QPushButton::clicked, stage_, &DrawingStage::fit);
    connect(batchInput_, &QPushButton::clicked, this, &MainWindow::chooseBatchFiles);
    connect(btnExport_, &QPushButton::clicked, this, &MainWindow::exportDxf);
    connect(btnRot_, &QPushButton::clicked, &viewer_, &Viewer::rotate);
    connect(btnMeas_, &QPushButton::clicked, &viewer_, &Viewer::toggleMeasure);
    return header;
}

QWidget* MainWindow::buildSide() {
    side_ = new QWidget(this);
    side_->setObjectName(QStringLiteral("side"));
    side_->setAttribute(Qt::WA_StyledBackground);
    side_->setFixedWidth(kSideWidth);
    layers_ = new LayerPanel(viewer_, side_);
    stats_ = new StatsBox(side_);
    stats_->setFont(monoFont(11));
    stats_->setLines(viewer_.stats());
    auto* v = new QVBoxLayout(side_);
    v->setContentsMargins(0, 0, 1, 0);   // the right border
    v->setSpacing(0);
    v->addWidget(layers_, 1);
    v->addWidget(stats_);
    return side_;
}

QWidget* MainWindow::buildFooter() {
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("footer"));
    footer->setAttribute(Qt::WA_StyledBackground);
    footer->setFont(monoFont(12));
    coord_ = plainLabel(QStringLiteral("N \u2014  E \u2014"), "coord", footer);
    coord_->setMinimumWidth(kCoordMinWidth);
    zoomlbl_ = plainLabel(QString(), "zoomlbl", footer);
    zoomlbl_->setProperty("role", QStringLiteral("dim"));
    msg_ = new ElidedLabel(Qt::AlignRight, footer);
    msg_->setObjectName(QStringLiteral("msg"));
    msg_->setFont(footer->font());
    msg_->setText(viewer_.message());
    QLabel* version = plainLabel(QStringLiteral("v2.8"), "version", footer);
    version->setProperty("role", QStringLiteral("dim"));
    auto* h = new QHBoxLayout(footer);
    h->setContentsMargins(14, 6, 14, 5);   // the top pixel lies under the top border
    h->setSpacing(20);
    h->addWidget(coord_);
    h->addWidget(zoomlbl_);
    h->addWidget(msg_, 1);
    h->addWidget(version);
    return footer;
}

void MainWindow::wireViewer() {
    connect(&viewer_, &Viewer::messageChanged, msg_, &ElidedLabel::setText);
    connect(&viewer_, &Viewer::statsChanged, this, [this] { stats_->setLines(viewer_.stats()); });
    connect(&viewer_, &Viewer::layersRebuilt, layers_, &LayerPanel::buildLayerPanel);
    connect(&viewer_, &Viewer::fitRequested, stage_, &DrawingStage::fit);
    connect(&viewer_, &Viewer::repaintRequested, stage_->canvas(), &Canvas::draw);
    connect(&viewer_, &Viewer::drawingOpened, this, &MainWindow::onDrawingOpened);
    connect(&viewer_, &Viewer::rotationChanged, this,
            [this](int rotQ) { btnRot_->setText(QString::fromStdString(rotLabel(rotQ))); });
    connect(&viewer_, &Viewer::measuringChanged, this, &MainWindow::showMeasuring);
    connect(stage_->canvas(), &Canvas::zoomLabelChanged, zoomlbl_, &QLabel::setText);
    connect(stage_->canvas(), &Canvas::readoutChanged, coord_, &QLabel::setText);
}

// The measure button's active look while measuring: accent border and text, bold.
void MainWindow::showMeasuring(bool on) {
    btnMeas_->setProperty("active", on);
    btnMeas_->setFont(monoFont(12, on ? QFont::Bold : QFont::Normal, 0.06));
    btnMeas_->style()->unpolish(btnMeas_);
    btnMeas_->style()->polish(btnMeas_);
}

void MainWindow::onDrawingOpened() {
    stage_->hideDropZone();
    setEnabledWithCursor(btnFit_, true);
    setEnabledWithCursor(btnExport_, true);
}

void MainWindow::startDesktopMode() {
    lnkDesktop_->hide();
    QPointer<MainWindow> self(this);
    requestCliFiles(*host_, [self](const QList<IncomingFile>& files) {
        if (self) self->viewer_.loadFiles(files);
    });
}

// Watches the application for three things: a change of the system palette (the light
// or dark preference may have changed with it), the Escape key of the measuring tool,
// and, in desktop mode, context menus, which open nowhere in the window.
bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == qApp && e->type() == QEvent::ApplicationPaletteChange) {
        const bool dark = prefersDark(QGuiApplication::palette());
        if (dark != dark_) applyScheme(dark);
    }
    // Escape anywhere in the window clears the measurement while measuring; otherwise
    // the key is left to whoever wants it.
    if (e->type() == QEvent::KeyPress && viewer_.state.measOn &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        viewer_.measEscape();
        return true;
    }
    if (host_ && e->type() == QEvent::ContextMenu && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this)
        return true;
    return QWidget::eventFilter(watched, e);
}

void MainWindow::followLink(const char* url) {
    const QUrl address(QString::fromLatin1(url));
    if (host_) {
        if (host_->openUrl) host_->openUrl(address);
    } else {
        QDesktopServices::openUrl(address);
    }
}

void MainWindow::openChosenFiles() {
    QList<IncomingFile> files;
    for (const QString& path : chooseFiles_(QStringLiteral("Drawing files"), kOpenEndings))
        files.append(IncomingFile{QFileInfo(path).fileName(), path, std::nullopt});
    if (!files.isEmpty()) viewer_.loadFiles(files);
}

void MainWindow::chooseBatchFiles() {
    QList<IncomingFile> files;
    for (const QString& path : chooseFiles_(QStringLiteral("Drawings to convert"), kBatchEndings))
        files.append(IncomingFile{QFileInfo(path).fileName(), path, std::nullopt});
    startBatch(files);
}

void MainWindow::exportDxf() {
    static const DesktopHost kNoHost;
    dl::exportDxf(viewer_, host_ ? *host_ : kNoHost);
}

void MainWindow::startBatch(const QList<IncomingFile>& chosen) { batch_->start(chosen); }

void MainWindow::applyScheme(bool dark) {
    dark_ = dark;
    const Palette& p = colors();
    setStyleSheet(dl::styleSheet(p));
    stage_->applyPalette(p);
    stage_->canvas()->draw();
}

void MainWindow::resizeEvent(QResizeEvent* e) {
    const bool narrow = width() <= kNarrowWindow;
    side_->setFixedWidth(narrow ? kNarrowSideWidth : kSideWidth);
    coord_->setMinimumWidth(narrow ? 0 : kCoordMinWidth);
    QWidget::resizeEvent(e);
}

QWidget* MainWindow::control(const char* name) const { return findChild<QWidget*>(QLatin1String(name)); }

QString MainWindow::statusText() const { return msg_->text(); }

}  // namespace dl
