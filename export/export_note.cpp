/*
 * Builds the one-line status of an export. Any verifier issue outranks every loss and reports only
 * the first one. Otherwise the loss verdict picks the empty, incomplete or OK wording, each
 * followed by the size.
 */
#include "export/export_note.h"

namespace dl {

std::string exportNote(const std::string& label, std::size_t textLength, const std::vector<DxfIssue>& issues,
                       const DrawingLoss& loss) {
    if (!issues.empty())
        return label + ": WARNING " + issues.front().msg + " at line " + std::to_string(issues.front().line) +
               " \u2014 please report";
    const std::size_t kb = (2 * textLength + 1024) / 2048;  // halves up: 1,536 characters give 2
    const std::string size = " (" + std::to_string(kb) + " KB)";
    switch (verdictOf(loss)) {
        case DrawingVerdict::Empty:
            return label + " written, but the drawing holds " + verdictIssue(loss) + size;
        case DrawingVerdict::Damaged: return label + " exported, verified, but incomplete: " + lossText(loss) + size;
        case DrawingVerdict::Ok: break;
    }
    return label + " exported, verified OK" + size;
}

// True exactly when exportNote takes its "verified OK" branch.
bool exportIsWhole(const std::vector<DxfIssue>& issues, const DrawingLoss& loss) {
    return issues.empty() && verdictOf(loss) == DrawingVerdict::Ok;
}

}  // namespace dl
