#include "archive/tree_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "core/drawing_files.h"
#include "core/files.h"
#include "core/sha256.h"

namespace dl {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kManifestEvery = std::chrono::seconds(1);       // while the run goes on
constexpr auto kProgressEvery = std::chrono::milliseconds(200);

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

// OUTDIR/<the PL1's folder>/<stem><ending>
std::string outputOf(const std::string& outDir, const TreeDrawing& d, const std::string& ending) {
    return (fs::path(outDir) / fs::path(d.rel).parent_path() / (d.stem + ending)).string();
}

// A drawing is passed over when its inputs, options and system are those of its row and
// its output is still there. A row of an older version without options counts as made
// without.
bool unchangedSince(const ManifestRow& before, const ManifestRow& now, const std::string& output) {
    const bool hadOutput = before.status == kStatusOk || before.status == kStatusNotVerified ||
                           before.status == kStatusDamaged || before.status == kStatusEmpty ||
                           before.status == kStatusSkipped;
    std::error_code ec;
    return hadOutput && before.pl1 == now.pl1 && before.pl2 == now.pl2 && before.crd == now.crd &&
           before.options == now.options && before.crs == now.crs && fs::exists(output, ec);
}

}  // namespace

// The status and issue of a drawing whose DXF was written. A DXF that does not verify
// says so first (the issue is the verifier's); then a drawing with nothing to draw, then
// one that lost records (the issue says what was lost).
void judgeWritten(ManifestRow& row, const DrawingOutcome& o) {
    if (o.failure) {
        row.status = kStatusNotVerified;
        return;
    }
    switch (verdictOf(o.loss)) {
        case DrawingVerdict::Ok: row.status = kStatusOk; return;
        case DrawingVerdict::Empty: row.status = kStatusEmpty; break;
        case DrawingVerdict::Damaged: row.status = kStatusDamaged; break;
    }
    row.issue = verdictIssue(o.loss);
}

TreeWriter dxfWriter(Toggles toggles) {
    TreeWriter w;
    w.options = manifestOptions(toggles);
    w.write = [](const TreeInput& in, const std::string& output, ManifestRow& row) {
        DrawingOutcome o = convertDrawing(in.drawing.stem, in.pl1, in.pl2, in.points, in.toggles, in.build);
        row.entities = o.loss.entities;
        row.issue = o.detail;
        row.skipped = o.loss.skipped;
        row.cut = o.loss.cut;
        if (!o.item) {
            row.status = kStatusFailed;
            return;
        }
        std::string err;
        std::error_code ec;
        fs::create_directories(fs::path(output).parent_path(), ec);
        if (!writeFileAtomically(output, asBytes(o.item->data), err)) {
            row.status = kStatusFailed;
            row.issue = err;
            return;
        }
        judgeWritten(row, o);
    };
    return w;
}

namespace {

struct TreeRun {
    std::string outDir;
    Toggles toggles;
    TreeWriter writer;
    bool force = false;
    std::map<std::string, ManifestRow> before;   // the last run's rows by path
    BuildWork build;   // each drawing's share of the cores: the workers already fill them

    // The drawing's row, and whether it was passed over as unchanged (its row is then
    // the last run's).
    std::pair<ManifestRow, bool> convertOne(const TreeDrawing& d) const;
};

std::pair<ManifestRow, bool> TreeRun::convertOne(const TreeDrawing& d) const {
    ManifestRow row;
    row.path = d.rel;
    row.options = writer.options;
    if (writer.crsOf) row.crs = writer.crsOf(d);
    if (!d.clash.empty()) {
        row.status = kStatusFailed;
        row.issue = d.clash;
        return {row, false};
    }
    Input pl1, pl2, crd;
    std::string err;
    if (!readInput(d.pl1, pl1, err) || !readInput(d.pl2, pl2, err) || !readInput(d.crd, crd, err)) {
        row.status = kStatusFailed;
        row.issue = err;
        return {row, false};
    }
    row.pl1 = pl1.facts, row.pl2 = pl2.facts, row.crd = crd.facts;
    const std::string output = outputOf(outDir, d, writer.ending);
    if (const auto old = before.find(d.rel); !force && old != before.end() && unchangedSince(old->second, row, output))
        return {old->second, true};
    const CrdPoints points = d.crd.empty() ? CrdPoints() : parseCRD(Bytes(crd.bytes));
    writer.write(TreeInput{d, Bytes(pl1.bytes), Bytes(pl2.bytes), Bytes(crd.bytes), d.crd.empty() ? nullptr : &points,
                           toggles, build},
                 output, row);
    return {row, false};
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

bool writeManifest(const std::string& outDir, const std::vector<ManifestRow>& rows, std::string& err) {
    return writeFileAtomically((fs::path(outDir) / kManifestName).string(), asBytes(manifestCsv(rows)), err);
}

// The last run's rows by path; none for a first run. A manifest.csv that this program
// did not write is not replaced: none, with `err` set.
std::optional<std::map<std::string, ManifestRow>> lastRun(const std::string& outDir, std::string& err) {
    std::map<std::string, ManifestRow> rows;
    const std::string path = (fs::path(outDir) / kManifestName).string();
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return rows;   // a first run
    const auto bytes = readWholeFile(path, err);
    if (!bytes) return std::nullopt;
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!isManifest(text)) {
        err = path + " is not a manifest of draftlens-convert \u2014 left as it is; move it or convert into another folder";
        return std::nullopt;
    }
    for (ManifestRow& r : parseManifest(text)) rows[r.path] = std::move(r);
    return rows;
}

// Every drawing found and every drawing with a clash (it is listed as failed), in path order.
std::vector<TreeDrawing> drawingsBelow(const std::vector<std::string>& roots, const TreeRunHooks& hooks) {
    std::vector<std::string> problems;
    std::vector<TreeDrawing> clashing;
    std::vector<TreeDrawing> drawings = findDrawings(roots, problems, &clashing);
    if (hooks.problem)
        for (const std::string& p : problems) hooks.problem(p);
    drawings.insert(drawings.end(), clashing.begin(), clashing.end());
    std::sort(drawings.begin(), drawings.end(),
              [](const TreeDrawing& a, const TreeDrawing& b) { return utf16Less(a.rel, b.rel); });
    return drawings;
}

// The hidden folders ".draftlens-gis-XXXXXX" a killed GIS run was writing an output in.
void removeLeftoverGisFolders(const std::string& folder) {
    constexpr std::string_view mark = ".draftlens-gis-";
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        if (name.size() == mark.size() + 6 && name.starts_with(mark) &&
            it->symlink_status(kind).type() == fs::file_type::directory)
            fs::remove_all(it->path(), kind);
    }
}

// The temporary files that a killed run's writes left in the folders this run writes to.
void removeLeftovers(const std::string& outDir, const std::vector<TreeDrawing>& drawings, const std::string& ending) {
    std::set<std::string> folders{outDir};
    for (const TreeDrawing& d : drawings) folders.insert(fs::path(outputOf(outDir, d, ending)).parent_path().string());
    for (const std::string& f : folders) {
        removeLeftoverTemporaryFiles(f);
        removeLeftoverGisFolders(f);
    }
}

}  // namespace

std::optional<TreeRunReport> convertTree(const std::string& outDir, const std::vector<std::string>& roots,
                                         Toggles toggles, const TreeRunOptions& options, const TreeRunHooks& hooks,
                                         std::string& err) {
    const std::vector<TreeDrawing> drawings = drawingsBelow(roots, hooks);
    if (drawings.empty()) {
        err = "no PL1 files below the folders given";
        return std::nullopt;
    }
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (!fs::is_directory(outDir, ec)) {
        err = "cannot make folder " + outDir;
        return std::nullopt;
    }
    auto before = lastRun(outDir, err);
    if (!before) return std::nullopt;
    removeLeftovers(outDir, drawings, options.writer.ending);

    TreeRun run{outDir, toggles, options.writer, options.force, std::move(*before), {}};
    Progress progress;
    progress.rows.resize(drawings.size());
    std::atomic<std::size_t> next{0};
    TreeRunReport report;
    const auto work = [&] {
        for (std::size_t i = next++; i < drawings.size(); i = next++) {
            auto [row, passedOver] = run.convertOne(drawings[i]);
            const std::lock_guard<std::mutex> hold(progress.lock);
            progress.rows[i] = std::move(row);
            ++progress.finished;
            if (passedOver) ++report.unchanged;
            const auto now = Clock::now();
            if (now - progress.manifestAt >= kManifestEvery) {   // an interrupted run keeps what it finished
                std::string ignored;   // said at the end, when the last write fails too
                writeManifest(outDir, manifestNow(drawings, progress, run), ignored);
                progress.manifestAt = now;
            }
            if (hooks.progress && now - progress.shownAt >= kProgressEvery) {
                hooks.progress(progress.finished, drawings.size(),
                               std::chrono::duration<double>(now - progress.started).count());
                progress.shownAt = now;
            }
        }
    };
    report.workers = workersFor(drawings.size(), options.workers);
    run.build = buildShareOf(report.workers);
    onWorkers(report.workers, work);

    report.rows = manifestNow(drawings, progress, run);
    report.manifestWritten = writeManifest(outDir, report.rows, report.manifestError);
    report.seconds = std::chrono::duration<double>(Clock::now() - progress.started).count();
    return report;
}

std::string treeClosingLine(const TreeRunReport& report, const std::string& outDir) {
    const std::vector<ManifestRow>& rows = report.rows;
    std::map<std::string, std::size_t> count;
    for (const ManifestRow& r : rows) ++count[r.status];
    std::string line = "tree: " + std::to_string(rows.size()) + " drawings \u2192 " + outDir + ": ";
    for (const std::string status : {kStatusOk, kStatusNotVerified, kStatusDamaged, kStatusEmpty, kStatusFailed})
        line += (status == kStatusOk ? "" : ", ") + std::to_string(count[status]) + " " + status;
    if (count[kStatusSkipped] > 0)   // rows of older versions that were passed over
        line += ", " + std::to_string(count[kStatusSkipped]) + " " + kStatusSkipped;
    char time[32];
    std::snprintf(time, sizeof time, "%.1f s", report.seconds);
    return line + "; " + std::to_string(report.unchanged) + " unchanged (" + std::to_string(report.workers) +
           (report.workers == 1 ? " worker, " : " workers, ") + time + ")";
}

}  // namespace dl
