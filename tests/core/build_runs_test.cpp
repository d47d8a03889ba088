// The builder shares its work over threads: the record walk and the contour search run in
// consecutive runs joined in order. The model must be the one a single thread builds, on
// every kind of drawing, damaged ones included. Each drawing is built on one thread and
// then in runs forced down to a few records each, so that every join and every seam
// between runs is exercised even on small drawings; the two are compared through what
// users get from them: the statistics line and the DXF text under every toggle.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "core/model.h"
#include "core/pl1.h"
#include "export/dxf.h"
#include "tests/export/test_drawings.h"
#include "tools/convert/summary.h"
#include "tools/dev/sample/site_plan.h"

using namespace dl;
using namespace dl::fx;
using namespace dl::test;

namespace {

struct Drawing {
    std::string name;
    DrawingBytes files;
};

DrawingBytes generated(std::size_t records, std::uint32_t seed) {
    const auto f = sample::makeSitePlan({records, seed});
    return {f.pl1, f.pl2, f.crd};
}

// Bytes of the drawing's files flipped at random places after their headers: records that
// fail to decode, counters, broken chains and pool references.
DrawingBytes damaged(DrawingBytes d, std::uint32_t seed, int flips) {
    std::mt19937 rng(seed);
    for (Buf* b : {&d.pl1, &d.pl2})
        if (b->size() > 2048)
            for (int i = 0; i < flips; ++i) (*b)[1024 + rng() % (b->size() - 1024)] ^= static_cast<std::uint8_t>(1 + rng() % 255);
    return d;
}

// 92 records over one shared vertex array: the drawing runs out of spline points part way,
// and which records are refused depends on all the records before them.
DrawingBytes splineBudgetPlan() {
    Pl2Builder p;
    std::vector<std::pair<double, double>> v;
    for (int i = 0; i < 4999 + 92; ++i) v.emplace_back(i, (i % 5) * 0.5);
    const auto off = p.addVertices(v);
    Pl1Builder b;
    for (std::uint32_t i = 0; i < 92; ++i) b.add(1, splineRec(4999, off + 16 * i));
    return {b.build(), p.b, {}};
}

std::vector<Drawing> drawings() {
    std::vector<Drawing> out{
        {"fixture site plan", sitePlan()},
        {"CRD points", crdPointPlan()},
        {"damaged angles", damagedAnglePlan()},
        {"tiny coordinate", tinyCoordinatePlan()},
        {"unreadable", unreadablePlan()},
        {"spline budget", splineBudgetPlan()},
        {"sample", generated(0, 1)},
    };
    const DrawingBytes big = generated(5000, 3);
    for (std::uint32_t seed : {1u, 2u}) out.push_back({"damaged " + std::to_string(seed), damaged(big, seed, 300)});
    DrawingBytes cut = big;
    cut.pl1.resize(cut.pl1.size() * 2 / 3);
    out.push_back({"cut short", cut});
    return out;
}

// What users get from a model: the statistics line under each toggle, and the DXF with
// neither and with both (stitches and the placed sheet).
std::vector<std::string> outputsOf(const Model& m) {
    std::vector<std::string> out;
    for (bool stitch : {false, true})
        for (bool sheet : {false, true}) out.push_back(summaryJson("D", m, {stitch, sheet}));
    for (bool both : {false, true}) out.push_back(toDXF(assembleModel(m, {both, both}), m.layers));
    return out;
}

// The outputs, or the reader's one whole-file failure.
std::vector<std::string> build(const DrawingBytes& d, const BuildWork& work) {
    const CrdPoints crd = parseCRD(Bytes(d.crd));
    try {
        return outputsOf(buildModel(Bytes(d.pl1), Bytes(d.pl2), d.crd.empty() ? nullptr : &crd, work));
    } catch (const Pl1Error& e) {
        return {std::string("Pl1Error: ") + e.what()};
    }
}

TEST(BuildRuns, EveryShareOfTheWorkBuildsTheOneThreadModel) {
    const BuildWork shares[] = {{3, 1, {}}, {8, 1, {}}, {2, 4000, {}}, {}};
    for (const Drawing& d : drawings()) {
        SCOPED_TRACE(d.name);
        const auto reference = build(d.files, BuildWork{1, 16384, {}});
        for (const BuildWork& w : shares) {
            SCOPED_TRACE("workers " + std::to_string(w.workers) + ", runs of at least " + std::to_string(w.minItems));
            const auto shared = build(d.files, w);
            ASSERT_EQ(shared.size(), reference.size());
            for (std::size_t i = 0; i < reference.size(); ++i) EXPECT_TRUE(shared[i] == reference[i]) << "output " << i;
        }
    }
}

TEST(BuildRuns, RunsCoverTheItemsInOrder) {
    EXPECT_EQ(runsFor(100, {4, 1, {}}), 4u);
    EXPECT_EQ(runsFor(100, {4, 40, {}}), 2u);    // no run under 40 items
    EXPECT_EQ(runsFor(10, {4, 40, {}}), 1u);
    EXPECT_EQ(runsFor(0, {4, 1, {}}), 1u);
    // The default share: a drawing is cut into runs only from twice the least run on, and
    // never into more runs than it may have workers. (Builds under it are compared above,
    // and every seam is exercised there by the forced short runs.)
    const std::size_t least = BuildWork{}.minItems;
    EXPECT_EQ(runsFor(2 * least - 1, {2, least, {}}), 1u);
    EXPECT_EQ(runsFor(2 * least, {2, least, {}}), 2u);
    EXPECT_EQ(runsFor(100 * least, {2, least, {}}), 2u);
    EXPECT_EQ(runsFor(100 * least, {3, least, {}}), 3u);
    for (std::size_t runs : {1u, 3u, 7u}) {
        std::vector<int> seen(50, 0);
        std::vector<std::size_t> starts(runs, 99);
        forEachRun(50, runs, [&](std::size_t k, std::size_t b, std::size_t e) {
            starts[k] = b;
            for (std::size_t i = b; i < e; ++i) ++seen[i];
        });
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 50) << runs;
        EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end()));
    }
    EXPECT_THROW(forEachRun(10, 3, [](std::size_t k, std::size_t, std::size_t) {
                     if (k == 2) throw std::runtime_error("run 2");
                 }),
                 std::runtime_error);
}

}  // namespace
