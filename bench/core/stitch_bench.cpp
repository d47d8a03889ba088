// Contour stitching on generated chains: 50k, 100k and 200k pieces spread like real
// contours (cost should grow about linearly), and adversarial densities with thousands
// of pieces in one 30-ft cell.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "bench/common/keeping_reporter.h"
#include "bench/common/summary.h"
#include "core/stitch.h"

namespace {

// Parallel contour chains 50 ft apart, pieces of about 20 ft with a small gap after
// every fifth piece.
std::vector<dl::Entity> spreadChains(std::size_t pieces) {
    std::vector<dl::Entity> ents;
    ents.reserve(pieces);
    const std::size_t perChain = 500;
    for (std::size_t k = 0; ents.size() < pieces; ++k) {
        double x = 0, y = 50.0 * k;
        for (std::size_t i = 0; i < perChain && ents.size() < pieces; ++i) {
            const double nx = x + 20, ny = 50.0 * k + 8 * std::sin(nx / 70);
            const double az = std::atan2(nx - x, ny - y);
            ents.push_back({1, dl::Line{x, y, nx, ny, 'A', az}});
            const double gap = i % 5 == 4 ? 1.5 : 0;
            x = nx + gap;
            y = ny;
        }
    }
    return ents;
}

// Pieces of 1 ft, all heading east, packed into one 30-ft cell on a fine lattice: every
// end sees every start ahead of it within reach.
std::vector<dl::Entity> denseCell(std::size_t pieces) {
    std::vector<dl::Entity> ents;
    const std::size_t side = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(pieces))));
    const double step = 29.0 / static_cast<double>(side);
    for (std::size_t i = 0; i < pieces; ++i) {
        const double x = (i % side) * step, y = (i / side) * step;
        ents.push_back({1, dl::Line{x, y, x + 0.3, y, 'A', std::numbers::pi / 2}});
    }
    return ents;
}

void BM_StitchSpread(benchmark::State& state) {
    const auto ents = spreadChains(static_cast<std::size_t>(state.range(0)));
    std::size_t n = 0;
    for (auto _ : state) {
        auto st = dl::stitchContours(ents);
        n = st.size();
        benchmark::DoNotOptimize(st);
    }
    state.counters["stitches"] = static_cast<double>(n);
    state.SetComplexityN(state.range(0));
}

void BM_StitchDenseCell(benchmark::State& state) {
    const auto ents = denseCell(static_cast<std::size_t>(state.range(0)));
    std::size_t n = 0;
    for (auto _ : state) {
        auto st = dl::stitchContours(ents);
        n = st.size();
        benchmark::DoNotOptimize(st);
    }
    state.counters["stitches"] = static_cast<double>(n);
}

BENCHMARK(BM_StitchSpread)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_StitchDenseCell)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    dl::bench::KeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    dl::bench::SummaryLine("stitch")
        .add("spread_50k_ms", reporter.ms("BM_StitchSpread/50000"))
        .add("spread_200k_ms", reporter.ms("BM_StitchSpread/200000"))
        .add("dense_1000_ms", reporter.ms("BM_StitchDenseCell/1000"))
        .add("dense_4000_ms", reporter.ms("BM_StitchDenseCell/4000"))
        .add("peak_mb", dl::bench::peakMegabytes())
        .print();
    return 0;
}
