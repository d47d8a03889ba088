// The DXF text buffer and the cleaning of text values.
#include "export/dxf_out.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "export/dxf.h"

namespace dl {
namespace {

// Filling tens of megabytes of fresh memory page by page costs more than formatting the
// text that goes into it. On Linux the buffer is offered for large pages, which cuts the
// page faults several hundredfold; elsewhere this does nothing.
void adviseLargePages([[maybe_unused]] char* p, [[maybe_unused]] std::size_t n) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;
    const std::uintptr_t a = (reinterpret_cast<std::uintptr_t>(p) + kLarge - 1) & ~(kLarge - 1);
    const std::uintptr_t b = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(kLarge - 1);
    if (b > a) ::madvise(reinterpret_cast<void*>(a), b - a, MADV_HUGEPAGE);
#endif
}

}  // namespace

char* writeDxfText(char* out, std::string_view s) {
    for (const char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '^') out = std::copy_n("%%d", 3, out);
        else if (c >= 0x20 && c <= 0x7E) *out++ = ch;
    }
    return out;
}

std::string dxfText(std::string_view s) {
    std::string out(3 * s.size(), '\0');
    out.resize(static_cast<std::size_t>(writeDxfText(out.data(), s) - out.data()));
    return out;
}

DxfOut::DxfOut(std::string& s, std::size_t expected)
    : s_(s), scratch_(std::make_unique_for_overwrite<char[]>(kScratch)) {
    s_.reserve(expected);
    adviseLargePages(s_.data(), s_.capacity());
    p_ = scratch_.get();
}

void DxfOut::grow(std::size_t k) {
    flush();
    if (k > cap_) {
        scratch_ = std::make_unique_for_overwrite<char[]>(k);
        cap_ = k;
        p_ = scratch_.get();
    }
}

}  // namespace dl
