// The record walk: turns each ordinary PL1 record into entities or a counter.
// Internal to the model builder.
#pragma once

#include <string>
#include <vector>

#include "core/model.h"
#include "core/pl1.h"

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

    void add(int layer, Geometry g) { m.ents.push_back(Entity{layer, std::move(g)}); }
    void skip(const std::string& key) { ++m.skip[key]; }
    void meta(const std::string& key) { ++m.meta[key]; }
};

// A record's payload as handed to a decoder; its length is already checked against
// the decoder's minimum.
struct Payload {
    const std::uint8_t* p = nullptr;
    int len = 0;
};

// Drawing scale from settings index 1: taken when 0.1 < value < 10000, else 100.
double drawingScale(const Pl1Store& store);

// Builds the layer table from the layer-definition records (raw layer byte 0x1e).
void readLayerTable(const Pl1Store& store, Bytes pl1, std::map<int, LayerDef>& layers);

// Decodes every record in store order.
void walkRecords(const Pl1Store& store, Walk& w);

// Decoders of records whose geometry or text lives in the PL2 pool or the CRD points.
void decodeL(Walk& w, int layer, Payload pl);
void decodeV(Walk& w, int layer, Payload pl);
void decodeD(Walk& w, int layer, Payload pl);
void decodeC(Walk& w, int layer, Payload pl);
void decodeA(Walk& w, int layer, Payload pl);

}  // namespace dl
