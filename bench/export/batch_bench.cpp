// A whole batch against zip alone: generated drawings are read, built, written as DXF,
// verified, compressed and packed into one archive on disk, on one worker and on every
// core; the baseline is `zip -6` packing the same DXF files, already written, into an
// archive. For the memory it takes, the old way of working is run beside them: every
// drawing converted one after the other and kept as DXF text, all compressed at the end.
//
// Each batch runs in a fresh process of this program (--child), so that its peak
// memory is its own; the figures are the best of several rounds, taken in turn.
//
//   bench_batch [--drawings N] [--records R] [--rounds K] [--work DIR]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/common/summary.h"
#include "export/batch.h"
#include "tools/dev/sample/site_plan.h"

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

// The drawings' files in the work folder, in name order.
std::vector<fs::path> inputsIn(const fs::path& work) {
    std::vector<fs::path> inputs;
    for (const auto& e : fs::directory_iterator(work / "in")) inputs.push_back(e.path());
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

// In a child: read the drawing files as their drawings come up, convert, verify,
// compress and pack, write the archive; prints the seconds it took. `how`: a worker
// count, or "old".
int childBatch(const fs::path& work, const std::string& how) {
    const auto t0 = Clock::now();
    const std::vector<fs::path> inputs = inputsIn(work);
    std::vector<std::string> names;
    for (const fs::path& p : inputs) names.push_back(p.filename().string());
    const auto plan = dl::planBatch(names);
    std::vector<std::uint8_t> zip;
    if (how == "old") {   // every DXF text kept until all are packed at the end
        std::vector<dl::ZipItem> items;
        for (const dl::DrawingFiles& d : plan) {
            const auto pl1 = readFile(inputs[*d.pl1]);
            const auto pl2 = d.pl2 ? readFile(inputs[*d.pl2]) : std::vector<std::uint8_t>();
            dl::DrawingOutcome o = dl::convertDrawing(d.stem, dl::Bytes(pl1), dl::Bytes(pl2), nullptr, {true, true});
            if (!o.item || o.failure) throw std::runtime_error("batch failed: " + d.stem);
            items.push_back(std::move(*o.item));
        }
        zip = dl::makeZip(items);
    } else {
        const auto read = [&](std::size_t i) -> std::optional<dl::BatchFileBytes> {
            const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(readFile(inputs[i]));
            return dl::BatchFileBytes(dl::Bytes(*bytes), bytes);
        };
        dl::BatchResult r = dl::runBatch(plan, read, nullptr, {true, true}, {}, {unsigned(std::stoi(how)), {}, {}});
        dl::PackedBatch p = dl::packBatch(r);
        if (!p.error.empty() || !r.failures.empty()) throw std::runtime_error("batch failed: " + p.error);
        zip = std::move(p.zip);
    }
    writeFile(work / ("ours-" + how + ".zip"), zip.data(), zip.size());
    std::cout << seconds(Clock::now() - t0) << "\n";
    return 0;
}

struct Measured {
    double seconds = 0;
    double peakMb = 0;
};

// Runs this program again as a child doing one batch: its own time and its peak memory.
Measured runChild(const char* self, const Options& o, const std::string& how) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
    const std::string work = o.work.string();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::execl(self, self, "--child", how.c_str(), "--work", work.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) out.append(buf, std::size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the " + how + " batch failed");
    return {std::stod(out), double(usage.ru_maxrss) / 1024.0};
}

double runZip(const Options& o) {
    fs::remove(o.work / "zip.zip");
    const std::string cmd = "cd '" + (o.work / "dxf").string() + "' && zip -6 -q '" + (o.work / "zip.zip").string() + "' *.dxf";
    const auto t0 = Clock::now();
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("zip failed");
    return seconds(Clock::now() - t0);
}

// The drawings' files, and their DXF texts as files for zip.
std::size_t makeInputs(const Options& o) {
    fs::remove_all(o.work);
    fs::create_directories(o.work / "in");
    fs::create_directories(o.work / "dxf");
    std::size_t dxfBytes = 0;
    for (int k = 0; k < o.drawings; ++k) {
        const auto f = dl::sample::makeSitePlan({o.records, static_cast<std::uint32_t>(k + 1)});
        std::ostringstream stem;
        stem << "LOT" << std::setw(2) << std::setfill('0') << k + 1;
        const fs::path base = o.work / "in" / stem.str();
        writeFile(base.string() + ".PL1", f.pl1.data(), f.pl1.size());
        writeFile(base.string() + ".PL2", f.pl2.data(), f.pl2.size());
        const auto out = dl::convertDrawing(stem.str(), dl::Bytes(f.pl1), dl::Bytes(f.pl2), nullptr, {true, true});
        writeFile(o.work / "dxf" / out.item->name, out.item->data.data(), out.item->data.size());
        dxfBytes += out.item->data.size();
    }
    return dxfBytes;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::string child;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--drawings") o.drawings = std::stoi(v);
        else if (a == "--records") o.records = std::stoul(v);
        else if (a == "--rounds") o.rounds = std::stoi(v);
        else if (a == "--work") o.work = v;
        else if (a == "--child") child = v;
        else {
            std::cerr << "usage: bench_batch [--drawings N] [--records R] [--rounds K] [--work DIR]\n";
            return 2;
        }
    }
    try {
        if (!child.empty()) return childBatch(o.work, child);
        const std::size_t dxfBytes = makeInputs(o);
        const std::string self = fs::canonical("/proc/self/exe").string();
        Measured one, all, old;
        double zip = 0;
        const auto best = [](Measured& b, const Measured& m, int round) {
            if (round == 0 || m.seconds < b.seconds) b.seconds = m.seconds;
            b.peakMb = std::max(b.peakMb, m.peakMb);
        };
        for (int round = 0; round < o.rounds; ++round) {   // in turn, zip first in every other round
            const double z = round % 2 ? runZip(o) : 0;
            best(one, runChild(self.c_str(), o, "1"), round);
            best(all, runChild(self.c_str(), o, "0"), round);
            best(old, runChild(self.c_str(), o, "old"), round);
            const double z2 = round % 2 ? z : runZip(o);
            if (round == 0 || z2 < zip) zip = z2;
        }
        const auto ours = fs::file_size(o.work / "ours-0.zip"), zipSize = fs::file_size(o.work / "zip.zip");
        if (ours != fs::file_size(o.work / "ours-1.zip") || ours != fs::file_size(o.work / "ours-old.zip"))
            throw std::runtime_error("the archives of the three ways differ in size");
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());

        std::cout << std::fixed << std::setprecision(3);
        std::cout << o.drawings << " drawings of "
                  << (o.records ? "about " + std::to_string(o.records) + " records" : std::string("the ordinary sample size"))
                  << ", " << dxfBytes / 1048576.0 << " MB of DXF in all, " << cores << " cores; best of " << o.rounds
                  << " rounds; each batch reads, builds, writes, verifies, packs and saves\n";
        std::cout << std::setprecision(1);
        std::cout << "one worker:                 " << std::setw(8) << one.seconds * 1e3 << " ms, peak " << one.peakMb
                  << " MB\n";
        std::cout << "every core:                 " << std::setw(8) << all.seconds * 1e3 << " ms, peak " << all.peakMb
                  << " MB, archive " << ours << " bytes\n";
        std::cout << "old way (all DXF kept):     " << std::setw(8) << old.seconds * 1e3 << " ms, peak " << old.peakMb
                  << " MB\n";
        std::cout << "zip -6 of the DXF files:    " << std::setw(8) << zip * 1e3 << " ms, archive " << zipSize
                  << " bytes\n";
        dl::bench::SummaryLine("batch")
            .add("drawings", std::to_string(o.drawings))
            .add("records", std::to_string(o.records))
            .add("cores", std::to_string(cores))
            .add("one_worker_ms", one.seconds * 1e3)
            .add("all_cores_ms", all.seconds * 1e3)
            .add("zip6_ms", zip * 1e3)
            .add("speedup_vs_zip6", zip / all.seconds)
            .add("speedup_vs_one_worker", one.seconds / all.seconds)
            .add("peak_mb", all.peakMb)
            .add("one_worker_peak_mb", one.peakMb)
            .add("old_way_peak_mb", old.peakMb)
            .print();
        fs::remove_all(o.work);
    } catch (const std::exception& e) {
        std::cerr << "bench_batch: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
