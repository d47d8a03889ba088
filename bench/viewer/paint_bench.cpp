// Frame times of `paint` on the 200,000-record generated site plan, into an offscreen
// 1440 x 900 image: at Fit, where every entity is in view and most are shorter than a
// pixel, and zoomed in 20 times on the corner of the survey, where most lie outside.
//
// Each view is painted the straightforward way (every entity, a pen set for each, one
// draw call per line) and with the faster ways added one after another, the last being
// the window's: the image cut into bands of rows painted at once on worker threads. The
// variants take turns frame by frame, so that a busy machine slows them alike; the table
// gives the median of each, its ratio to the straightforward painting, and in how many
// pixels its image differs from the straightforward one's (always 0, or it is a fault).
//
// Times are wall-clock, since the bands are painted on several threads; the processor
// time of the whole process (every thread) is shown beside them. For figures that do
// not depend on the load at all, count instructions with callgrind (bench/README.md).
//
// Then the window's canvas is dragged across the drawing, at Fit and zoomed in, one
// display frame per pointer move, as a user pans: the frames per second and the worst
// frame. The last line sums the run up for comparing runs:
//   summary paint: fit_ms=... zoom20_ms=... pan_worst_ms=... pan_fps=... px_differ=... peak_mb=...
//
//   bench_paint [--records N] [--frames N] [--view fit|zoom] [--variant I] [--pan-frames N]
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <ctime>
#include <vector>

#include "tools/dev/sample/site_plan.h"
#include "viewer/canvas.h"
#include "viewer/overlays.h"
#include "render/style.h"
#include "viewer/viewer.h"
#include "viewer/viewer_state.h"

using namespace dl;

namespace {

struct Variant {
    const char* name;
    PaintOptions options;
};

const Variant kVariants[] = {
    {"plain", {false, false, false, false}},
    {"+ cull outside view", {true, false, false, false}},
    {"+ batch lines", {true, true, false, false}},
    {"+ reuse pens", {true, true, true, false}},
    {"+ bands on threads", {true, true, true, true}},
};
constexpr std::size_t kWindow = std::size(kVariants) - 1;   // the window's way

double processMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Sample {
    double wall, cpu;
};

Sample paintOnce(QImage& img, const ViewerState& s, const PaintOptions& o) {
    const double c0 = processMs(), t0 = nowMs();
    QPainter p(&img);
    paint(p, s, lightPalette(), img.width(), img.height(), o);
    p.end();
    return {nowMs() - t0, processMs() - c0};
}

void sendMouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A drag across the canvas from its centre, `frames` pointer moves of (dx, dy), each
// followed by the display frame it asks for; the wall time of each move and frame.
std::vector<double> panFrames(Canvas& cv, int frames, double dx, double dy) {
    QPointF at(cv.width() / 2.0, cv.height() / 2.0);
    sendMouse(&cv, QEvent::MouseButtonPress, at, Qt::LeftButton);
    std::vector<double> ms;
    for (int f = 0; f < frames; ++f) {
        // Back and forth, so that the drag stays over the drawing.
        const double dir = (f / 30) % 2 ? -1 : 1;
        at += QPointF(dir * dx, dir * dy);
        const double t0 = nowMs();
        sendMouse(&cv, QEvent::MouseMove, at, Qt::LeftButton);
        cv.repaint();
        ms.push_back(nowMs() - t0);
    }
    sendMouse(&cv, QEvent::MouseButtonRelease, at, Qt::NoButton);
    return ms;
}

double peakMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

long differingPixels(const QImage& a, const QImage& b) {
    long n = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) n += ra[x] != rb[x];
    }
    return n;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t records = 200000;
    int frames = 21, panCount = 90;
    std::string onlyView;
    int onlyVariant = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--records")) records = std::strtoul(argv[i + 1], nullptr, 10);
        else if (!std::strcmp(argv[i], "--frames")) frames = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--view")) onlyView = argv[i + 1];
        else if (!std::strcmp(argv[i], "--variant")) onlyVariant = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--pan-frames")) panCount = std::atoi(argv[i + 1]);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    loadBundledFonts();

    const sample::SitePlanFiles files = sample::makeSitePlan({records, 1});
    const CrdPoints crd = parseCRD(files.crd);
    Viewer viewer;
    ViewerState& s = viewer.state;
    s.model = buildModel(files.pl1, files.pl2, &crd);
    regroup(s);
    for (const LayerGroup& g : s.byLayer) s.layerVis[g.layer] = true;

    QImage img(1440, 900, QImage::Format_ARGB32_Premultiplied);
    const ViewTf fit = *fitView(extents(*s.model), img.width(), img.height(), 0);
    // The survey's first block lies at (12000, 8000); zoomed in, it fills the lower left.
    const double zoomK = fit.k * 20;
    const ViewTf zoomed{12000 - 100, 8000 - 100, zoomK};
    std::printf("%zu entities (%zu records asked for), %dx%d image, Fit at %.4f px/ft, zoomed at %.3f px/ft\n",
                s.model->ents.size(), records, img.width(), img.height(), fit.k, zoomK);
    std::printf("median of %d frames\n\n", frames);
    std::printf("%-8s %-22s %10s %9s %12s %10s\n", "view", "painting", "wall ms", "vs plain", "cpu ms (all)",
                "px differ");

    double fitMs = 0, zoomMs = 0;
    long differTotal = 0;
    for (const auto& [label, key, view] : {std::tuple{"Fit", "fit", fit}, std::tuple{"zoom 20x", "zoom", zoomed}}) {
        if (!onlyView.empty() && onlyView != key) continue;
        s.view = view;
        const std::size_t n = std::size(kVariants);
        std::vector<std::vector<double>> cpu(n), wall(n);
        for (int f = -2; f < frames; ++f)   // two frames to warm up
            for (std::size_t v = 0; v < n; ++v) {
                if (onlyVariant >= 0 && int(v) != onlyVariant) continue;
                const Sample t = paintOnce(img, s, kVariants[v].options);
                if (f >= 0) cpu[v].push_back(t.cpu), wall[v].push_back(t.wall);
            }
        // Every way must paint what the plain painting paints, pixel for pixel; the large
        // plan crowds ink over ink more than the tests' small drawings do.
        QImage plainImg(img.size(), img.format());
        paintOnce(plainImg, s, kVariants[0].options);
        std::vector<long> differ(n, 0);
        for (std::size_t v = 1; v < n; ++v) {
            if (onlyVariant >= 0 && int(v) != onlyVariant) continue;
            paintOnce(img, s, kVariants[v].options);
            differ[v] = differingPixels(img, plainImg);
        }
        const double plain = median(wall[0]);
        for (std::size_t v = 0; v < n; ++v) {
            if (wall[v].empty()) continue;
            const double m = median(wall[v]);
            std::printf("%-8s %-22s %10.2f %8.2fx %12.2f %10ld\n", label, kVariants[v].name, m, plain / m,
                        median(cpu[v]), differ[v]);
            differTotal += differ[v];
        }
        (std::strcmp(key, "fit") ? zoomMs : fitMs) = median(wall[kWindow]);
    }

    // Panning in the window: the canvas dragged at Fit and zoomed in.
    Canvas cv(viewer, nullptr);
    cv.resize(img.width(), img.height());
    cv.show();
    for (int i = 0; i < 10; ++i) QApplication::processEvents();   // the window is shown and exposed
    std::vector<double> pan;
    for (const auto& [label, view] : {std::pair{"Fit", fit}, std::pair{"zoom 20x", zoomed}}) {
        s.view = view;
        cv.draw();
        cv.repaint();
        const int painted = cv.paintCount();
        const double t0 = nowMs();
        const std::vector<double> ms = panFrames(cv, panCount, 7, 4);
        const double total = nowMs() - t0;
        if (ms.empty()) continue;
        if (cv.paintCount() - painted != panCount) std::printf("(only %d of the frames painted)\n", cv.paintCount() - painted);
        std::printf("pan at %-8s %d frames: %.1f frames/s, median %.2f ms, worst %.2f ms\n", label, panCount,
                    ms.size() / total * 1e3, median(ms), *std::max_element(ms.begin(), ms.end()));
        pan.insert(pan.end(), ms.begin(), ms.end());
    }
    double panTotal = 0;
    for (const double m : pan) panTotal += m;
    const double panWorst = pan.empty() ? 0 : *std::max_element(pan.begin(), pan.end());
    const double panFps = panTotal > 0 ? pan.size() / panTotal * 1e3 : 0;
    std::printf("summary paint: fit_ms=%.2f zoom20_ms=%.2f pan_worst_ms=%.2f pan_fps=%.1f px_differ=%ld peak_mb=%.0f\n",
                fitMs, zoomMs, panWorst, panFps, differTotal, peakMb());
    return 0;
}
