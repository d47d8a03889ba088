// Frame times of `paint` on the 200,000-record generated site plan, into an offscreen
// 1440 x 900 image: at Fit, where every entity is in view and most are shorter than a
// pixel, and zoomed in 20 times on the corner of the survey, where most lie outside.
//
// Each view is painted the straightforward way (every entity, a pen set for each, one
// draw call per line) and with the faster ways added one after another. The variants
// take turns frame by frame, so that a busy machine slows them alike; the table gives
// the median of each and its ratio to the straightforward painting.
//
// Times are the painting thread's processor time, which waiting for a busy machine does
// not inflate; wall-clock times are shown beside them. For figures that do not depend on
// the load at all, count instructions with callgrind (bench/README.md).
//
//   bench_paint [--records N] [--frames N] [--view fit|zoom] [--variant I]
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <ctime>
#include <vector>

#include "tools/sample/site_plan.h"
#include "viewer/paint.h"
#include "viewer/style.h"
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
    {"+ direct pixels", {true, true, true, true}},
};

double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Sample {
    double cpu, wall;
};

Sample paintOnce(QImage& img, const ViewerState& s, const PaintOptions& o) {
    const double c0 = threadMs();
    const auto t0 = std::chrono::steady_clock::now();
    QPainter p(&img);
    paint(p, s, lightPalette(), img.width(), img.height(), o);
    p.end();
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = threadMs() - c0;
    return {cpu, wall};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t records = 200000;
    int frames = 21;
    std::string onlyView;
    int onlyVariant = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--records")) records = std::strtoul(argv[i + 1], nullptr, 10);
        else if (!std::strcmp(argv[i], "--frames")) frames = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--view")) onlyView = argv[i + 1];
        else if (!std::strcmp(argv[i], "--variant")) onlyVariant = std::atoi(argv[i + 1]);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    loadBundledFonts();

    const sample::SitePlanFiles files = sample::makeSitePlan({records, 1});
    const CrdPoints crd = parseCRD(files.crd);
    ViewerState s;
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
    std::printf("%-8s %-22s %10s %9s %10s\n", "view", "painting", "cpu ms", "vs plain", "wall ms");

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
        const double plain = median(cpu[0]);
        for (std::size_t v = 0; v < n; ++v) {
            if (cpu[v].empty()) continue;
            const double m = median(cpu[v]);
            std::printf("%-8s %-22s %10.2f %8.2fx %10.2f\n", label, kVariants[v].name, m, plain / m, median(wall[v]));
        }
    }
    if (qEnvironmentVariableIsSet("DL_PER_LAYER")) {
        for (const auto& [key, view] : {std::pair{"fit", fit}, std::pair{"zoom", zoomed}}) {
            s.view = view;
            const auto all = s.layerVis;
            for (const LayerGroup& g : s.byLayer) {
                for (auto& [l, v] : s.layerVis) v = l == g.layer;
                std::vector<double> c;
                for (int f = 0; f < frames; ++f) c.push_back(paintOnce(img, s, kVariants[4].options).cpu);
                std::printf("%s layer %d (%zu ents): %.2f ms\n", key, g.layer, g.ents.size(), median(c));
            }
            for (auto& [l, v] : s.layerVis) v = false;
            std::vector<double> c;
            for (int f = 0; f < frames; ++f) c.push_back(paintOnce(img, s, kVariants[4].options).cpu);
            std::printf("%s nothing: %.2f ms\n", key, median(c));
            s.layerVis = all;
        }
    }
    return 0;
}
