// The record walk: turns each ordinary PL1 record into entities or a counter, handing it
// to the decoder of its type letter (core/decoders.h). Internal to the model builder.
#pragma once

#include <cstdint>
#include <vector>

#include "core/model.h"
#include "core/pl1.h"
#include "core/reasons.h"

namespace dl {

constexpr std::uint8_t kLayerDefByte = 0x1e;
constexpr std::uint8_t kPassOverByte = 0x1f;

// Anchor of a graphic scale bar, from a 'G' record.
struct ScaleAnchor {
    int layer = 0;
    double x = 0, y = 0;
};

struct Walk {
    Bytes pl1;
    PointSource points;
    double scale = 100;     // world feet per sheet unit
    Model& m;
    std::vector<ScaleAnchor> gbars;
    std::vector<double> irots;  // figure rotations, radians clockwise, 4 decimals
    std::size_t splinePoints = 0;  // spline points made so far by 'V' records
    bool splineBudgetSpent = false;  // a 'V' record was refused for want of spline points
    std::uint8_t type = 0;         // type letter of the record being decoded; skip keys carry it

    void add(int layer, Geometry g) { m.ents.push_back(Entity{layer, std::move(g)}); }
    void skip(SkipReason r) { ++m.skip[skipKey(r, type)]; }
    void meta(MetaReason r) { ++m.meta[metaKey(r)]; }
};

// A record's payload as handed to a decoder; its length is already checked against
// the decoder's minimum.
struct Payload {
    const std::uint8_t* p = nullptr;
    int len = 0;
};

// Drawing scale from settings index 1: taken when 0.1 < value < 10000, else 100.
double drawingScale(const Pl1Store& store);

// The records that the walk decodes: all but layer definitions and pass-over records.
bool walked(const Pl1Record& r);

// Decodes the records [begin, end) of the store in store order.
void walkRecords(const Pl1Store& store, std::size_t begin, std::size_t end, Walk& w);

// The spline points one drawing may make in all ('V' records share them).
std::size_t splinePointBudget(const Walk& w);

}  // namespace dl
