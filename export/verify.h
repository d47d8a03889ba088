// The DXF verifier: a quick structural check of DXF text, run on every text the writer
// produces before it is saved. It reports what a strict reader would choke on: a
// malformed group code, a value with a character outside printable ASCII, a malformed
// integer or number (exponent forms, NaN and Infinity included), a text, circle or arc
// without positive size, an insert with zero scale, unbalanced SECTION/TABLE/BLOCK/
// POLYLINE brackets and a missing end marker.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dl {

struct DxfIssue {
    std::size_t line = 0;   // 1-based line number in the text
    std::string msg;
};

// The issues in the order found; empty when the text passes. Callers use the first.
std::vector<DxfIssue> checkDXF(std::string_view text);

}  // namespace dl
