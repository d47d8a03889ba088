/*
 * Carries out the converting modes. runConvert loads the inputs and picks the output kind from -o.
 * For folder or single-DXF output it installs a keep callback, then runs the batch on worker
 * threads. One of three finishers then writes the ZIP, sums the folder's sizes, or writes and
 * verifies the one DXF. runCheck verifies an existing DXF, runPoints turns CRD points into a PNEZD
 * file, and each mode maps its outcome to an ExitStatus.
 */
#include "tools/convert/convert.h"

#include <cstring>
#include <iostream>
#include <stdexcept>
#include <unistd.h>

#include "core/bytes.h"
#include "core/drawing_files.h"
#include "export/batch.h"
#include "export/export_note.h"
#include "export/pnezd.h"
#include "export/verify.h"
#include "tools/convert/complain.h"
#include "tools/convert/exit_status.h"
#include "core/files.h"
#include "tools/convert/inputs.h"
#include "tools/convert/printable.h"

namespace dl {
namespace {

// 3 when a drawing was left out, else 1 when a DXF did not verify or a drawing is empty or
// lost records on the way, else 0.
ExitStatus statusOf(std::size_t drawings, const BatchResult& r) {
    // Fewer entries than drawings means some drawing gave no DXF, and that outranks any verify
    // problem.
    if (r.entries.size() < drawings) return ExitStatus::DrawingFailed;
    return r.failures.empty() && r.incomplete.empty() ? ExitStatus::Ok : ExitStatus::VerifyIssues;
}

// -o DIR/: each DXF is written into the folder by the worker that made it, as soon as it
// is made; the batch keeps its name and size.
BatchKeep writeInto(const std::string& dir) {
    // Captures dir by value because the callback outlives this call and runs on worker threads. A
    // failed write is thrown and then caught around runBatch. The size is read from the data,
    // which is not moved.
    return [dir](ZipItem dxf) {
        std::string err;
        if (!writeFileAtomically(dir + dxf.name, asBytes(dxf.data), err)) throw std::runtime_error(err);
        return ZipEntry{std::move(dxf.name), 0, dxf.data.size(), {}};
    };
}

// -o OUT.dxf: the one drawing's text is kept whole, to be written and noted.
BatchKeep keepText(std::string& text) {
    // Captures the caller's string by reference, so that string must outlive runBatch. runConvert
    // allows only one drawing here, so the text is set once. The size is taken before the data is
    // moved out.
    return [&text](ZipItem dxf) {
        ZipEntry e{std::move(dxf.name), 0, dxf.data.size(), {}};
        text = std::move(dxf.data);
        return e;
    };
}

ExitStatus writeArchive(const std::string& out, std::size_t drawings, BatchResult& r) {
    // packBatch builds the ZIP in memory. If it fails with no entries, nothing converted at all,
    // which counts as a drawing failure rather than an I/O one.
    const PackedBatch p = packBatch(r);
    if (!p.error.empty()) {
        std::cerr << p.error << "\n";
        return r.entries.empty() ? ExitStatus::DrawingFailed : ExitStatus::UsageOrIo;
    }
    std::string err;
    if (!writeFileAtomically(out, p.zip, err)) {
        complain(err);
        return ExitStatus::UsageOrIo;
    }
    std::cout << batchDoneText(r, out, p.zip.size()) << "\n";
    return statusOf(drawings, r);
}

// The files are in the folder already.
ExitStatus reportFolder(const std::string& out, std::size_t drawings, const BatchResult& r) {
    if (r.entries.empty()) {
        std::cerr << kBatchNothingConvertedText << "\n";
        return ExitStatus::DrawingFailed;
    }
    // No archive exists to measure, so the total is the sum of the sizes that the keep callback
    // recorded.
    std::uint64_t total = 0;
    for (const ZipEntry& e : r.entries) total += e.size;
    std::cout << batchDoneText(r, out, total) << "\n";
    return statusOf(drawings, r);
}

ExitStatus writeSingleDxf(const std::string& out, const std::string& stem, const BatchResult& r,
                          const std::string& text) {
    if (r.entries.empty()) {
        complain(stem + ": the drawing could not be converted");
        return ExitStatus::DrawingFailed;
    }
    std::string err;
    if (!writeFileAtomically(out, asBytes(text), err)) {
        complain(err);
        return ExitStatus::UsageOrIo;
    }
    // checkDXF re-reads the text just written, and the status is Ok only when exportIsWhole finds
    // neither issues nor loss for the drawing.
    const std::vector<DxfIssue> issues = checkDXF(text);
    const DrawingLoss& loss = r.losses.front();
    std::cout << exportNote(out, text.size(), issues, loss) << "\n";
    return exportIsWhole(issues, loss) ? ExitStatus::Ok : ExitStatus::VerifyIssues;
}

}  // namespace

OutputKind outputKindOf(const std::string& out) {
    // namesFolder is asked first, so a name ending in .dxf that it accepts still counts as a
    // folder.
    if (namesFolder(out)) return OutputKind::Folder;
    if (endsWithAnyCase(out, ".dxf")) return OutputKind::SingleDxf;
    return OutputKind::Zip;
}

ExitStatus runConvert(const std::string& out, const std::vector<std::string>& files, Toggles toggles,
                      unsigned workers) {
    std::string err;
    const auto in = loadInputs(files, err);
    if (!in) {
        complain(err);
        return ExitStatus::UsageOrIo;
    }
    // Inputs that load but hold no drawing are a usage error, not a drawing failure.
    if (in->drawings.empty()) {
        std::cerr << kBatchNoPl1Text << "\n";
        return ExitStatus::UsageOrIo;
    }
    const OutputKind kind = outputKindOf(out);
    // For example, two drawings with -o out.dxf stop here, before any conversion starts.
    if (kind == OutputKind::SingleDxf && in->drawings.size() != 1) {
        complain("-o " + out + " takes exactly one drawing; the inputs hold " + std::to_string(in->drawings.size()));
        return ExitStatus::UsageOrIo;
    }
    std::optional<std::string> folder;
    if (kind == OutputKind::Folder && !(folder = outputFolder(out, err))) {
        complain(err);
        return ExitStatus::UsageOrIo;
    }
    // Installed before runBatch, so an interrupt during a write removes the half-written temporary
    // file.
    removeTemporaryFilesOnSignal();

    // Progress lines only on a terminal, the window's texts.
    const bool showProgress = ::isatty(STDERR_FILENO);
    // The progress lambda runs on every call but prints only when stderr is a terminal, and endl
    // flushes each line at once.
    const auto progress = [&](std::size_t i, std::size_t n, const std::string& stem) {
        if (showProgress) std::cerr << batchProgressText(i, n, stem) << std::endl;
    };
    // Each index reads from bytes that loadInputs already holds, so the workers open no input
    // files.
    const auto read = [&](std::size_t index) -> std::optional<BatchFileBytes> { return Bytes(in->files[index].bytes); };
    std::string text;   // -o OUT.dxf
    // For ZIP output the keep callback stays empty.
    BatchOptions options{workers, {}, {}};
    if (kind == OutputKind::Folder) options.keep = writeInto(*folder);
    if (kind == OutputKind::SingleDxf) options.keep = keepText(text);
    BatchResult r;
    try {
        // The CRD points are passed as a pointer, null when the inputs held none.
        r = runBatch(in->drawings, read, in->crd ? &*in->crd : nullptr, toggles, progress, options);
    } catch (const std::exception& e) {   // a DXF file that could not be written
        complain(e.what());
        return ExitStatus::UsageOrIo;
    }

    switch (kind) {
        case OutputKind::Zip: return writeArchive(out, in->drawings.size(), r);
        case OutputKind::Folder: return reportFolder(out, in->drawings.size(), r);
        case OutputKind::SingleDxf: return writeSingleDxf(out, in->drawings.front().stem, r, text);
    }
    // Reached only for a kind outside the three enumerators; it keeps every path returning a
    // status.
    return ExitStatus::UsageOrIo;
}

ExitStatus runCheck(const std::string& dxfPath) {
    std::string err;
    const auto bytes = readWholeFile(dxfPath, err);
    if (!bytes) {
        complain(err);
        return ExitStatus::UsageOrIo;
    }
    // Views the bytes as text without copying; the vector outlives the view within this function.
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    const std::vector<DxfIssue> issues = checkDXF(text);
    // Prints each issue as its line and message, one per output line; any issue at all gives
    // VerifyIssues.
    for (const DxfIssue& i : issues) std::cout << i.line << ": " << printable(i.msg) << "\n";
    return issues.empty() ? ExitStatus::Ok : ExitStatus::VerifyIssues;
}

ExitStatus runPoints(const std::string& out, const std::vector<std::string>& crdFiles) {
    std::vector<SurveyPoint> records;
    for (const std::string& path : crdFiles) {
        // Every name is checked before any file is read, so a wrong extension fails before any
        // work is done.
        if (fileExtension(baseName(path)) != "CRD") {
            complain("--points reads CRD files; " + path + " is not one");
            return ExitStatus::UsageOrIo;
        }
    }
    std::string err;
    for (const std::string& path : crdFiles) {   // each file read replaces the points before it
        const auto bytes = readWholeFile(path, err);
        if (!bytes) {
            complain(err);
            return ExitStatus::UsageOrIo;
        }
        // Only the last file's points survive: with a.crd then b.crd, the PNEZD file holds the
        // points of b.crd alone.
        records = readSurveyPoints(Bytes(*bytes));
    }
    const std::string text = toPNEZD(records);
    if (!writeFileAtomically(out, asBytes(text), err)) {
        complain(err);
        return ExitStatus::UsageOrIo;
    }
    // crdFiles must not be empty here; the name reported is that of the last file, whose points
    // were kept.
    const std::string from(baseName(crdFiles.back()));
    // An empty result still writes the empty file and returns Ok, with only a warning on stderr.
    if (records.empty()) complain(from + ": no point accepted; " + out + " is empty");
    else std::cout << out << ": " << records.size() << (records.size() == 1 ? " point" : " points") << " from " << from << "\n";
    return ExitStatus::Ok;
}

}  // namespace dl
