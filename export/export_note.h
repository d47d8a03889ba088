// The status note of a single-drawing DXF export, as the window and the command line
// show it after the text has been written and verified.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "export/loss.h"
#include "export/verify.h"

namespace dl {

// With kb = length / 1024 rounded (halves up):
//   "{label} exported, verified OK ({kb} KB)" for a whole drawing;
//   "{label}: WARNING {msg} at line {line} — please report" for the first verifier issue;
//   "{label} written, but the drawing holds nothing to draw[; {what was lost}] ({kb} KB)";
//   "{label} exported, verified, but incomplete: {what was lost} ({kb} KB)".
std::string exportNote(const std::string& label, std::size_t textLength, const std::vector<DxfIssue>& issues,
                       const DrawingLoss& loss);

// Whether the note above calls the DXF a whole copy of the drawing.
bool exportIsWhole(const std::vector<DxfIssue>& issues, const DrawingLoss& loss);

}  // namespace dl
