// The drawing surface in the window: quarter turns, wheel zoom, panning with the
// coordinate readout, repaint coalescing, resizing, the measuring tool driven by the
// mouse and the keyboard, and screenshots of the sample drawing for a person to look at.
#include "tests/viewer/drawings.h"   // first: see there

#include <QDir>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>
#include <QtTest>

#include "tests/viewer/widget_test_main.h"
#include "viewer/main_window.h"
#include "survey/measure.h"
#include "viewer/stage.h"
#include "render/view.h"

using namespace dl;
using namespace dl::test;

namespace navigation_test {

// LINE: one line from (1000, 1000) to (1100, 1000), its ends given by CRD points.
void openLine(MainWindow& w) {
    fx::Pl1Builder b;
    b.layerDef("3,ROAD,3,A,x");
    b.add(3, fx::refLineRec(1, 2));
    const QByteArray crd = qbytes(fx::crdFile({{"    1", 1000, 1000, 0, "IP"}, {"    2", 1000, 1100, 0, "IP"}}));
    w.viewer().loadFiles({IncomingFile{"P.CRD", {}, crd}, IncomingFile{"LINE.PL1", {}, qbytes(b.build())},
                          IncomingFile{"LINE.PL2", {}, QByteArray()}});
    QTRY_VERIFY(!w.viewer().busy());
    QCOMPARE(w.viewer().state.model->ents.size(), std::size_t(1));
}

struct Shown {
    MainWindow w;
    Shown() {
        w.resize(1000, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    Canvas* cv() { return w.stage()->canvas(); }
    QString zoomText() { return w.findChild<QLabel*>("zoomlbl")->text(); }
    QString readout() { return w.findChild<QLabel*>("coord")->text(); }
    QPushButton* button(const char* name) { return qobject_cast<QPushButton*>(w.control(name)); }
    // Where the stage shows a world point (logical pixels from its top left), and that
    // position rounded to a pixel.
    Pt shown(Pt world) {
        const Viewport vp = cv()->viewport();
        return rotpt(vp, {sx(vp, world.x), sy(vp, world.y)});
    }
    QPoint at(Pt world) {
        const Pt p = shown(world);
        return QPoint(qRound(p.x), qRound(p.y));
    }
    Pt worldUnder(QPoint pos) { return worldAt(cv()->viewport(), {double(pos.x()), double(pos.y())}); }
    // A view at scale k that shows `world` at the screen position `screen`, in the current
    // turn. At k = 2, whole feet from there fall on whole pixels.
    void placeView(Pt world, QPoint screen, double k = 2) {
        Viewport vp = cv()->viewport();
        vp.view.k = k;
        const Pt u = unrot(vp, {double(screen.x()), double(screen.y())});
        w.viewer().state.view = {world.x - u.x / k, world.y - (vp.H - u.y) / k, k};
        cv()->draw();
    }
    QPoint lowerLeft() { return QPoint(100, int(cv()->viewport().H) - 100); }
    void plainView() { placeView({0, 0}, lowerLeft()); }
    void hover(QPoint pos) {
        QMouseEvent e(QEvent::MouseMove, pos, cv()->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(cv(), &e);
    }
    bool wheel(QPoint pos, int angleY) {
        QWheelEvent e(pos, cv()->mapToGlobal(pos), QPoint(), QPoint(0, angleY), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(cv(), &e);
        return e.isAccepted();
    }
    // Two clicks through the window system, which tells the second press for a
    // double-click and sends the widget the events a real one brings, in their order.
    void doubleClick(QPoint pos) {
        QTest::mouseDClick(w.windowHandle(), Qt::LeftButton, {}, cv()->mapTo(&w, pos));
    }
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(cv(), Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, to, cv()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(cv(), &move);
        QTest::mouseRelease(cv(), Qt::LeftButton, {}, to);
    }
};

bool samePoint(Pt a, Pt b, double tol = 1e-9) { return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol; }

// The box, in logical pixels, of the surface's pixels painted in ink: at least half
// opaque and nearer the ink's grey than the grid's (the surface is transparent where
// nothing is painted, and antialiased edges blend the ink lighter).
QRectF inkBox(const QImage& surface, const Palette& colors) {
    const QImage img = surface.convertToFormat(QImage::Format_ARGB32);
    const int ink = qGray(colors.ink.rgb()), grid = qGray(colors.grid.rgb());
    QRect box;
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(row[x]) >= 128 && std::abs(qGray(row[x]) - ink) < std::abs(qGray(row[x]) - grid))
                box |= QRect(x, y, 1, 1);
    }
    const double dpr = surface.devicePixelRatio();
    return QRectF(box.x() / dpr, box.y() / dpr, box.width() / dpr, box.height() / dpr);
}

// What a fitted view shows of LINE, read off the stage in its current turn: the line is
// centred on the stage, runs the way the turn shows east (right, up, left, down for
// 0..3 quarter turns counter-clockwise), and is 92 % as long as the stage side it runs
// along. Read twice: from the ends' world points through the view's mapping, and from
// the inked pixels of the painted surface.
void expectLineFramed(Shown& s) {
    const Viewport vp = s.cv()->viewport();
    const int turn = vp.rotQ & 3;
    const bool upright = turn % 2 == 1;   // the line runs up and down the screen
    const double length = 0.92 * (upright ? vp.H : vp.W);
    const QString where = QStringLiteral("turn %1, stage %2x%3").arg(turn).arg(vp.W).arg(vp.H);

    const Pt west = s.shown({1000, 1000}), east = s.shown({1100, 1000});
    constexpr Pt kEastward[4] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    QVERIFY2(samePoint({(west.x + east.x) / 2, (west.y + east.y) / 2}, {vp.W / 2, vp.H / 2}, 1e-6), qPrintable(where));
    QVERIFY2(samePoint({east.x - west.x, east.y - west.y}, {kEastward[turn].x * length, kEastward[turn].y * length}, 1e-6),
             qPrintable(where));

    const QRectF ink = inkBox(s.cv()->surface(), s.w.colors());
    const QString seen = where + QStringLiteral(": ink %1,%2 %3x%4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height());
    QVERIFY2(!ink.isEmpty(), qPrintable(seen));
    QVERIFY2(std::fabs(ink.center().x() - vp.W / 2) <= 1.5 && std::fabs(ink.center().y() - vp.H / 2) <= 1.5, qPrintable(seen));
    QVERIFY2(std::fabs((upright ? ink.height() : ink.width()) - length) <= 2, qPrintable(seen));
    QVERIFY2((upright ? ink.width() : ink.height()) <= 3, qPrintable(seen));
}


class NavigationTest : public QObject {
    Q_OBJECT
private slots:
    void quarterTurnsAndFit();
    void fitFramesWhatIsShown();
    void wheelZoomsAboutThePointer();
    void dragPansInEveryTurnAndTheReadoutFollows();
    void repaintRequestsCoalesce();
    void resizeKeepsTheView();
    void measuringWithTheMouse();
    void measuringModeEscapeAndSnapping();
    void screenshots();
};

// Opening a drawing fits it; a quarter turn keeps the view; Fit frames the drawing again
// in every turn, from a view that shows none of it.
void NavigationTest::quarterTurnsAndFit() {
    Shown s;
    openLine(s.w);
    ViewerState& st = s.w.viewer().state;
    QTRY_COMPARE(s.zoomText(), QString::fromStdString(zoomLabel(st.view.k)));   // painted in the opening's view
    expectLineFramed(s);
    const ViewTf fitted = st.view;
    QPushButton* rot = s.button("btnRot");
    for (const char* label : {"\u27f3 90\u00b0", "\u27f3 180\u00b0", "\u27f3 270\u00b0", "\u27f3 0\u00b0"}) {
        rot->click();
        QCOMPARE(rot->text(), QString::fromUtf8(label));
        QCOMPARE(st.view, fitted);
    }
    for (int turn : {1, 2, 3, 0}) {
        rot->click();
        QCOMPARE(st.rotQ, turn);
        st.view = {-5000, -5000, 0.5};   // the line is far off the stage
        const int paints = s.cv()->paintCount();
        s.button("btnFit")->click();
        QTRY_VERIFY(s.cv()->paintCount() > paints);
        expectLineFramed(s);
        if (turn % 2 == 1) QVERIFY(st.view.k < fitted.k);   // the line now runs across the shorter side
    }
}

// The sample keeps its title sheet's content in sheet units near the origin and its
// survey thousands of feet away. With the sheet not placed, opening it and Fit frame the
// survey alone, filling the stage; with layers hidden, Fit frames the layers shown.
void NavigationTest::fitFramesWhatIsShown() {
    Shown s;
    QList<IncomingFile> files;
    for (const char* ext : {"CRD", "PL1", "PL2"}) {
        const QString name = QStringLiteral("SITEPLAN.") + QLatin1String(ext);
        files.append(IncomingFile{name, QStringLiteral(DL_SAMPLES_DIR "/") + name, std::nullopt});
    }
    s.w.viewer().loadFiles(files);
    QTRY_VERIFY(!s.w.viewer().busy());
    ViewerState& st = s.w.viewer().state;
    QVERIFY(!st.toggles.sheetOn && !st.toggles.stitchOn);
    QTRY_COMPARE(s.zoomText(), QString::fromStdString(zoomLabel(st.view.k)));
    const Viewport vp = s.cv()->viewport();
    // Painted: the ink spans most of the stage one way and stays inside it.
    const auto expectFilled = [&](const char* what) {
        const QRectF ink = inkBox(s.cv()->surface(), s.w.colors());
        const QString seen = QStringLiteral("%1: ink %2,%3 %4x%5 on %6x%7")
                                 .arg(QLatin1String(what)).arg(ink.x()).arg(ink.y()).arg(ink.width())
                                 .arg(ink.height()).arg(vp.W).arg(vp.H);
        QVERIFY2(ink.width() > 0.85 * vp.W || ink.height() > 0.85 * vp.H, qPrintable(seen));
        QVERIFY2(std::fabs(ink.center().x() - vp.W / 2) < 0.1 * vp.W, qPrintable(seen));
        QVERIFY2(std::fabs(ink.center().y() - vp.H / 2) < 0.1 * vp.H, qPrintable(seen));
    };
    expectFilled("opened");
    // The view frames the survey: a lot corner near its middle is on the stage, the
    // sheet content near the origin is not.
    const Pt lots = s.shown({12300, 8300}), origin = s.shown({0, 0});
    QVERIFY(lots.x > 0 && lots.x < vp.W && lots.y > 0 && lots.y < vp.H);
    QVERIFY(origin.x < 0 || origin.y > vp.H);

    // Only the lot lines shown (400 by 350 ft): Fit frames them.
    for (auto& [layer, shown] : st.layerVis) shown = layer == 2;
    st.view = {-5000, -5000, 0.5};
    const int paints = s.cv()->paintCount();
    s.button("btnFit")->click();
    QTRY_VERIFY(s.cv()->paintCount() > paints);
    expectFilled("lot lines");
    const double across = s.shown({12450, 8300}).x - s.shown({12050, 8300}).x;
    const double down = s.shown({12250, 8125}).y - s.shown({12250, 8475}).y;
    QVERIFY2(std::max(across / vp.W, down / vp.H) > 0.9, qPrintable(QString::number(across) + " " + QString::number(down)));
}

void NavigationTest::wheelZoomsAboutThePointer() {
    Shown s;
    QVERIFY(!s.wheel(QPoint(50, 50), -120));   // without a drawing the wheel is left to the window
    openLine(s.w);
    ViewerState& st = s.w.viewer().state;
    const QPoint pointer(130, 170);
    for (int rotQ = 0; rotQ < 4; ++rotQ) {
        st.rotQ = rotQ;
        for (int angle : {120, -120, 0}) {
            st.view = {900, 950, 1};
            const Pt before = s.worldUnder(pointer);
            QVERIFY(s.wheel(pointer, angle));
            QTRY_COMPARE(s.zoomText(), angle > 0 ? QString("zoom 1.18 px/ft") : QString("zoom 0.847 px/ft"));
            QVERIFY(samePoint(s.worldUnder(pointer), before, 1e-9));
        }
    }
}

void NavigationTest::dragPansInEveryTurnAndTheReadoutFollows() {
    Shown s;
    s.hover(QPoint(10, 10));
    QCOMPARE(s.readout(), QString("N \u2014  E \u2014"));   // no drawing yet
    openLine(s.w);
    for (int rotQ = 0; rotQ < 4; ++rotQ) {
        s.w.viewer().state.rotQ = rotQ;
        s.plainView();
        const QPoint from(200, 300), to(230, 290);
        const Pt grabbed = s.worldUnder(from);
        s.drag(from, to);
        QVERIFY(samePoint(s.worldUnder(to), grabbed));
        QCOMPARE(s.readout(), QString::fromStdString(coordReadout(grabbed)));
    }
    s.w.viewer().state.rotQ = 0;
    s.plainView();
    s.hover(s.lowerLeft() + QPoint(25, -1));   // 12.5 ft east, 0.5 ft north of the origin
    QCOMPARE(s.readout(), QString("N 0.50  E 12.50"));
}

void NavigationTest::repaintRequestsCoalesce() {
    Shown s;
    openLine(s.w);
    QTest::qWait(50);
    const int before = s.cv()->paintCount();
    for (int i = 0; i < 5; ++i) s.cv()->draw();
    s.w.viewer().draw();
    s.w.stage()->fit();
    QTRY_COMPARE(s.cv()->paintCount(), before + 1);
    QTest::qWait(50);
    QCOMPARE(s.cv()->paintCount(), before + 1);
}

void NavigationTest::resizeKeepsTheView() {
    Shown s;
    openLine(s.w);
    s.plainView();
    QTRY_COMPARE(s.zoomText(), QString("zoom 2.00 px/ft"));
    const ViewTf view = s.w.viewer().state.view;
    const int paints = s.cv()->paintCount();
    s.w.resize(1200, 800);
    QTRY_VERIFY(s.cv()->paintCount() > paints);
    QCOMPARE(s.w.viewer().state.view, view);
    QCOMPARE(s.zoomText(), QString("zoom 2.00 px/ft"));
    const Viewport vp = s.cv()->viewport();
    QCOMPARE(QSizeF(vp.W, vp.H), QSizeF(s.cv()->size()));
}

// The square of the measuring example, clicked with the mouse in a turned view; away
// from the line, so that nothing snaps.
void NavigationTest::measuringWithTheMouse() {
    Shown s;
    openLine(s.w);
    ViewerState& st = s.w.viewer().state;
    st.rotQ = 1;
    s.placeView({0, 0}, s.cv()->rect().center());
    QPushButton* meas = s.button("btnMeas");
    meas->click();
    QVERIFY(meas->property("active").toBool());
    QVERIFY(meas->font().bold());
    QCOMPARE(s.w.statusText(), QString(kMeasPrompt));
    for (Pt p : {Pt{0, 0}, Pt{100, 0}, Pt{100, 100}}) QTest::mouseClick(s.cv(), Qt::LeftButton, {}, s.at(p));
    s.doubleClick(s.at({0, 100}));
    QCOMPARE(s.w.statusText(), QString::fromUtf8("seg 100.00 ft  due W  |  total 300.00 ft  |  area 10000 sf = 0.230 ac"));
    QCOMPARE(st.measPts.size(), std::size_t(4));
    QVERIFY(samePoint(st.measPts[2], {100, 100}));
    QVERIFY(st.measDone);

    // A press and release 4 px apart is a pan, not a click; 3 px apart it is a click,
    // which after finishing starts a new chain.
    const ViewTf view = st.view;
    s.drag(s.at({50, 50}), s.at({50, 50}) + QPoint(4, 0));
    QCOMPARE(st.measPts.size(), std::size_t(4));
    QVERIFY(!(st.view == view));
    s.drag(s.at({50, 50}), s.at({50, 50}) + QPoint(0, 3));
    QCOMPARE(st.measPts.size(), std::size_t(1));
    QVERIFY(!st.measDone);
    QCOMPARE(s.w.statusText(), QString(kMeasPrompt));

    // A double-click on a one-point chain: the second click's point is dropped again.
    s.doubleClick(s.at({20, 20}));
    QCOMPARE(st.measPts.size(), std::size_t(2));
    QVERIFY(st.measDone);
    QVERIFY(s.w.statusText().startsWith("seg "));
}

void NavigationTest::measuringModeEscapeAndSnapping() {
    {
        Shown bare;   // no drawing: clicks add nothing, and switching off empties the message
        bare.button("btnMeas")->click();
        QTest::mouseClick(bare.cv(), Qt::LeftButton, {}, QPoint(100, 100));
        QVERIFY(bare.w.viewer().state.measPts.empty());
        bare.button("btnMeas")->click();
        QCOMPARE(bare.w.statusText(), QString());
    }
    Shown s;
    openLine(s.w);
    ViewerState& st = s.w.viewer().state;
    s.plainView();
    // Clicks do nothing while the mode is off.
    QTest::mouseClick(s.cv(), Qt::LeftButton, {}, s.at({1000, 1000}));
    QVERIFY(st.measPts.empty());
    s.button("btnMeas")->click();
    st.view = {950, 950, 2};
    // 9 px from the line's west end snaps onto it; the click beside the east end does not
    // (10 px away).
    QTest::mouseClick(s.cv(), Qt::LeftButton, {}, s.at({1000, 1000}) + QPoint(0, 9));
    QTest::mouseClick(s.cv(), Qt::LeftButton, {}, s.at({1100, 1000}) + QPoint(10, 0));
    QCOMPARE(st.measPts.size(), std::size_t(2));
    QVERIFY(samePoint(st.measPts[0], {1000, 1000}));
    QVERIFY(samePoint(st.measPts[1], {1105, 1000}));
    QVERIFY(st.snap.has_value());

    // Escape anywhere in the window clears the chain while measuring.
    QTest::keyClick(s.button("btnFit"), Qt::Key_Escape);
    QVERIFY(st.measPts.empty());
    QCOMPARE(s.w.statusText(), QString(kMeasCleared));

    // Switching off empties the chain and names the drawing.
    QTest::mouseClick(s.cv(), Qt::LeftButton, {}, s.at({1050, 1050}));
    s.button("btnMeas")->click();
    QVERIFY(st.measPts.empty());
    QVERIFY(!s.button("btnMeas")->property("active").toBool());
    QCOMPARE(s.w.statusText(), QString("LINE ready"));
    QTest::keyClick(s.cv(), Qt::Key_Escape);   // off: Escape changes nothing
    QCOMPARE(s.w.statusText(), QString("LINE ready"));
}

void NavigationTest::screenshots() {
    const QString dir = QStringLiteral(DL_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    Shown s;
    s.w.resize(1440, 900);
    QTest::qWait(20);
    QList<IncomingFile> files;
    for (const char* ext : {"CRD", "PL1", "PL2"}) {
        const QString name = QStringLiteral("SITEPLAN.") + QLatin1String(ext);
        files.append(IncomingFile{name, QStringLiteral(DL_SAMPLES_DIR "/") + name, std::nullopt});
    }
    s.w.viewer().loadFiles(files);
    QTRY_VERIFY(!s.w.viewer().busy());
    ViewerState& st = s.w.viewer().state;
    const auto shoot = [&](const char* name) {
        for (bool dark : {false, true}) {
            s.w.applyScheme(dark);
            QTest::qWait(30);   // new layer rows are shown by a queued event
            QVERIFY(s.w.grab().save(dir + "/sample-" + name + (dark ? "-dark.png" : "-light.png")));
        }
    };
    shoot("fit");
    // Zoomed in on the lots: one wheel step, then the lots' middle moved to the centre.
    const double fitK = st.view.k;
    QVERIFY(s.wheel(s.at({12300, 8300}), 120));
    const QPoint centre = s.cv()->rect().center();
    s.placeView({12300, 8300}, centre, fitK * 14);
    shoot("zoomed");
    s.button("btnRot")->click();
    s.placeView({12300, 8300}, centre, fitK * 14);
    shoot("turned");
    // A finished measurement around lot 2, at one turn.
    s.button("btnMeas")->click();
    for (Pt p : {Pt{12150, 8325}, Pt{12250, 8325}, Pt{12250, 8475}}) QTest::mouseClick(s.cv(), Qt::LeftButton, {}, s.at(p));
    s.doubleClick(s.at({12150, 8475}));
    QVERIFY(s.w.statusText().contains("area"));
    shoot("measured");
    s.button("btnMeas")->click();
    s.button("btnRot")->click();
    s.button("btnRot")->click();
    s.button("btnRot")->click();
    // Close to the north arrow, which is drawn from the library from about 2 px/ft on.
    s.placeView({12620, 8560}, centre, 4);
    shoot("north-arrow");
    // The title sheet placed over the survey, seen whole.
    qobject_cast<QCheckBox*>(s.w.control("chkSheet"))->setChecked(true);
    QVERIFY(st.model->sheetTf);
    Extents frame;
    for (const Entity& e : sheetFrame(*st.model->sheetTf)) {
        const Line& l = std::get<Line>(e.g);
        frame.minx = std::min({frame.minx, l.x1, l.x2}), frame.maxx = std::max({frame.maxx, l.x1, l.x2});
        frame.miny = std::min({frame.miny, l.y1, l.y2}), frame.maxy = std::max({frame.maxy, l.y1, l.y2});
    }
    const Viewport vp = s.cv()->viewport();
    st.view = *fitView(frame, vp.W, vp.H, 0);
    s.cv()->draw();
    shoot("sheet");
}

DL_WIDGET_TEST(NavigationTest)

}  // namespace navigation_test

#include "navigation_test.moc"
