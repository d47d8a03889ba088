// Room for the builder's large lists, mapped in one go.
//
// The first write to each 4 KB page of new memory traps into the kernel, and on virtual
// machines (where many of our users now run) once more into the host: 5-20 microseconds
// a page. A 200,000-record drawing writes some 40 MB of new lists, and those faults alone
// took longer than all the decoding. Mapping a large list's room in one call, in 2 MB
// pages where the kernel has them (MADV_HUGEPAGE, then MADV_POPULATE_WRITE, Linux 5.14
// and later), measured some twenty times cheaper. Where the kernel lacks either, nothing
// happens and the pages come one fault at a time.
#pragma once

#include <cstddef>
#include <vector>

namespace dl {

// Maps the whole pages inside [p, p + bytes) now, ready for writing. The contents do not
// change; pages already mapped stay as they are.
void mapPagesNow(void* p, std::size_t bytes);

// Reserves room for n items and maps the room for the first `expected` of them now
// (lists under a megabyte are left to the usual faults).
template <typename T>
void reserveMapped(std::vector<T>& v, std::size_t n, std::size_t expected) {
    v.reserve(n);
    const std::size_t ahead = expected > v.size() ? expected - v.size() : 0;
    if (ahead * sizeof(T) >= (std::size_t{1} << 20) && v.capacity() >= v.size() + ahead)
        mapPagesNow(v.data() + v.size(), ahead * sizeof(T));
}

}  // namespace dl
