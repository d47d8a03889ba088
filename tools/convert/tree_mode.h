// The folder-tree mode of the command line: every drawing below the folders given,
// converted on several workers into OUTDIR/<same relative path>/NAME.dxf, with a
// manifest of what became of each drawing, passing over drawings whose inputs have not
// changed since the last run.
#pragma once

#include <string>
#include <vector>

#include "core/model.h"
#include "tools/convert/exit_status.h"

namespace dl {

struct TreeArgs {
    int workers = 0;      // 0: every core
    bool force = false;   // convert unchanged drawings again
};

ExitStatus runTree(const std::string& outDir, const std::vector<std::string>& roots, Toggles toggles,
                   const TreeArgs& args);

}  // namespace dl
