// A folder tree of generated drawings converted with one worker and with every core,
// against zip -6 packing the same DXF files, and the archive index built over it and
// queried. Prints the wall time of each and the peak memory, then one summary line.
//
//   bench_tree [--drawings N] [--records R] [--work DIR]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

#include <sys/resource.h>

#include "archive/index.h"
#include "archive/tree.h"
#include "bench/common/summary.h"
#include "tools/convert/tree_mode.h"
#include "tools/dev/sample/site_plan.h"

namespace {

namespace fs = std::filesystem;

// Wall time of one call in seconds, on the steady clock so clock changes do not skew it; the
// search and proximity timings divide it by their 100 calls to get the time of one query.
double seconds(const std::function<void()>& work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Writes the bytes unchanged in binary mode, replacing any file already at `p`.
void writeBytes(const fs::path& p, const std::vector<std::uint8_t>& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// N drawings in ten folders, each folder with its drawings' CRD file.
void makeTree(const fs::path& root, int drawings, std::size_t records) {
    // `i % 10` spreads the drawings over ten folders (drawing 23 goes to folder3), and the seed `i
    // + 1` makes each drawing's content differ.
    for (int i = 0; i < drawings; ++i) {
        const fs::path folder = root / ("folder" + std::to_string(i % 10));
        fs::create_directories(folder);
        const auto f = dl::sample::makeSitePlan({records, std::uint32_t(i + 1)});
        const std::string stem = "PLAN" + std::to_string(i);
        writeBytes(folder / (stem + ".PL1"), f.pl1);
        writeBytes(folder / (stem + ".PL2"), f.pl2);
        // Drawing k (k below 10) is the first in folder k, so every folder that is made gets
        // exactly one POINTS.CRD, even with fewer than ten drawings.
        if (i < 10) writeBytes(folder / "POINTS.CRD", f.crd);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int drawings = 200;
    std::size_t records = 20000;
    fs::path work = fs::temp_directory_path() / "bench_tree";
    // Arguments are read in pairs; an unknown flag is passed over with its value, and a last flag
    // without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--drawings")) drawings = std::stoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--records")) records = std::stoul(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--work")) work = argv[i + 1];
    }
    // Starts from an empty work folder, so the tree is made fresh and no output of an earlier run
    // is there.
    fs::remove_all(work);
    const fs::path tree = work / "tree";
    const double made = seconds([&] { makeTree(tree, drawings, records); });
    // `hardware_concurrency` may return 0; this keeps the count at least 1.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::printf("%d drawings of %zu records in %s (made in %.1f s), %u cores\n", drawings, records, tree.c_str(), made,
                cores);

    // Each conversion writes into a folder of its own, so the second run never finds the first
    // run's outputs.
    const auto convert = [&](const char* out, int workers) {
        return seconds([&] {
            dl::runTree((work / out).string() + "/", {tree.string()}, {true, true}, {workers, true, std::nullopt});
        });
    };
    const double one = convert("one", 1);
    const double every = convert("every", 0);
    // Runs from inside the output folder so the archive holds relative paths, and leaves out
    // manifest.csv so only the converted files are packed.
    const std::string zipCommand = "cd '" + (work / "one").string() + "' && zip -6 -r -q ../one.zip . -x manifest.csv";
    const double zip = seconds([&] { std::system(zipCommand.c_str()); });
    // The total size of the DXF files, shown in MB beside the zip time.
    std::uint64_t dxfBytes = 0;
    for (const auto& e : fs::recursive_directory_iterator(work / "one"))
        if (e.path().extension() == ".dxf") dxfBytes += e.file_size();

    std::vector<std::string> problems;
    // The problems are collected but not printed.
    const auto found = dl::findDrawings({tree.string()}, problems);
    const std::string dbPath = (work / "index.db").string();
    double indexed = 0, reindexed = 0, search = 0, near = 0;
    std::size_t hits = 0;
    {
        dl::IndexDb db(dbPath, dl::IndexDb::Mode::Update);
        indexed = seconds([&] { dl::updateIndex(db, found); });
        // A second update over the same drawings measures a pass in which nothing changed.
        reindexed = seconds([&] { dl::updateIndex(db, found); });
        // `hits` keeps the count from the last of the 100 searches.
        search = seconds([&] {
            for (int i = 0; i < 100; ++i) hits = dl::searchText(db, "\"LOT 7\"", 200).size();
        }) / 100;
        near = seconds([&] {
            for (int i = 0; i < 100; ++i) dl::drawingsNear(db, 8400, 12200, 500);
        }) / 100;
    }
    std::printf("convert, 1 worker          %8.2f s\n", one);
    // A value above 1 means the run with every core was faster; for the summary, `zip / every`
    // above 1 means that run beat zip.
    std::printf("convert, %u workers         %8.2f s   speed-up %.2fx\n", cores, every, one / every);
    std::printf("zip -6 of the DXF files    %8.2f s   (%.0f MB of DXF)\n", zip, double(dxfBytes) / 1e6);
    std::printf("index, first build         %8.2f s\n", indexed);
    std::printf("index, nothing changed     %8.2f s\n", reindexed);
    std::printf("search \"LOT 7\"             %8.2f ms  (%zu hits)\n", search * 1e3, hits);
    std::printf("near N 8400 E 12200 500 ft %8.2f ms\n", near * 1e3);
    dl::bench::SummaryLine("tree")
        .add("drawings", drawings)
        .add("records", static_cast<double>(records))
        .add("one_worker_s", one)
        .add("workers", cores)
        .add("all_workers_s", every)
        .add("speedup", one / every)
        .add("zip6_s", zip)
        .add("all_workers_vs_zip6", zip / every)
        .add("index_s", indexed)
        .add("reindex_s", reindexed)
        .add("search_ms", search * 1e3)
        .add("near_ms", near * 1e3)
        .add("peak_mb", dl::bench::peakMegabytes())
        .print();
    fs::remove_all(work);
    return 0;
}
