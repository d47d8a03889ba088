// Title sheet detection, a stage of the model builder after the record walk. (Placing
// the sheet over the drawing is assembly's: sheetToWorld and sheetFrame in core/model.h.)
#pragma once

#include "core/model.h"
#include "core/pl1.h"

namespace dl {

// Recognises title-sheet content, moves it to the sheet layer in sheet units, defines
// the sheet layer and fits the sheet over the drawing.
void detectSheet(Model& m, const Pl1Store& store, double scale);

}  // namespace dl
