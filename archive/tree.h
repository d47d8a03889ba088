// Drawings in folder trees: every drawing below the folders given, paired by stem within
// its own folder as the command line pairs the files it is given, with the CRD file of
// that folder. The folder conversion and the archive index both walk trees through this.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dl {

struct TreeDrawing {
    std::string rel;        // the PL1's path below its root folder, e.g. "north/1994/LOT7.PL1"
    std::string stem;       // "LOT7"
    std::string pl1, pl2;   // paths as found (the root joined with the relative path); pl2 empty when none
    std::string crd;        // the CRD file of the drawing's own folder (the last by name), or empty
    // Not empty when the folder holds two PL1 or two PL2 files of the drawing, their names
    // differing only in the letter case of the ending ("A.PL1" and "A.pl1"): which is
    // meant cannot be told, so the drawing is not read. Says so, naming the files.
    std::string clash;
};

// Every drawing below the folders, in path order (relative paths by UTF-16 code units).
// Links to folders are not followed. A folder that cannot be read, a root that is not a
// folder, and a drawing whose relative path an earlier root already gave are passed
// over with a line in `problems`. So are drawings with a clash (a line per clash); when
// `clashing` is given they are handed there too, in path order, one per PL1 file.
std::vector<TreeDrawing> findDrawings(const std::vector<std::string>& roots, std::vector<std::string>& problems,
                                      std::vector<TreeDrawing>* clashing = nullptr);

// The drawing of one PL1 file with the PL2 and CRD files its folder gives it, by the
// same rule; none when the file is not a PL1 file in a folder that can be read.
std::optional<TreeDrawing> drawingOf(const std::string& pl1Path);

// The same drawing found without pairing the whole folder, for one file at a time in
// folders of any size (the file managers' thumbnailer): the PL2 by trying the stem with
// each letter case of its ending, the CRD by one pass over the folder's names that looks
// only at those ending in ".crd". None, with `problem` set, when the path is not a PL1
// file that can be read, or when another PL1 file beside it differs from its name only in
// letter case (which of the two a folder conversion takes depends on their order).
std::optional<TreeDrawing> drawingBeside(const std::string& pl1Path, std::string& problem);

}  // namespace dl
