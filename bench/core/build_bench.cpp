// Building the model of a large generated site plan: the record store alone, the whole
// build (read + decode + later stages) shared over the cores and on one thread, and
// assembling with both toggles. The first build of the process is timed on its own: it
// is what opening a drawing costs, new memory and all, while the repeated builds reuse
// memory the process already has.
//
//   bench_build [--records N] [google benchmark flags]
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <string>

#include "core/model.h"
#include "bench/common/keeping_reporter.h"
#include "bench/common/summary.h"
#include "core/pl1.h"
#include "tools/dev/sample/site_plan.h"

namespace {

std::size_t gRecords = 200000;

const dl::sample::SitePlanFiles& plan() {
    static const auto files = dl::sample::makeSitePlan({gRecords, 1});
    return files;
}

void setRates(benchmark::State& state, std::size_t records) {
    const auto& f = plan();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.pl1.size()));
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(records) * state.iterations(),
                                                     benchmark::Counter::kIsRate);
}

void BM_ParsePL1(benchmark::State& state) {
    const auto& f = plan();
    std::size_t n = 0;
    for (auto _ : state) {
        auto store = dl::parsePL1(dl::Bytes(f.pl1));
        n = store.recs.size();
        benchmark::DoNotOptimize(store);
    }
    setRates(state, n);
}

void BM_BuildModel(benchmark::State& state) {
    const auto& f = plan();
    const auto crd = dl::parseCRD(dl::Bytes(f.crd));
    std::size_t n = 0;
    for (auto _ : state) {
        auto m = dl::buildModel(dl::Bytes(f.pl1), dl::Bytes(f.pl2), &crd);
        n = static_cast<std::size_t>(m.nrec);
        benchmark::DoNotOptimize(m);
    }
    setRates(state, n);
}

// The same build on this thread alone: the reference the shared build is measured against.
void BM_BuildModelOneThread(benchmark::State& state) {
    const auto& f = plan();
    const auto crd = dl::parseCRD(dl::Bytes(f.crd));
    std::size_t n = 0;
    for (auto _ : state) {
        auto m = dl::buildModel(dl::Bytes(f.pl1), dl::Bytes(f.pl2), &crd, dl::BuildWork{1, 16384, {}});
        n = static_cast<std::size_t>(m.nrec);
        benchmark::DoNotOptimize(m);
    }
    setRates(state, n);
}

void BM_AssembleBothToggles(benchmark::State& state) {
    const auto& f = plan();
    const auto crd = dl::parseCRD(dl::Bytes(f.crd));
    const auto m = dl::buildModel(dl::Bytes(f.pl1), dl::Bytes(f.pl2), &crd);
    for (auto _ : state) {
        auto list = dl::assembleModel(m, {true, true});
        auto groups = dl::groupByLayer(list);
        benchmark::DoNotOptimize(groups);
    }
    state.counters["entities"] = static_cast<double>(m.ents.size());
}

BENCHMARK(BM_ParsePL1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildModel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildModelOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AssembleBothToggles)->Unit(benchmark::kMillisecond);

long maxRssKb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

struct FirstBuild {
    double ms = 0;
    double peakAboveFilesMb = 0;
    int records = 0;
};

// The process's first build: its time, and its peak memory above what holding the files takes.
FirstBuild firstBuild() {
    const auto& f = plan();
    const auto crd = dl::parseCRD(dl::Bytes(f.crd));
    const long before = maxRssKb();
    FirstBuild out;
    {
        const auto t0 = std::chrono::steady_clock::now();
        auto m = dl::buildModel(dl::Bytes(f.pl1), dl::Bytes(f.pl2), &crd);
        out.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        out.records = m.nrec;
        std::cout << "drawing: " << m.nrec << " records, " << m.ents.size() << " entities, PL1 "
                  << f.pl1.size() / 1048576.0 << " MB, PL2 " << f.pl2.size() / 1048576.0 << " MB\n";
    }
    out.peakAboveFilesMb = (maxRssKb() - before) / 1024.0;
    std::cout << "first build: " << out.ms << " ms; peak memory " << out.peakAboveFilesMb << " MB above the files\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--records") == 0) {
            gRecords = std::stoul(argv[i + 1]);
            std::memmove(argv + i, argv + i + 2, sizeof(char*) * (argc - i - 2));
            argc -= 2;
            break;
        }
    const FirstBuild first = firstBuild();
    benchmark::Initialize(&argc, argv);
    dl::bench::KeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    dl::bench::SummaryLine("build")
        .add("records", first.records)
        .add("first_build_ms", first.ms)
        .add("build_ms", reporter.ms("BM_BuildModel"))
        .add("build_one_thread_ms", reporter.ms("BM_BuildModelOneThread"))
        .add("parse_ms", reporter.ms("BM_ParsePL1"))
        .add("assemble_ms", reporter.ms("BM_AssembleBothToggles"))
        .add("first_build_peak_mb", first.peakAboveFilesMb)
        .add("peak_mb", dl::bench::peakMegabytes())
        .print();
    return 0;
}
