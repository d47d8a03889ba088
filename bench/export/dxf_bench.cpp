// Writing and verifying the DXF text of a large generated site plan, in MB/s of DXF
// text; packing that text into a ZIP archive for comparison.
//
//   bench_dxf [--records N] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>
#include <string>

#include "bench/common/keeping_reporter.h"
#include "bench/common/summary.h"
#include "core/model.h"
#include "export/dxf.h"
#include "export/verify.h"
#include "export/zip.h"
#include "tools/dev/sample/site_plan.h"

namespace {

// Default record count; main overwrites it from --records before drawing() is first called, and
// later changes would have no effect because the drawing is built only once.
std::size_t gRecords = 200000;

struct Drawing {
    dl::Model model;
    std::vector<dl::Entity> list;   // assembled with both toggles, as exported
    std::string text;
};

// Built on the first call and then shared by every benchmark, so generating, parsing, building and
// assembling stay outside the timed loops.
const Drawing& drawing() {
    static const Drawing d = [] {
        const auto f = dl::sample::makeSitePlan({gRecords, 1});
        const auto crd = dl::parseCRD(dl::Bytes(f.crd));
        Drawing d{dl::buildModel(dl::Bytes(f.pl1), dl::Bytes(f.pl2), &crd), {}, {}};
        d.list = dl::assembleModel(d.model, {true, true});
        d.text = dl::toDXF(d.list, d.model.layers);
        return d;
    }();
    return d;
}

// The rate always counts the reference DXF text, even for verifying or zipping, so all four report
// MB/s of the same text: 10 iterations over 50 MB give 500 MB.
void setTextRate(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * drawing().text.size()));
}

void BM_WriteDxf(benchmark::State& state) {
    const Drawing& d = drawing();
    for (auto _ : state) benchmark::DoNotOptimize(dl::toDXF(d.list, d.model.layers));
    setTextRate(state);
}

void BM_VerifyDxf(benchmark::State& state) {
    const Drawing& d = drawing();
    for (auto _ : state) benchmark::DoNotOptimize(dl::checkDXF(d.text));
    setTextRate(state);
}

// What an export does after assembling: write, then verify.
void BM_WriteAndVerifyDxf(benchmark::State& state) {
    const Drawing& d = drawing();
    for (auto _ : state) {
        // The text is written anew in each iteration, so its allocation is part of the measured
        // pair.
        const std::string text = dl::toDXF(d.list, d.model.layers);
        benchmark::DoNotOptimize(dl::checkDXF(text));
    }
    setTextRate(state);
}

void BM_ZipDxf(benchmark::State& state) {
    const std::vector<dl::ZipItem> items = {{"SITEPLAN.dxf", drawing().text}};
    std::size_t size = 0;
    for (auto _ : state) size = dl::makeZip(items).size();
    setTextRate(state);
    // Compressed size over text size, from the last iteration: 12 MB packed from 60 MB gives 0.2.
    state.counters["ratio"] = static_cast<double>(size) / static_cast<double>(drawing().text.size());
}

BENCHMARK(BM_WriteDxf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyDxf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteAndVerifyDxf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipDxf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Only the first --records with a value is taken; its two entries are shifted out (argc-i-2
    // pointers move left), so the benchmark library never sees them. With "prog --records 5000
    // --x", the one pointer to --x moves to index 1 and argc drops from 4 to 2.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--records") == 0) {
            gRecords = std::stoul(argv[i + 1]);
            std::memmove(argv + i, argv + i + 2, sizeof(char*) * (argc - i - 2));
            argc -= 2;
            break;
        }
    // Called before Initialize so the drawing is built with the chosen record count and its cost
    // is not in any benchmark.
    const Drawing& d = drawing();
    std::cout << "drawing: " << d.model.nrec << " records, " << d.list.size() << " entities exported, DXF "
              << d.text.size() / 1048576.0 << " MB\n";
    benchmark::Initialize(&argc, argv);
    dl::bench::KeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    dl::bench::SummaryLine("dxf")
        .add("records", d.model.nrec)
        .add("dxf_mb", d.text.size() / 1048576.0)
        .add("write_ms", reporter.ms("BM_WriteDxf"))
        .add("verify_ms", reporter.ms("BM_VerifyDxf"))
        .add("write_verify_ms", reporter.ms("BM_WriteAndVerifyDxf"))
        .add("zip_ms", reporter.ms("BM_ZipDxf"))
        .add("peak_mb", dl::bench::peakMegabytes())
        .print();
    return 0;
}
