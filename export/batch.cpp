// Batch conversion: the per-drawing step, the archive and the status texts.
#include "export/batch.h"

#include "export/dxf.h"
#include "export/verify.h"

namespace dl {

std::vector<DrawingFiles> planBatch(const std::vector<std::string>& names) { return groupDrawingFiles(names); }

DrawingOutcome convertDrawing(const std::string& stem, Bytes pl1, Bytes pl2, const CrdPoints* crd,
                              Toggles toggles) {
    DrawingOutcome out;
    try {
        const Model m = buildModel(pl1, pl2, crd);
        const std::vector<Entity> list = assembleModel(m, toggles);
        std::string text = toDXF(list, m.layers);
        const std::vector<DxfIssue> issues = checkDXF(text);
        if (!issues.empty()) {
            out.failure = stem + " (verify: " + issues.front().msg + " line " + std::to_string(issues.front().line) + ")";
            out.detail = "line " + std::to_string(issues.front().line) + ": " + issues.front().msg;
        }
        out.entities = list.size();
        out.item = ZipItem{stem + ".dxf", std::move(text)};
    } catch (const std::exception& e) {
        // A drawing that cannot be built or written is left out and listed by its stem.
        DrawingOutcome failed = unreadableDrawing(stem);
        failed.detail = e.what();
        return failed;
    }
    return out;
}

DrawingOutcome unreadableDrawing(const std::string& stem) {
    DrawingOutcome o;
    o.failure = stem;
    o.detail = "the files cannot be read";
    return o;
}

void addOutcome(BatchResult& r, DrawingOutcome o) {
    if (o.failure) r.failures.push_back(std::move(*o.failure));
    if (o.item) r.items.push_back(std::move(*o.item));
}

PackedBatch packBatch(const BatchResult& r, const ZipClock& clock) {
    PackedBatch p;
    if (r.items.empty()) {
        p.error = kBatchNothingConvertedText;
        return p;
    }
    try {
        p.zip = makeZip(r.items, clock);
    } catch (const ZipError& e) {
        p.error = std::string("batch: ") + e.what() + " \u2014 convert fewer drawings at once";
    }
    return p;
}

std::string batchProgressText(std::size_t i, std::size_t n, const std::string& stem) {
    return "batch " + std::to_string(i + 1) + "/" + std::to_string(n) + ": " + stem + "\u2026";
}

int batchPercent(std::size_t i, std::size_t n) {
    if (n == 0) return 0;
    // round(i * 100 / n) with halves up, in whole numbers so that 12.5 gives 13.
    return static_cast<int>((200 * static_cast<std::uint64_t>(i) + n) / (2 * static_cast<std::uint64_t>(n)));
}

std::string megabytesText(std::uint64_t bytes) {
    constexpr std::uint64_t kMiB = 1048576;
    const std::uint64_t tenths = (20 * bytes + kMiB) / (2 * kMiB);  // halves up
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string batchDoneText(const BatchResult& r, const std::string& path, std::uint64_t archiveBytes) {
    std::string msg = "batch: " + std::to_string(r.items.size()) + " DXF \u2192 " + path + " (" +
                      megabytesText(archiveBytes) + " MB)";
    for (std::size_t i = 0; i < r.failures.size(); ++i) msg += (i == 0 ? ", failed: " : ", ") + r.failures[i];
    return msg;
}

void BatchStepper::step(const BatchFileReader& read, const CrdPoints* crd, Toggles toggles) {
    const DrawingFiles& d = plan_[next_];
    const std::optional<Bytes> pl1 = d.pl1 ? read(*d.pl1) : std::nullopt;
    const std::optional<Bytes> pl2 = d.pl2 ? read(*d.pl2) : std::optional<Bytes>(Bytes());
    if (!pl1 || !pl2) addOutcome(result_, unreadableDrawing(d.stem));
    else addOutcome(result_, convertDrawing(d.stem, *pl1, *pl2, crd, toggles));
    ++next_;
}

BatchResult runBatch(const std::vector<DrawingFiles>& plan, const BatchFileReader& read, const CrdPoints* crd,
                     Toggles toggles, const BatchProgress& progress) {
    BatchStepper run(plan);
    while (!run.finished()) {
        if (progress) progress(run.index(), run.size(), run.current().stem);
        run.step(read, crd, toggles);
    }
    return std::move(run.result());
}

}  // namespace dl
