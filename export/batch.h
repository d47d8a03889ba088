// Batch conversion: many drawings -> one DXF each -> one ZIP archive, shared by the
// desktop program and the command line.
//
// How a caller drives a batch (the window yields to the display between drawings; the
// command line runs it all in one call):
//
//   const std::vector<DrawingFiles> plan = planBatch(names);  // file names in chooser order
//   if (plan.empty()) { setMsg(kBatchNoPl1Text); return; }
//   BatchResult r;
//   for (std::size_t i = 0; i < plan.size(); ++i) {
//       setMsg(batchProgressText(i, plan.size(), plan[i].stem));
//       setFill(batchPercent(i, plan.size()));
//       ...let the display refresh once, then read the drawing's files...
//       addOutcome(r, readOk ? convertDrawing(plan[i].stem, pl1, pl2OrEmpty, crdOrNull, toggles)
//                            : unreadableDrawing(plan[i].stem));
//   }
//   if (r.items.empty()) { hideStrip(); setMsg(kBatchNothingConvertedText); return; }
//   setFill(100); ...refresh...
//   PackedBatch p = packBatch(r);
//   if (!p.error.empty()) { hideStrip(); setMsg(p.error); return; }   // archive too large
//   save p.zip as kBatchZipName ("ZIP archive", "zip"); hideStrip();
//   if saved: setMsg(batchDoneText(r, chosenPath, p.zip.size()));
//
// `runBatch` is that loop without the display: plan, read, convert, with a progress
// callback before each drawing. The toggles and CRD points are read per drawing, so a
// toggle changed during a batch affects the drawings converted after it.
//
// Texts are UTF-8 (stems come from file names); the DXF texts themselves are ASCII.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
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

// The whole loop for callers without a display. `read` gives a file's bytes by its
// index in the planned names (none when it cannot be read; the storage must outlive
// the call); `progress` (may be empty) is called before each drawing.
using BatchFileReader = std::function<std::optional<Bytes>(std::size_t index)>;
using BatchProgress = std::function<void(std::size_t i, std::size_t n, const std::string& stem)>;
BatchResult runBatch(const std::vector<DrawingFiles>& plan, const BatchFileReader& read, const CrdPoints* crd,
                     Toggles toggles, const BatchProgress& progress = {});

}  // namespace dl
