// The folder-tree mode of the command line (-r): the tree run of archive/tree_run.h, with
// its problems and the closing line printed, a progress line on a terminal, and the exit
// status of what became of the drawings.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "archive/tree_run.h"
#include "tools/convert/exit_status.h"

namespace dl {

struct TreeArgs {
    int workers = 0;      // 0: every core
    bool force = false;   // convert unchanged drawings again
    std::optional<TreeWriter> writer;   // none: the DXF
};

ExitStatus runTree(const std::string& outDir, const std::vector<std::string>& roots, Toggles toggles,
                   const TreeArgs& args);

}  // namespace dl
