// Painting, checked on the pixels of offscreen images: the turn, dash patterns, arcs,
// the smallest texts, symbols against their fallback marker, the grid in a turned view,
// the measurement overlay, the painter left as it was found, and the faster ways of
// painting against the straightforward one on the sample drawing.
#include <QFile>
#include <QPainter>
#include <QtTest>

#include <cmath>
#include <limits>
#include <numbers>

#include "core/pool.h"
#include "plot/render.h"
#include "tests/viewer/widget_test_main.h"
#include "viewer/overlays.h"
#include "viewer/qt_bytes.h"
#include "render/style.h"
#include "viewer/viewer_state.h"

using namespace dl;

namespace render_test {

constexpr double kPi = std::numbers::pi;

// Ink black and the grid pure red, so that the two can be told apart.
Palette testColors() {
    Palette p = lightPalette();
    p.ink = QColor(0, 0, 0);
    p.grid = QColor(255, 0, 0);
    return p;
}

// Ink of at least a quarter's coverage (a one-pixel line across pixels still counts).
bool inked(const QImage& img, int x, int y) {
    const QRgb c = img.pixel(x, y);
    return qAlpha(c) > 64 && qRed(c) < 100;
}

bool gridded(const QImage& img, int x, int y) {
    const QRgb c = img.pixel(x, y);
    return qAlpha(c) > 150 && qRed(c) > 150 && qGreen(c) < 100;
}

bool anyInk(const QImage& img, QRect r) {
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.rect().contains(x, y) && inked(img, x, y)) return true;
    return false;
}

bool blank(const QImage& img) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) != 0) return false;
    return true;
}

// The bounding box of the inked pixels.
QRect inkBox(const QImage& img) {
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (inked(img, x, y)) box |= QRect(x, y, 1, 1);
    return box;
}

// An open drawing of the given entities, every layer visible.
ViewerState drawingOf(std::vector<Entity> ents, ViewTf view, int rotQ = 0) {
    ViewerState s;
    Model m;
    m.ents = std::move(ents);
    s.model = std::move(m);
    regroup(s);
    for (const LayerGroup& g : s.byLayer) s.layerVis[g.layer] = true;
    s.view = view;
    s.rotQ = rotQ;
    return s;
}

// A square image whose centre pixel (100, 100) has its centre at the world origin.
constexpr int kSide = 201;
constexpr ViewTf kOriginAtCentre{-100.5, -100.5, 1};

QImage render(const ViewerState& s, int W = kSide, int H = kSide, const PaintOptions& o = {},
              std::optional<std::string>* label = nullptr) {
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::green);   // paint clears it
    QPainter p(&img);
    const auto zoom = paint(p, s, testColors(), W, H, o);
    if (label) *label = zoom;
    return img;
}

Entity line(double x1, double y1, double x2, double y2, char lt = 'A') {
    return {1, Line{x1, y1, x2, y2, lt, std::nullopt}};
}

QByteArray sampleFile(const char* ext) {
    QFile f(QStringLiteral(DL_SAMPLES_DIR "/SITEPLAN.") + QLatin1String(ext));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const PaintOptions kPlain{false, false, false, false};


class RenderTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { loadBundledFonts(); }
    void clearsAndLeavesThePainterAsFound();
    void northLineInEveryTurn_data();
    void northLineInEveryTurn();
    void dashPatterns();
    void arcs_data();
    void arcs();
    void texts();
    void symbolsAndMarkers_data();
    void symbolsAndMarkers();
    void paperDrawsEverySymbolAndNoPlaceholderName();
    void gridFillsTheTurnedView();
    void measurementOverlay();
    void fasterPaintingPaintsTheSameImage();
    void gatheredStrokesPaintTheSamePage_data();
    void gatheredStrokesPaintTheSamePage();
    void extremeDrawingsAtExtremeZooms();
};

void RenderTest::clearsAndLeavesThePainterAsFound() {
    std::optional<std::string> label;
    QVERIFY(blank(render(ViewerState{}, kSide, kSide, {}, &label)));
    QVERIFY(!label);

    ViewerState s = drawingOf({line(0, 0, 50, 50), {2, Text{"A^B", 20, 0, 0, 0.3, 10, 'c'}},
                               {3, Insert{"SYM1", -20, -20, 40.0, 40.0, 30}}, {3, Insert{"SYM32", 20, -20, {}, {}, 0}}},
                              kOriginAtCentre, 1);
    s.measPts = {{0, 0}, {30, 0}, {30, 30}};
    s.measDone = true;
    QImage img(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.translate(3, 4);
    const QTransform transform = p.transform();
    const QPen pen = p.pen();
    const QBrush brush = p.brush();
    const QFont font = p.font();
    const auto hints = p.renderHints();
    const auto zoom = paint(p, s, testColors(), kSide, kSide);
    QCOMPARE(zoom.value_or(""), std::string("zoom 1.00 px/ft"));
    QCOMPARE(p.transform(), transform);
    QCOMPARE(p.pen(), pen);
    QCOMPARE(p.brush(), brush);
    QCOMPARE(p.font(), font);
    QCOMPARE(p.renderHints(), hints);
    QCOMPARE(p.compositionMode(), QPainter::CompositionMode_SourceOver);
}

void RenderTest::northLineInEveryTurn_data() {
    QTest::addColumn<int>("rotQ");
    QTest::addColumn<QPoint>("shown");   // where north points on the screen
    QTest::newRow("0: up") << 0 << QPoint(0, -1);
    QTest::newRow("1: left") << 1 << QPoint(-1, 0);
    QTest::newRow("2: down") << 2 << QPoint(0, 1);
    QTest::newRow("3: right") << 3 << QPoint(1, 0);
}

void RenderTest::northLineInEveryTurn() {
    QFETCH(int, rotQ);
    QFETCH(QPoint, shown);
    const QImage img = render(drawingOf({line(0, 0, 0, 60)}, kOriginAtCentre, rotQ));
    const QPoint c(100, 100);
    QVERIFY(inked(img, c.x() + 40 * shown.x(), c.y() + 40 * shown.y()));
    QVERIFY(!inked(img, c.x() - 40 * shown.x(), c.y() - 40 * shown.y()));
    QVERIFY(!inked(img, c.x() + 40 * shown.y(), c.y() + 40 * shown.x()));
}

// "D" is 8 on, 5 off, from each line's first point; a polyline's pattern runs on
// through its vertices; other letters draw solid. Lines start on pixel edges here.
void RenderTest::dashPatterns() {
    const ViewTf view{-100, -100.5, 1};   // world (0, 0) at the left edge of column 100, mid row 100
    for (const PaintOptions& o : {PaintOptions{}, kPlain}) {
        const auto row = [&](std::vector<Entity> ents) {
            const QImage img = render(drawingOf(std::move(ents), view), kSide, kSide, o);
            QString r;
            for (int x = 100; x < 135; ++x) r += inked(img, x, 100) ? '#' : '.';
            return r;
        };
        // Ends of dashes fall on pixel edges but anti-aliasing may dim the pixels beside them,
        // so only the inner pixels of each dash and gap are compared.
        const auto matches = [](const QString& got, const QString& want) {
            for (int i = 0; i < want.size(); ++i)
                if (want[i] != '?' && got[i] != want[i]) return false;
            return true;
        };
        const QString dashed = row({line(0, 0, 35, 0, 'D')});
        QVERIFY2(matches(dashed, "#######?.....?######?.....?######?"), qPrintable(dashed));
        // Two lines of one run: the second starts with a dash of its own.
        const QString twoLines = row({line(0, 0, 10, 0, 'D'), line(20, 0, 35, 0, 'D')});
        QVERIFY2(matches(twoLines, QStringLiteral("#######?..") + QString(10, '.') + "?######?....."),
                 qPrintable(twoLines));
        Entity pl{1, Pline{{{0, 0}, {5, 0}, {35, 0}}, 'D'}};
        const QString through = row({pl});
        QVERIFY2(matches(through, "#######?.....?######?.....?######?"), qPrintable(through));
        for (char lt : {'A', 'Q'}) {
            const QString solid = row({line(0, 0, 35, 0, lt)});
            QVERIFY2(matches(solid, "?#################################?"), qPrintable(solid));
        }
    }
}

void RenderTest::arcs_data() {
    QTest::addColumn<double>("a1");
    QTest::addColumn<double>("a2");
    QTest::addColumn<QString>("quadrants");   // NE NW SW SE: drawn or not
    QTest::newRow("east to north") << 0.0 << kPi / 2 << "#...";
    QTest::newRow("north to east, the long way") << kPi / 2 << 0.0 << ".###";
    QTest::newRow("whole turn") << 1.0 << 1.0 + 2 * kPi << "####";
    QTest::newRow("more than a turn") << 0.0 << 7.0 << "####";
    QTest::newRow("no sweep") << 1.0 << 1.0 << "....";
    QTest::newRow("west to south, wrapped") << kPi + 4 * kPi << 1.5 * kPi << "..#.";
    // Damaged angles: the DXF leaves such arcs out, and the window draws nothing for them.
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("end at infinity") << 0.0 << inf << "....";
    QTest::newRow("start at minus infinity") << -inf << 1.0 << "....";
    QTest::newRow("start not a number") << nan << 1.0 << "....";
}

void RenderTest::arcs() {
    QFETCH(double, a1);
    QFETCH(double, a2);
    QFETCH(QString, quadrants);
    const QImage img = render(drawingOf({{1, Arc{0, 0, 50, a1, a2}}}, kOriginAtCentre));
    const double d = 50 / std::sqrt(2.0);
    const QPointF mids[4] = {{d, -d}, {-d, -d}, {-d, d}, {d, d}};   // screen offsets of NE, NW, SW, SE
    QString got;
    for (const QPointF& m : mids) {
        const QPoint c(int(std::floor(100.5 + m.x())), int(std::floor(100.5 + m.y())));
        got += anyInk(img, QRect(c - QPoint(1, 1), QSize(3, 3))) ? '#' : '.';
    }
    QCOMPARE(got, quadrants);
    if (quadrants == "....") QVERIFY(inkBox(img).isEmpty());
    // Neither is a circle of infinite or unknown radius drawn.
    if (std::isfinite(a1) && std::isfinite(a2))
        for (double r : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
            QVERIFY(inkBox(render(drawingOf({{1, Arc{0, 0, r, a1, a2}}}, kOriginAtCentre))).isEmpty());
}

void RenderTest::texts() {
    const Entity small{1, Text{"HHH", 0.5, 0, 0, 0, std::nullopt, std::nullopt}};
    // 0.5 ft at k = 6 is 3 px: drawn; at k = 5.9 it is 2.95 px: left out.
    QVERIFY(!inkBox(render(drawingOf({small}, {-100.5 / 6, -100.5 / 6, 6}))).isEmpty());
    QVERIFY(inkBox(render(drawingOf({small}, {-100.5 / 5.9, -100.5 / 5.9, 5.9}))).isEmpty());
    // A height that is not a finite number draws nothing, as the DXF leaves the text out; a
    // rotation that is not finite counts as none, as in the DXF.
    for (double h : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        QVERIFY(inkBox(render(drawingOf({{1, Text{"HHH", h, 0, 0, 0, std::nullopt, std::nullopt}}}, kOriginAtCentre)))
                    .isEmpty());
    const Entity level{1, Text{"-----", 20, 0, 0, 0, std::nullopt, std::nullopt}};
    const Entity endless{1, Text{"-----", 20, 0, 0, std::numeric_limits<double>::infinity(), std::nullopt, std::nullopt}};
    QCOMPARE(render(drawingOf({endless}, kOriginAtCentre)), render(drawingOf({level}, kOriginAtCentre)));

    // Turned a quarter counter-clockwise, a line of text reads from bottom to top.
    const Entity up{1, Text{"-----", 20, 0, 0, kPi / 2, std::nullopt, std::nullopt}};
    const QRect box = inkBox(render(drawingOf({up}, kOriginAtCentre)));
    QVERIFY(!box.isEmpty());
    QVERIFY2(box.height() > 3 * box.width(), qPrintable(QStringLiteral("%1x%2").arg(box.width()).arg(box.height())));
    QVERIFY(box.bottom() <= 101 && box.top() < 50);
    QVERIFY(box.right() <= 101);   // hyphens stand half a cap height left of the baseline

    // The caret is shown as the degree sign: a small closed ring high up, not a peak.
    const Entity deg{1, Text{"^", 40, 0, 0, 0, std::nullopt, std::nullopt}};
    const QImage ring = render(drawingOf({deg}, kOriginAtCentre));
    const QPointF centre(100.5 + 0.25 * 40, 100.5 - 0.83 * 40);   // the ring's centre
    QVERIFY(!anyInk(ring, QRect(int(centre.x()) - 2, int(centre.y()) - 2, 5, 5)));
    QVERIFY(anyInk(ring, QRect(int(centre.x()) + 5, int(centre.y()) - 1, 3, 3)));
}

void RenderTest::symbolsAndMarkers_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("k");
    QTest::addColumn<double>("rotDeg");
    QTest::addColumn<bool>("marker");
    QTest::addColumn<bool>("label");
    QTest::newRow("SYM1 at q 0.8: marker") << "SYM1" << 0.4 << 0.0 << true << true;
    QTest::newRow("SYM1 at q 1.2: circle") << "SYM1" << 0.6 << 0.0 << false << false;
    QTest::newRow("SYM32, no entry") << "SYM32" << 0.6 << 0.0 << true << true;
    QTest::newRow("SYM32 at k 0.15: no label") << "SYM32" << 0.15 << 0.0 << true << false;
    QTest::newRow("SYM32 turned 90") << "SYM32" << 0.6 << 90.0 << true << true;
}

void RenderTest::symbolsAndMarkers() {
    QFETCH(QString, name);
    QFETCH(double, k);
    QFETCH(double, rotDeg);
    QFETCH(bool, marker);
    QFETCH(bool, label);
    // At (50, 50), away from the grid lines.
    const Entity ins{1, Insert{name.toStdString(), 50, 50, 2.0, 2.0, rotDeg}};
    const QImage img = render(drawingOf({ins}, {50 - 100.5 / k, 50 - 100.5 / k, k}));
    QCOMPARE(inked(img, 103, 100), marker);   // an arm of the cross, in either turn
    QVERIFY(anyInk(img, QRect(99, 99, 3, 3)));
    // The label stands 5 px along the frame's x axis and 3 px above it.
    const QRect labelArea = rotDeg == 0 ? QRect(105, 85, 30, 12) : QRect(85, 65, 12, 30);
    QCOMPARE(anyInk(img, labelArea), label);
}

// On paper a tree far too small for the screen's stand-in is drawn as the tree: at 300 dpi
// a TREE00 one pixel per symbol unit (a crown some 25 px round) shows its crown and
// nothing beyond it, where the screen's cross and name would reach. A figure the library
// lacks is the cross without its name.
void RenderTest::paperDrawsEverySymbolAndNoPlaceholderName() {
    constexpr double dpi = 300;
    const ViewerState s = drawingOf({{1, Insert{"TREE00", 0, 0, 1.0, 1.0, 0}}, {1, Insert{"NOSUCH", 0, -90, {}, {}, 0}}}, {});
    PlotJob job{&s, s.baseName, {}};
    PlotPage page;
    page.paperW = page.paperH = 1;
    page.inchesPerFoot = 1 / dpi;   // a foot to a pixel
    page.at = {0.5, 0.5};
    job.layout.pages = {page};
    QImage img(300, 300, QImage::Format_ARGB32);   // an inch
    img.fill(Qt::white);
    {
        QPainter p(&img);
        paintPlotPage(p, job, page, PlotLook{}, dpi, false);
    }
    const QPoint tree(150, 150), cross(150, 240);
    QVERIFY(anyInk(img, QRect(tree.x() + 23, tree.y() - 2, 4, 4)));   // the crown's east edge
    QVERIFY(anyInk(img, QRect(tree.x() - 2, tree.y() - 27, 4, 4)));   // and its north edge
    QVERIFY(!anyInk(img, QRect(tree.x() + 30, tree.y() - 60, 120, 55)));   // where the name stood
    QVERIFY(inked(img, cross.x() + 10, cross.y()));                  // the cross's arm, 4 pt long
    QVERIFY(!anyInk(img, QRect(cross.x() + 20, cross.y() - 60, 120, 55)));
}

void RenderTest::gridFillsTheTurnedView() {
    ViewerState s = drawingOf({line(5000, 5000, 5001, 5000)}, {0, 0, 0.24}, 1);   // 100-ft lines 24 px apart
    const QImage img = render(s, 300, 100);
    for (QRect corner : {QRect(0, 0, 30, 30), QRect(270, 70, 30, 30), QRect(0, 70, 30, 30)}) {
        bool seen = false;
        for (int y = corner.top(); y <= corner.bottom() && !seen; ++y)
            for (int x = corner.left(); x <= corner.right() && !seen; ++x) seen = gridded(img, x, y);
        QVERIFY(seen);
    }
    s.view.k = 0.0479;
    const QImage none = render(s, 300, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 300; ++x) QVERIFY(!gridded(none, x, y));
}

// A finished square chain at one turn: a square mark on each point of the turned picture,
// and a label up and to the right of each side's midpoint, the closing side's included.
void RenderTest::measurementOverlay() {
    ViewerState s = drawingOf({line(1000, 1000, 1001, 1000)}, kOriginAtCentre, 1);
    s.measPts = {{-60, -60}, {60, -60}, {60, 60}, {-60, 60}};
    s.measDone = true;
    const QImage img = render(s);
    const Viewport vp{s.view, 1, kSide, kSide};
    for (const Pt& q : s.measPts) {
        const Pt at = rotpt(vp, {sx(vp, q.x), sy(vp, q.y)});
        QVERIFY(inked(img, int(at.x), int(at.y)));
    }
    for (int i = 0; i < 4; ++i) {
        const Pt a = s.measPts[i], b = s.measPts[(i + 1) % 4];
        const Pt mid = rotpt(vp, {sx(vp, (a.x + b.x) / 2), sy(vp, (a.y + b.y) / 2)});
        QVERIFY2(anyInk(img, QRect(int(mid.x) + 6, int(mid.y) - 12, 40, 7)), qPrintable(QString::number(i)));
    }
}

// Whether every way of painting faster paints what the straightforward way paints.
bool paintsLikePlain(const ViewerState& s, int W, int H) {
    const QImage plain = render(s, W, H, kPlain);
    if (inkBox(plain).isEmpty()) return false;
    for (const PaintOptions& o : {PaintOptions{true, false, false, false}, PaintOptions{true, true, false, false},
                                  PaintOptions{true, true, true, false}, PaintOptions{}}) {
        if (render(s, W, H, o) != plain) {
            qWarning("options %d%d%d%d paint otherwise", o.cull, o.batch, o.reusePens, o.bands);
            return false;
        }
    }
    return true;
}

void RenderTest::fasterPaintingPaintsTheSameImage() {
    const QByteArray pl1 = sampleFile("PL1"), pl2 = sampleFile("PL2"), crd = sampleFile("CRD");
    QVERIFY(!pl1.isEmpty());
    const CrdPoints points = parseCRD(asBytes(crd));
    ViewerState s;
    s.model = buildModel(asBytes(pl1), asBytes(pl2), &points);
    s.toggles.sheetOn = true;
    regroup(s);
    for (const LayerGroup& g : s.byLayer) s.layerVis[g.layer] = true;
    const int W = 720, H = 450;
    const ViewTf fit = *fitView(extents(*s.model), W, H, 0);
    const ViewTf views[] = {fit, {fit.x + 40, fit.y + 40, fit.k * 6}, {fit.x + 300, fit.y + 150, fit.k * 3}};
    for (const ViewTf& v : views) {
        for (int rotQ : {0, 1}) {
            s.view = v;
            s.rotQ = rotQ;
            QVERIFY2(paintsLikePlain(s, W, H), qPrintable(QStringLiteral("k %1, turn %2").arg(v.k).arg(rotQ)));
        }
    }

    // Ink over ink, which Qt blends with roundings of its own in each of its paths: the
    // names of crowded markers over each other and their crosses, and lettering over
    // lines, at a scale where both are shown.
    std::vector<Entity> crowd;
    for (int i = 0; i < 12; ++i) {
        crowd.push_back(line(-90, -60 + 9 * i, 90, -50 + 9 * i));
        crowd.push_back({1, Insert{i % 2 ? "NOSUCH" : "TREE7", -60.0 + 7 * i, 10.0 + 3 * (i % 4), std::nullopt,
                                   std::nullopt, 15.0 * i}});
    }
    crowd.push_back({1, Text{"LOT 12", 14, -70, -40, 0.2, std::nullopt, std::nullopt}});
    crowd.push_back({1, Text{"OAK DRIVE", 9, -80, -20, -0.3, 20, 't'}});
    // Zoomed out, where markers are drawn without names: markers astride the view's edges
    // and its middle rows, where the bands meet.
    for (double at : {-1002.0, -998.0, -5.0, 0.0, 5.0, 998.0, 1002.0}) {
        crowd.push_back({1, Insert{"NOSUCH", at, 0, std::nullopt, std::nullopt, 0}});
        crowd.push_back({1, Insert{"TREE7", 0, at, std::nullopt, std::nullopt, 45}});
    }
    for (const double k : {1.0, 0.1})
        for (int rotQ : {0, 1})
            QVERIFY2(paintsLikePlain(drawingOf(crowd, ViewTf{-100.5 / k, -100.5 / k, k}, rotQ), kSide, kSide),
                     qPrintable(QStringLiteral("k %1, turn %2").arg(k).arg(rotQ)));
}

void RenderTest::gatheredStrokesPaintTheSamePage_data() {
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<double>("turn");   // radians
    QTest::addColumn<bool>("color");
    QTest::newRow("fitted") << "letter" << "fit" << 0.0 << false;
    QTest::newRow("fitted, turned, in colour") << "letter" << "fit" << 0.3 << true;
    QTest::newRow("the sheet at its scale, lettering large") << "ARCH-D" << "sheet" << 0.0 << false;
}

// Strokes gathered into one path per pen of a layer (as SVG plots draw them) lay down the
// same ink as strokes drawn one by one: the sample's lines, dashes, arcs, lettering and
// library figures, on a turned page, with pens of every width and colours by layer. Where
// strokes of one path overlap, their edges blend once instead of twice, so a pixel may be
// lighter or darker at an edge, but none is inked in one and blank in the other.
void RenderTest::gatheredStrokesPaintTheSamePage() {
    QFETCH(QString, paper);
    QFETCH(QString, scale);
    QFETCH(double, turn);
    QFETCH(bool, color);
    const QByteArray pl1 = sampleFile("PL1"), pl2 = sampleFile("PL2"), crd = sampleFile("CRD");
    QVERIFY(!pl1.isEmpty());
    const CrdPoints points = parseCRD(asBytes(crd));
    const Scene s = sceneOf(buildModel(asBytes(pl1), asBytes(pl2), &points), {false, true});
    PlotRequest request;
    request.paper = paper.toStdString();
    request.scale = *parsePlotScale(scale.toStdString());
    const PlotJob job{&s, QStringLiteral("SITEPLAN"), layoutFor(s, request, *wholeDrawing(s, turn))};
    QVERIFY(!job.layout.pages.empty());
    const PlotPage& page = job.layout.pages.front();
    constexpr double dpi = 100;
    PlotLook look;
    look.color = color;
    const auto paintedOnce = [&](bool gather) {
        QImage img(int(page.paperW * dpi), int(page.paperH * dpi), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        paintPlotPage(p, job, page, look, dpi, false, gather);
        return img;
    };
    const QImage one = paintedOnce(false), gathered = paintedOnce(true);
    long inkedInOne = 0, inkedInOneOnly = 0;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x) {
            const int a = qGray(one.pixel(x, y)), b = qGray(gathered.pixel(x, y));
            inkedInOne += a < 128;
            inkedInOneOnly += (a < 128 && b > 240) || (b < 128 && a > 240);
        }
    QVERIFY(inkedInOne > 2000);
    QCOMPARE(inkedInOneOnly, 0L);
}

// The largest things a drawing can hold, at zooms far beyond any a user reaches on
// purpose, in every turn, and in views no longer finite: painting returns (a grid stepped
// by adding 100 ft to a coordinate of 1e19, or to an infinity, never ends) and still
// draws the line through the centre wherever the numbers allow it.
void RenderTest::extremeDrawingsAtExtremeZooms() {
    std::vector<Entity> ents;
    for (const LineDash& d : LT_DASH) ents.push_back(line(-999999, -999999, 999999, 999999, d.letter));
    ents.push_back({1, Pline{{{-999999, 999999}, {0, -999999}, {999999, 999999}}, 'B'}});
    ents.push_back({1, Arc{0, 0, 999999, 0, 6.2}});
    ents.push_back({1, Text{"W^W", 1e7, -999999, -999999, 0.3, 45, 't'}});
    ents.push_back({1, Insert{"BM", 0, 0, 1e6, 1e6, 30}});
    ents.push_back({1, Insert{"NOSUCH", 999999, 0, std::nullopt, std::nullopt, 0}});
    for (const double k : {1e-12, 1e-6, 1.0, 1e3, 1e6, 1e9, 1e12, 1e300}) {
        for (int rotQ = 0; rotQ < 4; ++rotQ) {
            const QImage img = render(drawingOf(ents, ViewTf{-100.5 / k, -100.5 / k, k}, rotQ));
            if (k >= 1 && k <= 1e9) QVERIFY2(anyInk(img, QRect(98, 98, 5, 5)), qPrintable(QString::number(k)));
        }
    }
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    for (const ViewTf v : {ViewTf{0, 0, inf}, ViewTf{0, 0, 0}, ViewTf{0, 0, 1e-320}, ViewTf{nan, nan, 1},
                           ViewTf{0, 0, nan}, ViewTf{inf, -inf, 1}, ViewTf{1e19, -1e19, 1}, ViewTf{-1e300, 1e300, 0.05}})
        QVERIFY(!render(drawingOf(ents, v, 1)).isNull());

    // Points measured miles apart, then a deep zoom: the dashed chain is billions of
    // pixels long, yet it is drawn, dashed, through the view.
    for (const double k : {1e3, 1e6, 1e9}) {
        for (int rotQ = 0; rotQ < 4; ++rotQ) {
            ViewerState s = drawingOf({line(5e5, 5e5, 5e5 + 1, 5e5)}, ViewTf{-100.5 / k, -100.5 / k, k}, rotQ);
            s.measOn = true;
            s.measPts = {{-999999, 0}, {999999, 0}, {0, 999999}};
            s.measDone = true;
            const QImage img = render(s);
            const Viewport vp{s.view, rotQ, kSide, kSide};
            int inkedAlong = 0;   // along the measured east-west line through the centre
            for (int d = -80; d <= 80; ++d) {
                const Pt at = rotpt(vp, {sx(vp, d / k), sy(vp, 0)});
                inkedAlong += inked(img, int(std::floor(at.x)), int(std::floor(at.y)));
            }
            QVERIFY2(inkedAlong > 60 && inkedAlong < 140, qPrintable(QStringLiteral("k %1 turn %2: %3").arg(k).arg(rotQ).arg(inkedAlong)));
        }
    }
}

DL_WIDGET_TEST(RenderTest)

}  // namespace render_test

#include "render_test.moc"
