// The main window: controls at start, desktop mode, the layer panel, dropping files,
// the palettes, the export and batch commands with the save dialog replaced by a test
// double, and screenshots of both palettes for a person to look at.
#include "tests/viewer/drawings.h"   // first: see there
#include "tests/viewer/test_desk.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include "host/bridge.h"
#include "tests/viewer/widget_test_main.h"
#include "viewer/batch_run.h"
#include "viewer/focus_ring.h"
#include "viewer/layer_panel.h"
#include "viewer/main_window.h"
#include "viewer/stage.h"
#include "viewer/widgets.h"

using namespace dl;
using namespace dl::test;

namespace window_test {

// The separator between a message and its reason, used to build expected texts such as "plan.dxf:
// not saved" + kDash + the host's reason.
const QString kDash = QStringLiteral(" \u2014 ");

// Writes the bytes to a file named name in dir and returns it as an intake entry with only a name
// and a path and no bytes of its own, so the intake reads it from disk.
IncomingFile onDisk(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    writeFile(dir.filePath(name), bytes);
    return IncomingFile{name, dir.filePath(name), std::nullopt};
}

// Loads the job's PL1 and PL2 from memory, with no paths, then waits until the viewer is no longer
// busy; tests that need an open drawing start from here.
void openJob(MainWindow& w) {
    w.viewer().loadFiles({IncomingFile{"JOB.PL1", {}, jobPl1()}, IncomingFile{"JOB.PL2", {}, jobPl2()}});
    QTRY_VERIFY(!w.viewer().busy());
}

// Layers -5, 3 "ROAD" (pen 3), 4 with a long name that looks like markup (pen 2), 9, 10
// and 12, out of order.
QByteArray layeredPl1() {
    fx::Pl1Builder b;
    b.layerDef("3,ROAD,3,D,x");
    b.layerDef("4,<img src=x> STORM DRAIN EASEMENT N,2,A,x");
    int n = 0;
    // Nine lines over six layers: layer 12 three times, layer 3 twice and the rest once, the
    // counts the layer-row test expects; n gives each line its own x start.
    for (int layer : {12, 3, -5, 10, 9, 4, 3, 12, 12}) b.add(layer, fx::lineRec(100 + n++, 200, 0, 10));
    return qbytes(b.build());
}

QString label(const MainWindow& w, const char* name) {
    QWidget* c = w.control(name);
    if (auto* b = qobject_cast<QAbstractButton*>(c)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(c)) return l->text();
    return QStringLiteral("<none>");
}

// The window at its start size, shown on the offscreen screen.
void showAtStartSize(QWidget& w) {
    w.resize(1440, 900);
    w.show();
    // Waits for exposure so later grabs and clicks see laid-out, painted widgets.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
}

// DL_SCREENSHOT_DIR is a build-time string; each test that writes pictures creates the folder with
// mkpath first.
QString screenshotDir() { return QStringLiteral(DL_SCREENSHOT_DIR); }

// The widget's rectangle in the ancestor's coordinates, for finding it in a grab of that ancestor.
QRect rectIn(const QWidget* w, const QWidget* ancestor) { return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size()); }

// The colours met walking out of `r` across the middle of each side, from its own edge
// pixel to `steps` pixels beyond it, as "#rrggbb" names.
QStringList outward(const QImage& image, const QRect& r, int steps) {
    const QPoint mid = r.center();
    const struct {
        QPoint edge, step;
    } sides[] = {{{r.left(), mid.y()}, {-1, 0}}, {{r.right(), mid.y()}, {1, 0}},
                 {{mid.x(), r.top()}, {0, -1}},  {{mid.x(), r.bottom()}, {0, 1}}};
    QStringList walks;
    for (const auto& side : sides) {
        QStringList colours;
        // i = 0 is the edge pixel itself, so each side yields steps + 1 colour names; with steps 4
        // a walk holds five names joined by spaces.
        for (int i = 0; i <= steps; ++i) colours << QColor(image.pixel(side.edge + side.step * i)).name();
        walks << colours.join(' ');
    }
    return walks;
}

// QToolTip shows its text in a top-level widget of class QTipLabel; this finds the visible one by
// class name, or returns null while none is shown.
QWidget* shownToolTip() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible()) return w;
    return nullptr;
}


// Registered by DL_WIDGET_TEST at the end of the file, so the shared runner can run it by name.
class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void controlsAtStart_data();
    void controlsAtStart();
    void desktopModeOpensCommandLineFiles();
    void layerRowsInNumericOrderWithPlainNames();
    void allNoneAndRowClicks();
    void togglesRegroupWithoutRebuildingRows();
    void dropOnTheStage();
    void openChooserHandsFilesToIntake();
    void paletteFollowsTheSystem();
    void focusRingMarksKeyboardFocus();
    void dragOverTheOpenDrawingOutlinesTheStage();
    void toolTips();
    void exportDxf();
    void batchToZip();
    void batchFailures();
    void batchTakesPointsAtItsStart();
    void closingDuringABatchStopsIt();
    void screenshots();
};

// One row per header and footer control: object name, expected text, tooltip (empty meaning none)
// and whether it starts enabled; of these, only Fit, Plot and Export start disabled.
void WindowTest::controlsAtStart_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("back") << "lnkBack" << "\u2190 draftlens.org" << "back to draftlens.org" << true;
    QTest::newRow("desktop") << "lnkDesktop" << "desktop \u2193"
                             << "signed Windows desktop app, opens PL1/PL2 by double click" << true;
    QTest::newRow("logo") << "logo" << "DRAFTLENS" << "" << true;
    QTest::newRow("logo sub") << "logoSub" << "PL1/PL2 \u2192 DXF" << "" << true;
    QTest::newRow("open") << "fileInput" << "Open PL1 + PL2 + CRD\u2026" << "open drawing files (Ctrl+O)" << true;
    QTest::newRow("stitch") << "chkStitch" << "stitch" << "reconnect contour chains (bridges lost edit-order links)"
                            << true;
    QTest::newRow("sheet") << "chkSheet" << "sheet"
                           << "place title sheet content into world coordinates (auto-fit; original placement was "
                              "operator screen state, not stored in the file)"
                           << true;
    QTest::newRow("rotate") << "btnRot" << "\u27f3 0\u00b0"
                            << "rotate view by 90 degrees (screen only; DXF export keeps world coordinates) (R)" << true;
    QTest::newRow("measure") << "btnMeas" << "measure"
                             << "measure distances, bearings and areas: click points, double-click to finish, Esc "
                                "to clear (M)"
                             << true;
    QTest::newRow("fit") << "btnFit" << "Fit"
                         << "fit the drawing to the stage (F, Home); + and \u2212 zoom, arrow keys pan" << false;
    QTest::newRow("batch") << "batchInput" << "Batch \u2192 ZIP"
                           << "convert many PL1/PL2 files to DXF and download a ZIP archive (Ctrl+Shift+B)" << true;
    QTest::newRow("plot") << "btnPlot" << "Plot\u2026"
                          << "plot on paper, or save the plot as PDF, PNG or SVG (Ctrl+P)" << false;
    QTest::newRow("export") << "btnExport" << "Export DXF" << "export the drawing as DXF (Ctrl+E)" << false;
    QTest::newRow("all") << "btnAll" << "all" << "" << true;
    QTest::newRow("none") << "btnNone" << "none" << "" << true;
    QTest::newRow("coordinates") << "coord" << "N \u2014  E \u2014" << "" << true;
    QTest::newRow("zoom") << "zoomlbl" << "" << "" << true;
    QTest::newRow("version") << "version" << "v2.8" << "" << true;
}

// Each row builds a fresh window, so every row sees the untouched start state.
void WindowTest::controlsAtStart() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, tip);
    QFETCH(bool, enabled);
    MainWindow w;
    // control takes a C string; the temporary from toLatin1 lives until the end of the full
    // expression, long enough for the call.
    QWidget* c = w.control(name.toLatin1().constData());
    QVERIFY2(c, qPrintable(name));
    QCOMPARE(label(w, name.toLatin1().constData()), text);
    QCOMPARE(c->toolTip(), tip);
    QCOMPARE(c->isEnabled(), enabled);
    QVERIFY(!c->isHidden());
    // Both regrouping toggles start unchecked, and the export button carries a true primary
    // property.
    if (name == "chkStitch" || name == "chkSheet") QVERIFY(!qobject_cast<QCheckBox*>(c)->isChecked());
    if (name == "btnExport") QVERIFY(c->property("primary").toBool());

    // The rest of the start state, once.
    if (name == "back") {
        QCOMPARE(w.statusText(), QStringLiteral("no drawing loaded"));
        QCOMPARE(w.statsBox()->plainText(), QStringLiteral("drop files to begin"));
        QVERIFY(w.progress()->isHidden());
        QVERIFY(!w.stage()->dropZone()->isHidden());
        QVERIFY(w.layerPanel()->rows().isEmpty());
        QVERIFY(!w.desktopMode());
        QString dropText;
        // Each drop-zone label is followed by a newline, so the last label's rich text must end
        // the joined string.
        for (QLabel* l : w.stage()->dropZone()->findChildren<QLabel*>()) dropText += l->text() + '\n';
        QVERIFY2(dropText.endsWith("<br>everything stays on this computer\n"), qPrintable(dropText));
    }
}

// Two command-line paths on the desk put the window in desktop mode; the window asks the host for
// them with cli_files and loads them asynchronously, hence the QTRY.
void WindowTest::desktopModeOpensCommandLineFiles() {
    QTemporaryDir dir;
    writeFile(dir.filePath("JOB.PL1"), jobPl1());
    writeFile(dir.filePath("JOB.PL2"), jobPl2());
    TestDesk desk({dir.filePath("JOB.PL1").toStdString(), dir.filePath("JOB.PL2").toStdString()});
    MainWindow w(desk.host());
    QVERIFY(w.desktopMode());
    QVERIFY(w.control("lnkDesktop")->isHidden());
    QTRY_COMPARE(w.statusText(), QStringLiteral("JOB: 3 entities on 2 layers"));
    // cli_files is the only host command issued at start.
    QCOMPARE(desk.commands, QStringList{"cli_files"});
    QVERIFY(w.stage()->dropZone()->isHidden());
    QVERIFY(w.control("btnFit")->isEnabled());
    QVERIFY(w.control("btnExport")->isEnabled());

    // The back link goes through the host's openUrl, which the test desk records instead of
    // opening a browser.
    qobject_cast<QPushButton*>(w.control("lnkBack"))->click();
    QCOMPARE(desk.opened, QList<QUrl>{QUrl("https://draftlens.org/draftlens")});

    // No context menu anywhere in the window.
    auto* probe = new QLabel("probe", &w);
    probe->setContextMenuPolicy(Qt::CustomContextMenu);
    QSignalSpy menus(probe, &QWidget::customContextMenuRequested);
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(1, 1), QPoint(1, 1));
    QApplication::sendEvent(probe, &e);
    QCOMPARE(menus.count(), 0);

    // Without arguments nothing is loaded and nothing is said.
    TestDesk empty;
    MainWindow w2(empty.host());
    // The empty desk still gets the cli_files request; the short wait gives any load a chance to
    // change the status before it is checked.
    QTRY_COMPARE(empty.commands, QStringList{"cli_files"});
    QTest::qWait(20);
    QCOMPARE(w2.statusText(), QStringLiteral("no drawing loaded"));
}

void WindowTest::layerRowsInNumericOrderWithPlainNames() {
    MainWindow w;
    // The layers are out of order in the file; the rows must come sorted by number, with -5 first
    // and 10 after 9, not in string order.
    w.viewer().loadFiles({IncomingFile{"LAY.PL1", {}, layeredPl1()}});
    QTRY_VERIFY(!w.viewer().busy());
    QStringList names, pens, counts;
    for (LayerRow* r : w.layerPanel()->rows()) {
        names << r->nameText();
        pens << r->penText();
        counts << r->countText();
        QVERIFY(r->check()->isChecked());
    }
    // Layers without a definition are named LAYER_ plus their number and get pen 7; the
    // markup-looking name is shown literally.
    QCOMPARE(names, (QStringList{"-5 LAYER_-5", "3 ROAD", "4 <img src=x> STORM DRAIN EASEMENT N", "9 LAYER_9",
                                 "10 LAYER_10", "12 LAYER_12"}));
    QCOMPARE(pens, (QStringList{"7", "3", "2", "7", "7", "7"}));
    QCOMPARE(counts, (QStringList{"1", "2", "1", "1", "1", "3"}));
    // Every label in the panel must use plain text format, so no name is parsed as HTML.
    for (QLabel* l : w.layerPanel()->findChildren<QLabel*>()) QCOMPARE(l->textFormat(), Qt::PlainText);
    // Only a PL1 was loaded, and the status begins by saying so.
    QVERIFY(w.statusText().startsWith("LAY.PL1 only"));
    QCOMPARE(w.layerPanel()->rows().size(), 6);

    // Pens as their definitions write them, never in exponent form.
    fx::Pl1Builder b;
    b.layerDef("5,BIG,1234567,A,x");
    b.layerDef("6,HALF,2.5,A,x");
    b.add(5, fx::lineRec(0, 0, 0, 10));
    b.add(6, fx::lineRec(5, 5, 0, 10));
    // A second drawing replaces the rows: only layers 5 and 6 remain, in that order.
    w.viewer().loadFiles({IncomingFile{"PEN.PL1", {}, qbytes(b.build())}});
    QTRY_VERIFY(!w.viewer().busy());
    pens.clear();
    for (LayerRow* r : w.layerPanel()->rows()) pens << r->penText();
    QCOMPARE(pens, (QStringList{"1234567", "2.5"}));
}

void WindowTest::allNoneAndRowClicks() {
    MainWindow w;
    showAtStartSize(w);
    // Without a drawing the buttons change nothing.
    qobject_cast<QPushButton*>(w.control("btnNone"))->click();
    // Without a drawing, btnNone adds no entries to layerVis.
    QVERIFY(w.viewer().state.layerVis.empty());

    w.viewer().loadFiles({IncomingFile{"LAY.PL1", {}, layeredPl1()}});
    QTRY_VERIFY(!w.viewer().busy());
    // The spy starts after loading so it counts only the repaints the clicks cause.
    QSignalSpy repaints(&w.viewer(), &Viewer::repaintRequested);
    // A reference into the viewer state, so it reflects each change the clicks below make.
    const auto& vis = w.viewer().state.layerVis;

    QTest::mouseClick(w.control("btnNone"), Qt::LeftButton);
    for (const auto& [layer, shown] : vis) QVERIFY(!shown);
    for (LayerRow* r : w.layerPanel()->rows()) QVERIFY(!r->check()->isChecked());
    QVERIFY(repaints.count() >= 1);

    // Rows are in numeric order, so index 1 is layer 3, ROAD.
    LayerRow* road = w.layerPanel()->rows()[1];
    // A click near the row's right edge, away from its checkbox, still toggles the layer through
    // the row itself.
    QTest::mouseClick(road, Qt::LeftButton, {}, QPoint(road->width() - 4, road->height() / 2));
    QVERIFY(road->check()->isChecked());
    QCOMPARE(vis, (std::map<int, bool>{{-5, false}, {3, true}, {4, false}, {9, false}, {10, false}, {12, false}}));
    QTest::mouseClick(road->check(), Qt::LeftButton);   // the box itself toggles once
    QCOMPARE(vis.at(3), false);

    QTest::mouseClick(w.control("btnAll"), Qt::LeftButton);
    for (const auto& [layer, shown] : vis) QVERIFY(shown);
    for (LayerRow* r : w.layerPanel()->rows()) QVERIFY(r->check()->isChecked());
}

// Turning stitch and sheet on regroups the drawing but must keep the same row widgets, the
// per-layer visibility, the statistics, the view scale and the status text.
void WindowTest::togglesRegroupWithoutRebuildingRows() {
    MainWindow w;
    openJob(w);
    const QList<LayerRow*> rows = w.layerPanel()->rows();
    const QString stats = w.statsBox()->plainText();
    // Layer 5 is hidden and a view is set by hand before the toggles, to show that regrouping
    // preserves both.
    w.viewer().state.layerVis[5] = false;
    w.viewer().state.view = ViewTf{1, 2, 3};
    qobject_cast<QCheckBox*>(w.control("chkStitch"))->click();
    qobject_cast<QCheckBox*>(w.control("chkSheet"))->click();
    QVERIFY(w.viewer().state.toggles.stitchOn);
    QVERIFY(w.viewer().state.toggles.sheetOn);
    QCOMPARE(w.layerPanel()->rows(), rows);
    QCOMPARE(w.viewer().state.layerVis.at(5), false);
    QCOMPARE(w.statsBox()->plainText(), stats);
    // The view's k, set as its third value above, is still 3 after regrouping.
    QCOMPARE(w.viewer().state.view.k, 3.0);
    QCOMPARE(w.statusText(), QStringLiteral("JOB: 3 entities on 2 layers"));
}

void WindowTest::dropOnTheStage() {
    QTemporaryDir dir;
    writeFile(dir.filePath("JOB.PL1"), jobPl1());
    writeFile(dir.filePath("JOB.PL2"), jobPl2());
    MainWindow w;
    DrawingStage* stage = w.stage();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(dir.filePath("JOB.PL1")), QUrl::fromLocalFile(dir.filePath("JOB.PL2"))});

    // The enter event carries local file URLs; accepting it sets the stage's drag-over state,
    // which the leave event clears.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(stage, &enter);
    QVERIFY(enter.isAccepted());
    QVERIFY(stage->dragOver());
    QDragLeaveEvent leave;
    QApplication::sendEvent(stage, &leave);
    QVERIFY(!stage->dragOver());

    // A fresh enter before the drop, as a real drag sends one; the drop clears the drag state and
    // loads both files.
    QApplication::sendEvent(stage, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(stage, &drop);
    QVERIFY(!stage->dragOver());
    QTRY_COMPARE(w.statusText(), QStringLiteral("JOB: 3 entities on 2 layers"));
    QVERIFY(stage->dropZone()->isHidden());
}

void WindowTest::openChooserHandsFilesToIntake() {
    QTemporaryDir dir;
    writeFile(dir.filePath("JOB.PL1"), jobPl1());
    MainWindow w;
    QStringList endings;
    // The chooser stands in for the file dialog: it records the endings offered and answers with
    // the PL1 path.
    w.setFileChooser([&](const QString&, const QStringList& e) {
        endings = e;
        return QStringList{dir.filePath("JOB.PL1")};
    });
    qobject_cast<QPushButton*>(w.control("fileInput"))->click();
    QTRY_COMPARE(w.viewer().state.baseName, QStringLiteral("JOB"));
    // Each ending is offered in lower and in upper case, IDX included.
    QCOMPARE(endings, (QStringList{".pl1", ".pl2", ".crd", ".idx", ".PL1", ".PL2", ".CRD", ".IDX"}));
}

void WindowTest::paletteFollowsTheSystem() {
    // The system palette is restored at the end, because QApplication::setPalette changes it for
    // every later test in the process.
    const QPalette system = QApplication::palette();
    MainWindow w;
    QCOMPARE(w.darkScheme(), prefersDark(system));
    QPalette dark = system;
    // A dark window colour with light text is meant to make prefersDark hold; the window follows
    // the palette change and its style sheet takes the dark colours.
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    QApplication::setPalette(dark);
    QTRY_VERIFY(w.darkScheme());
    // #101215 appears only in the dark style sheet, as the light half checks.
    QVERIFY(w.styleSheet().contains("#101215"));
    QPalette light = system;
    light.setColor(QPalette::Window, QColor(0xf0, 0xf0, 0xf0));
    light.setColor(QPalette::WindowText, QColor(0x10, 0x10, 0x10));
    QApplication::setPalette(light);
    QTRY_VERIFY(!w.darkScheme());
    QVERIFY(!w.styleSheet().contains("#101215"));
    QApplication::setPalette(system);
}

// Tabbing to "Export DXF", whose light background is the accent itself: a 2 px accent
// ring 1 px outside its border, the button's own pixels unchanged, in both palettes.
void WindowTest::focusRingMarksKeyboardFocus() {
    QDir().mkpath(screenshotDir());
    MainWindow w;
    // A second call returns the window's existing ring instead of adding another, as the next line
    // checks.
    FocusRing* ring = installFocusRing(&w, [&w] { return w.colors().amber; });
    QCOMPARE(installFocusRing(&w, {}), ring);   // one ring per window
    w.resize(1440, 900);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    openJob(w);
    QWidget* exportButton = w.control("btnExport");
    // The light scheme is applied before the reference grab, so the later comparison is between
    // images in the same palette.
    w.applyScheme(false);
    const QImage unfocused = exportButton->grab().toImage();
    QVERIFY(ring->isHidden());   // the window holds the focus at start

    // Presses Tab at most 40 times until the export button has focus; each press goes to the
    // current focus widget, which must exist.
    for (int i = 0; i < 40 && QApplication::focusWidget() != exportButton; ++i) {
        QVERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), exportButton);
    QVERIFY(ring->isVisible());
    // The ring is a separate widget around the button, so the button's own grab does not change
    // with focus.
    QCOMPARE(exportButton->grab().toImage(), unfocused);
    for (bool dark : {false, true}) {
        w.applyScheme(dark);
        const QImage shot = w.grab().toImage();
        QVERIFY(shot.save(screenshotDir() + (dark ? "/focus-dark.png" : "/focus-light.png")));
        // Border, the 1 px gap in the header's colour, the ring, the header again.
        const Palette& p = w.colors();
        // outward with 4 steps gives five pixels: i = 0 is the border, i = 1 the gap, i = 2 and 3
        // the two ring pixels, and i = 4 the header beyond.
        const QStringList walk{p.btnbg.name(), p.panel.name(), p.amber.name(), p.amber.name(), p.panel.name()};
        // QStringList(4, s) is four copies of s, one for each side.
        QCOMPARE(outward(shot, rectIn(exportButton, &w), 4), QStringList(4, walk.join(' ')));
    }

    // The ring follows the button when the header is laid out anew.
    w.resize(1000, 700);
    // adjusted(-3, -3, 3, 3) is the 1 px gap plus the 2 px ring on each side; QTRY because the
    // relayout after a resize happens later.
    QTRY_COMPARE(ring->geometry(), rectIn(exportButton, &w).adjusted(-3, -3, 3, 3));

    // Only keyboard focus is marked.
    const struct {
        Qt::FocusReason reason;
        bool marked;
    } reasons[] = {{Qt::MouseFocusReason, false}, {Qt::BacktabFocusReason, true}, {Qt::OtherFocusReason, false},
                   {Qt::ShortcutFocusReason, true}, {Qt::TabFocusReason, true}};
    // Alternating between two targets makes each reason a real focus change rather than a repeat
    // on the same widget.
    QWidget* targets[] = {w.control("btnFit"), w.control("btnRot")};
    int n = 0;
    for (const auto& r : reasons) {
        QWidget* target = targets[n++ % 2];
        target->setFocus(r.reason);
        QCOMPARE(ring->isVisible(), r.marked);
        if (r.marked) QCOMPARE(ring->target(), target);
    }
    w.setFocus(Qt::TabFocusReason);   // the window itself is no control
    QVERIFY(ring->isHidden());
}

// After the first opening the drop zone is gone; a drag with files outlines the stage
// with a 2 px accent frame inside its edges until it leaves or drops.
void WindowTest::dragOverTheOpenDrawingOutlinesTheStage() {
    QDir().mkpath(screenshotDir());
    MainWindow w;
    showAtStartSize(w);
    DrawingStage* stage = w.stage();
    QMimeData files, text;
    files.setUrls({QUrl("https://example.org/LOT7.PL1")});   // no local file: the drop opens nothing
    text.setText("LOT7.PL1");
    auto enter = [&](QMimeData& mime) {
        QDragEnterEvent e(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(stage, &e);
        return e.isAccepted();
    };
    QVERIFY(enter(files));
    QVERIFY(stage->dragFrame()->isHidden());   // the drop zone's own frame shows it
    QDragLeaveEvent leave;
    QApplication::sendEvent(stage, &leave);

    openJob(w);
    // The stage's own rectangle in its own coordinates, since the grabs below are of the stage
    // alone.
    const QRect edges = stage->rect();
    for (bool dark : {false, true}) {
        w.applyScheme(dark);
        const Palette& p = w.colors();
        QVERIFY(enter(files));
        QVERIFY(stage->dragFrame()->isVisible());
        QImage shot = stage->grab().toImage();
        QVERIFY(shot.save(screenshotDir() + (dark ? "/drag-over-dark.png" : "/drag-over-light.png")));
        // The walk starts 2 px inside each edge: i = 0 lies just inside the frame, and the last
        // two pixels, the stage's outermost two, must be accent.
        for (const QString& walk : outward(shot, edges.adjusted(2, 2, -2, -2), 2))
            QVERIFY2(walk.endsWith(p.amber.name() + ' ' + p.amber.name()) && !walk.startsWith(p.amber.name()),
                     qPrintable(walk));
        QApplication::sendEvent(stage, &leave);
        QVERIFY(stage->dragFrame()->isHidden());
        shot = stage->grab().toImage();
        // With the drag gone, none of those pixels may be accent.
        for (const QString& walk : outward(shot, edges.adjusted(2, 2, -2, -2), 2))
            QVERIFY2(!walk.contains(p.amber.name()), qPrintable(walk));
    }
    // Text without URLs is refused and shows no frame.
    QVERIFY(!enter(text));
    QVERIFY(stage->dragFrame()->isHidden());
    QVERIFY(enter(files));
    // Dropping a remote URL opens nothing but still hides the frame.
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(stage, &drop);
    QVERIFY(stage->dragFrame()->isHidden());
}

// The footer message shows its whole text as a tooltip exactly while it is cut; every
// tooltip is set in the window's monospace family.
void WindowTest::toolTips() {
    QDir().mkpath(screenshotDir());
    MainWindow w;
    showAtStartSize(w);
    auto* msg = qobject_cast<ElidedLabel*>(w.control("msg"));
    QVERIFY(msg);
    QCOMPARE(msg->toolTip(), QString());
    // Eight repeats of a 49-character message, 392 characters, far wider than the footer, so it is
    // cut and gets a tooltip.
    const QString longText = QStringLiteral("LOT7: 120 entities on 9 layers, 3 records skipped").repeated(8);
    w.viewer().setMsg(longText);
    QCOMPARE(msg->toolTip(), longText);
    w.viewer().setMsg("short");
    QCOMPARE(msg->toolTip(), QString());
    // Fits the wide window, not the narrow one.
    QString medium;
    while (msg->fontMetrics().horizontalAdvance(medium + 'x') < msg->width()) medium += 'x';
    w.viewer().setMsg(medium);
    QCOMPARE(msg->toolTip(), QString());
    w.resize(900, 600);
    QTRY_COMPARE(msg->toolTip(), medium);
    w.resize(1440, 900);
    QTRY_COMPARE(msg->toolTip(), QString());

    QWidget* rotate = w.control("btnRot");
    // The tooltip is shown directly instead of by hovering, then found among the top-level
    // widgets.
    QToolTip::showText(rotate->mapToGlobal(QPoint(4, 4)), rotate->toolTip(), rotate);
    QTRY_VERIFY(shownToolTip());
    QVERIFY(shownToolTip()->grab().save(screenshotDir() + "/tooltip.png"));
    const QFontInfo shown(shownToolTip()->font());
    // QFontInfo compares the families actually resolved, and the shown font must also be fixed
    // pitch.
    QCOMPARE(shown.family(), QFontInfo(monoFont(12)).family());
    QVERIFY(shown.fixedPitch());
    QToolTip::hideText();
}

void WindowTest::exportDxf() {
    QTemporaryDir dir;
    TestDesk desk;
    MainWindow w(desk.host());
    // The host has answered cli_files before the test goes on, so the later command counts start
    // from one.
    QTRY_COMPARE(desk.commands, QStringList{"cli_files"});
    w.exportDxf();   // no drawing: nothing happens
    QVERIFY(desk.dialogNames.isEmpty());
    openJob(w);
    const QString opened = w.statusText();

    // Cancelled: nothing sent to the host, the message stays.
    w.exportDxf();
    // The dialog is offered the drawing's base name with .dxf and a single DXF filter.
    QCOMPARE(desk.dialogNames, QStringList{"JOB.dxf"});
    QCOMPARE(desk.dialogFilters[0].name, QStringLiteral("DXF drawing"));
    QCOMPARE(desk.dialogFilters[0].extensions, QStringList{"dxf"});
    // The wait lets any host request a cancel might have sent arrive before the command list is
    // checked.
    QTest::qWait(20);
    QCOMPARE(desk.commands, QStringList{"cli_files"});
    QCOMPARE(w.statusText(), opened);

    // Saved: the message begins with the chosen path.
    const QString path = dir.filePath("plan (final).dxf");
    // The path holds a space and parentheses, which must pass unchanged into the write and the
    // message.
    desk.chosen = path;
    qobject_cast<QPushButton*>(w.control("btnExport"))->click();
    QTRY_VERIFY(w.statusText() != opened);
    const QByteArray dxf = readFile(path);
    QVERIFY(dxf.contains("\nENTITIES\n") && dxf.endsWith("\nEOF\n"));
    // Rounds the size to whole kilobytes, half up: (2n + 1024) / 2048 is floor(n / 1024 + 0.5);
    // for example 1536 bytes give 4096 / 2048 = 2.
    const qsizetype kb = (2 * dxf.size() + 1024) / 2048;
    // The job's drawing lost a record on the way, and the note says so.
    QCOMPARE(w.statusText(), path + QStringLiteral(" exported, verified, but incomplete: 1 record needs points the "
                                                   "PL2 and CRD files do not give (%1 KB)")
                                        .arg(kb));
    // The write went to the host as save_file, after cli_files.
    QCOMPARE(desk.commands.last(), QStringLiteral("save_file"));

    // A failed write says so, with the host's reason.
    w.viewer().setMsg("before");
    // The folder does not exist, so the host's save fails and its reason ends the message, which
    // names only the file.
    desk.chosen = dir.filePath("missing/plan.dxf");
    w.exportDxf();
    // Three commands by now: cli_files and two save_file requests.
    QTRY_COMPARE(desk.commands.size(), 3);
    QTRY_COMPARE(w.statusText(), "plan.dxf: not saved" + kDash + "No such file or directory");
}

void WindowTest::batchToZip() {
    QTemporaryDir dir;
    TestDesk desk;
    MainWindow w(desk.host());
    openJob(w);
    // The open drawing's layer group count, to check that the batch leaves that drawing alone.
    const std::size_t groups = w.viewer().state.byLayer.size();
    // A has both files, B only a PL2 and c a lowercase PL1; only names with a PL1 become drawings,
    // so the archive holds A and c but not B.
    const QList<IncomingFile> chosen = {onDisk(dir, "A.PL1", jobPl1()), onDisk(dir, "A.PL2", jobPl2()),
                                        onDisk(dir, "B.PL2", jobPl2()), onDisk(dir, "c.pl1", jobPl1())};
    QStringList shown;
    QList<int> fills;
    QList<qsizetype> askedBefore;   // the save dialogs asked before each message
    // For each message this notes the progress strip's fill (-1 while hidden) and how many save
    // dialogs had been shown by then.
    connect(&w.viewer(), &Viewer::messageChanged, this, [&](const QString& m) {
        shown << m;
        fills << (w.progress()->isHidden() ? -1 : w.progress()->percent());
        askedBefore << desk.dialogNames.size();
    });
    const QString zip = dir.filePath("out.zip");
    desk.chosen = zip;
    // The chooser answers only when offered exactly the batch's endings, PL1 and PL2 in both
    // cases; any other request gets no files.
    w.setFileChooser([&](const QString&, const QStringList& endings) {
        QStringList paths;
        for (const IncomingFile& f : chosen) paths << f.path;
        return endings == QStringList{".pl1", ".pl2", ".PL1", ".PL2"} ? paths : QStringList();
    });
    // The button opens the chooser, then the archive's save dialog, then converts each drawing in
    // turn.
    qobject_cast<QPushButton*>(w.control("batchInput"))->click();
    QTRY_VERIFY(!w.batch()->running());

    const QByteArray archive = readFile(zip);
    // A zip file begins with the local file header signature PK\x03\x04.
    QVERIFY(archive.startsWith("PK\x03\x04"));
    QVERIFY(archive.contains("A.dxf") && archive.contains("c.dxf") && !archive.contains("B.dxf"));
    // Without its PL2 file, c also loses a record whose text is there.
    const QString noPoints = QStringLiteral("1 record needs points the PL2 and CRD files do not give");
    QCOMPARE(shown, (QStringList{"batch 1/2: A\u2026", "batch 2/2: c\u2026",
                                 "batch: 2 DXF \u2192 " + zip + " (0.0 MB), incomplete: A (" + noPoints + "), c (" +
                                     noPoints + "; 1 record could not be read)"}));
    // 0 before the first drawing, 50 after one of two, and hidden for the final message.
    QCOMPARE(fills, (QList<int>{0, 50, -1}));
    QCOMPARE(askedBefore, (QList<qsizetype>{1, 1, 1}));   // the archive's name came before any work
    // The archive dialog suggests pl-dxf.zip with a single ZIP filter.
    QCOMPARE(desk.dialogNames, QStringList{"pl-dxf.zip"});
    QCOMPARE(desk.dialogFilters[0].name, QStringLiteral("ZIP archive"));
    QCOMPARE(desk.dialogFilters[0].extensions, QStringList{"zip"});
    // The open drawing is left as it was.
    QCOMPARE(w.viewer().state.baseName, QStringLiteral("JOB"));
    QCOMPARE(w.viewer().state.byLayer.size(), groups);
}

// Each row: files chosen, what the save dialog answers, the messages shown.
void WindowTest::batchFailures() {
    QTemporaryDir dir;
    TestDesk desk;
    MainWindow w(desk.host());
    QStringList shown;
    connect(&w.viewer(), &Viewer::messageChanged, this, [&](const QString& m) { shown << m; });
    // run sets the dialog's answer, starts the batch, polls up to 5 s for it to end, waits briefly
    // for late messages, then returns the messages, or a marker when the strip is still shown.
    auto run = [&](const QList<IncomingFile>& chosen, std::optional<QString> answer) {
        shown.clear();
        desk.chosen = answer;
        w.startBatch(chosen);
        for (int i = 0; i < 500 && w.batch()->running(); ++i) QTest::qWait(10);
        QTest::qWait(20);
        return w.progress()->isHidden() ? shown : QStringList{"<strip still shown>"};
    };
    const IncomingFile bad = onDisk(dir, "BAD.PL1", damagedPl1());
    const IncomingFile good = onDisk(dir, "JOB.PL1", jobPl1());
    // GONE.PL1 is never written, so reading it fails.
    const IncomingFile gone{"GONE.PL1", dir.filePath("GONE.PL1"), std::nullopt};

    // No files at all: no message.
    QCOMPARE(run({}, {}), QStringList());
    // No PL1 among the files: the batch stops before any dialog, as the empty dialog list shows.
    QCOMPARE(run({onDisk(dir, "B.PL2", jobPl2()), onDisk(dir, "S.CRD", crdPoints78())}, {}),
             QStringList{"batch: no PL1 files among selection"});
    QVERIFY(desk.dialogNames.isEmpty());
    // Both drawings fail, so after its one dialog the batch writes nothing to the chosen path.
    QCOMPARE(run({bad, gone}, dir.filePath("x.zip")),
             (QStringList{"batch 1/2: BAD\u2026", "batch 2/2: GONE\u2026", "batch: nothing converted"}));
    QCOMPARE(desk.dialogNames.size(), 1);
    QVERIFY(!QFile::exists(dir.filePath("x.zip")));
    const QString zip = dir.filePath("some.zip");
    // Without its PL2, JOB both lacks points for one record and has a record that could not be
    // read.
    const QString lost = QStringLiteral(", incomplete: JOB (1 record needs points the PL2 and CRD files do not give; "
                                        "1 record could not be read)");
    // Failures are listed by base name after the count.
    QCOMPARE(run({good, bad, gone}, zip).last(), "batch: 1 DXF \u2192 " + zip + " (0.0 MB), failed: BAD, GONE" + lost);
    // A cancelled save dialog converts nothing; failed saves hide the strip and say what
    // became of the archive.
    QCOMPARE(run({good}, std::nullopt), (QStringList{"batch: cancelled" + kDash + "nothing written"}));
    QCOMPARE(run({good}, dir.filePath("no/such/dir/x.zip")),
             (QStringList{"batch 1/1: JOB\u2026", "x.zip: not saved" + kDash + "No such file or directory"}));

    // A batch chosen while one runs starts when the first has ended.
    shown.clear();
    desk.chosen = zip;
    w.startBatch({good});
    w.startBatch({bad, good});
    for (int i = 0; i < 500 && shown.size() < 5; ++i) QTest::qWait(10);
    QCOMPARE(shown, (QStringList{"batch 1/1: JOB\u2026", "batch: 1 DXF \u2192 " + zip + " (0.0 MB)" + lost,
                                 "batch 1/2: BAD\u2026", "batch 2/2: JOB\u2026",
                                 "batch: 1 DXF \u2192 " + zip + " (0.0 MB), failed: BAD" + lost}));
}

// The CRD points in force when a batch starts resolve its drawings' point references,
// whatever becomes of them while it converts; the next batch takes them as they are
// then. With points in force the batch first says whose they are and lets the user
// convert without them, or not at all. Each archive holds JOB.dxf alone, and the CRC in
// its local header (14 bytes in) tells the DXF texts apart.
void WindowTest::batchTakesPointsAtItsStart() {
    QTemporaryDir dir;
    TestDesk desk;
    MainWindow w(desk.host());
    QStringList asked;
    // 0 picks the first answer, "Use SITE.CRD", and 1 picks "No points"; no value stands for a
    // dismissed question.
    std::optional<int> answer = 0;
    w.setQuestion([&](const QString& text, const QStringList& answers) {
        asked << text + " | " + answers.join(" | ");
        return answer;
    });
    const IncomingFile job = onDisk(dir, "JOB.PL1", jobPl1());
    // Starts a batch of JOB.PL1 saving to name, runs afterStart while it converts, waits for its
    // end, and returns the CRC from the archive's first local header, or 0 when no archive over 18
    // bytes was written.
    const auto crcOfBatch = [&](const QString& name, const std::function<void()>& afterStart) {
        desk.chosen = dir.filePath(name);
        w.startBatch({job});
        afterStart();
        for (int i = 0; i < 500 && w.batch()->running(); ++i) QTest::qWait(10);
        const QByteArray archive = readFile(dir.filePath(name));
        return archive.size() > 18 ? rdU32(reinterpret_cast<const std::uint8_t*>(archive.constData()) + 14) : 0u;
    };
    const std::uint32_t without = crcOfBatch("none.zip", [] {});
    QVERIFY(asked.isEmpty());   // no points in force: nothing to ask
    w.viewer().loadFiles({IncomingFile{"SITE.CRD", {}, crdPoints78()}});
    QTRY_VERIFY(w.viewer().state.crdPts.has_value());
    // Points from a CRD make the batch ask first; answer 0 keeps them, so the DXF and its CRC
    // differ from the batch without points.
    const std::uint32_t with = crcOfBatch("with.zip", [] {});
    QVERIFY(without != 0 && with != 0 && with != without);
    QCOMPARE(asked, QStringList{"The batch will resolve the drawings' point references with the 2 points of SITE.CRD. "
                                "Convert with these points, or with none? | Use SITE.CRD | No points"});
    // Emptying the points after the start leaves the running batch with those it took.
    QCOMPARE(crcOfBatch("changed.zip", [&] { w.viewer().state.crdPts = CrdPoints{}; }), with);
    // The next batch takes the emptied points and gives the same output as the batch without any.
    QCOMPARE(crcOfBatch("after.zip", [] {}), without);

    w.viewer().loadFiles({IncomingFile{"SITE.CRD", {}, crdPoints78()}});
    QTRY_VERIFY(!w.viewer().state.crdPts->empty());
    answer = 1;   // "No points"
    QCOMPARE(crcOfBatch("chosen-none.zip", [] {}), without);
    answer.reset();   // the question dismissed: no batch, no save dialog
    const qsizetype dialogs = desk.dialogNames.size();
    // A dismissed question writes no archive, so the helper returns 0, and no save dialog is
    // shown.
    QCOMPARE(crcOfBatch("dismissed.zip", [] {}), 0u);
    QCOMPARE(desk.dialogNames.size(), dialogs);
    QCOMPARE(w.statusText(), "batch: cancelled" + kDash + "nothing written");
}

// Closing the window while its batch converts asks first: kept open, the batch goes on;
// stopped, the drawings in progress are finished, the rest left out and nothing written.
// A window destroyed without being closed stops it the same way.
void WindowTest::closingDuringABatchStopsIt() {
    QTemporaryDir dir;
    TestDesk desk;
    desk.chosen = dir.filePath("never.zip");
    QList<IncomingFile> chosen;
    // Six drawings, so the batch is still converting when the close is tried right after the
    // start.
    for (const char* name : {"A.PL1", "B.PL1", "C.PL1", "D.PL1", "E.PL1", "F.PL1"})
        chosen << onDisk(dir, name, jobPl1());
    {
        MainWindow w(desk.host());
        w.show();
        QStringList asked;
        // 1 picks "Keep converting" and refuses the close; 0 later picks "Stop and close".
        std::optional<int> answer = 1;
        w.setQuestion([&](const QString&, const QStringList& answers) {
            // Records only the offered answers, so the two questions can be compared.
            asked << answers.join(" | ");
            return answer;
        });
        w.startBatch(chosen);
        QVERIFY(w.batch()->running());
        // close returns false when the user keeps converting, and the batch runs on.
        QVERIFY(!w.close());   // "Keep converting"
        QVERIFY(w.isVisible() && w.batch()->running());
        answer = 0;
        // The second answer stops the batch and the close goes through; the status says nothing
        // was written.
        QVERIFY(w.close());
        QCOMPARE(asked, (QStringList{"Stop and close | Keep converting", "Stop and close | Keep converting"}));
        QVERIFY(!w.batch()->running());
        QCOMPARE(w.statusText(), "batch: cancelled" + kDash + "nothing written");
        // A short wait for the strip to hide once the stopped batch has settled.
        QTest::qWait(50);
        QVERIFY(w.progress()->isHidden());
    }
    {
        // This window is destroyed at the end of its block while its batch runs, without close
        // ever being called.
        MainWindow w(desk.host());
        w.startBatch(chosen);
        QVERIFY(w.batch()->running());
    }
    QTest::qWait(50);
    // Each batch showed its archive dialog before converting, yet neither wrote the file.
    QCOMPARE(desk.dialogNames, (QStringList{"pl-dxf.zip", "pl-dxf.zip"}));   // asked before converting
    QVERIFY(!QFile::exists(dir.filePath("never.zip")));
}

void WindowTest::screenshots() {
    QDir().mkpath(screenshotDir());
    TestDesk desk;
    MainWindow w(desk.host());
    showAtStartSize(w);
    for (bool dark : {false, true}) {
        w.applyScheme(dark);
        QVERIFY(w.grab().save(screenshotDir() + (dark ? "/start-dark.png" : "/start-light.png")));
    }
    // A layered drawing with CRD points, for the screenshots of the opened state.
    w.viewer().loadFiles({IncomingFile{"LAY.PL1", {}, layeredPl1()}, IncomingFile{"SITE.CRD", {}, crdPoints78()}});
    QTRY_VERIFY(!w.viewer().busy());
    QTest::qWait(50);  // let the new layer rows be laid out before the picture is taken
    for (bool dark : {false, true}) {
        w.applyScheme(dark);
        QVERIFY(w.grab().save(screenshotDir() + (dark ? "/open-dark.png" : "/open-light.png")));
    }
    // The small screenshot keeps the dark scheme, the last one applied.
    w.resize(900, 600);
    QTest::qWait(20);
    QVERIFY(w.grab().save(screenshotDir() + "/open-dark-small.png"));
}

// Registers WindowTest by name to run under a QApplication in the shared runner.
DL_WIDGET_TEST(WindowTest)

}  // namespace window_test

#include "window_test.moc"
