// The worst inputs the readers accept, built at the format's bounds, against an ordinary
// generated site plan of similar size. For each: the input's size, the time to build the
// model (and, where asked, to write and verify its DXF), the peak heap above the input,
// and both per MB of input.
//
//   bench_harden [--pages N] [--chain-kb K] [--records R] [--dxf]
//
// The drawings:
// - site plan: the generated sample grown to R records (the baseline);
// - splines: N pages, each holding 18 'V' records of 4,999 vertices (the largest count
//   read), all over one shared vertex array in the pool; each record differs from the
//   others in bytes no decoder reads, so none is dropped as a copy;
// - dense chain: a PL1 of K KiB in which every four bytes from the first page on name the
//   offset four bytes further, the longest page chain a file of that size can hold;
// - full pages: N pages of 18 distinct 'l' records each, in an ordinary chain.
//
// Peak heap is counted by this program's own operator new, so it is exact and does not
// depend on the allocator's page reuse.
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "bench/common/summary.h"
#include "core/model.h"
#include "export/dxf.h"
#include "export/verify.h"
#include "tools/dev/fixture/fixture.h"
#include "tools/dev/sample/site_plan.h"

namespace {

std::atomic<std::size_t> gLive{0}, gPeak{0};

void noteAlloc(void* p) {
    if (!p) return;
    const std::size_t now = gLive += malloc_usable_size(p);
    std::size_t peak = gPeak.load();
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
    }
}

}  // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    noteAlloc(p);
    return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept {
    if (p) gLive -= malloc_usable_size(p);
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using dl::fx::Buf;

struct Drawing {
    std::string name;
    Buf pl1, pl2;
    std::string key;   // its name in the summary line
};

constexpr int kRecordsPerPage = 18;   // 18 x 55 bytes fill the 1010 record bytes of a page

Drawing sitePlan(std::size_t records) {
    auto f = dl::sample::makeSitePlan({records, 1});
    return {"site plan (baseline)", std::move(f.pl1), std::move(f.pl2), "site"};
}

Drawing maxSplines(int pages) {
    dl::fx::Pl2Builder pool;
    std::vector<std::pair<double, double>> xy;
    for (int i = 0; i < 4999; ++i) xy.push_back({5000 + i * 0.7, 8000 + (i % 11) * 0.3});
    const std::uint32_t at = pool.addVertices(xy);
    dl::fx::Pl1Builder b;
    for (int p = 0; p < pages; ++p) {
        b.newPage();
        for (int r = 0; r < kRecordsPerPage; ++r) {
            dl::fx::Rec rec = dl::fx::splineRec(4999, at);
            const int k = p * kRecordsPerPage + r;
            rec.payload[0] = static_cast<std::uint8_t>(k);          // bytes no decoder reads
            rec.payload[1] = static_cast<std::uint8_t>(k >> 8);
            rec.payload[2] = static_cast<std::uint8_t>(k >> 16);
            b.add(1, rec);
        }
    }
    return {"splines, 4,999 vertices each", b.build(), pool.b, "splines"};
}

Drawing denseChain(std::size_t kib) {
    Buf b(kib * 1024, 0);
    for (std::size_t o = 1024; o + 4 <= b.size(); o += 4) {
        const auto next = static_cast<std::uint32_t>(o + 4);
        std::memcpy(&b[o], &next, 4);
    }
    return {"dense page chain", std::move(b), {}, "chain"};
}

Drawing fullPages(int pages) {
    dl::fx::Pl1Builder b;
    for (int p = 0; p < pages; ++p) {
        b.newPage();
        for (int r = 0; r < kRecordsPerPage; ++r) {
            const int k = p * kRecordsPerPage + r;
            b.add(1 + k % 200, dl::fx::lineRec(1000 + k * 0.5, 2000 + r, 0.25f * r, 1.5f, 'D', 1, 0.2f));
        }
    }
    return {"full pages of 'l' records", b.build(), {}, "pages"};
}

double seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void measure(const Drawing& d, bool dxf, dl::bench::SummaryLine& summary) {
    const double mb = static_cast<double>(d.pl1.size() + d.pl2.size()) / (1024.0 * 1024.0);
    const std::size_t base = gLive.load();
    gPeak = base;
    dl::Model m;
    const double tBuild = seconds([&] { m = dl::buildModel(dl::Bytes(d.pl1), dl::Bytes(d.pl2), nullptr); });
    const double peakBuild = static_cast<double>(gPeak.load() - base) / (1024.0 * 1024.0);
    std::size_t points = 0;
    for (const auto& e : m.ents)
        if (const auto* p = std::get_if<dl::Pline>(&e.g)) points += p->pts.size();
    std::printf("%-30s in %8.3f MB  recs %7d  ents %8zu  pline pts %10zu\n", d.name.c_str(), mb, m.nrec,
                m.ents.size(), points);
    std::printf("%-30s build %8.3f s  peak %9.1f MB  | per MB of input: %8.3f s  %9.1f MB"
                "  | per record: %8.3f ms  %8.1f KB\n",
                "", tBuild, peakBuild, tBuild / mb, peakBuild / mb, m.nrec ? 1000 * tBuild / m.nrec : 0.0,
                m.nrec ? 1024 * peakBuild / m.nrec : 0.0);
    summary.add(d.key + "_build_s", tBuild).add(d.key + "_build_peak_mb", peakBuild);
    if (!dxf) return;
    gPeak = gLive.load();
    const std::size_t before = gLive.load();
    std::string text;
    std::size_t issues = 0;
    const double tDxf = seconds([&] {
        text = dl::toDXF(dl::assembleModel(m, {}), m.layers);
        issues = dl::checkDXF(text).size();
    });
    const double peakDxf = static_cast<double>(gPeak.load() - before) / (1024.0 * 1024.0);
    std::printf("%-30s dxf   %8.3f s  peak %9.1f MB  text %9.1f MB  issues %zu | per MB of input: %8.3f s  %9.1f MB\n",
                "", tDxf, peakDxf, static_cast<double>(text.size()) / (1024.0 * 1024.0), issues, tDxf / mb,
                peakDxf / mb);
    summary.add(d.key + "_dxf_s", tDxf).add(d.key + "_dxf_peak_mb", peakDxf);
}

}  // namespace

int main(int argc, char** argv) {
    int pages = 8;
    std::size_t chainKb = 1024, records = 20000;
    bool dxf = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--pages" && i + 1 < argc) pages = std::atoi(argv[++i]);
        else if (a == "--chain-kb" && i + 1 < argc) chainKb = std::strtoul(argv[++i], nullptr, 10);
        else if (a == "--records" && i + 1 < argc) records = std::strtoul(argv[++i], nullptr, 10);
        else if (a == "--dxf") dxf = true;
        else {
            std::fprintf(stderr, "usage: bench_harden [--pages N] [--chain-kb K] [--records R] [--dxf]\n");
            return 2;
        }
    }
    dl::bench::SummaryLine summary("harden");
    for (const auto& make : std::vector<std::function<Drawing()>>{
             [&] { return sitePlan(records); }, [&] { return maxSplines(pages); },
             [&] { return denseChain(chainKb); }, [&] { return fullPages(pages * 64); }}) {
        measure(make(), dxf, summary);
    }
    summary.add("peak_mb", dl::bench::peakMegabytes()).print();
    return 0;
}
