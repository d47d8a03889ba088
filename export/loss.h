// What a drawing lost on its way to DXF, and the verdict every output of it shares: the
// single DXF, the ZIP and folder batches, the window's export and a folder tree's
// manifest all say the same of the same drawing.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/model.h"

namespace dl {

struct DrawingLoss {
    std::size_t entities = 0;   // in the DXF
    long long skipped = 0;      // records that could not be decoded (the model's skip counters)
    long long needPoints = 0;   // of them, those that name points neither the PL2 nor the CRD gives
    bool cut = false;           // the PL1 file stops short of records it announces
    long long leftOut = 0;      // entities the DXF leaves out: values no reader can place (dxfLeavesOut)
};

// The loss of a drawing built into `m` whose assembled list `list` goes to DXF.
DrawingLoss lossOf(const Model& m, const std::vector<Entity>& list);

// What the drawing lost, or "": "2 records need points the PL2 and CRD files do not
// give; 3 records could not be read; the PL1 file stops short".
std::string lossText(const DrawingLoss& loss);

// What a drawing lost on the way in, as outputs other than DXF tell it (they read every
// value the DXF leaves out): lossText of its model, or "" for a whole or empty drawing.
std::string recordsLost(const Model& m);

// What every output that refuses a drawing which gave nothing to draw says of it.
inline constexpr const char* kNothingToDraw = "the drawing holds nothing to draw";

// A DXF that verified is still not a good copy of a drawing that gave nothing to draw
// (`Empty`) or lost records on the way (`Damaged`).
enum class DrawingVerdict { Ok, Empty, Damaged };
DrawingVerdict verdictOf(const DrawingLoss& loss);

// What is wrong with a drawing whose DXF verified, or "" for a whole one: "nothing to
// draw", followed by what was lost, or what was lost alone.
std::string verdictIssue(const DrawingLoss& loss);

}  // namespace dl
