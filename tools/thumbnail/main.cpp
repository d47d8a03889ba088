// draftlens-thumbnail -s SIZE INPUT.PL1 OUTPUT.png: a preview of a drawing for file
// managers (the freedesktop thumbnailer entry calls it), drawn by the window's painter
// on white, the drawing's long side SIZE pixels. The PL2 and CRD files are found beside
// the PL1 as a folder conversion finds them; the title sheet is placed when there is one.
//
// A file manager runs this on every file of a folder it shows, whatever the files hold,
// so the program keeps to fixed bounds: input files up to kMostFileBytes, kCpuSeconds of
// processor time and kMostAddressSpace of memory. Past any of them it writes nothing and
// fails, and the file manager shows its icon instead.
//
// Exit status: 0 written, 1 the drawing could not be built (or drawn within the bounds),
// 2 usage or I/O error.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <csignal>
#include <cstring>
#include <iostream>
#include <new>
#include <string>

#include <QBuffer>
#include <QImage>

#include "archive/tree.h"
#include "plot/render.h"
#include "core/files.h"

namespace {

constexpr const char* kUsage = "usage: draftlens-thumbnail -s SIZE INPUT.PL1 OUTPUT.png\n";
constexpr int kLargest = 2048;   // pixels on the long side

// The largest PL1, PL2 or CRD file read, some four times the PL1 of a 200,000-record site
// plan, itself far larger than the drawings of an archive. Larger files are not read at all.
constexpr off_t kMostFileBytes = 32 << 20;

// A preview of that plan takes well under a second; a file manager waits for none longer.
// Sanitizer builds (the tests) run some ten times slower and reserve terabytes of address
// space up front, so they get more time and no memory limit.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DL_UNDER_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(DL_UNDER_SANITIZER)
constexpr rlim_t kCpuSeconds = 20;
constexpr bool kLimitAddressSpace = false;
#else
constexpr rlim_t kCpuSeconds = 2;
constexpr bool kLimitAddressSpace = true;
#endif
// Qt with its libraries and fonts takes some 300 MB of address space before painting a
// 2048-pixel preview; the rest is the drawing's.
constexpr rlim_t kMostAddressSpace = rlim_t(512) << 20;

int fail(const std::string& msg, int status) {
    std::cerr << "draftlens-thumbnail: " << msg << "\n";
    return status;
}

// Out of processor time: nothing has been written (the output is written last, with the
// signal held back), so the program only says so and ends.
extern "C" void outOfTime(int) {
    static const char msg[] = "draftlens-thumbnail: the drawing takes too long to draw; no preview written\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, msg, sizeof msg - 1);
    ::_exit(1);
}

void limitTimeAndMemory() {
    std::signal(SIGXCPU, outOfTime);
    const rlimit cpu{kCpuSeconds, kCpuSeconds + 1};   // the hard limit kills, should the signal be held
    ::setrlimit(RLIMIT_CPU, &cpu);
    if (kLimitAddressSpace) {
        const rlimit as{kMostAddressSpace, kMostAddressSpace};
        ::setrlimit(RLIMIT_AS, &as);
    }
}

void holdTimeSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGXCPU);
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
}

// A file's bytes, none for an empty path; a file larger than kMostFileBytes is refused
// before anything of it is read.
std::optional<std::vector<std::uint8_t>> readBounded(const std::string& path, std::string& err) {
    if (path.empty()) return std::vector<std::uint8_t>();
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && st.st_size > kMostFileBytes) {
        err = path + ": " + std::to_string(st.st_size >> 20) + " MB is more than a drawing file holds (at most " +
              std::to_string(kMostFileBytes >> 20) + " MB); no preview";
        return std::nullopt;
    }
    return dl::readWholeFile(path, err);
}

int thumbnail(int size, const std::string& input, const std::string& output) {
    std::string err;
    const auto drawing = dl::drawingBeside(input, err);
    if (!drawing) return fail(err, 2);
    const auto pl1 = readBounded(drawing->pl1, err);
    const auto pl2 = pl1 ? readBounded(drawing->pl2, err) : std::nullopt;
    const auto crd = pl2 ? readBounded(drawing->crd, err) : std::nullopt;
    if (!crd) return fail(err, 2);

    const dl::OffscreenPainting painting("draftlens-thumbnail");

    const dl::CrdPoints points = dl::parseCRD(dl::Bytes(*crd));
    QImage image;
    try {
        // On this thread alone: every thread reserves address space of its own (its stack,
        // its share of the allocator), which a many-core machine would spend before the
        // drawing's memory is counted.
        dl::BuildWork oneThread;
        oneThread.workers = 1;
        dl::Model m = dl::buildModel(dl::Bytes(*pl1), dl::Bytes(*pl2), drawing->crd.empty() ? nullptr : &points, oneThread);
        if (m.ents.empty()) return fail(input + ": not a drawing (nothing in it could be read)", 1);
        image = dl::thumbnailImage(std::move(m), size);
    } catch (const std::bad_alloc&) {
        return fail(input + ": the drawing needs more memory than a preview may take; no preview written", 1);
    } catch (const std::exception& e) {
        return fail(input + ": " + e.what(), 1);
    }
    if (image.isNull()) return fail(input + ": the preview could not be drawn", 1);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return fail(input + ": the preview could not be encoded", 1);
    holdTimeSignal();
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    if (!dl::writeFileAtomically(output, std::span(data, std::size_t(bytes.size())), err)) return fail(err, 2);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 || std::string(argv[1]) != "-s") return fail(std::string("wrong arguments\n") + kUsage, 2);
    const std::string sizeText = argv[2], input = argv[3], output = argv[4];
    int size = 0;
    const auto [end, ec] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
    if (ec != std::errc() || end != sizeText.data() + sizeText.size() || size < 1 || size > kLargest)
        return fail("SIZE takes pixels from 1 to 2048, not \"" + sizeText + "\"", 2);
    limitTimeAndMemory();
    try {
        return thumbnail(size, input, output);
    } catch (const std::bad_alloc&) {
        return fail(input + ": the drawing needs more memory than a preview may take; no preview written", 1);
    }
}
