// The status note of a single-drawing DXF export, as the window and the command line
// show it after the text has been written and verified.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "export/verify.h"

namespace dl {

// "{label} exported, verified OK ({kb} KB)" with kb = length / 1024 rounded (halves up),
// or, with issues, "{label}: WARNING {msg} at line {line} — please report" for the first.
std::string exportNote(const std::string& label, std::size_t textLength, const std::vector<DxfIssue>& issues);

}  // namespace dl
