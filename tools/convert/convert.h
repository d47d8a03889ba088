// The converting modes of the command line: drawings to a ZIP archive, a folder of DXF
// files or one DXF file, the verifier run on any DXF file, and CRD points to PNEZD. Each returns the exit
// status (exit_status.h) and prints its own messages.
#pragma once

#include <string>
#include <vector>

#include "core/model.h"
#include "tools/convert/exit_status.h"

namespace dl {

// Where -o OUT sends the DXF texts.
enum class OutputKind { Zip, Folder, SingleDxf };
OutputKind outputKindOf(const std::string& out);   // "DIR/" or an existing folder, "*.dxf", else ZIP

// Converts on `workers` threads (0: every core); the outputs are the same on any number.
ExitStatus runConvert(const std::string& out, const std::vector<std::string>& files, Toggles toggles,
                      unsigned workers = 0);
ExitStatus runCheck(const std::string& dxfPath);

// The points of the last CRD file named, as a PNEZD file.
ExitStatus runPoints(const std::string& out, const std::vector<std::string>& crdFiles);

}  // namespace dl
