// The drawings named on the command line: files read whole, grouped by stem, and the
// CRD points that every drawing resolves its point numbers against.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/drawing_files.h"
#include "core/pool.h"
#include "core/files.h"
#include "core/model.h"

namespace dl {

struct Inputs {
    std::vector<FileData> files;
    std::vector<DrawingFiles> drawings;   // stems with a PL1, in stem order
    std::optional<CrdPoints> crd;         // from the last CRD file named
};

// Reads every named file. On an unreadable file returns none with `err` set.
std::optional<Inputs> loadInputs(const std::vector<std::string>& paths, std::string& err);
// The same for a mode that needs at least one drawing: none, with `err` set, also when no
// PL1 file is among the inputs.
std::optional<Inputs> loadDrawingInputs(const std::vector<std::string>& paths, std::string& err);

Bytes pl1Of(const Inputs& in, const DrawingFiles& d);
Bytes pl2Of(const Inputs& in, const DrawingFiles& d);   // empty when the drawing has none

// Says on stderr what a built drawing lost on its way in ("SITE: incomplete — 6 records
// need points the PL2 and CRD files do not give"), so that an output made from it is not
// taken for one of the whole drawing; nothing for a whole drawing or one with nothing to
// draw (the modes say that themselves). Whether it lost anything: the run then ends with
// ExitStatus::Incomplete, as a DXF of such a drawing does.
bool sayWhatWasLost(const std::string& stem, const Model& m);

}  // namespace dl
