#include "tools/convert/convert.h"

#include <cstring>
#include <iostream>
#include <unistd.h>

#include "core/bytes.h"
#include "core/drawing_files.h"
#include "export/batch.h"
#include "export/export_note.h"
#include "export/pnezd.h"
#include "export/verify.h"
#include "tools/convert/exit_status.h"
#include "tools/convert/files.h"
#include "tools/convert/inputs.h"

namespace dl {
namespace {

void complain(const std::string& msg) { std::cerr << "draftlens-convert: " << msg << "\n"; }

// A verifier message quotes bytes of the checked file; control characters are shown as
// escapes so that a hostile file cannot send its own sequences to the terminal.
std::string printable(const std::string& msg) {
    std::string out;
    for (const char ch : msg) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7F) {
            static const char* kHex = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else out += ch;
    }
    return out;
}

// 3 when a drawing was left out, else 1 when a DXF did not verify, else 0.
ExitStatus statusOf(std::size_t drawings, const BatchResult& r) {
    if (r.items.size() < drawings) return ExitStatus::DrawingFailed;
    return r.failures.empty() ? ExitStatus::Ok : ExitStatus::VerifyIssues;
}

ExitStatus writeArchive(const std::string& out, std::size_t drawings, const BatchResult& r) {
    const PackedBatch p = packBatch(r);
    if (!p.error.empty()) {
        std::cerr << p.error << "\n";
        return r.items.empty() ? ExitStatus::DrawingFailed : ExitStatus::UsageOrIo;
    }
    std::string err;
    if (!writeFileAtomically(out, p.zip, err)) {
        complain(err);
        return ExitStatus::UsageOrIo;
    }
    std::cout << batchDoneText(r, out, p.zip.size()) << "\n";
    return statusOf(drawings, r);
}

ExitStatus writeFolder(const std::string& out, std::size_t drawings, const BatchResult& r) {
    if (r.items.empty()) {
        std::cerr << kBatchNothingConvertedText << "\n";
        return ExitStatus::DrawingFailed;
    }
    std::string err;
    const auto folder = outputFolder(out, err);
    if (!folder) {
        complain(err);
        return ExitStatus::UsageOrIo;
    }
    const std::string& dir = *folder;
    std::uint64_t total = 0;
    for (const ZipItem& item : r.items) {
        if (!writeFileAtomically(dir + item.name, asBytes(item.data), err)) {
            complain(err);
            return ExitStatus::UsageOrIo;
        }
        total += item.data.size();
    }
    std::cout << batchDoneText(r, out, total) << "\n";
    return statusOf(drawings, r);
}

ExitStatus writeSingleDxf(const std::string& out, const std::string& stem, const BatchResult& r) {
    if (r.items.empty()) {
        complain(stem + ": the drawing could not be converted");
        return ExitStatus::DrawingFailed;
    }
    const std::string& text = r.items.front().data;
    std::string err;
    if (!writeFileAtomically(out, asBytes(text), err)) {
        complain(err);
        return ExitStatus::UsageOrIo;
    }
    const std::vector<DxfIssue> issues = checkDXF(text);
    std::cout << exportNote(out, text.size(), issues) << "\n";
    return issues.empty() ? ExitStatus::Ok : ExitStatus::VerifyIssues;
}

}  // namespace

OutputKind outputKindOf(const std::string& out) {
    if (namesFolder(out)) return OutputKind::Folder;
    if (endsWithAnyCase(out, ".dxf")) return OutputKind::SingleDxf;
    return OutputKind::Zip;
}

ExitStatus runConvert(const std::string& out, const std::vector<std::string>& files, Toggles toggles) {
    std::string err;
    const auto in = loadInputs(files, err);
    if (!in) {
        complain(err);
        return ExitStatus::UsageOrIo;
    }
    if (in->drawings.empty()) {
        std::cerr << kBatchNoPl1Text << "\n";
        return ExitStatus::UsageOrIo;
    }
    const OutputKind kind = outputKindOf(out);
    if (kind == OutputKind::SingleDxf && in->drawings.size() != 1) {
        complain("-o " + out + " takes exactly one drawing; the inputs hold " + std::to_string(in->drawings.size()));
        return ExitStatus::UsageOrIo;
    }
    removeTemporaryFilesOnSignal();

    // One drawing per step, as the window does; progress lines only on a terminal.
    const auto read = [&](std::size_t index) -> std::optional<Bytes> { return Bytes(in->files[index].bytes); };
    const CrdPoints* crd = in->crd ? &*in->crd : nullptr;
    const bool showProgress = ::isatty(STDERR_FILENO);
    BatchStepper run(in->drawings);
    while (!run.finished()) {
        if (showProgress) std::cerr << run.progressText() << std::endl;
        run.step(read, crd, toggles);
    }
    const BatchResult& r = run.result();

    switch (kind) {
        case OutputKind::Zip: return writeArchive(out, in->drawings.size(), r);
        case OutputKind::Folder: return writeFolder(out, in->drawings.size(), r);
        case OutputKind::SingleDxf: return writeSingleDxf(out, in->drawings.front().stem, r);
    }
    return ExitStatus::UsageOrIo;
}

ExitStatus runCheck(const std::string& dxfPath) {
    std::string err;
    const auto bytes = readWholeFile(dxfPath, err);
    if (!bytes) {
        complain(err);
        return ExitStatus::UsageOrIo;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    const std::vector<DxfIssue> issues = checkDXF(text);
    for (const DxfIssue& i : issues) std::cout << i.line << ": " << printable(i.msg) << "\n";
    return issues.empty() ? ExitStatus::Ok : ExitStatus::VerifyIssues;
}

ExitStatus runPoints(const std::string& out, const std::vector<std::string>& crdFiles) {
    std::vector<SurveyPoint> records;
    for (const std::string& path : crdFiles) {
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
        records = readSurveyPoints(Bytes(*bytes));
    }
    const std::string text = toPNEZD(records);
    if (!writeFileAtomically(out, asBytes(text), err)) {
        complain(err);
        return ExitStatus::UsageOrIo;
    }
    const std::string from(baseName(crdFiles.back()));
    if (records.empty()) complain(from + ": no point accepted; " + out + " is empty");
    else std::cout << out << ": " << records.size() << (records.size() == 1 ? " point" : " points") << " from " << from << "\n";
    return ExitStatus::Ok;
}

}  // namespace dl
