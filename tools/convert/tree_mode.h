// The folder-tree mode of the command line: every drawing below the folders given,
// converted on several workers into OUTDIR/<same relative path>/NAME.dxf, with a
// manifest of what became of each drawing, passing over drawings whose inputs have not
// changed since the last run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "archive/manifest.h"
#include "archive/tree.h"
#include "core/model.h"
#include "core/parallel.h"
#include "export/batch.h"
#include "tools/convert/exit_status.h"

namespace dl {

// A drawing of the tree with its files read, as the writer gets it.
struct TreeInput {
    const TreeDrawing& drawing;
    Bytes pl1, pl2, crd;        // crd: the bytes of its folder's CRD file, empty when none
    const CrdPoints* points;    // those points, or null
    Toggles toggles;
    const BuildWork& build;     // the drawing's share of the cores
};

// What the run writes for each drawing: the DXF, unless another writer is given (the
// GIS build of the command line gives its own).
struct TreeWriter {
    std::string ending = ".dxf";   // OUTDIR/<path>/NAME<ending>; one ending with "/" is a folder
    std::string options;           // the manifest's options column of every row
    // Writes the output whole at `output`, or nothing, and fills the row: status, issue,
    // entities, damage and the GIS columns.
    std::function<void(const TreeInput& in, const std::string& output, ManifestRow& row)> write;
    // The coordinate-system column the drawing would be written with: a drawing whose
    // column changed is converted again. None given: the column stays empty.
    std::function<std::string(const TreeDrawing&)> crsOf;
};

// The DXF of a folder tree, with the options column of the toggles.
TreeWriter dxfWriter(Toggles toggles);

// The status and issue of a drawing whose output was written: not verified first (the
// outcome's failure), then empty, then damaged (the issue says what was lost), else ok.
void judgeWritten(ManifestRow& row, const DrawingOutcome& o);

struct TreeArgs {
    int workers = 0;      // 0: every core
    bool force = false;   // convert unchanged drawings again
    std::optional<TreeWriter> writer;   // none: the DXF
};

ExitStatus runTree(const std::string& outDir, const std::vector<std::string>& roots, Toggles toggles,
                   const TreeArgs& args);

}  // namespace dl
