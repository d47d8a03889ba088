// Batch conversion: one drawing's conversion, the workers, the archive and the status texts.
#include "export/batch.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>

#include "export/dxf.h"
#include "export/verify.h"

namespace dl {

std::vector<DrawingFiles> planBatch(const std::vector<std::string>& names) { return groupDrawingFiles(names); }

// Any std::exception from building, assembling or writing the drawing is caught below, so a bad
// drawing becomes a failure text rather than ending the batch.
DrawingOutcome convertDrawing(const std::string& stem, Bytes pl1, Bytes pl2, const CrdPoints* crd,
                              Toggles toggles, const BuildWork& work) {
    DrawingOutcome out;
    try {
        const Model m = buildModel(pl1, pl2, crd, work);
        const std::vector<Entity> list = assembleModel(m, toggles);
        std::string text = toDXF(list, m.layers);
        const std::vector<DxfIssue> issues = checkDXF(text);
        // Only the first verifier issue is reported. The item is still set below, so a DXF that
        // fails verification is packed and listed as a failure all the same.
        if (!issues.empty()) {
            out.failure = stem + " (verify: " + issues.front().msg + " line " + std::to_string(issues.front().line) + ")";
            out.detail = "line " + std::to_string(issues.front().line) + ": " + issues.front().msg;
        }
        out.loss = lossOf(m, list);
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

PackedBatch packBatch(BatchResult& r, const ZipClock& clock) {
    PackedBatch p;
    if (r.entries.empty()) {
        p.error = kBatchNothingConvertedText;
        return p;
    }
    try {
        // The writer is given the total size of all entries up front.
        ZipWriter zip(clock, ZipWriter::sizeOf(r.entries));
        for (ZipEntry& e : r.entries) {
            zip.add(e);
            // Swapping with an empty vector releases the compressed bytes' capacity (clear would
            // keep it), so each entry's data is not held twice. Its name and sizes stay for
            // batchDoneText.
            std::vector<std::uint8_t>().swap(e.deflated);
        }
        p.zip = zip.finish();
    } catch (const ZipError& e) {
        // On ZipError, p.zip stays empty and only the error text is set.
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
    // Whole-number tenths with half a tenth added before dividing. For example, 1,572,864 bytes
    // gives (31,457,280 + 1,048,576) / 2,097,152 = 15, shown as "1.5".
    const std::uint64_t tenths = (20 * bytes + kMiB) / (2 * kMiB);  // halves up
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string batchDoneText(const BatchResult& r, const std::string& path, std::uint64_t archiveBytes) {
    std::string msg = "batch: " + std::to_string(r.entries.size()) + " DXF \u2192 " + path + " (" +
                      megabytesText(archiveBytes) + " MB)";
    // Only the first failure text gets the ", failed: " prefix; the rest are joined with ", ".
    for (std::size_t i = 0; i < r.failures.size(); ++i) msg += (i == 0 ? ", failed: " : ", ") + r.failures[i];
    for (std::size_t i = 0; i < r.incomplete.size(); ++i) msg += (i == 0 ? ", incomplete: " : ", ") + r.incomplete[i];
    return msg;
}

namespace {

// What the batch keeps of one drawing.
struct Finished {
    std::optional<ZipEntry> entry;
    std::optional<std::string> failure;
    std::optional<std::string> incomplete;
    DrawingLoss loss;
};

// Reads the drawing's PL1 and PL2 (when it has one) and converts it; the files are let
// go before the DXF text is handed to `keep`.
Finished finishDrawing(const DrawingFiles& d, const BatchFileReader& read, const CrdPoints* crd, Toggles toggles,
                       const BuildWork& work, const BatchKeep& keep) {
    DrawingOutcome o;
    {
        // A missing PL1 or a PL2 the reader cannot supply yields nullopt and hence
        // unreadableDrawing. A drawing without a PL2 gets an empty byte view that counts as read.
        const std::optional<BatchFileBytes> pl1 = d.pl1 ? read(*d.pl1) : std::nullopt;
        const std::optional<BatchFileBytes> pl2 = d.pl2 ? read(*d.pl2) : std::optional<BatchFileBytes>(Bytes());
        // The read results go out of scope at the end of this block, which releases their owners
        // before keep runs.
        o = pl1 && pl2 ? convertDrawing(d.stem, pl1->bytes, pl2->bytes, crd, toggles, work) : unreadableDrawing(d.stem);
    }
    Finished f{std::nullopt, std::move(o.failure), std::nullopt, o.loss};
    // A drawing is marked incomplete only when it produced an item and has no failure text. A
    // drawing that failed verification is therefore listed once, under failures.
    if (o.item && !f.failure && verdictOf(o.loss) != DrawingVerdict::Ok)
        f.incomplete = d.stem + " (" + verdictIssue(o.loss) + ")";
    if (o.item) f.entry = keep ? keep(std::move(*o.item)) : compressEntry(std::move(o.item->name), o.item->data);
    return f;
}

// The workers' meeting point: the drawings finished out of order wait in `slots` until
// those before them are done, and are then added to the result in plan order.
class InOrder {
public:
    InOrder(const std::vector<DrawingFiles>& plan, const BatchProgress& progress)
        : plan_(plan), progress_(progress), slots_(plan.size()) {
        if (progress_ && !plan_.empty()) progress_(0, plan_.size(), plan_[0].stem);
    }

    // Slots are drained from placed_ while they are filled. For example, if drawing 2 finishes
    // first it waits; when 0 finishes, only 0 is placed; when 1 finishes, 1 and 2 are placed
    // together. Progress is called under the lock, so calls come one at a time and in plan order.
    void finished(std::size_t i, Finished f) {
        const std::lock_guard<std::mutex> hold(lock_);
        slots_[i] = std::move(f);
        for (; placed_ < slots_.size() && slots_[placed_]; ++placed_) {
            Finished& next = *slots_[placed_];
            if (next.failure) result_.failures.push_back(std::move(*next.failure));
            if (next.entry) result_.entries.push_back(std::move(*next.entry)), result_.losses.push_back(next.loss);
            if (next.incomplete) result_.incomplete.push_back(std::move(*next.incomplete));
            slots_[placed_].reset();
            // No call is made after the last drawing, since there is no next stem to name.
            if (progress_ && placed_ + 1 < plan_.size()) progress_(placed_ + 1, plan_.size(), plan_[placed_ + 1].stem);
        }
    }

    // A worker's exception: the first one is kept, and no drawing is begun after it.
    void failed(std::exception_ptr e) {
        const std::lock_guard<std::mutex> hold(lock_);
        if (!error_) error_ = std::move(e);
        halted_ = true;
    }
    bool halted() const { return halted_; }

    BatchResult take() {
        if (error_) std::rethrow_exception(error_);
        return std::move(result_);
    }

private:
    const std::vector<DrawingFiles>& plan_;
    const BatchProgress& progress_;
    std::mutex lock_;
    std::vector<std::optional<Finished>> slots_;
    std::size_t placed_ = 0;
    BatchResult result_;
    std::exception_ptr error_;
    // This is atomic because workers poll halted() without taking the lock.
    std::atomic<bool> halted_{false};
};

}  // namespace

BatchResult runBatch(const std::vector<DrawingFiles>& plan, const BatchFileReader& read, const CrdPoints* crd,
                     Toggles toggles, const BatchProgress& progress, const BatchOptions& options) {
    const unsigned workers = workersFor(plan.size(), options.workers);
    const BuildWork build = buildShareOf(workers);
    InOrder done(plan, progress);
    // Each fetch-add hands out an index to exactly one worker, so no drawing is converted twice.
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        try {
            // Halting or a stop request only keeps new drawings from being begun; drawings already
            // under way still finish and are placed.
            for (std::size_t i = next++; i < plan.size() && !done.halted() && !options.stop.stop_requested();
                 i = next++)
                done.finished(i, finishDrawing(plan[i], read, crd, toggles, build, options.keep));
        } catch (...) {
            // Any exception escaping finishDrawing (from read, keep or compression) halts the
            // batch and is rethrown by take.
            done.failed(std::current_exception());
        }
    };
    onWorkers(workers, work);
    // take runs after onWorkers returns, and the result is in plan order whatever the number of
    // workers.
    return done.take();
}

}  // namespace dl
