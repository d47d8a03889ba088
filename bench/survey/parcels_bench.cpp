// Parcels of the large generated site plan, beside opening it (building the model and
// its assembled list): on the parcel layers its names choose, and on every layer with
// line work, the worst the line work of this drawing can ask of the noding. Prints the
// median time of each, the parcels and notes it finds, and the peak memory.
//
//   bench_parcels [--records N] [--rounds K]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/common/summary.h"
#include "core/model.h"
#include "survey/parcels.h"
#include "tools/dev/sample/site_plan.h"

namespace {

double medianMs(int rounds, const std::function<void()>& work) {
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t records = 200000;
    int rounds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--records")) records = std::stoul(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(1, std::stoi(argv[i + 1]));
    }
    const auto files = dl::sample::makeSitePlan({records, 1});
    const auto crd = dl::parseCRD(dl::Bytes(files.crd));
    dl::Model model;
    std::vector<dl::Entity> list;
    const double openMs = medianMs(rounds, [&] {
        model = dl::buildModel(dl::Bytes(files.pl1), dl::Bytes(files.pl2), &crd);
        list = dl::assembleModel(model, {});
    });
    std::printf("%zu records, %zu entities, %d rounds (median)\n", records, list.size(), rounds);
    std::printf("%-34s %9.1f ms   peak %.0f MB\n", "open (build + assemble)", openMs, dl::bench::peakMegabytes());

    dl::bench::SummaryLine summary("parcels");
    summary.add("records", static_cast<double>(records)).add("open_ms", openMs);
    std::vector<int> everyLayer;
    for (const auto& [n, def] : model.layers) everyLayer.push_back(n);
    const struct {
        const char* what;
        const char* key;
        std::vector<int> layers;
    } runs[] = {{"parcels, named layers", "parcels_ms", dl::defaultParcelLayers(model)},
                {"parcels, every layer", "every_layer_ms", everyLayer}};
    for (const auto& run : runs) {
        dl::ParcelResult r;
        const double ms = medianMs(rounds, [&] { r = dl::findParcels(model, list, dl::ParcelOptions{run.layers, 0.01}); });
        std::printf("%-34s %9.1f ms   peak %.0f MB   %zu parcels, %zu notes\n", run.what, ms, dl::bench::peakMegabytes(),
                    r.parcels.size(), r.notes.size());
        for (const std::string& note : r.notes) std::printf("    %.160s\n", note.c_str());
        summary.add(run.key, ms);
    }
    summary.add("peak_mb", dl::bench::peakMegabytes());
    summary.print();
    return 0;
}
