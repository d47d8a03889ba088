// Lettering that costs far more to draw than its file's size, on every surface that
// plots or previews it: the fixture writer's glyph bomb (text records that all point at
// one 255-character string; 26,000 of them make a 1.1 MB PL1) beside the sample drawing.
// Each surface is drawn in a process of its own, so that its peak memory is its own:
// a 256-pixel preview, and a letter page fitted as PDF, SVG and 150-dpi PNG.
//
//   bench_lettering [--texts N]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QBuffer>

#include "bench/common/summary.h"
#include "core/model.h"
#include "plot/render.h"
#include "tools/dev/fixture/fixture.h"

namespace {

constexpr const char* kSurfaces[] = {"thumbnail", "pdf", "svg", "png"};

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The child's work: one surface of the drawing STEM.PL1 + STEM.PL2; prints the bytes made.
int drawOne(const std::string& surface, const std::string& stem) {
    const dl::OffscreenPainting painting("bench_lettering");
    const auto pl1 = readFile(stem + ".PL1"), pl2 = readFile(stem + ".PL2");
    dl::Model m = dl::buildModel(dl::Bytes(pl1), dl::Bytes(pl2), nullptr);
    std::size_t bytes = 0;
    if (surface == "thumbnail") {
        const QImage image = dl::thumbnailImage(std::move(m), 256);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        bytes = std::size_t(png.size());
    } else {
        const dl::Scene state = dl::sceneOf(std::move(m), {false, true});
        dl::PlotRequest request;
        request.paper = "letter";
        request.scale = {dl::PlotScale::Fit, 0};
        const dl::PlotJob job{&state, "BENCH", dl::layoutFor(state, request, dl::wholeDrawing(state, 0).value_or(dl::PlotContent{}))};
        QString err;
        if (surface == "pdf") bytes = std::size_t(dl::plotPdf({job}, {}, "BENCH").size());
        else if (surface == "svg") bytes = std::size_t(dl::plotSvg(job, {}, "BENCH").size());
        else bytes = std::size_t(dl::plotPng(job, {}, 150, err).value_or(QByteArray()).size());
    }
    std::printf("%zu\n", bytes);
    return 0;
}

struct Run {
    double ms = 0, cpuMs = 0, peakMb = 0;
    std::size_t bytes = 0;
};

// Runs this program on one surface and drawing, and measures the process.
Run measured(const char* self, const char* surface, const std::string& stem, const std::string& out) {
    std::fflush(stdout);   // or the child would print what is still buffered here once more
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen(out.c_str(), "w", stdout);
        execl(self, self, "--draw", surface, stem.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    Run r;
    r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    r.cpuMs = (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
    r.peakMb = ru.ru_maxrss / 1024.0;
    if (FILE* f = std::fopen(out.c_str(), "r")) {
        if (std::fscanf(f, "%zu", &r.bytes) != 1) r.bytes = 0;
        std::fclose(f);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("  (%s of %s failed: status %d)\n", surface, stem.c_str(), status);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && !std::strcmp(argv[1], "--draw")) return drawOne(argv[2], argv[3]);
    int texts = 26000;
    for (int i = 1; i + 1 < argc; i += 2)
        if (!std::strcmp(argv[i], "--texts")) texts = std::stoi(argv[i + 1]);

    char dir[] = "/tmp/bench_lettering.XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string bomb = std::string(dir) + "/GLYPHS", sample = std::string(dir) + "/SITEPLAN";
    writeFile(bomb + ".PL1", dl::fx::glyphBombPl1(texts));
    writeFile(bomb + ".PL2", dl::fx::glyphBombPool().b);
    writeFile(sample + ".PL1", readFile(DL_SAMPLES_DIR "/SITEPLAN.PL1"));
    writeFile(sample + ".PL2", readFile(DL_SAMPLES_DIR "/SITEPLAN.PL2"));
    std::printf("glyph bomb: %d texts on one 255-character string, a %zu-byte PL1; beside the sample drawing\n", texts,
                dl::fx::glyphBombPl1(texts).size());

    dl::bench::SummaryLine summary("lettering");
    summary.add("texts", double(texts));
    for (const char* surface : kSurfaces) {
        for (const auto& [name, stem] : {std::pair{"sample", sample}, std::pair{"bomb", bomb}}) {
            const Run r = measured(argv[0], surface, stem, std::string(dir) + "/out.txt");
            std::printf("%-10s %-7s %9.0f ms  %9.0f ms cpu  %7.1f MB peak  %12zu bytes\n", surface, name, r.ms, r.cpuMs,
                        r.peakMb, r.bytes);
            summary.add(std::string(surface) + "_" + name + "_ms", r.ms);
            summary.add(std::string(surface) + "_" + name + "_peak_mb", r.peakMb);
        }
    }
    for (const char* f : {"/GLYPHS.PL1", "/GLYPHS.PL2", "/SITEPLAN.PL1", "/SITEPLAN.PL2", "/out.txt"})
        std::remove((std::string(dir) + f).c_str());
    rmdir(dir);
    summary.print();
    return 0;
}
