// Which command-line arguments the host hands to the interface as drawing files.
// Plain C++, so a fuzzer can reach it without the desktop build.
#pragma once

#include <string_view>

namespace dl {

// True when the final path component has an extension (text after a last "." that has
// something before it; ".." has none) that is PL1, PL2, CRD, IDX or CGI in any case.
bool isDrawingFileName(std::string_view component);

}  // namespace dl
