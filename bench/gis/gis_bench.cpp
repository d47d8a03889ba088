// The GeoPackage of the large generated site plan beside its DXF, in the same run: the
// time each output takes once the drawing is built (written, read back and checked, on
// disk), its size, and the peak memory of the process that makes it. The GeoPackage is
// split further into collecting the features, writing them and reading them back.
//
// Each output is made in a new process of its own, as draftlens-convert makes it: the
// bench runs itself on the generated files it wrote (a fork would share the generating
// process's heap, and every page the child's allocations took from it would first be
// copied, a cost no real run pays). Its peak memory is that process's own; the times are
// the best of the rounds, taken in turn.
//
//   bench_gis [--records N] [--rounds K] [--work DIR] [--keep]   (--keep: leave the outputs in DIR)
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bench/common/summary.h"
#include "core/files.h"
#include "core/model.h"
#include "export/dxf.h"
#include "export/verify.h"
#include "gis/features.h"
#include "gis/gis_output.h"
#include "gis/write.h"
#include "tools/dev/sample/site_plan.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
    std::size_t records = 200000;
    int rounds = 3;
    fs::path work = fs::temp_directory_path() / "draftlens-bench-gis";
    bool keep = false;
};

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// The processor time of this process so far, ms: on a shared machine a steadier figure
// than the wall time.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// What a child reports: the build, the output, its parts and the file's size.
struct Figures {
    double buildMs = 0, outputMs = 0, outputCpuMs = 0, collectMs = 0, writeMs = 0, verifyMs = 0;
    double sizeMb = 0, peakMb = 0;
};

dl::Model buildModel(const dl::sample::SitePlanFiles& f) {
    const auto crd = dl::parseCRD(dl::Bytes(f.crd));
    return dl::buildModel(dl::Bytes(f.pl1), dl::Bytes(f.pl2), &crd);
}

constexpr dl::Toggles kBoth{true, true};

// The DXF as the command line makes it: assembled, written, checked, on disk.
Figures makeDxf(const dl::sample::SitePlanFiles& f, const fs::path& out) {
    Figures r;
    auto t = Clock::now();
    const dl::Model m = buildModel(f);
    r.buildMs = msSince(t);
    t = Clock::now();
    const double cpu = cpuMs();
    const std::string text = dl::toDXF(dl::assembleModel(m, kBoth), m.layers);
    const bool ok = dl::checkDXF(text).empty();
    std::ofstream(out, std::ios::binary).write(text.data(), std::streamsize(text.size()));
    r.outputMs = msSince(t);
    r.outputCpuMs = cpuMs() - cpu;
    if (!ok) std::cerr << "bench_gis: the DXF does not verify\n";
    r.sizeMb = double(fs::file_size(out)) / 1048576.0;
    return r;
}

// The GeoPackage through the same call as --gis (written aside, read back, renamed), and
// once more in its parts for the split.
Figures makeGeoPackage(const dl::sample::SitePlanFiles& f, const fs::path& out) {
    Figures r;
    auto t = Clock::now();
    const dl::Model m = buildModel(f);
    const auto points = dl::readSurveyPoints(dl::Bytes(f.crd));
    r.buildMs = msSince(t);
    dl::gis::GisOptions o;
    o.toggles = kBoth;
    t = Clock::now();
    const double cpu = cpuMs();
    const auto result = dl::gis::writeGisOutput(out.string(), {{"SITEPLAN", &m, std::nullopt, points}}, o);
    r.outputMs = msSince(t);
    r.outputCpuMs = cpuMs() - cpu;
    if (result.status != dl::gis::GisResult::Status::Written) std::cerr << "bench_gis: " << result.message << "\n";
    r.sizeMb = double(fs::file_size(out)) / 1048576.0;

    std::string err;
    const fs::path parts = out.parent_path() / "parts.gpkg";
    fs::remove(parts);
    t = Clock::now();
    const auto features = dl::gis::collectFeatures("SITEPLAN", m, kBoth, points, true);
    r.collectMs = msSince(t);
    std::string e;
    const auto format = dl::gis::gisFormatOf(parts.string(), e);
    t = Clock::now();
    if (!dl::gis::writeFeatures(parts.string(), *format, nullptr, features, err)) std::cerr << "bench_gis: " << err << "\n";
    r.writeMs = msSince(t);
    t = Clock::now();
    const auto issues = dl::gis::verifyFeatures(parts.string(), *format, features,
                                                [](dl::Pt a, dl::Pt b) { return dl::gis::feetBetween(nullptr, a, b); },
                                                0.001);
    r.verifyMs = msSince(t);
    if (!issues.empty()) std::cerr << "bench_gis: " << issues.front() << "\n";
    return r;
}

// The peak resident memory of this process since it began, MB (of this program, not of
// the one that started it).
double peakMb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

const char* kInputs[] = {"SITEPLAN.PL1", "SITEPLAN.PL2", "SITEPLAN.CRD"};

void writeInputs(const dl::sample::SitePlanFiles& f, const fs::path& dir) {
    const std::vector<std::uint8_t>* files[] = {&f.pl1, &f.pl2, &f.crd};
    for (int i = 0; i < 3; ++i)
        std::ofstream(dir / kInputs[i], std::ios::binary)
            .write(reinterpret_cast<const char*>(files[i]->data()), std::streamsize(files[i]->size()));
}

// The child's part: reads the files in `dir`, makes one output and writes its figures to
// the pipe `fd`.
int runChild(const std::string& kind, const fs::path& dir, int fd) {
    dl::sample::SitePlanFiles f;
    std::vector<std::uint8_t>* files[] = {&f.pl1, &f.pl2, &f.crd};
    for (int i = 0; i < 3; ++i) {
        std::string err;
        auto bytes = dl::readWholeFile((dir / kInputs[i]).string(), err);
        if (!bytes) return std::cerr << "bench_gis: " << err << "\n", 2;
        *files[i] = std::move(*bytes);
    }
    Figures r = kind == "dxf" ? makeDxf(f, dir / "SITEPLAN.dxf") : makeGeoPackage(f, dir / "SITEPLAN.gpkg");
    r.peakMb = peakMb();
    return write(fd, &r, sizeof r) == sizeof r ? 0 : 2;
}

// Runs one output in a new process of this program; its figures come back through a pipe.
Figures inChild(const char* kind, const fs::path& dir) {
    int fds[2];
    if (pipe(fds) != 0) std::exit(2);
    fs::remove(dir / (std::string("SITEPLAN.") + (std::string(kind) == "dxf" ? "dxf" : "gpkg")));
    const std::string self = fs::read_symlink("/proc/self/exe").string(), fd = std::to_string(fds[1]);
    const std::string folder = dir.string();
    char* args[] = {const_cast<char*>(self.c_str()), const_cast<char*>("--child"), const_cast<char*>(kind),
                    const_cast<char*>(folder.c_str()), const_cast<char*>(fd.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, args, environ) != 0) {
        std::cerr << "bench_gis: cannot run " << self << "\n";
        std::exit(2);
    }
    close(fds[1]);
    Figures r;
    const bool got = read(fds[0], &r, sizeof r) == sizeof r;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::cerr << "bench_gis: a child failed\n";
        std::exit(2);
    }
    return r;
}

Figures best(const Figures& a, const Figures& b) {
    Figures r;
    r.buildMs = std::min(a.buildMs, b.buildMs);
    r.outputMs = std::min(a.outputMs, b.outputMs);
    r.outputCpuMs = std::min(a.outputCpuMs, b.outputCpuMs);
    r.collectMs = std::min(a.collectMs, b.collectMs);
    r.writeMs = std::min(a.writeMs, b.writeMs);
    r.verifyMs = std::min(a.verifyMs, b.verifyMs);
    r.sizeMb = b.sizeMb;
    r.peakMb = std::max(a.peakMb, b.peakMb);
    return r;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--keep") o.keep = true, --i;
        else if (i + 1 >= argc) return false;
        else if (a == "--records") o.records = std::stoul(argv[i + 1]);
        else if (a == "--rounds") o.rounds = std::max(1, std::stoi(argv[i + 1]));
        else if (a == "--work") o.work = argv[i + 1];
        else return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--child") return runChild(argv[2], argv[3], std::stoi(argv[4]));
    Options o;
    if (!parse(argc, argv, o)) {
        std::cerr << "usage: bench_gis [--records N] [--rounds K] [--work DIR] [--keep]\n";
        return 2;
    }
    fs::create_directories(o.work);
    writeInputs(dl::sample::makeSitePlan({o.records, 1}), o.work);
    Figures d, g;
    for (int round = 0; round < o.rounds; ++round) {
        const Figures dr = inChild("dxf", o.work);
        const Figures gr = inChild("gpkg", o.work);
        d = round == 0 ? dr : best(d, dr);
        g = round == 0 ? gr : best(g, gr);
        std::printf("round %d: DXF %.0f ms (cpu %.0f), GeoPackage %.0f ms (cpu %.0f; collect %.0f, write %.0f, read back %.0f)\n",
                    round + 1, dr.outputMs, dr.outputCpuMs, gr.outputMs, gr.outputCpuMs, gr.collectMs, gr.writeMs,
                    gr.verifyMs);
    }
    std::printf("DXF        %8.0f ms (cpu %6.0f) %8.1f MB  peak %6.1f MB\n", d.outputMs, d.outputCpuMs, d.sizeMb,
                d.peakMb);
    std::printf("GeoPackage %8.0f ms (cpu %6.0f) %8.1f MB  peak %6.1f MB  (%.2fx the DXF's time, %.2fx its cpu)\n",
                g.outputMs, g.outputCpuMs, g.sizeMb, g.peakMb, g.outputMs / d.outputMs, g.outputCpuMs / d.outputCpuMs);
    if (!o.keep) fs::remove_all(o.work);
    dl::bench::SummaryLine("gis")
        .add("records", double(o.records))
        .add("build_ms", d.buildMs)
        .add("dxf_ms", d.outputMs)
        .add("dxf_cpu_ms", d.outputCpuMs)
        .add("dxf_mb", d.sizeMb)
        .add("dxf_peak_mb", d.peakMb)
        .add("gpkg_ms", g.outputMs)
        .add("gpkg_cpu_ms", g.outputCpuMs)
        .add("gpkg_collect_ms", g.collectMs)
        .add("gpkg_write_ms", g.writeMs)
        .add("gpkg_verify_ms", g.verifyMs)
        .add("gpkg_mb", g.sizeMb)
        .add("gpkg_peak_mb", g.peakMb)
        .add("gpkg_over_dxf", g.outputMs / d.outputMs)
        .print();
    return 0;
}
