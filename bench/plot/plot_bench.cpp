// Plotting the large generated site plan, grown with its blocks densely lettered (the
// labels, curves and library figures that cost a plot far more than its DXF): a PDF of
// ARCH-D fitted and at the sheet's own scale, a 150-dpi PNG and an SVG of the fitted
// page, beside writing and verifying its DXF in the same run. Prints the median time of
// each, the size of what it makes and the peak memory. With --only, one output alone (dxf,
// pdf, png or svg), so that the process's peak memory is that output's.
//
//   bench_plot [--records N] [--rounds K] [--only OUTPUT]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <sys/resource.h>

#include "bench/common/summary.h"
#include "core/model.h"
#include "export/dxf.h"
#include "export/verify.h"
#include "plot/render.h"
#include "tools/dev/sample/site_plan.h"

namespace {

long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The processor time the process has used so far (all threads, user and system), ms.
double cpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

// The median wall time and processor time of `rounds` runs of `work` (ms), and the size
// the last one made. On a busy machine the processor time is the steadier figure.
struct Timing {
    double ms, cpuMs;
    std::size_t size;
};
Timing timed(int rounds, const std::function<std::size_t()>& work) {
    std::vector<double> ms, cpu;
    std::size_t size = 0;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = cpuMs();
        size = work();
        cpu.push_back(cpuMs() - c0);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    return {ms[ms.size() / 2], cpu[cpu.size() / 2], size};
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t records = 200000;
    int rounds = 5;
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--records")) records = std::stoul(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(1, std::stoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--only")) only = argv[i + 1];
    }
    const auto wanted = [&](const char* output) { return only.empty() || only == output; };
    const dl::OffscreenPainting painting("bench_plot");

    const auto files = dl::sample::makeSitePlan({records, 1, true});
    const auto crd = dl::parseCRD(dl::Bytes(files.crd));
    const dl::Scene state =
        dl::sceneOf(dl::buildModel(dl::Bytes(files.pl1), dl::Bytes(files.pl2), &crd), {true, true});
    // The whole drawing fitted to ARCH-D draws every entity; the sheet at its own scale
    // draws what lies on the sheet.
    const auto jobOf = [&](dl::PlotScale::Kind scale) {
        dl::PlotRequest request;
        request.paper = "ARCH-D";
        request.scale = {scale, 0};
        return dl::PlotJob{&state, "SITEPLAN", dl::layoutFor(state, request, dl::wholeDrawing(state, 0).value_or(dl::PlotContent{}))};
    };
    const dl::PlotJob job = jobOf(dl::PlotScale::Fit);
    const dl::PlotJob onSheet = jobOf(state.model->sheetTf ? dl::PlotScale::Sheet : dl::PlotScale::Fit);
    std::printf("%zu records, %zu entities, ARCH-D fitted at %s and on the sheet at %s, %d rounds (median)\n", records,
                state.assembled.size(), dl::scaleText(job.layout.feetPerInch).c_str(),
                dl::scaleText(onSheet.layout.feetPerInch).c_str(), rounds);
    std::size_t texts = 0, inserts = 0, arcs = 0;
    for (const dl::Entity& e : state.assembled) {
        texts += std::holds_alternative<dl::Text>(e.g);
        inserts += std::holds_alternative<dl::Insert>(e.g);
        arcs += std::holds_alternative<dl::Arc>(e.g);
    }
    std::printf("%zu texts, %zu inserts, %zu arcs\n", texts, inserts, arcs);
    std::printf("peak memory after building: %ld MB\n", peakKb() / 1024);

    dl::bench::SummaryLine summary("plot");
    summary.add("records", static_cast<double>(records));
    const auto report = [&](const char* what, const char* key, Timing t) {
        std::printf("%-22s %9.1f ms (cpu %8.1f ms) %12zu bytes   peak %ld MB\n", what, t.ms, t.cpuMs, t.size,
                    peakKb() / 1024);
        summary.add(key, t.ms);
        summary.add(std::string(key, std::strlen(key) - 3) + "_cpu_ms", t.cpuMs);
    };
    if (wanted("dxf"))
        report("DXF write + verify", "dxf_ms", timed(rounds, [&] {
                   const std::string text = dl::toDXF(state.assembled, state.model->layers);
                   return text.size() + dl::checkDXF(text).size() * 0;
               }));
    if (wanted("pdf")) {
        report("PDF fitted", "pdf_fit_ms", timed(rounds, [&] { return std::size_t(dl::plotPdf({job}, {}, "SITEPLAN").size()); }));
        report("PDF on the sheet", "pdf_sheet_ms",
               timed(rounds, [&] { return std::size_t(dl::plotPdf({onSheet}, {}, "SITEPLAN").size()); }));
    }
    if (wanted("png"))
        report("PNG 150 dpi fitted", "png150_ms", timed(rounds, [&] {
                   QString err;
                   return std::size_t(dl::plotPng(job, {}, 150, err).value_or(QByteArray()).size());
               }));
    if (wanted("svg"))
        report("SVG fitted", "svg_ms", timed(rounds, [&] { return std::size_t(dl::plotSvg(job, {}, "SITEPLAN").size()); }));
    summary.add("peak_mb", dl::bench::peakMegabytes()).print();
    return 0;
}
