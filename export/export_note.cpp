#include "export/export_note.h"

namespace dl {

std::string exportNote(const std::string& label, std::size_t textLength, const std::vector<DxfIssue>& issues) {
    if (!issues.empty())
        return label + ": WARNING " + issues.front().msg + " at line " + std::to_string(issues.front().line) +
               " \u2014 please report";
    const std::size_t kb = (2 * textLength + 1024) / 2048;  // halves up: 1,536 characters give 2
    return label + " exported, verified OK (" + std::to_string(kb) + " KB)";
}

}  // namespace dl
