// The model builder: records -> layer table -> record walk -> stitching, title sheet,
// scale bars.
#include <iterator>
#include <memory>

#include "core/layers.h"
#include "core/memory.h"
#include "core/parallel.h"
#include "core/record_walk.h"
#include "core/scalebar.h"
#include "core/sheet.h"
#include "core/stitch.h"

namespace dl {

const char* kindName(const Entity& e) {
    static constexpr const char* kNames[] = {"line", "pline", "text", "arc", "insert"};
    return kNames[e.g.index()];
}

std::vector<std::pair<const char*, int>> kindCounts(const std::vector<Entity>& ents) {
    std::vector<std::pair<const char*, int>> out;
    for (const Entity& e : ents) {
        const char* kind = kindName(e);
        auto it = out.begin();
        while (it != out.end() && it->first != kind) ++it;
        if (it == out.end()) out.emplace_back(kind, 1);
        else ++it->second;
    }
    return out;
}

namespace {

// Room for the entities of `records` records: most records give one entity and an arrowed
// 'l' line four, so a quarter more keeps the list from moving in the middle of the walk
// (room never written costs address space only).
std::size_t entityRoomFor(std::size_t records) { return records + records / 4 + 16; }

// A run of records after the first, walked into a model part of its own.
struct WalkPart {
    Model m;
    Walk w;
    explicit WalkPart(const Walk& first) : w{first.pl1, first.points, first.scale, m, {}, {}} {}
};

void addCounters(Counters& into, const Counters& from) {
    for (const auto& [key, n] : from) into[key] += n;
}

// Appends a later run's part to the walk so far, as if the walk had gone on through it.
// Only the spline points tie a run to the runs before it: the drawing's budget is shared
// in record order. A run that was refused points, or that would overdraw the budget after
// the runs before it, is walked again in its place.
void joinPart(Walk& w, WalkPart& part, const Pl1Store& store, std::size_t begin, std::size_t end) {
    if (part.w.splineBudgetSpent || part.w.splinePoints > splinePointBudget(w) - w.splinePoints) {
        walkRecords(store, begin, end, w);
        return;
    }
    Model& m = w.m;
    m.ents.insert(m.ents.end(), std::make_move_iterator(part.m.ents.begin()),
                  std::make_move_iterator(part.m.ents.end()));
    addCounters(m.skip, part.m.skip);
    addCounters(m.meta, part.m.meta);
    w.gbars.insert(w.gbars.end(), part.w.gbars.begin(), part.w.gbars.end());
    w.irots.insert(w.irots.end(), part.w.irots.begin(), part.w.irots.end());
    w.splinePoints += part.w.splinePoints;
}

// The record walk in consecutive runs of records on the machine's cores, joined in record
// order: the same entities, counters and anchors as one walk through all the records.
void walkInRuns(const Pl1Store& store, Walk& w, const BuildWork& work) {
    const std::size_t n = store.recs.size();
    const std::size_t runs = runsFor(n, work);
    std::vector<std::unique_ptr<WalkPart>> parts;
    for (std::size_t k = 1; k < runs; ++k) parts.push_back(std::make_unique<WalkPart>(w));
    reserveMapped(w.m.ents, entityRoomFor(n), n);
    forEachRun(n, runs, [&](std::size_t k, std::size_t begin, std::size_t end) {
        Walk& into = k == 0 ? w : parts[k - 1]->w;
        if (k > 0) reserveMapped(into.m.ents, entityRoomFor(end - begin), end - begin);
        walkRecords(store, begin, end, into);
    });
    for (std::size_t k = 1; k < runs; ++k)
        joinPart(w, *parts[k - 1], store, runStart(n, runs, k), runStart(n, runs, k + 1));
}

}  // namespace

Model buildModel(Bytes pl1, Bytes pl2, const CrdPoints* crd, const BuildWork& work) {
    // The shares of a large site plan's build time that each stage ends at.
    const auto reached = [&](int percent) {
        if (work.progress) work.progress(percent);
    };
    const Pl1Store store = parsePL1(pl1);
    reached(15);
    Model m;
    m.nrec = static_cast<int>(store.recs.size());
    m.pl1Cut = store.cut;
    m.poolBytes = pl2.size();
    Walk w{pl1, PointSource{pl2, crd}, drawingScale(store), m, {}, {}};
    readLayerTable(store, pl1, m.layers);
    walkInRuns(store, w, work);
    reached(60);
    m.stitches = stitchContours(m.ents, work);
    reached(90);
    detectSheet(m, store, w.scale);
    addScaleBars(m, w.gbars, w.irots, w.scale);
    reached(100);
    return m;
}

Model buildModel(Bytes pl1, Bytes pl2, const CrdPoints* crd) { return buildModel(pl1, pl2, crd, BuildWork{}); }

}  // namespace dl
