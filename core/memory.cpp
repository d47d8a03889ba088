#include "core/memory.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace dl {

void mapPagesNow(void* p, std::size_t bytes) {
#if defined(__linux__)
#ifndef MADV_POPULATE_WRITE
    constexpr int MADV_POPULATE_WRITE = 23;   // older C library headers lack the name
#endif
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = (at + page - 1) & ~(page - 1), end = (at + bytes) & ~(page - 1);
    if (end <= begin) return;
    // Large pages where whole 2 MB blocks fit: one mapping instead of 512 (the kernel
    // takes this as a hint; where it has none to give, small pages follow).
    constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;
    const std::uintptr_t largeBegin = (at + kLarge - 1) & ~(kLarge - 1), largeEnd = (at + bytes) & ~(kLarge - 1);
    if (largeEnd > largeBegin)
        (void)madvise(reinterpret_cast<void*>(largeBegin), largeEnd - largeBegin, MADV_HUGEPAGE);
    // A refusal (an older kernel, or memory the kernel will not populate) only means
    // the pages come one fault at a time, as they would have anyway.
    (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)bytes;
#endif
}

}  // namespace dl
