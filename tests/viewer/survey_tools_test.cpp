// The survey tools in the window: how measuring clicks mix chain points, curves and
// surveyed points; the inverse and closure of a lot of the sample measured with the mouse
// and what the report panel copies, saves and prints; the cul-de-sac's curve data; the
// point list, its search, its overlay and its PNEZD file; finding the drawing's texts; and
// screenshots of the panels for a person to look at.
#include "tests/viewer/drawings.h"   // first: see there
#include "tests/viewer/test_desk.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QtTest>

#include "core/angles.h"
#include "core/pool.h"
#include "export/pnezd.h"
#include "tests/viewer/widget_test_main.h"
#include "viewer/find_bar.h"
#include "viewer/main_window.h"
#include "survey/measure.h"
#include "viewer/stage.h"
#include "viewer/survey_commands.h"
#include "viewer/survey_panel.h"
#include "viewer/text_match.h"

using namespace dl;
using namespace dl::test;

namespace survey_tools_test {

const QString kDash = QStringLiteral(" \u2014 ");

// PLAT: a line from point 1 (E 1000, N 1000) to point 2 (E 1100, N 1000), point 3 (E 1000,
// N 1100) in the CRD file only, and an arc of radius 50 round (E 1300, N 1300).
void openPlat(MainWindow& w) {
    fx::Pl1Builder b;
    b.layerDef("1,LOTS,2,A,x");
    b.add(1, fx::refLineRec(1, 2));
    b.add(1, fx::arcRec(1300, 1300, 0.5f, 2.5f, 50));
    const QByteArray crd = qbytes(fx::crdFile({{"    1", 1000, 1000, 101.5, "IP"},
                                               {"    2", 1000, 1100, 102, "IP"},
                                               {"    3", 1100, 1000, 99, "CP"}}));
    w.viewer().loadFiles({IncomingFile{"PLAT.CRD", {}, crd}, IncomingFile{"PLAT.PL1", {}, qbytes(b.build())},
                          IncomingFile{"PLAT.PL2", {}, QByteArray()}});
    QTRY_VERIFY(!w.viewer().busy());
    QCOMPARE(w.viewer().state.model->ents.size(), std::size_t(2));
}

Arc arcOf(const ViewerState& s) {
    for (const Entity& e : s.assembled)
        if (const Arc* a = std::get_if<Arc>(&e.g)) return *a;
    return {};
}

// The value of a summary line of the report ("area", say) with its unit, or "".
QString valueOf(const ReportTable& t, const std::string& label) {
    for (const auto& row : t.rows)
        if (row.size() == 3 && row[0] == label) return QString::fromStdString(row[1] + (row[2].empty() ? "" : " " + row[2]));
    return {};
}

// The from and to columns of the leg rows, "1-3", and so on.
QStringList legNames(const ReportTable& t) {
    QStringList legs;
    for (const auto& row : t.rows)
        if (row.size() == t.header.size()) legs << QString::fromStdString(row[0] + "-" + row[1]);
    return legs;
}

bool samePoint(Pt a, Pt b, double tol = 1e-6) { return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol; }

// The window as the desktop program shows it, with the test's host.
struct Shown {
    TestDesk desk;
    MainWindow w;
    Shown() : w(desk.host()) {
        w.resize(1440, 900);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }
    Canvas* cv() { return w.stage()->canvas(); }
    ViewerState& st() { return w.viewer().state; }
    template <typename T>
    T* c(const char* name) { return qobject_cast<T*>(w.control(name)); }
    QPoint at(Pt world) {
        const Viewport vp = cv()->viewport();
        const Pt p = rotpt(vp, {sx(vp, world.x), sy(vp, world.y)});
        return QPoint(qRound(p.x), qRound(p.y));
    }
    Pt centreWorld() {
        const Viewport vp = cv()->viewport();
        return worldAt(vp, {vp.W / 2, vp.H / 2});
    }
    void openSample() {
        w.viewer().loadFiles(sampleFiles());
        QTRY_VERIFY(!w.viewer().busy());
        QVERIFY(st().model.has_value());
    }
    // The survey panels shown and laid out, the view at scale k centred on `world`.
    void surveyAt(Pt world, double k) {
        c<QCheckBox>("chkSurvey")->setChecked(true);
        QTest::qWait(30);
        cv()->centreOn(world, k);
    }
    void click(QPoint pos) { QTest::mouseClick(cv(), Qt::LeftButton, {}, pos); }
    void doubleClick(QPoint pos) { QTest::mouseDClick(w.windowHandle(), Qt::LeftButton, {}, cv()->mapTo(&w, pos)); }
    void shoot(const QString& name) {
        QDir().mkpath(DL_SCREENSHOT_DIR);
        for (bool dark : {false, true}) {
            w.applyScheme(dark);
            QTest::qWait(30);
            QVERIFY(w.grab().save(QStringLiteral(DL_SCREENSHOT_DIR "/") + name + (dark ? "-dark.png" : "-light.png")));
        }
        w.applyScheme(false);
    }
};

// A save that the host cannot write (the folder chosen is a file) names the file on the
// status line with the host's reason, and leaves what is on disk alone.
void failedSaveSaysSo(Shown& s, const QTemporaryDir& dir, const char* button, const QString& name) {
    writeFile(dir.filePath("old"), "old");
    s.desk.chosen = dir.filePath("old/" + name);
    s.c<QPushButton>(button)->click();
    QTRY_COMPARE(s.w.statusText(), name + ": not saved" + kDash + "Not a directory");
    QCOMPARE(readFile(dir.filePath("old")), QByteArray("old"));
}

// The pixels of the painted stage that differ between two paints, in a box round `at`.
int changedPixels(const QImage& a, const QImage& b, QPoint at, int half) {
    int n = 0;
    const double dpr = a.devicePixelRatio();
    for (int y = at.y() - half; y <= at.y() + half; ++y)
        for (int x = at.x() - half; x <= at.x() + half; ++x) {
            const QPoint d(int(x * dpr), int(y * dpr));
            if (a.rect().contains(d) && a.pixel(d) != b.pixel(d)) ++n;
        }
    return n;
}

QImage paintedNow(Shown& s) {
    s.cv()->draw();
    s.cv()->repaint();
    return s.cv()->surface().copy();
}


class SurveyToolsTest : public QObject {
    Q_OBJECT
private slots:
    void clicksMixChainPointsCurvesAndSurveyedPoints();
    void lotOneInverseAndClosureWithTheMouse();
    void reportCopiesSavesAndPrints();
    void culDeSacCurve();
    void closeFigureAndCheckClosure();
    void curvesOfShownLayersNearestFirst();
    void pointListSearchOverlayAndCentring();
    void pnezdExportThroughTheHost();
    void findText();
};

// At 1 px/ft the snap reach is 10 ft.
void SurveyToolsTest::clicksMixChainPointsCurvesAndSurveyedPoints() {
    Shown s;
    openPlat(s.w);
    Viewer& v = s.w.viewer();
    ViewerState& st = s.st();
    st.view = {900, 900, 1};
    v.toggleMeasure();
    const Arc arc = arcOf(st);
    QCOMPARE(arc.r, 50.0);
    const double mid = arc.a1 + ccwSweep(arc.a1, arc.a2, 2 * std::numbers::pi) / 2;
    const Pt onArc{arc.cx + 53 * std::cos(mid), arc.cy + 53 * std::sin(mid)};   // 3 ft outside the curve

    v.measClick({1003, 1000});   // the line's end, which is point 1; the points are not shown
    v.measClick({1000, 1104});   // near point 3, which only the shown points offer
    v.setShowPoints(true);
    v.measClick({1002, 1101});   // point 3
    v.measClick(onArc);          // the curve is reported, and the chain stays
    QCOMPARE(st.measPts.size(), std::size_t(3));
    QCOMPARE(s.w.reportPanel()->report().title, std::string("curve"));
    QCOMPARE(valueOf(s.w.reportPanel()->report(), "radius"), QStringLiteral("50.00 ft"));
    QCOMPARE(s.w.statusText(), QString::fromStdString(measReport(st.measPts)));   // the status line keeps the chain's
    v.measClick({1098, 1000});   // the line's end on point 2: named by it; the chain is reported again
    QCOMPARE(s.w.reportPanel()->report().title, std::string("inverse"));
    QCOMPARE(legNames(s.w.reportPanel()->report()),
             (QStringList{"N 1000.00 E 1000.00-N 1104.00 E 1000.00", "N 1104.00 E 1000.00-3", "3-2"}));

    // Finished back on the first point (its double-click snaps to it): a closed figure
    // that comes back exactly, and the status line as it was.
    v.measClick({1001, 1002});
    v.measClick({1001, 1002});
    v.measFinish();
    QVERIFY(samePoint(st.measPts.back(), {1000, 1000}));
    QVERIFY(chainClosed(st));
    const ReportTable closed = s.w.reportPanel()->report();
    QCOMPARE(closed.title, std::string("inverse and closure"));
    QCOMPARE(valueOf(closed, "closing leg"), QStringLiteral("none: back on the first point"));
    QCOMPARE(legNames(closed).last(), QStringLiteral("2-N 1000.00 E 1000.00"));
    QCOMPARE(s.w.statusText(), QString::fromStdString(measReport(st.measPts)));

    // A new chain of free points closed on request: the closing leg and the misclosure
    // come from the report; Close figure needs three points.
    v.measClick({1500, 1500});
    v.measClick({1600, 1500});
    QVERIFY(!st.measDone);
    v.closeFigure();
    QVERIFY(!st.measDone);
    QVERIFY(!s.w.control("btnCloseFigure")->isEnabled());
    v.measClick({1600, 1600});
    QVERIFY(s.w.control("btnCloseFigure")->isEnabled());
    qobject_cast<QPushButton*>(s.w.control("btnCloseFigure"))->click();
    QVERIFY(st.measDone && chainClosed(st));
    QCOMPARE(valueOf(s.w.reportPanel()->report(), "closing leg"), QStringLiteral("141.42 ft"));
    QCOMPARE(valueOf(s.w.reportPanel()->report(), "closing leg bearing"), QString::fromUtf8("S 45°00'00\" W"));
    QCOMPARE(valueOf(s.w.reportPanel()->report(), "area"), QStringLiteral("5000 sf"));
    QVERIFY(!s.w.control("btnCloseFigure")->isEnabled());

    // Escape clears the chain and the report; a curve clicked after it goes too.
    v.measClick(onArc);
    QCOMPARE(s.w.reportPanel()->report().title, std::string("curve"));
    QTest::keyClick(&s.w, Qt::Key_Escape);
    QCOMPARE(s.w.reportPanel()->report().title, std::string("inverse"));
    QCOMPARE(valueOf(s.w.reportPanel()->report(), "legs"), QStringLiteral("0"));
}

// LOT 1 of the sample, corner pins 1, 3, 4 and 2, clicked a few pixels off each with the
// points shown and finished with a double-click on the first: the report names the pins
// and its area is the status line's.
void SurveyToolsTest::lotOneInverseAndClosureWithTheMouse() {
    Shown s;
    s.openSample();
    s.surveyAt({12100, 8400}, 2);
    s.c<QCheckBox>("chkPoints")->setChecked(true);
    QVERIFY(s.st().showPoints);
    s.c<QPushButton>("btnMeas")->click();
    for (Pt corner : {Pt{12050, 8325}, Pt{12150, 8325}, Pt{12150, 8475}, Pt{12050, 8475}})
        s.click(s.at(corner) + QPoint(3, -2));
    s.doubleClick(s.at({12050, 8325}) + QPoint(-2, 4));
    QVERIFY(s.st().measDone);
    const ReportTable r = s.w.reportPanel()->report();
    QCOMPARE(r.title, std::string("inverse and closure"));
    QCOMPARE(legNames(r), (QStringList{"1-3", "3-4", "4-2", "2-1"}));
    QCOMPARE(valueOf(r, "area"), QStringLiteral("15000 sf"));
    QCOMPARE(valueOf(r, "acres"), QStringLiteral("0.3444 ac"));
    QVERIFY2(s.w.statusText().contains("  |  area " + valueOf(r, "area") + " = "), qPrintable(s.w.statusText()));
    QCOMPARE(valueOf(r, "perimeter"), QStringLiteral("500.00 ft"));
    // The table shows the same rows, a summary line's value across the columns.
    QTableWidget* t = s.w.reportPanel()->table();
    QCOMPARE(t->rowCount(), int(r.rows.size()));
    QCOMPARE(t->item(0, 2)->text(), QStringLiteral("due E"));
    QCOMPARE(t->item(t->rowCount() - 1, 0)->text(), QStringLiteral("acres"));
    QCOMPARE(t->columnSpan(t->rowCount() - 1, 2), 4);
    s.shoot("survey-lot1");
}

void SurveyToolsTest::reportCopiesSavesAndPrints() {
    QTemporaryDir dir;
    Shown s;
    TestDesk& desk = s.desk;
    openPlat(s.w);
    s.c<QCheckBox>("chkSurvey")->setChecked(true);
    Viewer& v = s.w.viewer();
    s.st().view = {900, 900, 1};
    v.toggleMeasure();
    for (Pt p : {Pt{1000, 1000}, Pt{1100, 1000}, Pt{1100, 1100}}) v.measClick(p);
    const ReportTable r = s.w.reportPanel()->report();

    // Nothing selected: all of it; rows selected: those, under the header; Ctrl+C in the
    // table copies the same.
    QCOMPARE(s.w.reportPanel()->copyText(), QString::fromStdString(tableAsTsv(r)));
    QTableWidget* t = s.w.reportPanel()->table();
    t->selectRow(1);
    t->selectionModel()->select(t->model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QString two = QString::fromStdString(tableAsTsv(rowsOf(r, {1, 3})));
    QCOMPARE(s.w.reportPanel()->copyText(), two);
    QCOMPARE(two.count('\n'), 3);
    QApplication::clipboard()->clear();
    t->setFocus();
    QTest::keySequence(t, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), two);

    // CSV and text through the host's save dialog; a failed save says so.
    desk.chosen = dir.filePath("lot.csv");
    s.c<QPushButton>("btnSaveReportCsv")->click();
    QTRY_VERIFY(QFile::exists(*desk.chosen));
    const QByteArray csv = QByteArray::fromStdString(tableAsCsv(r));
    QCOMPARE(readFile(*desk.chosen), csv);
    QCOMPARE(desk.dialogNames.last(), QStringLiteral("PLAT-inverse.csv"));
    QCOMPARE(desk.dialogFilters.last().extensions, QStringList{"csv"});
    QTRY_COMPARE(s.w.statusText(), QStringLiteral("%1: inverse report, %2 bytes").arg(*desk.chosen).arg(csv.size()));
    desk.chosen = dir.filePath("lot.txt");
    s.c<QPushButton>("btnSaveReportTxt")->click();
    QTRY_VERIFY(QFile::exists(*desk.chosen));
    QCOMPARE(readFile(*desk.chosen), QByteArray::fromStdString(tableAsText(r)));
    QCOMPARE(desk.dialogNames.last(), QStringLiteral("PLAT-inverse.txt"));
    failedSaveSaysSo(s, dir, "btnSaveReportTxt", "x.txt");

    // On a printer writing PDF: the report's text, as pdftotext reads it back.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("report.pdf"));
    QVERIFY(printReport(printer, r, "PLAT"));
    QVERIFY(readFile(dir.filePath("report.pdf")).startsWith("%PDF"));
    const QString reader = QStandardPaths::findExecutable("pdftotext");
    if (!reader.isEmpty()) {
        QProcess p;
        p.start(reader, {"-layout", dir.filePath("report.pdf"), "-"});
        QVERIFY(p.waitForFinished(20000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(text.contains("length: 200.00 ft") && text.contains("due E"), qPrintable(text));
    }
}

// The cul-de-sac: a click on its curve reports R 50.00 ft; with the points shown, a click
// near the pin on the curve snaps to the pin instead.
void SurveyToolsTest::culDeSacCurve() {
    Shown s;
    s.openSample();
    s.surveyAt({12550, 8300}, 3);
    s.c<QPushButton>("btnMeas")->click();
    s.click(s.at({12550, 8350}) + QPoint(0, -6));
    QVERIFY(s.st().measPts.empty());
    const ReportTable r = s.w.reportPanel()->report();
    QCOMPARE(r.title, std::string("curve"));
    QCOMPARE(valueOf(r, "radius"), QStringLiteral("50.00 ft"));
    QCOMPARE(s.w.reportPanel()->table()->item(0, 1)->text(), QStringLiteral("50.00"));
    s.shoot("survey-curve");

    s.c<QCheckBox>("chkPoints")->setChecked(true);
    s.click(s.at({12600, 8300}) + QPoint(4, 4));
    QCOMPARE(s.st().measPts.size(), std::size_t(1));
    QCOMPARE(s.st().measCrd.front(), std::optional<int>(22));
    QCOMPARE(s.w.reportPanel()->report().title, std::string("inverse"));
}

// Lot corners A (E 2000, N 2000), B (N 2300) and C (E 2400, N 2300), worked by hand: Close
// figure adds the side C→A, S 53°07'48" W 500.00 ft, as a course with the perimeter and
// the area, and no misclosure. A traverse A-B-C ending on A' (0.04 ft east and 0.03 ft
// north of A) and finished with Check closure reports the misclosure A'→A with its
// precision, and the same perimeter rule: the sum of the figure's sides.
void SurveyToolsTest::closeFigureAndCheckClosure() {
    Shown s;
    openPlat(s.w);
    s.surveyAt({2200, 2150}, 1);
    Viewer& v = s.w.viewer();
    s.c<QPushButton>("btnMeas")->click();
    auto* close = s.c<QPushButton>("btnCloseFigure");
    auto* check = s.c<QPushButton>("btnCheckClosure");
    const Pt a{2000, 2000}, b{2000, 2300}, c{2400, 2300}, aDash{2000.04, 2000.03};
    for (Pt p : {a, b, c}) v.measClick(p);   // the corners exactly, not a pixel's rounding off them
    QVERIFY(close->isEnabled() && check->isEnabled());
    close->click();
    ReportTable r = s.w.reportPanel()->report();
    QCOMPARE(r.title, std::string("inverse and closure"));
    QCOMPARE(legNames(r).last(), QStringLiteral("N 2300.00 E 2400.00-N 2000.00 E 2000.00"));
    QCOMPARE(valueOf(r, "closing leg"), QStringLiteral("500.00 ft"));
    QCOMPARE(valueOf(r, "closing leg bearing"), QString::fromUtf8("S 53°07'48\" W"));
    QCOMPARE(valueOf(r, "perimeter"), QStringLiteral("1200.00 ft"));
    QCOMPARE(valueOf(r, "area"), QStringLiteral("60000 sf"));
    QCOMPARE(valueOf(r, "misclosure"), QString());
    QCOMPARE(valueOf(r, "precision"), QString());
    QVERIFY(!close->isEnabled() && !check->isEnabled());
    QTest::qWait(30);
    s.shoot("survey-close-figure");

    // Clicked this close, A' would snap to A: the view is zoomed in far enough that it does not.
    s.st().view.k = 1000;
    for (Pt p : {a, b, c, aDash}) v.measClick(p);
    QVERIFY(samePoint(s.st().measPts.back(), aDash));
    check->click();
    r = s.w.reportPanel()->report();
    QCOMPARE(r.title, std::string("inverse and closure check"));
    QCOMPARE(legNames(r).size(), 3);
    QCOMPARE(valueOf(r, "misclosure"), QStringLiteral("0.050 ft"));
    QCOMPARE(valueOf(r, "misclosure bearing"), QString::fromUtf8("S 53°07'48\" W"));
    QCOMPARE(valueOf(r, "precision"), QStringLiteral("1:23,999"));
    QCOMPARE(valueOf(r, "perimeter"), QStringLiteral("1199.95 ft"));
    QCOMPARE(valueOf(r, "closing leg"), QString());
    QVERIFY(!close->isEnabled() && !check->isEnabled());
}

// The sample's cul-de-sac holds two curves on one circle: the road's arc (delta 288°) and
// the boundary's arc through points 21, 22 and 23 (delta 286°15'37"). Clicks at one place
// step through both and come back; with ROAD hidden only the boundary's is there.
void SurveyToolsTest::curvesOfShownLayersNearestFirst() {
    Shown s;
    s.openSample();
    s.surveyAt({12550, 8300}, 3);
    s.c<QPushButton>("btnMeas")->click();
    const QPoint top = s.at({12550, 8350}) + QPoint(0, -6);
    const auto deltaAfterClick = [&] {
        s.click(top);
        QTest::qWait(QApplication::doubleClickInterval() + 20);   // two clicks, not a double-click
        const ReportTable r = s.w.reportPanel()->report();
        return r.title == "curve" ? valueOf(r, "delta") : QString::fromStdString(r.title);
    };
    const QString road = QString::fromUtf8("288°00'00\""), boundary = QString::fromUtf8("286°15'37\"");
    const QString first = deltaAfterClick(), second = deltaAfterClick(), third = deltaAfterClick();
    QCOMPARE((QSet<QString>{first, second}), (QSet<QString>{road, boundary}));
    QCOMPARE(third, first);

    constexpr int kRoad = 4;
    QVERIFY(s.st().layerVis.count(kRoad));
    s.st().layerVis[kRoad] = false;
    QCOMPARE(deltaAfterClick(), boundary);
    QCOMPARE(deltaAfterClick(), boundary);   // nothing else under the click
    QVERIFY(s.st().measPts.empty());
}

void SurveyToolsTest::pointListSearchOverlayAndCentring() {
    Shown s;
    s.openSample();
    s.surveyAt({12300, 8300}, 1.5);
    PointPanel* p = s.w.pointPanel();
    QTableView* t = p->table();
    QCOMPARE(t->model()->rowCount(), 23);
    QCOMPARE(p->countText(), QStringLiteral("23 points"));
    QCOMPARE(t->model()->index(0, 0).data().toString(), QStringLiteral("1"));
    QCOMPARE(t->model()->index(21, 0).data().toString(), QStringLiteral("22"));
    QCOMPARE(t->model()->index(21, 1).data().toString(), QStringLiteral("8300.00"));
    QCOMPARE(t->model()->index(21, 2).data().toString(), QStringLiteral("12600.00"));
    QCOMPARE(t->model()->index(21, 4).data().toString(), QStringLiteral("IP"));

    // Sorted by a column's values, not its text: the northings from the largest.
    t->sortByColumn(1, Qt::DescendingOrder);
    QCOMPARE(t->model()->index(0, 1).data().toString(), QStringLiteral("8475.00"));
    QCOMPARE(t->model()->index(22, 1).data().toString(), QStringLiteral("8125.00"));
    t->sortByColumn(0, Qt::DescendingOrder);
    QCOMPARE(t->model()->index(0, 0).data().toString(), QStringLiteral("23"));   // 23 before 3

    QTest::keyClicks(p->search(), "22");
    QCOMPARE(t->model()->rowCount(), 1);
    QCOMPARE(p->countText(), QStringLiteral("1 of 23 points"));
    p->search()->setText(QStringLiteral("ip"));
    QCOMPARE(t->model()->rowCount(), 23);
    p->search()->setText(QStringLiteral("22"));

    // A double-click on the row centres the view on the point, at the same scale.
    const double k = s.st().view.k;
    const QRect cell = t->visualRect(t->model()->index(0, 0));
    QTest::mouseDClick(s.w.windowHandle(), Qt::LeftButton, {}, t->viewport()->mapTo(&s.w, cell.center()));
    QVERIFY(samePoint(s.centreWorld(), {12600, 8300}));
    QCOMPARE(s.st().view.k, k);

    // The overlay: a ring and the number at each point, drawn only while switched on.
    const QImage without = paintedNow(s);
    s.c<QCheckBox>("chkPoints")->setChecked(true);
    const QImage with = paintedNow(s);
    const QPoint pin = s.at({12600, 8300});
    QVERIFY2(changedPixels(without, with, pin, 4) >= 8, "no ring at point 22");
    QVERIFY2(changedPixels(without, with, pin + QPoint(14, -10), 10) >= 8, "no number by point 22");
    QCOMPARE(changedPixels(without, with, s.at({12300, 8200}), 10), 0);   // away from every point
    s.c<QCheckBox>("chkPoints")->setChecked(false);
    QCOMPARE(changedPixels(without, paintedNow(s), pin, 20), 0);
    s.c<QCheckBox>("chkPoints")->setChecked(true);
    p->search()->clear();
    s.cv()->centreOn({12300, 8300}, 1.5);
    s.shoot("survey-points");
}

void SurveyToolsTest::pnezdExportThroughTheHost() {
    QTemporaryDir dir;
    Shown s;
    TestDesk& desk = s.desk;
    QVERIFY(!s.c<QPushButton>("btnPnezd")->isEnabled());   // no CRD file yet
    s.openSample();
    s.c<QCheckBox>("chkSurvey")->setChecked(true);
    QVERIFY(s.c<QPushButton>("btnPnezd")->isEnabled());
    desk.chosen = dir.filePath("pins.csv");
    s.c<QPushButton>("btnPnezd")->click();
    QTRY_VERIFY(QFile::exists(*desk.chosen));
    const QByteArray crd = readFile(QStringLiteral(DL_SAMPLES_DIR "/SITEPLAN.CRD"));
    const QByteArray want = QByteArray::fromStdString(toPNEZD(readSurveyPoints(asBytes(crd))));
    QCOMPARE(want.count('\n'), 23);
    QCOMPARE(readFile(*desk.chosen), want);
    QCOMPARE(desk.dialogNames, QStringList{"SITEPLAN.csv"});
    QCOMPARE(desk.dialogFilters.value(0).extensions, (QStringList{"csv", "txt"}));
    QTRY_COMPARE(s.w.statusText(), QStringLiteral("%1: 23 points as PNEZD, %2 bytes").arg(*desk.chosen).arg(want.size()));

    failedSaveSaysSo(s, dir, "btnPnezd", "x.csv");

    // Points handed over without a file name on disk are offered as points.csv.
    ViewerState bare;
    QCOMPARE(pnezdFileName(bare), QStringLiteral("points.csv"));
}

// Ctrl+F, the text typed: each hit centred, outlined and, when small, zoomed in on; Enter
// and F3 step on, Shift+F3 back; the caret of the file is the degree sign typed; Escape
// closes the bar and takes the outline away, and leaves a chain being measured alone.
void SurveyToolsTest::findText() {
    Shown s;
    s.openSample();
    FindBar* bar = s.w.findBar();
    QVERIFY(bar->isHidden());
    QTest::keySequence(&s.w, QKeySequence(Qt::CTRL | Qt::Key_F));
    QVERIFY(bar->isVisible());
    QCOMPARE(QApplication::focusWidget(), bar->field());
    QTest::keyClicks(bar->field(), "LOT 7");
    QCOMPARE(bar->countText(), QStringLiteral("1 of 1"));
    const Text& lot7 = bar->hits().front().text;
    QCOMPARE(lot7.s, std::string("LOT 7"));
    QVERIFY(s.st().found.has_value());
    const std::array<Pt, 4> box = textBox(lot7);
    QCOMPARE(s.st().found->front(), box.front());
    QVERIFY(samePoint(s.centreWorld(), {(box[0].x + box[2].x) / 2, (box[0].y + box[2].y) / 2}));
    // Legible, and on the stage whole: typing "L" first went to a far smaller text.
    const Viewport vp = s.cv()->viewport();
    QVERIFY(lot7.h * vp.view.k >= kFindMinTextPx);
    QVERIFY(lot7.h * vp.view.k < std::min(vp.W, vp.H) / 2);
    s.shoot("survey-find");

    bar->field()->setText(QStringLiteral("lot"));
    QCOMPARE(bar->countText(), QStringLiteral("1 of 8"));
    QTest::keyClick(bar->field(), Qt::Key_Return);
    QCOMPARE(bar->countText(), QStringLiteral("2 of 8"));
    QTest::keyClick(&s.w, Qt::Key_F3);
    QCOMPARE(bar->countText(), QStringLiteral("3 of 8"));
    QTest::keyClick(&s.w, Qt::Key_F3, Qt::ShiftModifier);
    QTest::keyClick(&s.w, Qt::Key_F3, Qt::ShiftModifier);
    QTest::keyClick(&s.w, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(bar->countText(), QStringLiteral("8 of 8"));
    bar->field()->setText(QString::fromUtf8("89\u00b059'30"));
    QCOMPARE(bar->countText(), QStringLiteral("1 of 1"));
    bar->field()->setText(QStringLiteral("no such text"));
    QCOMPARE(bar->countText(), QStringLiteral("no match"));
    QVERIFY(!s.st().found);

    bar->field()->setText(QStringLiteral("LOT 7"));
    s.c<QPushButton>("btnMeas")->click();
    s.click(s.at({12300, 8300}));
    bar->field()->setFocus();
    QTest::keyClick(bar->field(), Qt::Key_Escape);
    QVERIFY(bar->isHidden());
    QVERIFY(!s.st().found);
    QCOMPARE(s.st().measPts.size(), std::size_t(1));
}

DL_WIDGET_TEST(SurveyToolsTest)

}  // namespace survey_tools_test

#include "survey_tools_test.moc"
