// Batch conversion: many drawings -> one DXF each -> one ZIP archive, shared by the
// desktop program and the command line.
//
// How a caller drives a batch: a BatchStepper converts one drawing per step, so that the
// window can yield to the display between drawings and the command line can run it
// through in one loop; both show the same progress texts and get the same result.
//
//   const std::vector<DrawingFiles> plan = planBatch(names);  // file names in chooser order
//   if (plan.empty()) { setMsg(kBatchNoPl1Text); return; }
//   BatchStepper run(plan);
//   while (!run.finished()) {
//       setMsg(run.progressText());
//       setFill(run.percent());
//       ...let the display refresh once...
//       run.step(read, crdOrNull, toggles);   // reads the drawing's files through `read`
//   }
//   if (run.result().items.empty()) { hideStrip(); setMsg(kBatchNothingConvertedText); return; }
//   setFill(100); ...refresh...
//   PackedBatch p = packBatch(run.result());
//   if (!p.error.empty()) { hideStrip(); setMsg(p.error); return; }   // archive too large
//   save p.zip as kBatchZipName ("ZIP archive", "zip"); hideStrip();
//   if saved: setMsg(batchDoneText(run.result(), chosenPath, p.zip.size()));
//
// The toggles and CRD points are passed per step, so a toggle changed during a batch
// affects the drawings converted after it. `runBatch` is the loop without the display.
//
// Texts are UTF-8 (stems come from file names); the DXF texts themselves are ASCII.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/bytes.h"
#include "core/drawing_files.h"
#include "core/model.h"
#include "core/pool.h"
#include "export/zip.h"

namespace dl {

inline constexpr const char* kBatchNoPl1Text = "batch: no PL1 files among selection";
inline constexpr const char* kBatchNothingConvertedText = "batch: nothing converted";
inline constexpr const char* kBatchCancelledText = "batch: cancelled \u2014 nothing written";
inline constexpr const char* kBatchZipName = "pl-dxf.zip";
inline constexpr const char* kBatchZipFilter = "ZIP archive";
inline constexpr const char* kBatchZipExtension = "zip";

// The drawings to convert: file names paired by stem, only stems with a PL1 file, in
// stem order (UTF-16 code units). `pl1`/`pl2` index into `names`.
std::vector<DrawingFiles> planBatch(const std::vector<std::string>& names);

// What one drawing gave: the archive entry "{stem}.dxf" (none when the drawing failed)
// and a failure text: "{stem}" when it failed, "{stem} (verify: {msg} line {line})" when
// its DXF did not verify (it is packed anyway).
struct DrawingOutcome {
    std::optional<ZipItem> item;
    std::optional<std::string> failure;
    std::size_t entities = 0;   // in the DXF
    std::string detail;         // the first verifier issue ("line 12: message"), or why it failed
};

// Build, assemble under the toggles, write and verify one drawing. Never throws for a
// bad drawing: a failed build is reported as the failure "{stem}". `pl2` may be empty;
// `crd` may be null.
DrawingOutcome convertDrawing(const std::string& stem, Bytes pl1, Bytes pl2, const CrdPoints* crd,
                              Toggles toggles);

// The outcome of a drawing whose files could not be read.
DrawingOutcome unreadableDrawing(const std::string& stem);

// The batch so far: archive entries and failure texts, both in stem order.
struct BatchResult {
    std::vector<ZipItem> items;
    std::vector<std::string> failures;
};
void addOutcome(BatchResult& r, DrawingOutcome o);

// The archive of the items, or an error text for the status line when there is
// nothing to pack or the archive would be too large for the ZIP layout.
struct PackedBatch {
    std::vector<std::uint8_t> zip;
    std::string error;
};
PackedBatch packBatch(const BatchResult& r, const ZipClock& clock = localZipTime);

// "batch {i+1}/{n}: {stem}…" shown before drawing i (0-based) of n.
std::string batchProgressText(std::size_t i, std::size_t n, const std::string& stem);

// The progress fill before drawing i of n: i / n * 100, rounded, halves up.
int batchPercent(std::size_t i, std::size_t n);

// "batch: {count} DXF → {path} ({mb} MB)" and, when there were failures,
// ", failed: " with the failure texts joined by ", ".
std::string batchDoneText(const BatchResult& r, const std::string& path, std::uint64_t archiveBytes);

// A size in MB (bytes / 1,048,576) with one decimal, halves up: "0.3", "1.0".
std::string megabytesText(std::uint64_t bytes);

// Reads a file's bytes by its index in the planned names: none when it cannot be read.
// The bytes must stay valid until the step that asked for them has returned.
using BatchFileReader = std::function<std::optional<Bytes>(std::size_t index)>;

// A batch in progress, one drawing per step, in plan order.
class BatchStepper {
public:
    BatchStepper() = default;
    explicit BatchStepper(std::vector<DrawingFiles> plan) : plan_(std::move(plan)) {}

    std::size_t size() const { return plan_.size(); }
    std::size_t index() const { return next_; }   // drawings converted so far
    bool finished() const { return next_ == plan_.size(); }
    // The drawing the next step converts; only before the batch has finished.
    const DrawingFiles& current() const { return plan_[next_]; }

    // "batch {i+1}/{n}: {stem}…" for the next drawing (before the batch has finished),
    // and the progress fill: that drawing's batchPercent, 100 once finished.
    std::string progressText() const { return batchProgressText(next_, plan_.size(), current().stem); }
    int percent() const { return batchPercent(next_, plan_.size()); }

    // Reads the next drawing's PL1 and PL2 (when it has one) through `read`, converts it
    // (convertDrawing, or unreadableDrawing when a file cannot be read) and adds the
    // outcome to the result. `crd` may be null.
    void step(const BatchFileReader& read, const CrdPoints* crd, Toggles toggles);

    const BatchResult& result() const { return result_; }
    BatchResult& result() { return result_; }

private:
    std::vector<DrawingFiles> plan_;
    std::size_t next_ = 0;
    BatchResult result_;
};

// The whole loop for callers without a display: a BatchStepper run through, with
// `progress` (may be empty) called before each drawing.
using BatchProgress = std::function<void(std::size_t i, std::size_t n, const std::string& stem)>;
BatchResult runBatch(const std::vector<DrawingFiles>& plan, const BatchFileReader& read, const CrdPoints* crd,
                     Toggles toggles, const BatchProgress& progress = {});

}  // namespace dl
