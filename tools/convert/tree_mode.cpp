/*
 * Runs a folder-tree conversion through convertTree and reports its problems through complain. It
 * keeps a progress line on stderr when stderr is a terminal, and prints the closing line. The exit
 * status then comes from the manifest rows, or is UsageOrIo when the run or the manifest write
 * fails.
 */
#include "tools/convert/tree_mode.h"

#include <cstdio>
#include <iostream>

#include <unistd.h>

#include "core/files.h"
#include "tools/convert/complain.h"

namespace dl {
namespace {

std::string progressLine(std::size_t done, std::size_t total, double seconds) {
    // For example, 30 of 120 drawings done in 10 s gives 3.0/s and 30 s left; zero seconds gives a
    // rate of 0 and 0 s left.
    const double rate = seconds > 0 ? double(done) / seconds : 0;
    const double left = rate > 0 ? double(total - done) / rate : 0;
    char buf[160];
    // The leading \r rewrites the same terminal line, and the trailing spaces cover what a longer
    // earlier line left behind.
    std::snprintf(buf, sizeof buf, "\r%zu/%zu drawings, %.1f/s, %.0f s left   ", done, total, rate, left);
    return buf;
}

ExitStatus exitStatusOf(const std::vector<ManifestRow>& rows) {
    ExitStatus worst = ExitStatus::Ok;
    for (const ManifestRow& r : rows) {
        // Any failed row decides the status at once; rows that are not verified, damaged or empty
        // lower it only to VerifyIssues.
        if (r.status == kStatusFailed) return ExitStatus::DrawingFailed;
        if (r.status == kStatusNotVerified || r.status == kStatusDamaged || r.status == kStatusEmpty)
            worst = ExitStatus::VerifyIssues;
    }
    return worst;
}

}  // namespace

ExitStatus runTree(const std::string& outDir, const std::vector<std::string>& roots, Toggles toggles,
                   const TreeArgs& args) {
    removeTemporaryFilesOnSignal();
    const bool showProgress = ::isatty(STDERR_FILENO);
    TreeRunHooks hooks;
    hooks.problem = complain;
    if (showProgress)
        hooks.progress = [](std::size_t done, std::size_t total, double seconds) {
            std::cerr << progressLine(done, total, seconds) << std::flush;
        };
    // A worker count of 0 or less is passed as 0; with no writer given, the DXF writer for these
    // toggles is used.
    const TreeRunOptions options{args.workers > 0 ? unsigned(args.workers) : 0, args.force,
                                 args.writer ? *args.writer : dxfWriter(toggles)};
    std::string err;
    const std::optional<TreeRunReport> report = convertTree(outDir, roots, toggles, options, hooks, err);
    // Blanks the progress line with 60 spaces so the closing line starts clean.
    if (showProgress) std::cerr << "\r" << std::string(60, ' ') << "\r";
    if (!report) {
        complain(err);
        return ExitStatus::UsageOrIo;
    }
    if (!report->manifestWritten) complain(report->manifestError);
    std::cout << treeClosingLine(*report, outDir) << "\n";
    // A manifest that was not written gives UsageOrIo whatever the rows say.
    return report->manifestWritten ? exitStatusOf(report->rows) : ExitStatus::UsageOrIo;
}

}  // namespace dl
