#include "tools/convert/tree_mode.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>

#include <unistd.h>

#include "archive/manifest.h"
#include "archive/tree.h"
#include "core/sha256.h"
#include "export/batch.h"
#include "tools/convert/files.h"

namespace dl {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kManifestEvery = std::chrono::seconds(1);       // while the run goes on
constexpr auto kProgressEvery = std::chrono::milliseconds(200);

void complain(const std::string& msg) { std::cerr << "draftlens-convert: " << msg << "\n"; }

// An input file read whole, with the facts the manifest keeps of it; a drawing without
// the file has no bytes and empty facts.
struct Input {
    std::vector<std::uint8_t> bytes;
    InputFacts facts;
};

bool readInput(const std::string& path, Input& in, std::string& err) {
    if (path.empty()) return true;
    auto bytes = readWholeFile(path, err);
    if (!bytes) return false;
    in.facts = InputFacts{bytes->size(), sha256Hex(*bytes)};
    in.bytes = std::move(*bytes);
    return true;
}

// OUTDIR/<the PL1's folder>/<stem>.dxf
std::string outputOf(const std::string& outDir, const TreeDrawing& d) {
    return (fs::path(outDir) / fs::path(d.rel).parent_path() / (d.stem + ".dxf")).string();
}

bool unchangedSince(const ManifestRow& before, const ManifestRow& now, const std::string& output) {
    const bool hadOutput = before.status == kStatusOk || before.status == kStatusNotVerified ||
                           before.status == kStatusSkipped;
    std::error_code ec;
    return hadOutput && before.pl1 == now.pl1 && before.pl2 == now.pl2 && before.crd == now.crd &&
           fs::is_regular_file(output, ec);
}

struct TreeRun {
    std::string outDir;
    Toggles toggles;
    bool force = false;
    std::map<std::string, ManifestRow> before;   // the last run's rows by path
    BuildWork build;   // each drawing's share of the cores: the workers already fill them

    ManifestRow convertOne(const TreeDrawing& d) const;
};

ManifestRow TreeRun::convertOne(const TreeDrawing& d) const {
    ManifestRow row;
    row.path = d.rel;
    Input pl1, pl2, crd;
    std::string err;
    if (!readInput(d.pl1, pl1, err) || !readInput(d.pl2, pl2, err) || !readInput(d.crd, crd, err)) {
        row.status = kStatusFailed;
        row.issue = err;
        return row;
    }
    row.pl1 = pl1.facts, row.pl2 = pl2.facts, row.crd = crd.facts;
    const std::string output = outputOf(outDir, d);
    if (const auto old = before.find(d.rel); !force && old != before.end() && unchangedSince(old->second, row, output)) {
        row.status = kStatusSkipped;
        row.entities = old->second.entities;
        row.issue = old->second.issue;
        return row;
    }
    const CrdPoints points = d.crd.empty() ? CrdPoints() : parseCRD(Bytes(crd.bytes));
    DrawingOutcome o = convertDrawing(d.stem, Bytes(pl1.bytes), Bytes(pl2.bytes), d.crd.empty() ? nullptr : &points,
                                      toggles, build);
    row.entities = o.entities;
    row.issue = o.detail;
    if (!o.item) {
        row.status = kStatusFailed;
        return row;
    }
    std::error_code ec;
    fs::create_directories(fs::path(output).parent_path(), ec);
    if (!writeFileAtomically(output, asBytes(o.item->data), err)) {
        row.status = kStatusFailed;
        row.issue = err;
        return row;
    }
    row.status = o.failure ? kStatusNotVerified : kStatusOk;
    return row;
}

// What the workers share: the rows finished so far, and when the manifest and the
// progress line were last brought up to date.
struct Progress {
    std::mutex lock;
    std::vector<std::optional<ManifestRow>> rows;
    std::size_t finished = 0;
    Clock::time_point started = Clock::now(), manifestAt = Clock::now(), shownAt = Clock::now();
};

// The manifest as it stands: the rows of this run's finished drawings and, for drawings
// not reached yet, their rows of the last run (their outputs are still there); in path
// order.
std::vector<ManifestRow> manifestNow(const std::vector<TreeDrawing>& drawings, const Progress& p, const TreeRun& run) {
    std::vector<ManifestRow> rows;
    for (std::size_t i = 0; i < drawings.size(); ++i) {
        if (p.rows[i]) rows.push_back(*p.rows[i]);
        else if (const auto old = run.before.find(drawings[i].rel); old != run.before.end()) rows.push_back(old->second);
    }
    return rows;
}

bool writeManifest(const std::string& outDir, const std::vector<ManifestRow>& rows) {
    std::string err;
    if (writeFileAtomically((fs::path(outDir) / kManifestName).string(), asBytes(manifestCsv(rows)), err)) return true;
    complain(err);
    return false;
}

std::string progressLine(std::size_t done, std::size_t total, double seconds) {
    const double rate = seconds > 0 ? double(done) / seconds : 0;
    const double left = rate > 0 ? double(total - done) / rate : 0;
    char buf[160];
    std::snprintf(buf, sizeof buf, "\r%zu/%zu drawings, %.1f/s, %.0f s left   ", done, total, rate, left);
    return buf;
}

std::map<std::string, ManifestRow> lastRun(const std::string& outDir) {
    std::map<std::string, ManifestRow> rows;
    std::string err;
    const auto bytes = readWholeFile((fs::path(outDir) / kManifestName).string(), err);
    if (!bytes) return rows;   // a first run
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    for (ManifestRow& r : parseManifest(text)) rows[r.path] = std::move(r);
    return rows;
}

}  // namespace

ExitStatus runTree(const std::string& outDir, const std::vector<std::string>& roots, Toggles toggles,
                   const TreeArgs& args) {
    std::vector<std::string> problems;
    const std::vector<TreeDrawing> drawings = findDrawings(roots, problems);
    for (const std::string& p : problems) complain(p);
    if (drawings.empty()) {
        complain("no PL1 files below the folders given");
        return ExitStatus::UsageOrIo;
    }
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (!fs::is_directory(outDir, ec)) {
        complain("cannot make folder " + outDir);
        return ExitStatus::UsageOrIo;
    }
    removeTemporaryFilesOnSignal();

    TreeRun run{outDir, toggles, args.force, lastRun(outDir), {}};
    Progress progress;
    progress.rows.resize(drawings.size());
    const bool showProgress = ::isatty(STDERR_FILENO);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < drawings.size(); i = next++) {
            ManifestRow row = run.convertOne(drawings[i]);
            const std::lock_guard<std::mutex> hold(progress.lock);
            progress.rows[i] = std::move(row);
            ++progress.finished;
            const auto now = Clock::now();
            if (now - progress.manifestAt >= kManifestEvery) {   // an interrupted run keeps what it finished
                writeManifest(outDir, manifestNow(drawings, progress, run));
                progress.manifestAt = now;
            }
            if (showProgress && now - progress.shownAt >= kProgressEvery) {
                const double seconds = std::chrono::duration<double>(now - progress.started).count();
                std::cerr << progressLine(progress.finished, drawings.size(), seconds) << std::flush;
                progress.shownAt = now;
            }
        }
    };
    const unsigned workers = workersFor(drawings.size(), args.workers > 0 ? unsigned(args.workers) : 0);
    run.build = buildShareOf(workers);
    onWorkers(workers, work);
    if (showProgress) std::cerr << "\r" << std::string(60, ' ') << "\r";

    const std::vector<ManifestRow> rows = manifestNow(drawings, progress, run);
    const bool written = writeManifest(outDir, rows);
    std::map<std::string, int> count;
    for (const ManifestRow& r : rows) ++count[r.status];
    const double seconds = std::chrono::duration<double>(Clock::now() - progress.started).count();
    char time[32];
    std::snprintf(time, sizeof time, "%.1f s", seconds);
    std::cout << "tree: " << rows.size() << " drawings \u2192 " << outDir << ": " << count[kStatusOk] << " ok, "
              << count[kStatusNotVerified] << " not verified, " << count[kStatusFailed] << " failed, "
              << count[kStatusSkipped] << " skipped (" << workers << (workers == 1 ? " worker, " : " workers, ") << time
              << ")\n";
    if (!written) return ExitStatus::UsageOrIo;
    if (count[kStatusFailed] > 0) return ExitStatus::DrawingFailed;
    return count[kStatusNotVerified] > 0 ? ExitStatus::VerifyIssues : ExitStatus::Ok;
}

}  // namespace dl
