// Batch conversion: many drawings -> one DXF each -> one ZIP archive, shared by the
// desktop program and the command line.
//
// How a caller drives a batch: runBatch converts the drawings on several workers, each
// compressing its drawing's DXF as soon as it is made, and reports progress in plan
// order; the window runs it off its own thread and the command line runs it in place.
// Both show the same progress texts and get the same result, byte for byte, on any
// number of workers.
//
//   const std::vector<DrawingFiles> plan = planBatch(names);  // file names in chooser order
//   if (plan.empty()) { setMsg(kBatchNoPl1Text); return; }
//   BatchResult r = runBatch(plan, read, crdOrNull, toggles, [&](i, n, stem) {
//       setMsg(batchProgressText(i, n, stem));
//       setFill(batchPercent(i, n));
//   });
//   if (r.entries.empty()) { hideStrip(); setMsg(kBatchNothingConvertedText); return; }
//   setFill(100);
//   PackedBatch p = packBatch(r);
//   if (!p.error.empty()) { hideStrip(); setMsg(p.error); return; }   // archive too large
//   save p.zip as kBatchZipName ("ZIP archive", "zip"); hideStrip();
//   if saved: setMsg(batchDoneText(r, chosenPath, p.zip.size()));
//
// The toggles and CRD points are those of the batch's start: every drawing of a batch is
// converted alike.
//
// Texts are UTF-8 (stems come from file names); the DXF texts themselves are ASCII.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "core/bytes.h"
#include "core/drawing_files.h"
#include "core/model.h"
#include "core/pool.h"
#include "export/loss.h"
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
    std::string detail;   // the first verifier issue ("line 12: message"), or why it failed
    DrawingLoss loss;     // what the drawing lost on the way (export/loss.h)
};

// Build, assemble under the toggles, write and verify one drawing. Never throws for a
// bad drawing: a failed build is reported as the failure "{stem}". `pl2` may be empty;
// `crd` may be null. `work` is the build's share of the cores (the outcome never
// depends on it).
DrawingOutcome convertDrawing(const std::string& stem, Bytes pl1, Bytes pl2, const CrdPoints* crd,
                              Toggles toggles, const BuildWork& work = {});

// The outcome of a drawing whose files could not be read.
DrawingOutcome unreadableDrawing(const std::string& stem);

// The batch: archive entries "{stem}.dxf" of the converted drawings, failure texts, and
// "{stem} ({what is wrong})" for each converted drawing that is empty or lost records on
// the way (its DXF is in the entries all the same), all in stem order.
struct BatchResult {
    std::vector<ZipEntry> entries;
    std::vector<DrawingLoss> losses;   // of each entry's drawing, in the entries' order
    std::vector<std::string> failures;
    std::vector<std::string> incomplete;
};

// The archive of the entries, or an error text for the status line when there is
// nothing to pack or the archive would be too large for the ZIP layout. The entries'
// compressed bytes move into the archive one by one, so that they are not held twice;
// their names and sizes stay, for batchDoneText.
struct PackedBatch {
    std::vector<std::uint8_t> zip;
    std::string error;
};
PackedBatch packBatch(BatchResult& r, const ZipClock& clock = localZipTime);

// "batch {i+1}/{n}: {stem}…" shown before drawing i (0-based) of n.
std::string batchProgressText(std::size_t i, std::size_t n, const std::string& stem);

// The progress fill before drawing i of n: i / n * 100, rounded, halves up.
int batchPercent(std::size_t i, std::size_t n);

// "batch: {count} DXF → {path} ({mb} MB)" and, when there were failures,
// ", failed: " with the failure texts joined by ", ", then, when some drawings are
// empty or damaged, ", incomplete: " with those texts joined likewise.
std::string batchDoneText(const BatchResult& r, const std::string& path, std::uint64_t archiveBytes);

// A size in MB (bytes / 1,048,576) with one decimal, halves up: "0.3", "1.0".
std::string megabytesText(std::uint64_t bytes);

// A file's bytes as a reader hands them over: a view of them and, when the reader read
// them for this request, what owns them; the owner is let go once the drawing is
// converted. A bare view is for bytes that outlive the batch.
struct BatchFileBytes {
    BatchFileBytes(Bytes b) : bytes(b) {}   // implicit: a bare view converts
    BatchFileBytes(Bytes b, std::shared_ptr<const void> o) : bytes(b), owner(std::move(o)) {}
    Bytes bytes;
    std::shared_ptr<const void> owner;
};

// Reads a file's bytes by its index in the planned names: none when it cannot be read.
// Called from the workers, several at once.
using BatchFileReader = std::function<std::optional<BatchFileBytes>(std::size_t index)>;

// Called once for each drawing i of n, in plan order, as soon as every drawing before
// it has finished: "i done, {stem} next". Calls come one at a time, from whichever
// worker finished the drawing before (the calling thread for i = 0), and should return
// quickly: the other workers wait for them.
using BatchProgress = std::function<void(std::size_t i, std::size_t n, const std::string& stem)>;

// What the batch keeps of a converted drawing's DXF text, made on the worker that
// converted it, so that the text is dropped at once. By default the compressed archive
// entry (compressEntry); the command line's folder output writes the file and keeps the
// name and size alone.
using BatchKeep = std::function<ZipEntry(ZipItem dxf)>;

// The workers share the cores: each drawing's build may use the cores / workers of them
// (with one worker, all of them), so that the machine is busy but not overrun.
struct BatchOptions {
    unsigned workers = 0;   // 0: every core; 1: one drawing after another on the calling thread
    BatchKeep keep;         // empty: compressEntry
    std::stop_token stop;   // once a stop is requested, drawings not yet begun are left out
};

// Converts the plan's drawings (convertDrawing, or unreadableDrawing when a file cannot
// be read) on the workers, the calling thread among them, and returns once all have
// finished. An exception thrown by `keep` ends the batch: the drawings not yet begun are
// left out, and runBatch throws it once the workers have stopped. `crd` may be null.
BatchResult runBatch(const std::vector<DrawingFiles>& plan, const BatchFileReader& read, const CrdPoints* crd,
                     Toggles toggles, const BatchProgress& progress = {}, const BatchOptions& options = {});

}  // namespace dl
