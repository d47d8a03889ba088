// Converting a folder tree: every drawing below the folders given, on several workers,
// into OUTDIR/<same relative path>/NAME<ending> (a DXF unless another writer is given),
// with a manifest of what became of each drawing, passing over drawings whose inputs,
// options and system have not changed since the last run. The program around it says
// what it likes of problems and progress; this prints nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/manifest.h"
#include "archive/tree.h"
#include "core/model.h"
#include "core/parallel.h"
#include "export/batch.h"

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

struct TreeRunOptions {
    unsigned workers = 0;   // 0: every core
    bool force = false;     // convert unchanged drawings again
    TreeWriter writer;
};

// What the run tells while it goes: a problem of the tree (a folder that cannot be read,
// a clash of names), and the drawings finished so far, called a few times a second.
struct TreeRunHooks {
    std::function<void(const std::string& problem)> problem;
    std::function<void(std::size_t done, std::size_t total, double seconds)> progress;
};

// What became of the run: every row of the manifest, in path order, the drawings passed
// over as unchanged, and whether the manifest could be written.
struct TreeRunReport {
    std::vector<ManifestRow> rows;
    std::size_t unchanged = 0;
    unsigned workers = 1;
    double seconds = 0;
    bool manifestWritten = false;
    std::string manifestError;   // why it could not be written
};

// Runs the conversion; none, with `err` set and nothing converted, when there is no
// drawing below the folders, the output folder cannot be made, or it holds a
// manifest.csv this program did not write.
std::optional<TreeRunReport> convertTree(const std::string& outDir, const std::vector<std::string>& roots,
                                         Toggles toggles, const TreeRunOptions& options, const TreeRunHooks& hooks,
                                         std::string& err);

// "tree: 5 drawings → out/: 3 ok, 1 not verified, 0 damaged, 0 empty, 1 failed; 4 unchanged (2 workers, 0.3 s)"
std::string treeClosingLine(const TreeRunReport& report, const std::string& outDir);

}  // namespace dl
