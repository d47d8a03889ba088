/*
 * Counts what a drawing lost and turns the counts into the text and verdict that every output
 * shares. lossOf gathers counters from the model and the assembled list, and lossText joins the
 * non-zero parts with "; ". verdictOf and verdictIssue both derive from that text, so a drawing
 * counts as damaged exactly when lossText names something.
 */
#include "export/loss.h"

#include <algorithm>

#include "core/reasons.h"
#include "export/dxf.h"

namespace dl {

DrawingLoss lossOf(const Model& m, const std::vector<Entity>& list) {
    DrawingLoss loss;
    loss.entities = list.size();
    // Sums every skip counter, so needPoints is part of skipped: skipped 5 with needPoints 2 reads
    // "2 records need points…; 3 records could not be read".
    for (const auto& [key, n] : m.skip) loss.skipped += n;
    loss.needPoints = countSkipped(m, SkipReason::PointRef);
    loss.cut = m.pl1Cut;
    loss.leftOut = std::count_if(list.begin(), list.end(), dxfLeavesOut);
    return loss;
}

std::string recordsLost(const Model& m) {
    if (m.ents.empty()) return "";
    DrawingLoss loss = lossOf(m, m.ents);
    // Zeroed because the other outputs read the values that the DXF leaves out.
    loss.leftOut = 0;
    return lossText(loss);
}

std::string lossText(const DrawingLoss& o) {
    const auto records = [](long long n) { return std::to_string(n) + (n == 1 ? " record" : " records"); };
    std::vector<std::string> parts;
    if (o.needPoints > 0)
        parts.push_back(records(o.needPoints) + (o.needPoints == 1 ? " needs" : " need") +
                        " points the PL2 and CRD files do not give");
    if (o.skipped > o.needPoints) parts.push_back(records(o.skipped - o.needPoints) + " could not be read");
    if (o.leftOut > 0)
        parts.push_back(std::to_string(o.leftOut) + (o.leftOut == 1 ? " entity" : " entities") +
                        " with values no reader can place left out of the DXF");
    if (o.cut) parts.push_back("the PL1 file stops short");
    std::string text;
    for (const std::string& p : parts) text += (text.empty() ? "" : "; ") + p;
    return text;
}

DrawingVerdict verdictOf(const DrawingLoss& loss) {
    // No entities outranks any loss: an empty drawing is Empty even when records were lost, and
    // verdictIssue then appends the loss text.
    if (loss.entities == 0) return DrawingVerdict::Empty;
    return lossText(loss).empty() ? DrawingVerdict::Ok : DrawingVerdict::Damaged;
}

std::string verdictIssue(const DrawingLoss& loss) {
    const std::string lost = lossText(loss);
    if (verdictOf(loss) == DrawingVerdict::Empty) return "nothing to draw" + (lost.empty() ? "" : "; " + lost);
    return lost;
}

}  // namespace dl
