// The window's faster painting against the plain one, pixel for pixel: the image cut into
// bands of rows painted on worker threads, and the canvas that keeps the drawing of its
// view and lays the overlays over it — after drags of every size, and after each change
// that the kept drawing depends on.
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QtTest>

#include <functional>

#include "core/pool.h"
#include "tests/viewer/widget_test_main.h"
#include "viewer/canvas.h"
#include "viewer/overlays.h"
#include "viewer/qt_bytes.h"
#include "render/style.h"
#include "viewer/viewer.h"

using namespace dl;

namespace paint_cache_test {

QByteArray sampleFile(const char* ext) {
    QFile f(QStringLiteral(DL_SAMPLES_DIR "/SITEPLAN.") + QLatin1String(ext));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Paints the state onto an image of `size` logical pixels at the pixel ratio `dpr`.
QImage painted(const ViewerState& s, QSizeF size, double dpr, const Palette& colors, const PaintOptions& o = {}) {
    QImage img(int(size.width() * dpr), int(size.height() * dpr), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::green);   // painting clears it
    QPainter p(&img);
    paint(p, s, colors, size.width(), size.height(), o);
    return img;
}

// What a fresh paint of the canvas's state gives on an image like its surface.
QImage freshPaint(const Viewer& v, const Canvas& cv, const Palette& colors) {
    const Viewport vp = cv.viewport();
    return painted(v.state, QSizeF(vp.W, vp.H), cv.surface().devicePixelRatio(), colors);
}

// Lines, dashes, arcs, lettering, symbols and markers that cross every band seam, long
// diagonals among them, so that a seam that clipped differently would show.
std::vector<Entity> acrossTheSeams() {
    std::vector<Entity> ents;
    const char types[] = {'A', 'D', 'C', 'G', 'H'};
    for (int i = 0; i < 40; ++i) {
        const double x = -300 + 15 * i;
        ents.push_back({1 + i % 3, Line{x, -260, -x * 0.7, 260, types[i % 5], std::nullopt}});
        ents.push_back({2, Line{-300, x * 0.8 + 0.37, 300, x * 0.8 - 0.41, types[(i + 2) % 5], std::nullopt}});
    }
    ents.push_back({3, Pline{{{-250, -200}, {-100, 210}, {40, -190}, {230, 205}}, 'D'}});
    for (int r = 20; r < 260; r += 37) ents.push_back({3, Arc{7.3, -3.1, double(r), 0.2, 5.9}});
    ents.push_back({4, Text{"SEAM^S 12.5'", 31, -200, -8, 0.4, 10, 'c'}});
    ents.push_back({4, Text{"N 12^30'15\" E", 3.5, -90, 1, 0, 0, 's'}});
    for (int i = 0; i < 12; ++i) {
        ents.push_back({5, Insert{"SYM1", -220.0 + 40 * i, 3.0 - i, 9.0, 9.0, 10.0 * i}});
        ents.push_back({5, Insert{"NOSUCH", -215.0 + 40 * i, -40.0 + 7 * i, std::nullopt, std::nullopt, 0}});
    }
    return ents;
}

void sendMouse(Canvas& cv, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, cv.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&cv, &e);
}

// The canvas shown on its own with the sample drawing open, all layers shown.
struct OpenCanvas {
    Viewer viewer;
    Canvas cv{viewer, nullptr};
    Palette colors = lightPalette();

    OpenCanvas() {
        cv.resize(640, 420);
        cv.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cv));
        QVERIFY(viewer.openModel(QStringLiteral("SITEPLAN"), sampleFile("PL1"), sampleFile("PL2")));
        cv.fit();
        cv.repaint();
    }
    // One display frame after whatever was asked for.
    void frame() {
        cv.draw();
        cv.repaint();
    }
    void drag(QPointF by) {
        const QPointF from(cv.width() / 2.0, cv.height() / 2.0);
        sendMouse(cv, QEvent::MouseButtonPress, from, Qt::LeftButton);
        sendMouse(cv, QEvent::MouseMove, from + by, Qt::LeftButton);
        cv.repaint();
        sendMouse(cv, QEvent::MouseButtonRelease, from + by, Qt::NoButton);
    }
};


class PaintCacheTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { loadBundledFonts(); }
    void bandsPaintWhatOneBandPaints_data();
    void bandsPaintWhatOneBandPaints();
    void pannedCanvasShowsAFreshPaint();
    void everyChangeOfTheViewRepaintsTheDrawing_data();
    void everyChangeOfTheViewRepaintsTheDrawing();
    void overlaysLieOverTheKeptDrawing();
};

void PaintCacheTest::bandsPaintWhatOneBandPaints_data() {
    QTest::addColumn<double>("dpr");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<double>("k");
    QTest::newRow("1x, tall, 1 px/ft") << 1.0 << QSizeF(420, 601) << 1.0;
    QTest::newRow("1x, wide, 0.31 px/ft") << 1.0 << QSizeF(900, 333) << 0.31;
    QTest::newRow("1.5x, odd rows, 2.7 px/ft") << 1.5 << QSizeF(401, 397) << 2.7;
    QTest::newRow("2x, 1.3 px/ft") << 2.0 << QSizeF(350, 281.5) << 1.3;
    QTest::newRow("1.25x, 8 px/ft") << 1.25 << QSizeF(512, 400) << 8.0;
}

// Each band is painted by its own painter, clipped to its rows; every pixel must come
// out as one painter over the whole image paints it, in every turn (images at other
// pixel ratios are painted whole, and must come out the same too).
void PaintCacheTest::bandsPaintWhatOneBandPaints() {
    QFETCH(double, dpr);
    QFETCH(QSizeF, size);
    QFETCH(double, k);
    ViewerState s;
    Model m;
    m.ents = acrossTheSeams();
    s.model = std::move(m);
    regroup(s);
    for (const LayerGroup& g : s.byLayer) s.layerVis[g.layer] = true;
    s.view = {-size.width() / 2 / k + 0.37, -size.height() / 2 / k - 0.21, k};
    PaintOptions oneBand;
    oneBand.bands = false;
    for (int rotQ = 0; rotQ < 4; ++rotQ) {
        s.rotQ = rotQ;
        const QImage banded = painted(s, size, dpr, lightPalette());
        QVERIFY2(banded == painted(s, size, dpr, lightPalette(), oneBand), qPrintable(QString::number(rotQ)));
    }
}

// A drag repaints the view it arrives at exactly as a fresh paint of that view, for
// moves of a pixel, of many, of fractions, and in a turned view.
void PaintCacheTest::pannedCanvasShowsAFreshPaint() {
    OpenCanvas c;
    c.viewer.state.view.k *= 4;
    c.frame();
    for (int rotQ : {0, 1}) {
        c.viewer.state.rotQ = rotQ;
        for (const QPointF by : {QPointF(1, 0), QPointF(0, 1), QPointF(7, -3), QPointF(-50, 20), QPointF(200, 130),
                                 QPointF(0.5, -2.25), QPointF(-333, -1)}) {
            const int before = c.cv.drawingPaintCount();
            c.drag(by);
            QCOMPARE(c.cv.drawingPaintCount(), before + 1);
            QVERIFY2(c.cv.surface() == freshPaint(c.viewer, c.cv, c.colors),
                     qPrintable(QStringLiteral("turn %1, by %2, %3").arg(rotQ).arg(by.x()).arg(by.y())));
        }
    }
}

void PaintCacheTest::everyChangeOfTheViewRepaintsTheDrawing_data() {
    QTest::addColumn<std::function<void(OpenCanvas&)>>("change");
    QTest::addColumn<bool>("looksOther");   // some changes leave this view's picture as it was
    using Change = std::function<void(OpenCanvas&)>;
    QTest::newRow("zoom") << Change([](OpenCanvas& c) { c.cv.zoomStep(true); }) << true;
    QTest::newRow("pan key") << Change([](OpenCanvas& c) { c.cv.panStep(1, 0); }) << true;
    QTest::newRow("turn") << Change([](OpenCanvas& c) { c.viewer.rotate(); }) << true;
    QTest::newRow("stitch toggle") << Change([](OpenCanvas& c) { c.viewer.setStitch(!c.viewer.state.toggles.stitchOn); })
                                   << false;
    // The sheet's frame and title block lie round the plan, outside its middle.
    QTest::newRow("sheet toggle") << Change([](OpenCanvas& c) { c.viewer.setSheet(!c.viewer.state.toggles.sheetOn); }) << false;
    QTest::newRow("layer hidden") << Change([](OpenCanvas& c) {
        c.viewer.state.layerVis.rbegin()->second = false;   // the lots, in the middle of the view
        c.viewer.draw();
    }) << true;
    QTest::newRow("palette") << Change([](OpenCanvas& c) {
        c.colors = darkPalette();
        c.cv.setColors(c.colors);
        c.viewer.draw();
    }) << true;
    QTest::newRow("size") << Change([](OpenCanvas& c) { c.cv.resize(601, 433); }) << true;
    QTest::newRow("drawing opened again") << Change([](OpenCanvas& c) {
        QVERIFY(c.viewer.openModel(QStringLiteral("SITEPLAN2"), sampleFile("PL1"), QByteArray()));
    }) << false;
}

// After a frame from the kept drawing, each change the drawing depends on paints it
// anew, and the canvas then shows what a fresh paint shows.
void PaintCacheTest::everyChangeOfTheViewRepaintsTheDrawing() {
    QFETCH(std::function<void(OpenCanvas&)>, change);
    QFETCH(bool, looksOther);
    OpenCanvas c;
    for (int i = 0; i < 3; ++i) c.cv.zoomStep(true);   // into the middle of the plan
    c.frame();
    c.frame();   // nothing changed: the kept drawing serves
    const int before = c.cv.drawingPaintCount();
    const QImage old = c.cv.surface();
    change(c);
    c.frame();
    QCOMPARE(c.cv.drawingPaintCount(), before + 1);
    if (looksOther) QVERIFY(c.cv.surface() != old);
    QVERIFY(c.cv.surface() == freshPaint(c.viewer, c.cv, c.colors));
}

// The measuring chain, the surveyed points and the find bar's box come and go over the
// kept drawing without painting it again, and the picture is always the fresh one.
void PaintCacheTest::overlaysLieOverTheKeptDrawing() {
    OpenCanvas c;
    const QByteArray crd = sampleFile("CRD");
    c.viewer.state.crdList = readSurveyPoints(asBytes(crd));
    QVERIFY(!c.viewer.state.crdList.empty());
    c.viewer.state.crdPts = pointMap(c.viewer.state.crdList);
    c.frame();
    const int drawings = c.cv.drawingPaintCount();
    const QImage bare = c.cv.surface();
    const Pt centre = worldAt(c.cv.viewport(), {320, 210});
    const std::vector<std::function<void(ViewerState&)>> steps = {
        [&](ViewerState& s) { s.measPts = {centre}; },
        [&](ViewerState& s) { s.measPts.push_back({centre.x + 200, centre.y + 50}); },
        [&](ViewerState& s) { s.measDone = true; },
        [&](ViewerState& s) { s.showPoints = true; },
        [&](ViewerState& s) {
            s.found = std::array<Pt, 4>{{{centre.x, centre.y}, {centre.x + 90, centre.y},
                                         {centre.x + 90, centre.y + 20}, {centre.x, centre.y + 20}}};
        },
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i](c.viewer.state);
        c.frame();
        QVERIFY2(c.cv.surface() == freshPaint(c.viewer, c.cv, c.colors), qPrintable(QString::number(i)));
        QVERIFY(c.cv.surface() != bare);
    }
    c.viewer.state.measPts.clear();
    c.viewer.state.showPoints = false;
    c.viewer.state.found.reset();
    c.frame();
    QVERIFY(c.cv.surface() == bare);
    QCOMPARE(c.cv.drawingPaintCount(), drawings);
}

DL_WIDGET_TEST(PaintCacheTest)

}  // namespace paint_cache_test

#include "paint_cache_test.moc"
