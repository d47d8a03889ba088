// A whole batch against zip alone: generated drawings are read, built, written as DXF,
// verified and packed into one archive on disk; the baseline is `zip -6` packing the
// same DXF files, already written, into an archive. Best of several rounds, alternating.
//
//   bench_batch [--drawings N] [--records R] [--rounds K] [--work DIR]
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "export/batch.h"
#include "tools/sample/site_plan.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
    int drawings = 20;
    std::size_t records = 20000;
    int rounds = 3;
    fs::path work = fs::temp_directory_path() / "draftlens-bench-batch";
};

void writeFile(const fs::path& p, const void* data, std::size_t size) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::vector<std::uint8_t> readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct OurRun {
    double total = 0, convert = 0, pack = 0;
    std::size_t bytes = 0;
};

// Read the drawing files, convert and verify each, pack, write the archive.
OurRun runOurs(const Options& o, const std::vector<fs::path>& inputs) {
    const auto t0 = Clock::now();
    std::vector<std::string> names;
    std::vector<std::vector<std::uint8_t>> contents;
    for (const fs::path& p : inputs) {
        names.push_back(p.filename().string());
        contents.push_back(readFile(p));
    }
    const auto plan = dl::planBatch(names);
    const dl::BatchResult r = dl::runBatch(
        plan, [&](std::size_t i) -> std::optional<dl::Bytes> { return dl::Bytes(contents[i]); }, nullptr, {true, true});
    const auto t1 = Clock::now();
    const dl::PackedBatch p = dl::packBatch(r);
    if (!p.error.empty() || !r.failures.empty()) throw std::runtime_error("batch failed: " + p.error);
    const auto t2 = Clock::now();
    writeFile(o.work / "ours.zip", p.zip.data(), p.zip.size());
    const auto t3 = Clock::now();
    return {seconds(t3 - t0), seconds(t1 - t0), seconds(t2 - t1), p.zip.size()};
}

double runZip(const Options& o) {
    fs::remove(o.work / "zip.zip");
    const std::string cmd = "cd '" + (o.work / "dxf").string() + "' && zip -6 -q '" + (o.work / "zip.zip").string() + "' *.dxf";
    const auto t0 = Clock::now();
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("zip failed");
    return seconds(Clock::now() - t0);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--drawings") o.drawings = std::stoi(v);
        else if (a == "--records") o.records = std::stoul(v);
        else if (a == "--rounds") o.rounds = std::stoi(v);
        else if (a == "--work") o.work = v;
        else {
            std::cerr << "usage: bench_batch [--drawings N] [--records R] [--rounds K] [--work DIR]\n";
            return 2;
        }
    }
    try {
        fs::remove_all(o.work);
        fs::create_directories(o.work / "in");
        fs::create_directories(o.work / "dxf");
        std::vector<fs::path> inputs;
        std::size_t dxfBytes = 0;
        for (int k = 0; k < o.drawings; ++k) {
            const auto f = dl::sample::makeSitePlan({o.records, static_cast<std::uint32_t>(k + 1)});
            std::ostringstream stem;
            stem << "LOT" << std::setw(2) << std::setfill('0') << k + 1;
            const fs::path base = o.work / "in" / stem.str();
            writeFile(base.string() + ".PL1", f.pl1.data(), f.pl1.size());
            writeFile(base.string() + ".PL2", f.pl2.data(), f.pl2.size());
            inputs.push_back(base.string() + ".PL1");
            inputs.push_back(base.string() + ".PL2");
            // The baseline's input: the same DXF texts as files.
            const auto out = dl::convertDrawing(stem.str(), dl::Bytes(f.pl1), dl::Bytes(f.pl2), nullptr, {true, true});
            writeFile(o.work / "dxf" / out.item->name, out.item->data.data(), out.item->data.size());
            dxfBytes += out.item->data.size();
        }
        OurRun best;
        double bestZip = 0;
        for (int round = 0; round < o.rounds; ++round) {
            const bool zipFirst = round % 2 == 1;
            const double z1 = zipFirst ? runZip(o) : 0;
            const OurRun ours = runOurs(o, inputs);
            const double z = zipFirst ? z1 : runZip(o);
            if (round == 0 || ours.total < best.total) best = ours;
            if (round == 0 || z < bestZip) bestZip = z;
        }
        const auto zipSize = fs::file_size(o.work / "zip.zip");
        std::cout << std::fixed << std::setprecision(3);
        std::cout << o.drawings << " drawings of "
                  << (o.records ? "about " + std::to_string(o.records) + " records" : std::string("the ordinary sample size"))
                  << ", " << dxfBytes / 1048576.0
                  << " MB of DXF in all; best of " << o.rounds << " rounds\n";
        std::cout << "our batch (read, build, write, verify, pack, save): " << best.total << " s  (convert "
                  << best.convert << " s, pack " << best.pack << " s), archive " << best.bytes << " bytes\n";
        std::cout << "zip -6 of the written DXF files:                   " << bestZip << " s, archive " << zipSize
                  << " bytes\n";
        std::cout << "zip -6 time / our batch time: " << bestZip / best.total << "\n";
        fs::remove_all(o.work);
    } catch (const std::exception& e) {
        std::cerr << "bench_batch: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
